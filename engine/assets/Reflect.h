#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/log/Log.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/object/Component.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"

namespace engine {

// Enumerations appear in data by member name. The enum's author lists the names once, next to
// the enum:
//
//   template <>
//   struct EnumNames<Side> {
//     static constexpr std::array<std::pair<std::string_view, Side>, 2> entries{
//         {{"Left", Side::Left}, {"Right", Side::Right}}};
//   };
template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires { EnumNames<E>::entries; };

class Reflector;

// Components and plain structs that declare their fields with `void Reflect(Reflector&)`.
template <class T>
concept Reflectable = requires(T& t, Reflector& r) { t.Reflect(r); };

// A reference read from a document. It can only be looked up once every object of the document
// exists, so reading records it and whoever built the document resolves it (ResolveRefs).
struct PendingRef {
  std::string path;      // as written in the document
  std::string owner;     // component type (or other reader), for messages
  std::string field;     // e.g. "target" or "waves[2].spawn"
  std::string expects;   // "GameObject" or the component type the field holds
  // Points the field at `object`, or at its first component of the field's type; false (field
  // left empty) when the object has none.
  std::function<bool(GameObject&)> assign;
};

// The object's "/"-separated path of names from its scene root, as references are written.
std::string ObjectPath(const GameObject& object);

// What a type's Reflect is called with. A type declares each authored field and each handler
// once; the same declaration then reads data in, writes values out, or looks handlers up:
//
//   void Reflect(Reflector& r) override {
//     r.Field("winScore", winScore);
//     r.Field("puck", puck);  // Ref<Puck>, written as an object path
//     r.Handler("OnClickPlay", [this] { OnClickPlay(); });
//   }
//
// Supported fields: bool, integers, float, double, std::string, Vector2 ([x, y]), Vector3
// ([x, y, z], or [x, y] with z = 0), Color ("#RRGGBB", "#RRGGBBAA", [r, g, b] or [r, g, b, a]
// in 0..1), enumerations with EnumNames, Ref<GameObject> and Ref<SomeComponent> (object path,
// null or "" for none), std::vector of any of these, and structs with their own Reflect.
//
// Reading never throws: a member that names no field, or holds a value of the wrong type, is
// warned about (naming the document, the owner and the field) and the field keeps its value. A
// number a float cannot hold, or a value a field's rule refuses, is an error instead.
class Reflector {
 public:
  enum class Mode { Read, Write, Handlers };

  // Read mode over a JSON object. `owner` and `document` only name things in warnings.
  Reflector(const nlohmann::json& source, std::string owner, std::string document, std::vector<PendingRef>& refs);
  // Write mode: each field becomes a member of `out` (made an object), in declaration order.
  explicit Reflector(nlohmann::ordered_json& out);
  // Handler mode: keeps the handler named `wanted`, or collects every name when `names` is set.
  Reflector(std::string_view wanted, std::vector<std::string>* names);

  Mode mode() const { return mode_; }
  bool IsReading() const { return mode_ == Mode::Read; }

  template <class T>
  void Field(std::string_view name, T& value);
  // A field whose value must also pass `valid`. A value that does not is an error naming the
  // document and the field, and the field keeps what it had; `rule` says what was expected.
  template <class T, class Valid>
  void Field(std::string_view name, T& value, Valid valid, std::string_view rule);
  void Handler(std::string_view name, std::function<void()> handler);
  // Handlers that take the new value of a toggle or an input field. A name belongs to one
  // handler whatever it takes; looking it up with the wrong kind finds nothing.
  void Handler(std::string_view name, std::function<void(bool)> handler);
  void Handler(std::string_view name, std::function<void(const std::string&)> handler);

  // Read mode: a member the caller deals with itself, so it is not reported as unknown.
  void Skip(std::string_view member) { used_.emplace_back(member); }
  // Read mode: warns about every member no Field claimed. Returns the problems found in all.
  int Finish();
  // Read mode, after Finish: how many of those problems were members no Field claimed (nested
  // structs included); the rest are values that were refused.
  int UnknownMembers() const { return unknown_; }

