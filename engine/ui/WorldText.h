#pragma once

#include <string>

#include "engine/math/Color.h"
#include "engine/render/Renderable.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Fonts.h"

struct SDL_Renderer;

namespace engine {

// Text on the table rather than on the interface: a counter on a board piece, a floating
// score. It is centred on its object, `fontSize` world units tall, and turns, scales and
// moves with the object, so the transform tweens animate it. Drawn with the world, by
// sortingOrder, in the interface font; nothing is drawn without a camera or a font.
class WorldText final : public Renderable, public IAlphaTarget {
  ENGINE_COMPONENT(WorldText)

 public:
  void Reflect(Reflector& r) override;
  void Render(RenderContext& context) override;

  float Alpha() const override { return color.a; }
  void SetAlpha(float alpha) override { color.a = alpha; }

  const std::string& GetText() const { return text; }
  void SetText(std::string value) { text = std::move(value); }

  std::string text;
  float fontSize = 0.5f;  // world units
  Color color = Color::White();
  bool bold = true;

  void ReleaseTexture(SDL_Renderer* renderer = nullptr) { texture_.Release(renderer); }
  bool HasTexture() const { return texture_.HasTexture(); }

 private:
  TextTexture texture_;
};

}  // namespace engine
