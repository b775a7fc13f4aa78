/*
 * Converts colours from hex text and to and from hue, saturation and value. The HSV pair splits
 * the hue circle into six sectors, so both directions must agree on their order: red, yellow,
 * green, cyan, blue, magenta.
 */
#include "engine/math/Color.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

bool Color::FromHex(const char* text, Color& out) {
  if (text == nullptr || text[0] != '#') return false;
  std::size_t len = std::strlen(text + 1);
  if (len != 6 && len != 8) return false;
  // Alpha starts at 1 so that six digits give an opaque colour: "#FF8000" becomes 1, about 0.502,
  // 0, 1.
  float channels[4] = {1, 1, 1, 1};
  for (std::size_t i = 0; i < len / 2; ++i) {
    int hi = HexDigit(text[1 + 2 * i]);
    int lo = HexDigit(text[2 + 2 * i]);
    if (hi < 0 || lo < 0) return false;
    channels[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  out = {channels[0], channels[1], channels[2], channels[3]};
  return true;
}

Color::Hsv Color::ToHsv() const {
  float high = std::max({r, g, b});
  float low = std::min({r, g, b});
  float span = high - low;
  Hsv out;
  out.v = high;
  // This also keeps the divisions by high and span below away from zero.
  if (high <= 0.0f || span <= 0.0f) return out;  // black and greys carry no hue
  out.s = span / high;
  float sector;
  if (high == r) {
    sector = (g - b) / span;
  } else if (high == g) {
    sector = 2.0f + (b - r) / span;
  } else {
    sector = 4.0f + (r - g) / span;
  }
  out.h = sector / 6.0f;
  // Reds leaning to blue come out negative: (1, 0, 0.5) gives sector -0.5, hue -0.083, wrapped to
  // about 0.917.
  if (out.h < 0.0f) out.h += 1.0f;
  return out;
}

Color Color::FromHsv(float h, float s, float v, bool hdr) {
  h -= std::floor(h);
  float scaled = h * 6.0f;
  // A tiny negative hue can round to exactly 1 after wrapping, making scaled 6; the remainder
  // brings it back to sector 0, red.
  int sector = static_cast<int>(scaled) % 6;
  float f = scaled - std::floor(scaled);
  float p = v * (1.0f - s);
  float q = v * (1.0f - s * f);
  float t = v * (1.0f - s * (1.0f - f));
  Color out;
  switch (sector) {
    case 0: out = {v, t, p}; break;
    case 1: out = {q, v, p}; break;
    case 2: out = {p, v, t}; break;
    case 3: out = {p, q, v}; break;
    case 4: out = {t, p, v}; break;
    default: out = {v, p, q}; break;
  }
  if (!hdr) {
    out.r = std::clamp(out.r, 0.0f, 1.0f);
    out.g = std::clamp(out.g, 0.0f, 1.0f);
    out.b = std::clamp(out.b, 0.0f, 1.0f);
  }
  return out;
}

}  // namespace engine
