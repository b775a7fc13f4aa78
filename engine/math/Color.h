#pragma once

#include <cstdint>

namespace engine {

// Linear 0..1 channels, as authored in data; converted to bytes only when drawn.
struct Color {
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float a = 1.0f;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }

  constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
  constexpr bool operator==(const Color&) const = default;

  static constexpr Color Lerp(Color x, Color y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
  }
  // "#RRGGBB" or "#RRGGBBAA"; false (and `out` untouched) for anything else.
  static bool FromHex(const char* text, Color& out);

  // Hue, saturation and value, each 0..1 (hue 0 is red and wraps at 1). Value is the largest
  // channel and is not clamped, so an over-bright colour keeps its brightness.
  struct Hsv {
    float h = 0.0f;
    float s = 0.0f;
    float v = 0.0f;
  };
  Hsv ToHsv() const;
  // Opaque; the hue wraps into 0..1. Without `hdr` every channel is clamped to 0..1.
  static Color FromHsv(float h, float s, float v, bool hdr = true);
};

}  // namespace engine
