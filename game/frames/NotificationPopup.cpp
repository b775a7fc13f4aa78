#include "game/frames/NotificationPopup.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"
#include "engine/object/Transform.h"
#include "engine/tween/TweenSystem.h"
#include "game/frames/StackUI.h"

namespace {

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
  NotificationPopup* popup = stack != nullptr ? stack->Show<NotificationPopup>({}, false, false) : nullptr;
  if (popup != nullptr) popup->UpdateUI(message);
  return popup;
}

void NotificationPopup::Reflect(engine::Reflector& r) {
  MonoFrame::Reflect(r);
  r.Field("title", title);
  r.Field("h", h);
  r.Field("time", time);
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
  if (title) {
    engine::Transform& rising = title->transform();
    engine::Ref<NotificationPopup> self(this);
    // Real time: a notice must go away even over a paused game.
    engine::TweenSystem::Of(app())
        .LocalMove(rising, rising.LocalPosition() + engine::Vector3{0.0f, h, 0.0f}, time)
        .SetEase(ease)
        .SetUnscaled()
        .OnComplete([self] {
          if (self && !self->gameObject().IsPendingDestroy()) self->OnCloseButtonClicked();
        });
    engine::TweenSystem::Of(app()).Fade(*title, 0.0f, kFadeSeconds).SetDelay(std::max(0.0f, time - kFadeSeconds)).SetUnscaled();
  }
  MonoFrame::Show(data);
}

void NotificationPopup::UpdateUI(const std::string& message) {
  if (title) title->text = message;
}
