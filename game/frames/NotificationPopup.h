#pragma once

#include <any>
#include <string>

#include "engine/object/Ref.h"
#include "engine/tween/Ease.h"
#include "engine/ui/Text.h"
#include "game/frames/MonoFrame.h"

// A short notice: its title rises by `h` over `time` seconds, fades out over the last 0.3 s
// and the popup closes itself. It blocks no touches meanwhile.
class NotificationPopup : public MonoFrame {
  ENGINE_COMPONENT(NotificationPopup)

 public:
  static constexpr float kFadeSeconds = 0.3f;

  // Shows a notice over whatever is on screen, leaving it visible and usable.
  static NotificationPopup* Notify(const std::string& message);

  void Reflect(engine::Reflector& r) override;
  void Show(const std::any& data) override;
  void UpdateUI(const std::string& message);

  engine::Ref<engine::Text> title;
  float h = 1.0f;
  float time = 1.0f;
  engine::Ease ease = engine::Ease::OutQuad;
};
