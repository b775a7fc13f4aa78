#pragma once

#include <string>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/render/Renderable.h"
#include "engine/tween/TweenSystem.h"

namespace engine {

// Draws a procedural sprite at its object's position, turned and scaled with it.
class SpriteRenderer : public Renderable, public IAlphaTarget {
  ENGINE_COMPONENT(SpriteRenderer)

 public:
  void Reflect(Reflector& r) override;
  void Render(RenderContext& context) override;
  // A sprite shown over the interface (coins flying into a counter on a window) is placed in
  // world units, but drawn with the canvases, by sortingOrder among them.
  Space RenderSpace() const override { return overInterface ? Space::Interface : Space::World; }
  bool UsesCamera() const override { return true; }

  float Alpha() const override { return color.a; }
  void SetAlpha(float alpha) override { color.a = alpha; }

  // Size of the sprite in world units at scale 1 (its pixels over its pixels per unit).
  Vector2 SpriteSize() const;
  // Size on the field: the sprite's size times the object's scale.
  Vector2 WorldSize() const;

  std::string sprite;
  Color color = Color::White();
  bool flipX = false;
  bool flipY = false;
  bool overInterface = false;
};

}  // namespace engine
