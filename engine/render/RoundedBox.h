#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <nlohmann/json_fwd.hpp>

namespace engine {

// A white box of `width` × `height` pixels with corners of `radius` pixels: the sprite rounded
// interface boxes are drawn from, stretched and tinted. Boxes ask for theirs every frame, so the
// sprite library finds it by these few numbers; its description is written only when new.
struct RoundedBox {
  int width = 1;
  int height = 1;
  float radius = 0.0f;

  // Sizes of at least one pixel, and a radius of at most half the shorter side (a pill), so
  // boxes that draw alike share one sprite.
  static RoundedBox Of(int width, int height, float radius);
  // The sprite's description, for the rasteriser.
  nlohmann::json Description() const;

  bool operator==(const RoundedBox&) const = default;
  struct Hash {
    std::size_t operator()(const RoundedBox& b) const {
      uint32_t r = 0;
      std::memcpy(&r, &b.radius, sizeof r);
      uint64_t h = (static_cast<uint64_t>(static_cast<uint32_t>(b.width)) << 32) ^ static_cast<uint32_t>(b.height);
      return static_cast<std::size_t>((h ^ (static_cast<uint64_t>(r) * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull);
    }
  };
};

}  // namespace engine
