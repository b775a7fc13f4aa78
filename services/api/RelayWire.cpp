#include "services/api/RelayWire.h"

namespace services::api::relay {

// Every relay message starts with the same six bytes:
//
//   offset  size  field
//   0       4     magic AE 52 4C 59; read as an ENet header this is peer id 3666, which no
//                 host of ours ever hands out, so the two never mix on one port
//   4       1     version, 1
//   5       1     kind: 1 BIND, 2 BOUND, 3 REFUSED
//
// BIND (80 + N bytes from a host, 96 + N from a joiner; nothing may follow):
//
//   6       1     role: 0 host, 1 joiner
//   7       1     N, the allocation id's length, 1..64
//   8       N     allocation id, printable ASCII
//   8+N     16    the binder's connection data
//   24+N    16    the host's connection data (joiner only; absent for a host)
//   +0      8     time, unix seconds, signed, little-endian
//   +8      16    nonce, used once
//   +24     32    HMAC-SHA256 over every byte before it, keyed with the binder's allocation key
//
// BOUND (22 bytes):
//
//   6       16    nonce of the BIND it answers
//
// REFUSED (23 bytes):
//
//   6       1     reason (Refusal)
//   7       16    nonce of the BIND it answers

namespace {

constexpr std::size_t kHeaderSize = 6;

void PutHeader(std::vector<std::uint8_t>& out, Kind kind) {
  out.insert(out.end(), kMagic.begin(), kMagic.end());
  out.push_back(kVersion);
  out.push_back(static_cast<std::uint8_t>(kind));
}

void PutU64(std::vector<std::uint8_t>& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

template <std::size_t N>
void PutArray(std::vector<std::uint8_t>& out, const std::array<std::uint8_t, N>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

bool IsValidAllocationId(std::string_view id) {
  if (id.empty() || id.size() > kAllocationIdMaxLength) return false;
  for (char c : id) {
    if (c < 0x21 || c > 0x7E) return false;
  }
  return true;
}

bool IsKnownRefusal(std::uint8_t value) {
  return value >= static_cast<std::uint8_t>(Refusal::UnknownAllocation) &&
         value <= static_cast<std::uint8_t>(Refusal::TooManyBinds);
}

std::optional<Message> DecodeBind(Reader& in, std::span<const std::uint8_t> datagram) {
  std::optional<std::uint8_t> role = in.U8();
  std::optional<std::uint8_t> idLength = in.U8();
  if (!role || !idLength || *role > static_cast<std::uint8_t>(Role::Joiner)) return std::nullopt;
  if (*idLength == 0 || *idLength > kAllocationIdMaxLength) return std::nullopt;
  std::optional<std::span<const std::uint8_t>> id = in.Bytes(*idLength);
  std::optional<ConnectionData> own = in.Array<16>();
  std::optional<ConnectionData> host;
  if (*role == static_cast<std::uint8_t>(Role::Joiner)) {
    host = in.Array<16>();
    if (!host) return std::nullopt;
  }
  std::optional<std::uint64_t> time = in.U64();
  std::optional<Nonce> nonce = in.Array<16>();
  std::size_t signedLength = in.offset();
  std::optional<std::span<const std::uint8_t>> hmac = in.Bytes(32);
  if (!in.atEnd() || !id || !own || !time || !nonce || !hmac) return std::nullopt;

  std::string idText(id->begin(), id->end());
  if (!IsValidAllocationId(idText)) return std::nullopt;
  ReceivedBind received{
      Bind{std::move(idText), *own, host, static_cast<std::int64_t>(*time), *nonce},
      datagram.first(signedLength),
      std::span<const std::uint8_t, 32>(hmac->data(), 32),
  };
  return Message(std::move(received));
}

}  // namespace

std::string_view ToString(Refusal refusal) {
  switch (refusal) {
    case Refusal::UnknownAllocation:
      return "unknown allocation";
    case Refusal::BadSignature:
      return "bad signature";
    case Refusal::StaleTime:
      return "stale time";
    case Refusal::ReplayedNonce:
      return "replayed nonce";
    case Refusal::WrongHost:
      return "wrong host";
    case Refusal::WrongPort:
      return "wrong port";
    case Refusal::WrongConnectionData:
      return "wrong connection data";
    case Refusal::TooManyBinds:
      return "too many binds";
  }
  return "unknown refusal";
}

std::vector<std::uint8_t> BindSignedBytes(const Bind& bind) {
  if (!IsValidAllocationId(bind.allocationId)) return {};
  std::vector<std::uint8_t> out;
  out.reserve(96 + bind.allocationId.size());
  PutHeader(out, Kind::Bind);
  out.push_back(static_cast<std::uint8_t>(bind.role()));
  out.push_back(static_cast<std::uint8_t>(bind.allocationId.size()));
  out.insert(out.end(), bind.allocationId.begin(), bind.allocationId.end());
  PutArray(out, bind.connectionData);
  if (bind.hostConnectionData) PutArray(out, *bind.hostConnectionData);
  PutU64(out, static_cast<std::uint64_t>(bind.unixSeconds));
  PutArray(out, bind.nonce);
  return out;
}

std::vector<std::uint8_t> EncodeBind(const Bind& bind, std::span<const std::uint8_t, 32> hmac) {
  std::vector<std::uint8_t> out = BindSignedBytes(bind);
  if (out.empty()) return out;
  out.insert(out.end(), hmac.begin(), hmac.end());
  return out;
}

std::vector<std::uint8_t> EncodeBound(const Bound& bound) {
  std::vector<std::uint8_t> out;
  PutHeader(out, Kind::Bound);
  PutArray(out, bound.nonce);
  return out;
}

std::vector<std::uint8_t> EncodeRefused(const Refused& refused) {
  std::vector<std::uint8_t> out;
  PutHeader(out, Kind::Refused);
  out.push_back(static_cast<std::uint8_t>(refused.reason));
  PutArray(out, refused.nonce);
  return out;
}

bool StartsAsRelayMessage(std::span<const std::uint8_t> datagram) {
  if (datagram.size() < kHeaderSize) return false;
  for (std::size_t i = 0; i < kMagic.size(); ++i) {
    if (datagram[i] != kMagic[i]) return false;
  }
  return datagram[4] == kVersion;
}

std::optional<Message> Decode(std::span<const std::uint8_t> datagram) {
  if (!StartsAsRelayMessage(datagram)) return std::nullopt;
  Reader in(datagram);
  in.Bytes(kMagic.size());
  in.U8();
  std::optional<std::uint8_t> kind = in.U8();
  if (!kind) return std::nullopt;
  switch (static_cast<Kind>(*kind)) {
    case Kind::Bind:
      return DecodeBind(in, datagram);
    case Kind::Bound: {
      std::optional<Nonce> nonce = in.Array<16>();
      if (!nonce || !in.atEnd()) return std::nullopt;
      return Message(Bound{*nonce});
    }
    case Kind::Refused: {
      std::optional<std::uint8_t> reason = in.U8();
      std::optional<Nonce> nonce = in.Array<16>();
      if (!reason || !nonce || !in.atEnd() || !IsKnownRefusal(*reason)) return std::nullopt;
      return Message(Refused{static_cast<Refusal>(*reason), *nonce});
    }
  }
  return std::nullopt;
}

std::optional<std::uint8_t> Reader::U8() {
  std::optional<std::span<const std::uint8_t>> raw = Bytes(1);
  if (!raw) return std::nullopt;
  return (*raw)[0];
}

std::optional<std::uint64_t> Reader::U64() {
  std::optional<std::span<const std::uint8_t>> raw = Bytes(8);
  if (!raw) return std::nullopt;
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | (*raw)[static_cast<std::size_t>(i)];
  return value;
}

std::optional<std::span<const std::uint8_t>> Reader::Bytes(std::size_t count) {
  if (failed_ || count > bytes_.size() - offset_) {
    failed_ = true;
    return std::nullopt;
  }
  std::span<const std::uint8_t> out = bytes_.subspan(offset_, count);
  offset_ += count;
  return out;
}

}  // namespace services::api::relay
