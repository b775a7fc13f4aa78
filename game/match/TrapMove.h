#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/assets/Reflect.h"
#include "engine/math/Vector3.h"
#include "engine/object/Component.h"
#include "engine/object/Ref.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"

// A trap sliding to and fro, turned back when it comes close to a wall. It slides in the
// physics step through its body, as the paddles move, so it keeps its pace at any frame rate.
class TrapMove : public engine::Component {
  ENGINE_COMPONENT(TrapMove)

 public:
  enum class Direction : int32_t { Horizontal = 0, Vertical = 1 };

  void Reflect(engine::Reflector& r) override;
  void Start() override;
  void FixedUpdate() override;

  engine::Vector3 DirectionMove() const;
  // Another sliding bar ahead, nearer than the puck is wide (with a margin), in a lane that
  // crosses this one: the two turn back from each other as from a wall, so no puck is caught
  // between them.
  bool BarAhead() const;

  engine::Ref<engine::Rigidbody2D> rigidbody;
  float speed = 5.0f;
  Direction direction = Direction::Horizontal;
  // How close its centre comes to a wall ahead before it turns back: half its length and room
  // for the puck. Pushing through its body, a bar that went nearer would crush a puck lying
  // against the wall through it.
  float turnDistance = 2.0f;
  // Layers that turn it back, by name as the settings list them.
  std::vector<std::string> layerMask{"Wall"};
  engine::Ref<engine::Camera> camera;
  int32_t r = 1;
  std::optional<engine::RaycastHit2D> hit;

 private:
  // Half the size of the bar's box as it lies on the table.
  engine::Vector2 HalfExtent() const;
  // Space kept between two bars: the puck's width and a margin.
  static constexpr float kRoomBetweenBars = 1.0f;
  uint32_t mask_ = 0;
};

template <>
struct engine::EnumNames<TrapMove::Direction> {
  static constexpr std::array<std::pair<std::string_view, TrapMove::Direction>, 2> entries{
      {{"Horizontal", TrapMove::Direction::Horizontal}, {"Vertical", TrapMove::Direction::Vertical}}};
};
