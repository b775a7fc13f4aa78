#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "services/api/ErrorCodes.h"
#include "services/api/Result.h"
#include "services/api/Wire.h"

namespace services::api {

// A body as received: one JSON object, nested at most kMaxJsonDepth deep (checked before the tree
// is built, so hostile input cannot recurse without bound). Anything else is InvalidJson.
Result<Json> ParseObject(std::string_view body);

// What a text field may hold.
struct TextRule {
  std::size_t minLength = 0;
  std::size_t maxLength = 0;
  // Every byte must be one of these; empty lets any character in but ASCII control characters
  // (unless controlsAllowed).
  std::string_view alphabet = {};
  bool controlsAllowed = false;
  // Lengths count UTF-8 characters instead of bytes.
  bool countCharacters = false;
  // "" passes whatever minLength says: for fields where empty means "none".
  bool emptyAllowed = false;
  // The code a length fault is reported with; passwords have a code of their own.
  ErrorCode lengthError = ErrorCode::InvalidField;
};

// A text-keyed object read as a map.
struct MapRule {
  std::size_t maxEntries = 0;
  TextRule key;
};

// Why `text` breaks `rule` ("longer than 64 bytes"), with the code to report; nothing if it keeps it.
std::optional<Error> TextFault(std::string_view text, const TextRule& rule);

class FieldReader;

template <class T, class... Rules>
concept ReadableRecord = requires(FieldReader& reader, T& out, const Rules&... rules) {
  ReadFields(reader, out, rules...);
};

// One JSON value at a path of the body. Reading checks type and range and stores the value; the
// first failure is kept (as "path: what") and every later read does nothing, so a record reader
// is a plain list of fields with no error handling between them.
class ValueReader {
 public:
  ValueReader(std::optional<Error>& error, const Json& value, std::string path)
      : error_(&error), value_(&value), path_(std::move(path)) {}

  bool ok() const { return !error_->has_value(); }
  const std::string& path() const { return path_; }
  const Json& json() const { return *value_; }
  void Fail(std::string_view what, ErrorCode code = ErrorCode::InvalidField);

  template <std::integral I>
  void Read(I& out, std::type_identity_t<I> min, std::type_identity_t<I> max);
  void Read(bool& out);
  void Read(std::string& out, const TextRule& rule);
  void Read(Timestamp& out);
  // Base64 of exactly N bytes.
  template <std::size_t N>
  void Read(std::array<std::uint8_t, N>& out);
  template <WireEnum E>
  void Read(E& out);
  // Null reads as empty.
  template <class T, class... Rules>
  void Read(std::optional<T>& out, const Rules&... rules);
  template <class T, class... Rules>
  void Read(std::vector<T>& out, std::size_t maxCount, const Rules&... rules);
  template <class T, class... Rules>
  void Read(std::map<std::string, T>& out, const MapRule& rule, const Rules&... rules);
  // A nested object, by the ReadFields written beside its record.
  template <class T, class... Rules>
    requires ReadableRecord<T, Rules...>
  void Read(T& out, const Rules&... rules);

 private:
  bool Expect(bool holds, std::string_view what);
  void FailRange(long long value, long long min, long long max);
  void FailRange(unsigned long long value, long long min, long long max);

  std::optional<Error>* error_;
  const Json* value_;
  std::string path_;
};

// The fields of one JSON object, read by name. Unknown fields are ignored.
class FieldReader {
 public:
  FieldReader(std::optional<Error>& error, const Json& object, std::string path)
      : error_(&error), object_(&object), path_(std::move(path)) {}

  bool ok() const { return !error_->has_value(); }
  const std::string& path() const { return path_; }
  // The field's value, or null when absent.
  const Json* Find(std::string_view name) const;
  void Fail(std::string_view name, std::string_view what, ErrorCode code = ErrorCode::InvalidField);
  ValueReader At(std::string_view name, const Json& value) const { return {*error_, value, PathOf(name)}; }

  // A field that must be there.
  template <class T, class... Rules>
  void Field(std::string_view name, T& out, const Rules&... rules) {
    if (!ok()) return;
    const Json* value = Find(name);
    if (value == nullptr) return Fail(name, "missing");
    At(name, *value).Read(out, rules...);
  }
  // A field that may be absent or null; then it stays empty.
  template <class T, class... Rules>
  void Field(std::string_view name, std::optional<T>& out, const Rules&... rules) {
    if (!ok()) return;
    out.reset();
    const Json* value = Find(name);
    if (value == nullptr || value->is_null()) return;
    At(name, *value).Read(out.emplace(), rules...);
  }
  // A field that may be absent or null; then `out` keeps the default it holds.
  template <class T, class... Rules>
  void FieldOr(std::string_view name, T& out, const Rules&... rules) {
    if (!ok()) return;
    const Json* value = Find(name);
    if (value == nullptr || value->is_null()) return;
    At(name, *value).Read(out, rules...);
  }

