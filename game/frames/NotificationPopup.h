#pragma once

#include <any>
#include <string>

#include "engine/object/Ref.h"
#include "engine/tween/Ease.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/frames/MonoFrame.h"

// A short notice on a panel: it shows where the player was looking (just above the finger that
// raised it, or in the middle of the screen), rises by `h` over Duration() seconds, fades out
// over the last 0.3 s and the popup closes itself. It blocks no touches meanwhile.
class NotificationPopup : public MonoFrame {
  ENGINE_COMPONENT(NotificationPopup)

 public:
  static constexpr float kFadeSeconds = 0.3f;
  // Canvas units between a finger and the panel's centre, so the finger does not hide it.
  static constexpr float kAboveFinger = 220.0f;

  // Shows a notice over whatever is on screen, leaving it visible and usable.
  static NotificationPopup* Notify(const std::string& message);

  void Reflect(engine::Reflector& r) override;
  // `data` may hold the message (a std::string).
  void Show(const std::any& data) override;
  void UpdateUI(const std::string& message);

  // How long `message` stays up: at least `time`, longer for a longer text, so it can be read.
  float Duration(const std::string& message) const;
  float Duration() const { return Duration(title ? title->text : std::string()); }

  engine::Ref<engine::Text> title;
  // What rises and fades: the title with its backing.
  engine::Ref<engine::RectTransform> panel;
  engine::Ref<engine::CanvasGroup> group;
  float h = 1.0f;
  float time = 2.0f;
  float secondsPerCharacter = 0.05f;
  engine::Ease ease = engine::Ease::OutQuad;

 private:
  void PlaceNearTheEye();
};