  // Handler mode: what Handler() kept.
  std::function<void()> TakeHandler() { return std::move(found_); }
  std::function<void(bool)> TakeBoolHandler() { return std::move(foundBool_); }
  std::function<void(const std::string&)> TakeStringHandler() { return std::move(foundString_); }

 private:
  template <class T>
  bool Decode(const nlohmann::json& j, T& out, const std::string& field);
  template <class T>
  nlohmann::ordered_json Encode(T& value);

  bool Fail(std::string_view expected, const nlohmann::json& got);
  // As Fail, for a value that would harm whoever uses it (not finite, out of range): an error.
  bool Refuse(std::string_view expected, const nlohmann::json& got);
  void WarnField(const std::string& field);
  std::string Describe(const nlohmann::json& j) const;

  // Non-template halves of Decode; `reason_` says why on false.
  bool DecodeVector2(const nlohmann::json& j, Vector2& out);
  bool DecodeVector3(const nlohmann::json& j, Vector3& out);
  bool DecodeColor(const nlohmann::json& j, Color& out);
  bool DecodeRef(const nlohmann::json& j, const std::string& field, std::string_view expects,
                 std::function<bool(GameObject&)> assign, const std::function<void()>& clear);
  static nlohmann::ordered_json EncodeObject(const GameObject* object);

