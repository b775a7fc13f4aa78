#include "game/frames/YesNoPopup.h"

#include "engine/assets/Reflect.h"

void YesNoPopup::Reflect(engine::Reflector& r) {
  MonoFrame::Reflect(r);
  r.Field("buttonYes", buttonYes);
  r.Field("buttonNo", buttonNo);
  r.Field("title", title);
  r.Field("yesText", yesText);
  r.Handler("Yes", [this] { Yes(); });
  r.Handler("No", [this] { No(); });
}

void YesNoPopup::SetContent(std::optional<std::string> yesLabel, std::optional<std::string> noLabel,
                            const std::string& message, std::function<void()> onYes, std::function<void()> onNo) {
  if (buttonYes) buttonYes->SetActive(yesLabel.has_value());
  if (buttonNo) buttonNo->SetActive(noLabel.has_value());
  actionYes = std::move(onYes);
  actionNo = std::move(onNo);
  if (title) title->text = message;
  if (yesText && yesLabel) yesText->text = *yesLabel;
}

void YesNoPopup::Yes() { Answer(actionYes); }

void YesNoPopup::No() { Answer(actionNo); }

void YesNoPopup::Answer(const std::function<void()>& action) {
  // A copy: the action may close the popup, which forgets the actions.
  std::function<void()> run = action;
  if (run) run();
  OnCloseButtonClicked();
}

void YesNoPopup::OnCloseButtonClicked() {
  // Once only, also when an answer's action closed it already: the frame below resumes once.
  if (gameObject().IsPendingDestroy()) return;
  MonoFrame::OnCloseButtonClicked();
  actionYes = nullptr;
  actionNo = nullptr;
}
