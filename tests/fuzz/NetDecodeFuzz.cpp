// Random bytes into the networking layer's decoder: it must refuse or decode, never read out of
// bounds, and what it decodes must encode back to the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "net/Wire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<net::Message> message = net::Decode(std::span(data, size));
  if (!message) return 0;
  net::Bytes again = net::Encode(*message);
  if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
  return 0;
}
