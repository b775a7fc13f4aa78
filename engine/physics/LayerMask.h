#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

// Which layers collide with which. A GameObject's Layer() (0..31) is one bit of a 32-bit mask;
// the matrix says, per layer, the mask of layers it touches. Box2D 2.4's own filter has only
// 16 category bits, so the worlds apply this matrix through their contact filter instead.
//
// Authored in settings.json:
//
//   "physics": {"layers": ["Default", "Puck", "Paddle"], "ignore": [["Paddle", "Paddle"]]}
//
// "layers" names the layers by index; "ignore" lists the pairs that pass through each other.
// Without a "physics" member everything collides and only layer 0 has a name ("Default").
class LayerMatrix {
 public:
  static constexpr int kLayerCount = 32;

  LayerMatrix();

  // Reads the "physics" member of settings. A bad entry is warned about (naming `document`)
  // and skipped; the rest still applies.
  static LayerMatrix FromJson(const nlohmann::json& physics, std::string_view document);

  // The layer called `name`, or -1.
  int IndexOf(std::string_view name) const;
  // "" for an unnamed or out-of-range layer.
  const std::string& Name(int layer) const;
  void SetName(int layer, std::string name);
  const std::array<std::string, kLayerCount>& Names() const { return names_; }

  // Symmetric; out-of-range layers read as Default (0).
  bool Collides(int a, int b) const;
  void SetCollides(int a, int b, bool collide);
  // The layers `layer` collides with, one bit each.
  uint32_t CollisionMask(int layer) const;

  bool operator==(const LayerMatrix&) const = default;

 private:
  std::array<std::string, kLayerCount> names_;
  std::array<uint32_t, kLayerCount> masks_;
};

// Layer names and masks for queries and code, like `LayerMask::GetMask({"Puck", "Wall"})`.
// The names are those of the running application's PhysicsSystem (read from settings.json, or
// given by SetLayers).
struct LayerMask {
  static constexpr uint32_t kEverything = 0xFFFFFFFFu;
  static constexpr uint32_t kNothing = 0u;

  // The layer's bit, or 0 for a layer outside 0..31.
  static constexpr uint32_t Bit(int layer) {
    return layer >= 0 && layer < LayerMatrix::kLayerCount ? (1u << static_cast<unsigned>(layer)) : 0u;
  }
  // -1 for a name no layer has.
  static int NameToLayer(std::string_view name);
  // "" for an unnamed layer.
  static std::string LayerToName(int layer);
  // The bits of the named layers; unknown names are warned about and add nothing.
  static uint32_t GetMask(std::initializer_list<std::string_view> names);
  static uint32_t GetMask(const std::vector<std::string>& names);
};

}  // namespace engine
