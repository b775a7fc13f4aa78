/*
 * Shows a short message that drifts upward, fades out and closes itself. Notify asks the popup
 * stack for the window; Show then fills in the text, places the panel and starts the tweens, and
 * the end of the rise closes the frame through OnCloseButtonClicked. Placement has to come before
 * the tweens, because the rise is measured from the position it leaves behind.
 */
#include "game/frames/NotificationPopup.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "engine/assets/Reflect.h"
#include "engine/input/Input.h"
#include "engine/loop/Application.h"
#include "engine/object/Transform.h"
#include "engine/tween/TweenSystem.h"
#include "game/frames/StackUI.h"

namespace {

// Searched by value when a curve is turned into a name and by name when one is read; a curve not
// listed here is written as Linear.
constexpr std::array<std::pair<std::string_view, engine::Ease>, 14> kEaseNames{{
    {"Linear", engine::Ease::Linear},       {"InSine", engine::Ease::InSine},
    {"OutSine", engine::Ease::OutSine},     {"InOutSine", engine::Ease::InOutSine},
    {"InQuad", engine::Ease::InQuad},       {"OutQuad", engine::Ease::OutQuad},
    {"InOutQuad", engine::Ease::InOutQuad}, {"InCubic", engine::Ease::InCubic},
    {"OutCubic", engine::Ease::OutCubic},   {"InOutCubic", engine::Ease::InOutCubic},
    {"InBack", engine::Ease::InBack},       {"OutBack", engine::Ease::OutBack},
    {"InOutBack", engine::Ease::InOutBack}, {"OutBounce", engine::Ease::OutBounce},
}};

std::string EaseName(engine::Ease ease) {
  for (const auto& [name, value] : kEaseNames) {
    if (value == ease) return std::string(name);
  }
  return "Linear";
}

}  // namespace

NotificationPopup* NotificationPopup::Notify(const std::string& message) {
  StackUI* stack = StackUI::Instance();
  // Without a stack the message is dropped and the caller gets nullptr, so the result needs a
  // check before use.
  return stack != nullptr ? stack->Show<NotificationPopup>(message, false, false) : nullptr;
}

void NotificationPopup::Reflect(engine::Reflector& r) {
  MonoFrame::Reflect(r);
  r.Field("title", title);
  r.Field("panel", panel);
  r.Field("group", group);
  r.Field("h", h);
  r.Field("time", time);
  r.Field("secondsPerCharacter", secondsPerCharacter);
  // Curves are authored by name.
  std::string easeName = EaseName(ease);
  r.Field("ease", easeName);
  if (r.IsReading()) {
    auto found = std::find_if(kEaseNames.begin(), kEaseNames.end(), [&](const auto& e) { return e.first == easeName; });
    if (found != kEaseNames.end()) {
      ease = found->second;
    } else {
      engine::Log::Warning("NotificationPopup: no easing curve '{}'; keeping {}", easeName, EaseName(ease));
    }
  }
}

void NotificationPopup::Show(const std::any& data) {
  // The cast gives nullptr for data of another type, a bare string literal included, and the title
  // then keeps its text.
  if (const auto* message = std::any_cast<std::string>(&data)) UpdateUI(*message);
  PlaceNearTheEye();
  const float lasts = Duration();
  // The whole panel rises when there is one, otherwise the title alone; with neither, no tween is
  // started.
  engine::Transform* rising = panel ? &panel->transform() : title ? &title->transform() : nullptr;
  if (rising != nullptr) {
    // The callback holds a Ref because the notice may be closed and destroyed while the tween
    // still runs.
    engine::Ref<NotificationPopup> self(this);
    // Real time: a notice must go away even over a paused game.
    engine::TweenSystem::Of(app())
        .LocalMove(*rising, rising->LocalPosition() + engine::Vector3{0.0f, h, 0.0f}, lasts)
        .SetEase(ease)
        .SetUnscaled()
        .OnComplete([self] {
          // A notice already on its way out must not be dismissed a second time, or its listener
          // would hear of it twice.
          if (self && !self->gameObject().IsPendingDestroy()) self->OnCloseButtonClicked();
        });
    engine::Component* fading = group ? static_cast<engine::Component*>(group.Get()) : title.Get();
    if (fading != nullptr) {
      // The delay makes the fade end together with the rise; a notice shorter than kFadeSeconds
      // starts to fade at once.
      engine::TweenSystem::Of(app())
          .Fade(*fading, 0.0f, kFadeSeconds)
          .SetDelay(std::max(0.0f, lasts - kFadeSeconds))
          .SetUnscaled();
    }
  }
  MonoFrame::Show(data);
}

// With time 2 and secondsPerCharacter 0.05, 10 characters give 1.5 and are held at 2, while 60
// give 1 + 3 = 4. The size counts bytes, so accented letters in UTF-8 weigh more than one.
float NotificationPopup::Duration(const std::string& message) const {
  // Read at about twenty characters a second, after a moment to notice it at all.
  return std::max(time, time * 0.5f + secondsPerCharacter * static_cast<float>(message.size()));
}

void NotificationPopup::PlaceNearTheEye() {
  auto* root = gameObject().GetComponent<engine::RectTransform>();
  if (!panel || root == nullptr) return;
  const engine::UIRect area = root->Rect();
  engine::Vector2 at{0.0f, 0.0f};  // the middle of the screen that raised it
  const engine::Input& input = engine::Input::Of(app());
  // The frame of the release counts too, since the pointer is no longer down by then.
  if (input.PrimaryPointerReleasedThisFrame() || input.PrimaryPointerDown()) {
    // Raised by a tap: just above the finger, in the popup's own canvas units.
    const engine::ScreenRect screen = root->ScreenBounds();
    if (screen.width > 0.0f && screen.height > 0.0f) {
      engine::Vector2 finger = input.PrimaryPointerPosition();
      // Turns pixels into an offset from the middle: on a screen 500 pixels wide starting at 0,
      // with an area 1000 wide, a finger at 375 gives 750 - 500 = 250.
      at = {(finger.x - screen.x) / screen.width * area.width - area.width * 0.5f,
            (finger.y - screen.y) / screen.height * area.height - area.height * 0.5f + kAboveFinger};
    }
  }
  // The whole panel stays on screen, risen included.
  const engine::UIRect box = panel->Rect();
  const float spanX = std::max(0.0f, (area.width - box.width) * 0.5f);
  // The upper limit leaves room for the rise: with an area 1000 high, a box of 200 and h at 100,
  // top is 300 and bottom 400, so the risen panel just touches the edge. A panel larger than the
  // area gets limits of 0 and sits in the middle, which also keeps the clamp's range valid.
  const float top = std::max(0.0f, (area.height - box.height) * 0.5f - h);
  const float bottom = std::max(0.0f, (area.height - box.height) * 0.5f);
  panel->anchoredPosition = {std::clamp(at.x, -spanX, spanX), std::clamp(at.y, -bottom, top)};
}

void NotificationPopup::UpdateUI(const std::string& message) {
  if (title) title->text = message;
}