  Mode mode_;
  // Read mode.
  const nlohmann::json* source_ = nullptr;
  std::string owner_;
  std::string document_;
  std::string prefix_;  // "stats." while inside a nested struct
  std::vector<PendingRef>* refs_ = nullptr;
  std::vector<std::string> used_;
  std::string reason_;
  bool refused_ = false;  // the last failure is an error, not a warning
  int problems_ = 0;
  int unknown_ = 0;
  // Write mode.
  nlohmann::ordered_json* out_ = nullptr;
  // Handler mode.
  std::string wanted_;
  std::vector<std::string>* names_ = nullptr;
  bool matched_ = false;  // the first declaration of `wanted_` was seen, of whichever kind
  std::function<void()> found_;
  std::function<void(bool)> foundBool_;
  std::function<void(const std::string&)> foundString_;
};

// Applies the members of `data` to `target`'s fields. References are appended to `refs`
// unresolved. `skip` lists members the caller handles. Returns the number of problems warned.
template <Reflectable T>
int ReadFields(T& target, const nlohmann::json& data, std::string_view owner, std::string_view document,
               std::vector<PendingRef>& refs, std::initializer_list<std::string_view> skip = {});

// Reads a component from its document entry: "type" is skipped and "enabled" (optional bool)
// enables or disables it; references are left in `refs` for the document's builder.
int ReadComponent(Component& component, const nlohmann::json& data, std::string_view document,
                  std::vector<PendingRef>& refs);
// The same for a component already in a scene: references are looked up at once, as paths from
// the scene's root objects.
int ReadComponent(Component& component, const nlohmann::json& data, std::string_view document);

// Looks each reference up with `find` and points its field there. A path that leads nowhere
// (or to an object without the wanted component) is an error naming the document, owner, field
// and path; the field stays empty. Returns the number of failures.
int ResolveRefs(const std::vector<PendingRef>& refs, const std::function<GameObject*(std::string_view)>& find,
                std::string_view document);

// Current field values; references as object paths in their scene, or null.
template <Reflectable T>
nlohmann::ordered_json WriteFields(T& target);
// As WriteFields, with "type" first.
nlohmann::ordered_json WriteComponent(Component& component);

// The handler a component declares under `name`, or an empty function.
std::function<void()> FindHandler(Component& component, std::string_view name);
// The same for handlers that take a bool (toggles) or a string (input fields).
std::function<void(bool)> FindBoolHandler(Component& component, std::string_view name);
std::function<void(const std::string&)> FindStringHandler(Component& component, std::string_view name);
std::vector<std::string> HandlerNames(Component& component);

// ---------------------------------------------------------------------------------------------

namespace reflect_detail {
template <class T>
inline constexpr bool kIsVector = false;
template <class U, class A>
inline constexpr bool kIsVector<std::vector<U, A>> = true;

template <class T>
struct RefTarget {
  static constexpr bool kIsRef = false;
};
template <class U>
struct RefTarget<Ref<U>> {
  static constexpr bool kIsRef = true;
  using Type = U;
};

template <class T>
inline constexpr bool kUnsupported = false;

template <class T>
std::string_view TargetName() {
  if constexpr (std::is_same_v<T, GameObject>) {
    return "GameObject";
  } else if constexpr (requires { T::kTypeName; }) {
    return T::kTypeName;
  } else {
    return "component";
  }
}
}  // namespace reflect_detail

template <class T>
void Reflector::Field(std::string_view name, T& value) {
  if (mode_ == Mode::Write) {
    (*out_)[std::string(name)] = Encode(value);
    return;
  }
  if (mode_ != Mode::Read) return;
  auto it = source_->find(std::string(name));
  if (it == source_->end()) return;
  used_.emplace_back(name);
  std::string field = prefix_ + std::string(name);
  std::size_t mark = refs_->size();
  if (!Decode(*it, value, field)) {
    // References read before the failure point into storage that was thrown away.
    refs_->erase(refs_->begin() + static_cast<std::ptrdiff_t>(mark), refs_->end());
    WarnField(field);
  }
}

template <class T, class Valid>
void Reflector::Field(std::string_view name, T& value, Valid valid, std::string_view rule) {
  if (mode_ != Mode::Read) {
    Field(name, value);
    return;
  }
  auto it = source_->find(std::string(name));
  if (it == source_->end()) return;
  T candidate = value;
  Field(name, candidate);  // a wrongly typed value is warned about there and leaves it as it was
  if (valid(std::as_const(candidate))) {
    value = std::move(candidate);
    return;
  }
  Refuse(rule, *it);
  WarnField(prefix_ + std::string(name));
}

template <class T>
bool Reflector::Decode(const nlohmann::json& j, T& out, const std::string& field) {
  using reflect_detail::kIsVector;
  using reflect_detail::RefTarget;
  if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) return Fail("true or false", j);
    out = j.get<bool>();
  } else if constexpr (std::is_integral_v<T>) {
    if (j.is_number_unsigned()) {
      uint64_t v = j.get<uint64_t>();
      if (!std::in_range<T>(v)) return Fail("an integer in range", j);
      out = static_cast<T>(v);
    } else if (j.is_number_integer()) {
      int64_t v = j.get<int64_t>();
      if (!std::in_range<T>(v)) return Fail("an integer in range", j);
      out = static_cast<T>(v);
    } else {
      return Fail("an integer", j);
    }
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!j.is_number()) return Fail("a number", j);
    // A number beyond the field's range would arrive as infinity, which physics cannot take.
    double v = j.get<double>();
    if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(std::numeric_limits<T>::max())) {
      return Refuse("a finite number", j);
    }
    out = static_cast<T>(v);
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!j.is_string()) return Fail("a string", j);
    out = j.get<std::string>();
  } else if constexpr (std::is_same_v<T, Vector2>) {
    return DecodeVector2(j, out);
  } else if constexpr (std::is_same_v<T, Vector3>) {
    return DecodeVector3(j, out);
  } else if constexpr (std::is_same_v<T, Color>) {
    return DecodeColor(j, out);
  } else if constexpr (NamedEnum<T>) {
    if (!j.is_string()) return Fail("the name of a value", j);
    const std::string& text = j.get_ref<const std::string&>();
    std::string known;
    for (const auto& [name, value] : EnumNames<T>::entries) {
      if (name == text) {
        out = value;
        return true;
      }
      known += known.empty() ? "" : ", ";
      known += name;
    }
    return Fail("one of " + known, j);
  } else if constexpr (kIsVector<T>) {
    if (!j.is_array()) return Fail("a list", j);
    // Filled in place: references inside elements keep pointing at the elements, and moving
    // the finished list into the field keeps its storage.
    T items;
    if constexpr (std::is_same_v<typename T::value_type, bool>) {
      for (std::size_t i = 0; i < j.size(); ++i) {
        bool item = false;
        if (!Decode(j[i], item, field)) {
          reason_ = "item " + std::to_string(i) + ": " + reason_;
          return false;
        }
        items.push_back(item);
      }
    } else {
      items.resize(j.size());
      for (std::size_t i = 0; i < j.size(); ++i) {
        if (!Decode(j[i], items[i], field + "[" + std::to_string(i) + "]")) {
          reason_ = "item " + std::to_string(i) + ": " + reason_;
          return false;
        }
      }
    }
    out = std::move(items);
  } else if constexpr (RefTarget<T>::kIsRef) {
    using Target = typename RefTarget<T>::Type;
    static_assert(std::is_same_v<Target, GameObject> || std::is_base_of_v<Component, Target>,
                  "references point at a GameObject or a component");
    T* slot = &out;
    return DecodeRef(
        j, field, reflect_detail::TargetName<Target>(),
        [slot](GameObject& object) {
          if constexpr (std::is_same_v<Target, GameObject>) {
            *slot = &object;
            return true;
          } else {
            Target* found = object.GetComponent<Target>();
            *slot = found;
            return found != nullptr;
          }
        },
        [slot] { slot->Reset(); });
  } else if constexpr (Reflectable<T>) {
    if (!j.is_object()) return Fail("an object", j);
    Reflector nested(j, owner_, document_, *refs_);
    nested.prefix_ = field + ".";
    out.Reflect(nested);
    problems_ += nested.Finish();
    unknown_ += nested.unknown_;
  } else {
    static_assert(reflect_detail::kUnsupported<T>, "this field type cannot be reflected");
  }
  return true;
}

