/*
 * Shows, hides or destroys a window's object and then reports the step to the listener, if one is
 * set.
 */
#include "game/frames/MonoFrame.h"

#include "engine/assets/Reflect.h"
#include "engine/object/Scene.h"

void MonoFrame::Reflect(engine::Reflector& r) { r.Handler("OnCloseButtonClicked", [this] { OnCloseButtonClicked(); }); }

void MonoFrame::Show(const std::any& /*data*/) {
  gameObject().SetActive(true);
  if (listener_ != nullptr) listener_->OnShown(*this);
}

void MonoFrame::Dismiss() {
  // The lines below still use this frame, so they rely on Destroy marking the object rather than
  // freeing it at once.
  engine::Destroy(gameObject());
  if (listener_ != nullptr) listener_->OnDismissed(*this);
}

void MonoFrame::Pause() {
  gameObject().SetActive(false);
  if (listener_ != nullptr) listener_->OnPaused(*this);
}

void MonoFrame::Resume() {
  if (gameObject().ActiveSelf()) return;
  gameObject().SetActive(true);
  if (listener_ != nullptr) listener_->OnResumed(*this);
}

void MonoFrame::OnCloseButtonClicked() { Dismiss(); }
