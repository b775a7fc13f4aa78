/*
 * Keeps a stack of frames and passes control between them. A frame, whether built from a template
 * or handed in, goes through Place, which settles the old top, pushes the newcomer with this stack
 * as its listener and then shows it. When a frame reports its dismissal, OnDismissed unlinks it
 * and resumes whatever is then on top. Code that needs the top asks Current, which first discards
 * entries whose object is gone.
 */
#include "game/frames/StackUI.h"

#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/object/Scene.h"
#include "engine/object/SceneManager.h"
#include "game/core/GameHost.h"

// The scene is searched only while the cached reference is empty; without a running application
// the result is nullptr.
StackUI* StackUI::Instance() {
  if (!instance) {
    engine::Application* app = GameHost::App();
    instance = app != nullptr ? engine::SceneManager::Of(*app).FindObjectOfType<StackUI>() : nullptr;
  }
  return instance.Get();
}

std::string StackUI::TemplatePath(std::string_view frameClass) { return engine::Format("{0}/{1}", frameClass, frameClass); }

// The pending checks matter because a reference can still be set while its object is already
// marked for destruction.
void StackUI::DropStaleTop() {
  while (!frames.empty() && (!frames.back() || frames.back()->IsPendingDestroy() ||
                             frames.back()->gameObject().IsPendingDestroy())) {
    frames.pop_back();
  }
}

MonoFrame* StackUI::Current() {
  DropStaleTop();
  return frames.empty() ? nullptr : frames.back().Get();
}

MonoFrame* StackUI::Show(std::string_view frameClass, const std::any& data, bool dismissCurrent, bool pauseCurrent) {
  return ShowFrame(frameClass, data, dismissCurrent, pauseCurrent,
                   [](engine::GameObject& o) { return o.GetComponent<MonoFrame>(); });
}

void StackUI::Show(MonoFrame& frame, const std::any& data, bool dismissCurrent, bool pauseCurrent) {
  Place(frame, data, dismissCurrent, pauseCurrent);
}

engine::GameObject* StackUI::Make(std::string_view frameClass) {
  std::string path = TemplatePath(frameClass);
  if (!engine::Resources::Of(app()).Exists(path)) return nullptr;
  return engine::Instantiate(app(), path, &transform());
}

void StackUI::Place(MonoFrame& frame, const std::any& data, bool dismissCurrent, bool pauseCurrent) {
  MonoFrame* current = Current();
  // A frame shown again while on top must not be dismissed or paused by its own showing.
  if (current == &frame) current = nullptr;
  if (dismissCurrent && current != nullptr) {
    // Its listener goes first, so its dismissal resumes nothing.
    frames.pop_back();
    current->SetListener(nullptr);
    current->Dismiss();
  } else if (current != nullptr && pauseCurrent) {
    current->Pause();
  }
  frames.emplace_back(frame);
  // Pushed and linked before Show, so a frame that closes itself while being shown is already on
  // top and its report arrives here.
  frame.SetListener(this);
  frame.Show(data);
}

void StackUI::Pop() {
  if (MonoFrame* current = Current()) current->Dismiss();
}

void StackUI::DismissAllFrames() {
  while (!frames.empty()) {
    // Copied because pop_back destroys the entry. The frame is unlinked before Dismiss, so
    // OnDismissed cannot resume the one below.
    engine::Ref<MonoFrame> top = frames.back();
    frames.pop_back();
    if (!top || top->IsPendingDestroy() || top->gameObject().IsPendingDestroy()) continue;
    top->SetListener(nullptr);
    top->Dismiss();
  }
}

void StackUI::OnShown(MonoFrame& /*frame*/) {}

void StackUI::OnDismissed(MonoFrame& frame) {
  frame.SetListener(nullptr);
  if (!frames.empty() && frames.back().Get() == &frame) frames.pop_back();
  // A frame below the top that closed itself keeps its entry until it surfaces; then it is
  // passed over rather than called.
  if (MonoFrame* top = Current()) top->Resume();
}

void StackUI::OnPaused(MonoFrame& /*frame*/) {}

void StackUI::OnResumed(MonoFrame& /*frame*/) {}
