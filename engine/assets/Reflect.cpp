/*
 * Holds the non-template half of reflection: one Reflect declaration per type serves to read JSON,
 * write JSON or find handlers, depending on the mode the Reflector was built in. Reading decodes
 * each field, notes the claimed members and counts problems, and Finish then reports what nobody
 * claimed. References are only queued while reading; ResolveRefs points the fields at objects
 * afterwards, while the fields are still at the addresses they were read into.
 */
#include "engine/assets/Reflect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/assets/JsonText.h"
#include "engine/log/Log.h"
#include "engine/object/Scene.h"

namespace engine {

// Walks up from the object, putting each parent's name in front: "Puck" under "Table" under
// "Arena" grows from "Puck" to "Table/Puck" to "Arena/Table/Puck".
std::string ObjectPath(const GameObject& object) {
  std::string path = object.Name();
  for (const GameObject* p = object.ParentObject(); p != nullptr; p = p->ParentObject()) path = p->Name() + "/" + path;
  return path;
}

Reflector::Reflector(const nlohmann::json& source, std::string owner, std::string document,
                     std::vector<PendingRef>& refs)
    : mode_(Mode::Read), source_(&source), owner_(std::move(owner)), document_(std::move(document)), refs_(&refs) {}

Reflector::Reflector(nlohmann::ordered_json& out) : mode_(Mode::Write), out_(&out) {
  // An existing object keeps its members and fields are added or overwritten; anything else, such
  // as null, is replaced by an empty object.
  if (!out_->is_object()) *out_ = nlohmann::ordered_json::object();
}

Reflector::Reflector(std::string_view wanted, std::vector<std::string>* names)
    : mode_(Mode::Handlers), wanted_(wanted), names_(names) {}

void Reflector::Handler(std::string_view name, std::function<void()> handler) {
  if (mode_ != Mode::Handlers) return;
  // Recorded before the match test, so the list holds every declaration, repeated names included.
  if (names_ != nullptr) names_->emplace_back(name);
  // The first declaration wins, as it would for a field read twice.
  if (!matched_ && name == wanted_) {
    matched_ = true;
    found_ = std::move(handler);
  }
}

void Reflector::Handler(std::string_view name, std::function<void(bool)> handler) {
  if (mode_ != Mode::Handlers) return;
  if (names_ != nullptr) names_->emplace_back(name);
  if (!matched_ && name == wanted_) {
    // The flag is shared by the three overloads. If "OnChange" is declared first with a bool and
    // later with a string, only the bool handler is kept and TakeStringHandler returns an empty
    // function.
    matched_ = true;
    foundBool_ = std::move(handler);
  }
}

void Reflector::Handler(std::string_view name, std::function<void(const std::string&)> handler) {
  if (mode_ != Mode::Handlers) return;
  if (names_ != nullptr) names_->emplace_back(name);
  if (!matched_ && name == wanted_) {
    matched_ = true;
    foundString_ = std::move(handler);
  }
}

// Must run after Reflect, since a member counts as unknown until Field or Skip has put it in
// used_. The total also includes decoding failures and the problems nested structs have added.
int Reflector::Finish() {
  if (mode_ != Mode::Read) return 0;
  for (const auto& [key, value] : source_->items()) {
    if (std::find(used_.begin(), used_.end(), key) != used_.end()) continue;
    Log::Warning("{}: {} has no field '{}'; ignored", document_, owner_, prefix_ + key);
    ++problems_;
    ++unknown_;
  }
  return problems_;
}

std::string Reflector::Describe(const nlohmann::json& j) const { return DescribeJson(j); }

// Only stores the reason and returns false, so a decoder can return the call directly. Logging
// waits for WarnField, which knows the field's name, and a list can first put the item's index in
// front of the reason.
bool Reflector::Fail(std::string_view expected, const nlohmann::json& got) {
  reason_ = "expected " + std::string(expected) + ", got " + Describe(got);
  return false;
}

bool Reflector::Refuse(std::string_view expected, const nlohmann::json& got) {
  Fail(expected, got);
  refused_ = true;
  return false;
}

void Reflector::WarnField(const std::string& field) {
  if (refused_) {
    Log::Error("{}: {}.{}: {}; refused, keeping the default", document_, owner_, field, reason_);
  } else {
    Log::Warning("{}: {}.{}: {}; keeping the default", document_, owner_, field, reason_);
  }
  // Cleared so that the next ordinary type mismatch is logged as a warning again, not as an error.
  refused_ = false;
  ++problems_;
}

namespace {
bool AllNumbers(const nlohmann::json& j) {
  return std::all_of(j.begin(), j.end(), [](const nlohmann::json& e) { return e.is_number(); });
}
// Every item stays finite once narrowed to a float.
bool AllFloats(const nlohmann::json& j) {
  // Call this only after AllNumbers has passed, because get<double>() throws on a string or other
  // non-number. 1e39 is finite as a double but above the float maximum of about 3.4e38, so it
  // fails here.
  return std::all_of(j.begin(), j.end(), [](const nlohmann::json& e) {
    double v = e.get<double>();
    return std::isfinite(v) && std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max());
  });
}
float At(const nlohmann::json& j, std::size_t i) { return static_cast<float>(j[i].get<double>()); }
}  // namespace

bool Reflector::DecodeVector2(const nlohmann::json& j, Vector2& out) {
  // The order of tests matters: shape and types come first, so that the range test and At only
  // ever see two numbers. `out` is written last and keeps its value on failure.
  if (!j.is_array() || j.size() != 2 || !AllNumbers(j)) return Fail("[x, y]", j);
  if (!AllFloats(j)) return Refuse("[x, y] of finite numbers", j);
  out = {At(j, 0), At(j, 1)};
  return true;
}

