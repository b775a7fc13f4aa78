#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "engine/assets/Reflect.h"
#include "engine/ui/UIElement.h"

namespace engine {

// How much of an image shows: a health bar, a loading bar, a timer.
enum class FillMethod { None, Horizontal, Vertical };
// Where the fill grows from: Start is the left or bottom edge, End the right or top edge.
enum class FillOrigin { Start, End };

template <>
struct EnumNames<FillMethod> {
  static constexpr std::array<std::pair<std::string_view, FillMethod>, 3> entries{
      {{"None", FillMethod::None}, {"Horizontal", FillMethod::Horizontal}, {"Vertical", FillMethod::Vertical}}};
};
template <>
struct EnumNames<FillOrigin> {
  static constexpr std::array<std::pair<std::string_view, FillOrigin>, 2> entries{
      {{"Start", FillOrigin::Start}, {"End", FillOrigin::End}}};
};

// A rectangle of colour, a rounded box, or a procedural sprite stretched over the rectangle
// and tinted by the colour.
//
// Rounded corners (cornerRadius, canvas units) apply to colour boxes: the box is drawn from a
// sprite made for its size in pixels, so the corners stay round however the box is stretched.
// It is made for the laid-out size, not the animated one, so a popup growing in with a scale
// tween does not make a new sprite every frame.
class Image final : public UIElement {
  ENGINE_COMPONENT(Image)

 public:
  void Reflect(Reflector& r) override;
  void Draw(const UIDrawArgs& args) override;

  std::string sprite;  // asset name, "sprites/Puck_Classic"; empty for a colour box
  float cornerRadius = 0.0f;
  bool preserveAspect = false;  // sprites: fit inside the rectangle instead of stretching
  FillMethod fillMethod = FillMethod::None;
  FillOrigin fillOrigin = FillOrigin::Start;
  float fillAmount = 1.0f;

  // The part of `rect` the fill shows.
  ScreenRect FilledRect(const ScreenRect& rect) const;
  // Gives the rectangle the sprite's own size: its pixels times the canvas' reference pixels
  // per unit over the sprite's. False when there is no sprite or it cannot be made.
  bool SetNativeSize();

  // The sprite a rounded box is drawn from: `width` × `height` pixels, corners of `radius`.
  static nlohmann::json RoundedBoxDescription(int width, int height, float radius);
};

}  // namespace engine
