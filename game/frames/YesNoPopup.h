#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/ui/Text.h"
#include "game/frames/MonoFrame.h"

// A question or a notice with up to two answers. A button shows only when its label is given;
// its action runs before the popup closes.
class YesNoPopup : public MonoFrame {
  ENGINE_COMPONENT(YesNoPopup)

 public:
  void Reflect(engine::Reflector& r) override;

  // The no-label itself is not displayed: the button's own caption stays.
  void SetContent(std::optional<std::string> yesLabel, std::optional<std::string> noLabel, const std::string& message,
                  std::function<void()> onYes = {}, std::function<void()> onNo = {});
  void Yes();
  void No();
  // Closes as any frame, then forgets both actions.
  void OnCloseButtonClicked() override;

  engine::Ref<engine::GameObject> buttonYes;
  engine::Ref<engine::GameObject> buttonNo;
  std::function<void()> actionYes;
  std::function<void()> actionNo;
  engine::Ref<engine::Text> title;
  engine::Ref<engine::Text> yesText;

 private:
  void Answer(const std::function<void()>& action);
};
