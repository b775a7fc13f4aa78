#include "net/Wire.h"

namespace net {

// Layouts. Offsets after the one kind byte every message starts with; all little-endian.
//
// WELCOME (host -> client, reliable), 5 bytes: the client's own id.
//   u8 kind 1 | u32 clientId (1.., the host is 0)
//
// A variable entry, inside SPAWN and VARIABLES:
//   u8 behaviour (index among the object's networked behaviours, in component order)
//   u8 variable (registration index within that behaviour)
//   u16 n (0..1024) | n bytes, the value as WireValue<T> writes it
//
// SPAWN (host -> client, reliable):
//   u8 kind 2 | u32 networkId (1..) | u8 L (1..64) | L bytes template name, printable ASCII
//   u32 owner client id | u8 flags: bit 0 player object, bit 1 destroyed with its scene, others 0
//   f32 x3 position | f32 x3 scale (finite) | u8 count | count variable entries
//
// DESPAWN (host -> client, reliable): u8 kind 3 | u32 networkId
//
// VARIABLES (host -> client, reliable): u8 kind 4 | u32 networkId | u8 count (1..) | entries
//
// CALL (either way, reliable):
//   u8 kind 5 | u32 networkId | u8 behaviour | u32 call id (fixed per call) | u16 n (0..1024)
//   n bytes payload, the arguments in order as WireValue writes them
//
// TRANSFORMS (host -> client, channel 1, unreliable sequenced):
//   u8 kind 6 | u32 tick | u8 count (1..48) | per entry: u32 networkId | u8 flags (bit 0: scale
//   follows, others 0) | f32 x3 position | [f32 x3 scale]

namespace {

constexpr std::uint8_t kPlayerObjectFlag = 1;
constexpr std::uint8_t kDestroyWithSceneFlag = 2;
constexpr std::uint8_t kHasScaleFlag = 1;

void PutEntries(WireWriter& w, const std::vector<VariableEntry>& entries) {
  w.U8(static_cast<std::uint8_t>(entries.size()));
  for (const VariableEntry& e : entries) {
    w.U8(e.behaviour);
    w.U8(e.variable);
    w.U16(static_cast<std::uint16_t>(e.value.size()));
    w.Raw(e.value);
  }
}

std::optional<std::vector<VariableEntry>> ReadEntries(WireReader& r, bool allowEmpty) {
  auto count = r.U8();
  if (!count || (*count == 0 && !allowEmpty)) return std::nullopt;
  std::vector<VariableEntry> out;
  out.reserve(*count);
  for (int i = 0; i < *count; ++i) {
    auto behaviour = r.U8();
    auto variable = r.U8();
    auto n = r.U16();
    if (!n || *n > kValueMaxBytes) return std::nullopt;
    auto raw = r.Raw(*n);
    if (!behaviour || !variable || !raw) return std::nullopt;
    out.push_back({*behaviour, *variable, Bytes(raw->begin(), raw->end())});
  }
  return out;
}

bool IsTemplateName(std::span<const std::uint8_t> name) {
  if (name.empty() || name.size() > kTemplateNameMaxLength) return false;
  for (std::uint8_t c : name) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

std::optional<Message> ReadSpawn(WireReader& r) {
  Spawn s;
  auto id = r.U32();
  auto length = r.U8();
  if (!id || *id == 0 || !length || *length == 0 || *length > kTemplateNameMaxLength) return std::nullopt;
  auto name = r.Raw(*length);
  auto owner = r.U32();
  auto flags = r.U8();
  auto position = WireValue<engine::Vector3>::Read(r);
  auto scale = WireValue<engine::Vector3>::Read(r);
  if (!name || !IsTemplateName(*name) || !owner || !flags || (*flags & ~3u) != 0 || !position || !scale) {
    return std::nullopt;
  }
  auto entries = ReadEntries(r, true);
  if (!entries) return std::nullopt;
  s.networkId = *id;
  s.templateName.assign(name->begin(), name->end());
  s.owner = *owner;
  s.playerObject = (*flags & kPlayerObjectFlag) != 0;
  s.destroyWithScene = (*flags & kDestroyWithSceneFlag) != 0;
  s.position = *position;
  s.scale = *scale;
  s.variables = std::move(*entries);
  return Message(std::move(s));
}

std::optional<Message> ReadTransforms(WireReader& r) {
  Transforms t;
  auto tick = r.U32();
  auto count = r.U8();
  if (!tick || !count || *count == 0 || *count > kTransformsPerMessage) return std::nullopt;
  t.tick = *tick;
  for (int i = 0; i < *count; ++i) {
    TransformEntry e;
    auto id = r.U32();
    auto flags = r.U8();
    if (!id || !flags || (*flags & ~kHasScaleFlag) != 0) return std::nullopt;
    auto position = WireValue<engine::Vector3>::Read(r);
    if (!position) return std::nullopt;
    e.networkId = *id;
    e.position = *position;
    if (*flags & kHasScaleFlag) {
      auto scale = WireValue<engine::Vector3>::Read(r);
      if (!scale) return std::nullopt;
      e.scale = *scale;
    }
    t.entries.push_back(e);
  }
  return Message(std::move(t));
}

}  // namespace

Bytes Encode(const Message& message) {
  WireWriter w;
  std::visit(
      [&w](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, Welcome>) {
          w.U8(static_cast<std::uint8_t>(MessageKind::Welcome));
          w.U32(m.clientId);
        } else if constexpr (std::is_same_v<M, Spawn>) {
          w.U8(static_cast<std::uint8_t>(MessageKind::Spawn));
          w.U32(m.networkId);
          w.U8(static_cast<std::uint8_t>(m.templateName.size()));
          w.Raw(std::span(reinterpret_cast<const std::uint8_t*>(m.templateName.data()), m.templateName.size()));
          w.U32(m.owner);
          w.U8(static_cast<std::uint8_t>((m.playerObject ? kPlayerObjectFlag : 0) |
                                         (m.destroyWithScene ? kDestroyWithSceneFlag : 0)));
          WireValue<engine::Vector3>::Write(w, m.position);
          WireValue<engine::Vector3>::Write(w, m.scale);
          PutEntries(w, m.variables);
        } else if constexpr (std::is_same_v<M, Despawn>) {
          w.U8(static_cast<std::uint8_t>(MessageKind::Despawn));
          w.U32(m.networkId);
        } else if constexpr (std::is_same_v<M, Variables>) {
          w.U8(static_cast<std::uint8_t>(MessageKind::Variables));
          w.U32(m.networkId);
          PutEntries(w, m.entries);
        } else if constexpr (std::is_same_v<M, Call>) {
          w.U8(static_cast<std::uint8_t>(MessageKind::Call));
          w.U32(m.networkId);
          w.U8(m.behaviour);
          w.U32(m.callId);
          w.U16(static_cast<std::uint16_t>(m.payload.size()));
          w.Raw(m.payload);
        } else if constexpr (std::is_same_v<M, Transforms>) {
          w.U8(static_cast<std::uint8_t>(MessageKind::Transforms));
          w.U32(m.tick);
          w.U8(static_cast<std::uint8_t>(m.entries.size()));
          for (const TransformEntry& e : m.entries) {
            w.U32(e.networkId);
            w.U8(e.scale ? kHasScaleFlag : 0);
            WireValue<engine::Vector3>::Write(w, e.position);
            if (e.scale) WireValue<engine::Vector3>::Write(w, *e.scale);
          }
        }
      },
      message);
  return w.Take();
}

std::optional<Message> Decode(std::span<const std::uint8_t> bytes) {
  WireReader r(bytes);
  auto kind = r.U8();
  if (!kind) return std::nullopt;
  std::optional<Message> out;
  switch (static_cast<MessageKind>(*kind)) {
    case MessageKind::Welcome: {
      auto id = r.U32();
      if (id && *id != 0) out = Welcome{*id};
      break;
    }
    case MessageKind::Spawn:
      out = ReadSpawn(r);
      break;
    case MessageKind::Despawn: {
      auto id = r.U32();
      if (id) out = Despawn{*id};
      break;
    }
    case MessageKind::Variables: {
      auto id = r.U32();
      if (!id) break;
      auto entries = ReadEntries(r, false);
      if (entries) out = Variables{*id, std::move(*entries)};
      break;
    }
    case MessageKind::Call: {
      auto id = r.U32();
      auto behaviour = r.U8();
      auto callId = r.U32();
      auto n = r.U16();
      if (!id || !behaviour || !callId || !n || *n > kValueMaxBytes) break;
      auto raw = r.Raw(*n);
      if (raw) out = Call{*id, *behaviour, *callId, Bytes(raw->begin(), raw->end())};
      break;
    }
    case MessageKind::Transforms:
      out = ReadTransforms(r);
      break;
  }
  if (!out || !r.atEnd()) return std::nullopt;
  return out;
}

}  // namespace net
