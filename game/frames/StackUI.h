#pragma once

#include <any>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log/Log.h"
#include "engine/object/Component.h"
#include "engine/object/Ref.h"
#include "engine/object/Scene.h"
#include "game/core/GameSession.h"
#include "game/frames/IFrameListener.h"
#include "game/frames/MonoFrame.h"

// The popup stack: every window of the game is a frame made from the template "{0}/{1}" (its
// class name twice), placed under this object and pushed on top; the frame below is paused
// (hidden), dismissed or left visible. Closing the top frame brings the one below back.
class StackUI : public engine::Component, public IFrameListener {
  ENGINE_COMPONENT(StackUI)

 public:
  static StackUI* Instance();

  // The top frame; a frame that destroyed itself while not on top is skipped.
  MonoFrame* Current();
  std::vector<engine::Ref<MonoFrame>>& GetFrames() { return frames; }

  // A new frame of class T on top of the stack; nullptr (and "<path> not found!") when its
  // template is missing or carries no T. The frame is made before the old top is touched.
  template <class T>
  T* Show(const std::any& data = {}, bool dismissCurrent = false, bool pauseCurrent = true) {
    return dynamic_cast<T*>(ShowFrame(T::kTypeName, data, dismissCurrent, pauseCurrent,
                                      [](engine::GameObject& o) -> MonoFrame* { return o.GetComponent<T>(); }));
  }
  // The same by class name, for frames whose class the caller does not know.
  MonoFrame* Show(std::string_view frameClass, const std::any& data = {}, bool dismissCurrent = false,
                  bool pauseCurrent = true);
  // An already existing frame; note that it replaces the current one by default.
  void Show(MonoFrame& frame, const std::any& data = {}, bool dismissCurrent = true, bool pauseCurrent = true);

  void Pop();
  // Empties the stack, dismissing every frame and resuming none.
  void DismissAllFrames();

  void OnShown(MonoFrame& frame) override;
  void OnDismissed(MonoFrame& frame) override;
  void OnPaused(MonoFrame& frame) override;
  void OnResumed(MonoFrame& frame) override;

  static std::string TemplatePath(std::string_view frameClass);

 private:
  template <class Take>
  MonoFrame* ShowFrame(std::string_view frameClass, const std::any& data, bool dismissCurrent, bool pauseCurrent,
                       Take take) {
    engine::GameObject* made = Make(frameClass);
    MonoFrame* frame = made != nullptr ? take(*made) : nullptr;
    if (frame == nullptr) {
      if (made != nullptr) engine::Destroy(*made);
      engine::Log::Error("{} not found!", TemplatePath(frameClass));
      return nullptr;
    }
    Place(*frame, data, dismissCurrent, pauseCurrent);
    return frame;
  }
  engine::GameObject* Make(std::string_view frameClass);
  void Place(MonoFrame& frame, const std::any& data, bool dismissCurrent, bool pauseCurrent);
  void DropStaleTop();

  std::vector<engine::Ref<MonoFrame>> frames;  // bottom first
  static inline SessionRef<StackUI> instance;
};
