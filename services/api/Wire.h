#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/api/Base64.h"
#include "services/api/Timestamp.h"

namespace services::api {

// Records keep their declared field order on the wire, which makes bodies and logs readable.
using Json = nlohmann::ordered_json;

// The wire texts of an enumeration, indexed by its values 0, 1, ...; each enumeration that
// travels fills this in once beside its declaration. Values and texts are fixed once chosen.
template <class E>
struct WireNames;

template <class E>
concept WireEnum = std::is_enum_v<E> && requires {
  { WireNames<E>::names[0] } -> std::convertible_to<std::string_view>;
};

template <WireEnum E>
constexpr std::string_view ToWire(E value) {
  return WireNames<E>::names[static_cast<std::size_t>(value)];
}

template <WireEnum E>
constexpr std::optional<E> FromWire(std::string_view text) {
  for (std::size_t i = 0; i < WireNames<E>::names.size(); ++i) {
    if (WireNames<E>::names[i] == text) return static_cast<E>(i);
  }
  return std::nullopt;
}

namespace wire_detail {
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsTextMap : std::false_type {};
template <class T>
struct IsTextMap<std::map<std::string, T>> : std::true_type {};
template <class T>
struct IsBytes : std::false_type {};
template <std::size_t N>
struct IsBytes<std::array<std::uint8_t, N>> : std::true_type {};
}  // namespace wire_detail

// One value as it travels: enumerations by their text, moments as UTC text, fixed byte strings as
// base64, an empty optional as null, vectors as arrays, text-keyed maps as objects, and records
// through their own ToJson (found beside the record).
template <class T>
Json WireValue(const T& value) {
  if constexpr (std::is_same_v<T, bool> || std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
    return Json(value);
  } else if constexpr (WireEnum<T>) {
    return Json(std::string(ToWire(value)));
  } else if constexpr (std::is_same_v<T, Timestamp>) {
    return Json(FormatTimestamp(value));
  } else if constexpr (wire_detail::IsBytes<T>::value) {
    return Json(EncodeBase64(value));
  } else if constexpr (wire_detail::IsOptional<T>::value) {
    return value ? WireValue(*value) : Json(nullptr);
  } else if constexpr (wire_detail::IsVector<T>::value) {
    Json items = Json::array();
    for (const auto& item : value) items.push_back(WireValue(item));
    return items;
  } else if constexpr (wire_detail::IsTextMap<T>::value) {
    Json entries = Json::object();
    for (const auto& [key, item] : value) entries[key] = WireValue(item);
    return entries;
  } else {
    return ToJson(value);
  }
}

// The text of a body. Never throws: text that is not UTF-8 (which no reader lets in) is replaced.
std::string Dump(const Json& body);

}  // namespace services::api
