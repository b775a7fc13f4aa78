#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

// The match's own messages between host and clients. Every layout is written beside its encoder
// in Wire.cpp and in net/README.md. Everything is little-endian; every length is bounded; the
// values of the enumerations below travel and are fixed once chosen.
namespace net {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kTemplateNameMaxLength = 64;
inline constexpr std::size_t kValueMaxBytes = 1024;   // one variable's value or one call's payload
inline constexpr std::size_t kTransformsPerMessage = 48;  // keeps a snapshot well under one datagram

// The first byte of every message.
enum class MessageKind : std::uint8_t {
  Welcome = 1,
  Spawn = 2,
  Despawn = 3,
  Variables = 4,
  Call = 5,
  Transforms = 6,
};

// ENet channels: spawns, despawns, variables and calls in order; transforms newest-wins.
enum class Channel : std::uint8_t { Reliable = 0, Sequenced = 1 };

// Appends little-endian fields.
class WireWriter {
 public:
  void U8(std::uint8_t v) { bytes_.push_back(v); }
  void U16(std::uint16_t v) { Le(v); }
  void U32(std::uint32_t v) { Le(v); }
  void I32(std::int32_t v) { Le(static_cast<std::uint32_t>(v)); }
  void F32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Le(bits);
  }
  void Raw(std::span<const std::uint8_t> bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }

  const Bytes& bytes() const { return bytes_; }
  Bytes Take() { return std::move(bytes_); }

 private:
  template <class T>
  void Le(T v) {
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  Bytes bytes_;
};

// The one reader everything is decoded with. It never reads past its span: once a read would,
// it and every read after it fail, so a decoder may check once at the end.
class WireReader {
 public:
  explicit WireReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::optional<std::uint8_t> U8() { return Le<std::uint8_t>(); }
  std::optional<std::uint16_t> U16() { return Le<std::uint16_t>(); }
  std::optional<std::uint32_t> U32() { return Le<std::uint32_t>(); }
  std::optional<std::int32_t> I32() {
    auto v = Le<std::uint32_t>();
    if (!v) return std::nullopt;
    return static_cast<std::int32_t>(*v);
  }
  std::optional<float> F32() {
    auto bits = Le<std::uint32_t>();
    if (!bits) return std::nullopt;
    float v;
    std::memcpy(&v, &*bits, sizeof v);
    return v;
  }
  std::optional<std::span<const std::uint8_t>> Raw(std::size_t count) {
    if (failed_ || count > bytes_.size() - offset_) {
      failed_ = true;
      return std::nullopt;
    }
    auto out = bytes_.subspan(offset_, count);
    offset_ += count;
    return out;
  }
  // Marks the read as failed, for a value that was read whole but is out of its range.
  void Fail() { failed_ = true; }

  bool failed() const { return failed_; }
  bool atEnd() const { return !failed_ && offset_ == bytes_.size(); }

 private:
  template <class T>
  std::optional<T> Le() {
    auto raw = Raw(sizeof(T));
    if (!raw) return std::nullopt;
    T v = 0;
    for (std::size_t i = sizeof(T); i-- > 0;) v = static_cast<T>((v << 8) | (*raw)[i]);
    return v;
  }
  std::span<const std::uint8_t> bytes_;
  std::size_t offset_ = 0;
  bool failed_ = false;
};

// How a value of T travels, for variables and call arguments. Floats must be finite.
template <class T, class = void>
struct WireValue;

template <class T>
struct WireValue<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && sizeof(T) == 4>> {
  static void Write(WireWriter& w, T v) { w.U32(static_cast<std::uint32_t>(v)); }
  static std::optional<T> Read(WireReader& r) {
    auto v = r.U32();
    if (!v) return std::nullopt;
    return static_cast<T>(*v);
  }
};
template <>
struct WireValue<bool> {
  static void Write(WireWriter& w, bool v) { w.U8(v ? 1 : 0); }
  static std::optional<bool> Read(WireReader& r) {
    auto v = r.U8();
    if (!v || *v > 1) {
      r.Fail();
      return std::nullopt;
    }
    return *v == 1;
  }
};
template <>
struct WireValue<float> {
  static void Write(WireWriter& w, float v) { w.F32(v); }
  static std::optional<float> Read(WireReader& r) {
    auto v = r.F32();
    if (!v || !std::isfinite(*v)) {
      r.Fail();
      return std::nullopt;
    }
    return v;
  }
};
template <>
struct WireValue<engine::Vector2> {
  static void Write(WireWriter& w, engine::Vector2 v) {
    w.F32(v.x);
    w.F32(v.y);
  }
  static std::optional<engine::Vector2> Read(WireReader& r) {
    auto x = WireValue<float>::Read(r);
    auto y = WireValue<float>::Read(r);
    if (!x || !y) return std::nullopt;
    return engine::Vector2{*x, *y};
  }
};
template <>
struct WireValue<engine::Vector3> {
  static void Write(WireWriter& w, engine::Vector3 v) {
    w.F32(v.x);
    w.F32(v.y);
    w.F32(v.z);
  }
  static std::optional<engine::Vector3> Read(WireReader& r) {
    auto x = WireValue<float>::Read(r);
    auto y = WireValue<float>::Read(r);
    auto z = WireValue<float>::Read(r);
    if (!x || !y || !z) return std::nullopt;
    return engine::Vector3{*x, *y, *z};
  }
};
// Text: a u16 byte count (at most 256) and the UTF-8 bytes.
template <>
struct WireValue<std::string> {
  static constexpr std::size_t kMaxLength = 256;
  static void Write(WireWriter& w, const std::string& v) {
    std::size_t n = v.size() < kMaxLength ? v.size() : kMaxLength;
    w.U16(static_cast<std::uint16_t>(n));
    w.Raw(std::span(reinterpret_cast<const std::uint8_t*>(v.data()), n));
  }
  static std::optional<std::string> Read(WireReader& r) {
    auto n = r.U16();
    if (!n || *n > kMaxLength) {
      r.Fail();
      return std::nullopt;
    }
    auto raw = r.Raw(*n);
    if (!raw) return std::nullopt;
    return std::string(raw->begin(), raw->end());
  }
};

// ---- Decoded messages

struct Welcome {
  std::uint32_t clientId = 0;
};
struct VariableEntry {
  std::uint8_t behaviour = 0;
  std::uint8_t variable = 0;
  Bytes value;
};
struct Spawn {
  std::uint32_t networkId = 0;
  std::string templateName;
  std::uint32_t owner = 0;
  bool playerObject = false;
  bool destroyWithScene = true;
  engine::Vector3 position{};
  engine::Vector3 scale{1, 1, 1};
  std::vector<VariableEntry> variables;
};
struct Despawn {
  std::uint32_t networkId = 0;
};
struct Variables {
  std::uint32_t networkId = 0;
  std::vector<VariableEntry> entries;
};
struct Call {
  std::uint32_t networkId = 0;
  std::uint8_t behaviour = 0;
  std::uint32_t callId = 0;
  Bytes payload;
};
struct TransformEntry {
  std::uint32_t networkId = 0;
  engine::Vector3 position{};
  std::optional<engine::Vector3> scale;
};
struct Transforms {
  std::uint32_t tick = 0;
  std::vector<TransformEntry> entries;
};

using Message = std::variant<Welcome, Spawn, Despawn, Variables, Call, Transforms>;

Bytes Encode(const Message& message);
// The message, or nothing when the bytes are not exactly one well-formed message: unknown kind,
// a length or value out of range, truncated, or with bytes left over.
std::optional<Message> Decode(std::span<const std::uint8_t> bytes);

}  // namespace net
