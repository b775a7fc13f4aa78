#pragma once

#include <any>
#include <string>

#include "engine/object/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

// The score board of a match: each player's goals beside the centre line, a short celebration
// when one scores, and the pause button.
class GamePlayUI : public engine::Component {
  ENGINE_COMPONENT(GamePlayUI)

 public:
  void Reflect(engine::Reflector& r) override;
  void OnEnable() override;
  void OnDisable() override;

  // Payload 1 or 2: who scored. Anything else is not a goal of this board.
  void Goal(const std::any& data);
  void OnReset();
  void OnPause();

  engine::Ref<engine::Text> score1;
  engine::Ref<engine::Text> score2;
  // Celebration templates, shown over the board for a second.
  std::string goal1;
  std::string goal2;
  // A sheet over the table that lights up for a moment on a goal; clear otherwise.
  engine::Ref<engine::Image> flash;
  float flashAlpha = 0.35f;
  float flashSeconds = 0.3f;
  // A score that changes swells to popScale and settles back over popSeconds.
  float popScale = 1.6f;
  float popSeconds = 0.35f;

  static constexpr float kCelebrationSeconds = 1.0f;

 private:
  void Celebrate(const std::string& celebration);
  void Pop(const engine::Ref<engine::Text>& label);
  void Flash(engine::Color tint);
};