bool Reflector::DecodeVector3(const nlohmann::json& j, Vector3& out) {
  // A 2D game mostly authors [x, y]; depth is the exception.
  if (!j.is_array() || (j.size() != 2 && j.size() != 3) || !AllNumbers(j)) return Fail("[x, y, z]", j);
  if (!AllFloats(j)) return Refuse("[x, y, z] of finite numbers", j);
  out = {At(j, 0), At(j, 1), j.size() == 3 ? At(j, 2) : 0.0f};
  return true;
}

bool Reflector::DecodeColor(const nlohmann::json& j, Color& out) {
  if (j.is_string()) {
    if (Color::FromHex(j.get_ref<const std::string&>().c_str(), out)) return true;
  } else if (j.is_array() && (j.size() == 3 || j.size() == 4) && AllNumbers(j) && AllFloats(j)) {
    // Without a fourth number the colour is opaque: [1, 0, 0] gives alpha 1.
    out = {At(j, 0), At(j, 1), At(j, 2), j.size() == 4 ? At(j, 3) : 1.0f};
    return true;
  }
  return Fail("\"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a]", j);
}

// True means the value was well formed, not that the object exists; a path leading nowhere shows
// up later in ResolveRefs. A wrong type, such as 5, fails before clear() and so leaves the current
// reference alone.
bool Reflector::DecodeRef(const nlohmann::json& j, const std::string& field, std::string_view expects,
                          std::function<bool(GameObject&)> assign, const std::function<void()>& clear) {
  if (j.is_null() || (j.is_string() && j.get_ref<const std::string&>().empty())) {
    clear();
    return true;
  }
  if (!j.is_string()) return Fail("an object path or null", j);
  clear();  // stays empty unless the path resolves
  refs_->push_back({j.get<std::string>(), owner_, field, std::string(expects), std::move(assign)});
  return true;
}

nlohmann::ordered_json Reflector::EncodeObject(const GameObject* object) {
  if (object == nullptr) return nullptr;
  return ObjectPath(*object);
}

int ReadComponent(Component& component, const nlohmann::json& data, std::string_view document,
                  std::vector<PendingRef>& refs) {
  // Both names are skipped so that Finish does not report them as unknown; "enabled" is applied
  // below, after the fields have been read.
  int problems = ReadFields(component, data, component.TypeName(), document, refs, {"type", "enabled"});
  if (data.is_object()) {
    if (auto it = data.find("enabled"); it != data.end()) {
      if (it->is_boolean()) {
        component.SetEnabled(it->get<bool>());
      } else {
        Log::Warning("{}: {}.enabled: expected true or false, got {}; keeping the default", document,
                     component.TypeName(), DescribeJson(*it));
        ++problems;
      }
    }
  }
  return problems;
}

// The component must already be in a scene, as the lookup starts there. The local list of
// references is resolved before returning, so the caller has nothing left to do.
int ReadComponent(Component& component, const nlohmann::json& data, std::string_view document) {
  std::vector<PendingRef> refs;
  int problems = ReadComponent(component, data, document, refs);
  Scene& scene = component.scene();
  problems += ResolveRefs(
      refs,
      [&scene](std::string_view path) {
        while (!path.empty() && path.front() == '/') path.remove_prefix(1);
        // Leading slashes are dropped first, so "/Arena/Puck" is looked up as "Arena/Puck".
        return scene.Find(path);
      },
      document);
  return problems;
}

// Each assign writes through a pointer to the field taken during reading, so the component, and
// any list holding the reference, must not be destroyed or reallocated in between. A failure does
// not stop the loop; the remaining references are still tried.
int ResolveRefs(const std::vector<PendingRef>& refs, const std::function<GameObject*(std::string_view)>& find,
                std::string_view document) {
  int failures = 0;
  for (const PendingRef& ref : refs) {
    GameObject* object = find(ref.path);
    if (object == nullptr) {
      Log::Error("{}: {}.{}: no object at '{}'; left empty", document, ref.owner, ref.field, ref.path);
      ++failures;
    } else if (!ref.assign(*object)) {
      Log::Error("{}: {}.{}: '{}' has no {}; left empty", document, ref.owner, ref.field, ref.path, ref.expects);
      ++failures;
    }
  }
  return failures;
}

nlohmann::ordered_json WriteComponent(Component& component) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["type"] = std::string(component.TypeName());
  // Written only when disabled. Reading an entry without "enabled" leaves the component's state as
  // it is.
  if (!component.Enabled()) out["enabled"] = false;
  Reflector w(out);
  component.Reflect(w);
  return out;
}

// Runs the component's whole Reflect in handler mode, where Field does nothing, so no field is
// read or changed. The result is often a lambda capturing the component, which must then outlive
// it.
std::function<void()> FindHandler(Component& component, std::string_view name) {
  Reflector r(name, nullptr);
  component.Reflect(r);
  return r.TakeHandler();
}

std::function<void(bool)> FindBoolHandler(Component& component, std::string_view name) {
  Reflector r(name, nullptr);
  component.Reflect(r);
  return r.TakeBoolHandler();
}

std::function<void(const std::string&)> FindStringHandler(Component& component, std::string_view name) {
  Reflector r(name, nullptr);
  component.Reflect(r);
  return r.TakeStringHandler();
}

std::vector<std::string> HandlerNames(Component& component) {
  std::vector<std::string> names;
  // The wanted name is empty because only the list matters here; it collects handlers of all three
  // kinds in declaration order.
  Reflector r({}, &names);
  component.Reflect(r);
  return names;
}

}  // namespace engine