 private:
  std::string PathOf(std::string_view name) const;

  std::optional<Error>* error_;
  const Json* object_;
  std::string path_;
};

template <std::integral I>
void ValueReader::Read(I& out, std::type_identity_t<I> min, std::type_identity_t<I> max) {
  if (!Expect(value_->is_number_integer(), "not an integer")) return;
  if (value_->is_number_unsigned()) {
    const auto number = value_->get<std::uint64_t>();
    if (std::cmp_less(number, min) || std::cmp_greater(number, max)) {
      return FailRange(static_cast<unsigned long long>(number), static_cast<long long>(min),
                       static_cast<long long>(max));
    }
    out = static_cast<I>(number);
  } else {
    const auto number = value_->get<std::int64_t>();
    if (std::cmp_less(number, min) || std::cmp_greater(number, max)) {
      return FailRange(static_cast<long long>(number), static_cast<long long>(min), static_cast<long long>(max));
    }
    out = static_cast<I>(number);
  }
}

template <std::size_t N>
void ValueReader::Read(std::array<std::uint8_t, N>& out) {
  const std::string what = "not base64 of " + std::to_string(N) + " bytes";
  if (!Expect(value_->is_string(), what)) return;
  const std::string& text = value_->get_ref<const std::string&>();
  // The length is checked first, so an oversized text is never decoded.
  std::optional<std::vector<std::uint8_t>> bytes;
  if (text.size() == (N + 2) / 3 * 4) bytes = DecodeBase64(text);
  if (!bytes || bytes->size() != N) return Fail(what);
  std::copy(bytes->begin(), bytes->end(), out.begin());
}

template <WireEnum E>
void ValueReader::Read(E& out) {
  std::string names;
  for (std::string_view name : WireNames<E>::names) names += (names.empty() ? "\"" : ", \"") + std::string(name) + "\"";
  const std::string what = "not one of " + names;
  if (!Expect(value_->is_string(), what)) return;
  std::optional<E> value = FromWire<E>(value_->get_ref<const std::string&>());
  if (!value) return Fail(what);
  out = *value;
}

template <class T, class... Rules>
void ValueReader::Read(std::optional<T>& out, const Rules&... rules) {
  if (!ok()) return;
  out.reset();
  if (value_->is_null()) return;
  Read(out.emplace(), rules...);
}

template <class T, class... Rules>
void ValueReader::Read(std::vector<T>& out, std::size_t maxCount, const Rules&... rules) {
  if (!Expect(value_->is_array(), "not an array")) return;
  if (value_->size() > maxCount) return Fail("more than " + std::to_string(maxCount) + " items");
  out.clear();
  for (std::size_t i = 0; i < value_->size(); ++i) {
    T item{};
    ValueReader element(*error_, (*value_)[i], path_ + "[" + std::to_string(i) + "]");
    element.Read(item, rules...);
    if (!ok()) return;
    out.push_back(std::move(item));
  }
}

template <class T, class... Rules>
void ValueReader::Read(std::map<std::string, T>& out, const MapRule& rule, const Rules&... rules) {
  if (!Expect(value_->is_object(), "not an object")) return;
  if (value_->size() > rule.maxEntries) return Fail("more than " + std::to_string(rule.maxEntries) + " entries");
  out.clear();
  for (const auto& [key, value] : value_->items()) {
    if (std::optional<Error> fault = TextFault(key, rule.key)) return Fail("key " + fault->message, fault->code);
    T item{};
    ValueReader entry(*error_, value, path_ + "." + key);
    entry.Read(item, rules...);
    if (!ok()) return;
    out.insert_or_assign(key, std::move(item));
  }
}

template <class T, class... Rules>
  requires ReadableRecord<T, Rules...>
void ValueReader::Read(T& out, const Rules&... rules) {
  if (!Expect(value_->is_object(), "not an object")) return;
  FieldReader fields(*error_, *value_, path_);
  ReadFields(fields, out, rules...);
}

// A whole body as a record: the body must be an object (else InvalidJson), its fields are read by
// the ReadFields written beside the record.
template <class T>
Result<T> ReadRecord(const Json& body) {
  if (!body.is_object()) return Error{ErrorCode::InvalidJson, "the body is not a JSON object"};
  std::optional<Error> error;
  T out{};
  FieldReader fields(error, body, "");
  ReadFields(fields, out);
  if (error) return *std::move(error);
  return out;
}

template <class T>
Result<T> ParseRecord(std::string_view body) {
  Result<Json> json = ParseObject(body);
  if (!json) return json.error();
  return ReadRecord<T>(*json);
}

}  // namespace services::api