template <class T>
nlohmann::ordered_json Reflector::Encode(T& value) {
  using reflect_detail::kIsVector;
  using reflect_detail::RefTarget;
  if constexpr (std::is_same_v<T, bool> || std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
    return value;
  } else if constexpr (std::is_same_v<T, Vector2>) {
    return nlohmann::ordered_json::array({value.x, value.y});
  } else if constexpr (std::is_same_v<T, Vector3>) {
    return nlohmann::ordered_json::array({value.x, value.y, value.z});
  } else if constexpr (std::is_same_v<T, Color>) {
    return nlohmann::ordered_json::array({value.r, value.g, value.b, value.a});
  } else if constexpr (NamedEnum<T>) {
    for (const auto& [name, v] : EnumNames<T>::entries) {
      if (v == value) return std::string(name);
    }
    // A value without a name still shows up, rather than vanishing from the dump.
    return static_cast<std::underlying_type_t<T>>(value);
  } else if constexpr (kIsVector<T>) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    if constexpr (std::is_same_v<typename T::value_type, bool>) {
      for (bool item : value) list.push_back(item);
    } else {
      for (auto& item : value) list.push_back(Encode(item));
    }
    return list;
  } else if constexpr (RefTarget<T>::kIsRef) {
    using Target = typename RefTarget<T>::Type;
    if constexpr (std::is_same_v<Target, GameObject>) {
      return EncodeObject(value.Get());
    } else {
      return EncodeObject(value ? &value->gameObject() : nullptr);
    }
  } else if constexpr (Reflectable<T>) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    Reflector nested(object);
    value.Reflect(nested);
    return object;
  } else {
    static_assert(reflect_detail::kUnsupported<T>, "this field type cannot be reflected");
  }
}

template <Reflectable T>
int ReadFields(T& target, const nlohmann::json& data, std::string_view owner, std::string_view document,
               std::vector<PendingRef>& refs, std::initializer_list<std::string_view> skip) {
  if (!data.is_object()) {
    Log::Warning("{}: {} expects an object of fields, got {}; nothing read", document, owner, data.type_name());
    return 1;
  }
  Reflector r(data, std::string(owner), std::string(document), refs);
  for (std::string_view member : skip) r.Skip(member);
  target.Reflect(r);
  return r.Finish();
}

template <Reflectable T>
nlohmann::ordered_json WriteFields(T& target) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  Reflector w(out);
  target.Reflect(w);
  return out;
}

}  // namespace engine
