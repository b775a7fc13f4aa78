#pragma once

#include <any>

#include "engine/object/Component.h"
#include "game/frames/IFrame.h"
#include "game/frames/IFrameListener.h"

// Base of every window. A frame is visible exactly when its object is active; dismissing it
// destroys the object. Close buttons call OnCloseButtonClicked.
class MonoFrame : public engine::Component, public IFrame {
  ENGINE_COMPONENT(MonoFrame)

 public:
  void Reflect(engine::Reflector& r) override;

  IFrameListener* Listener() const override { return listener_; }
  void SetListener(IFrameListener* listener) override { listener_ = listener; }
  void Show(const std::any& data) override;
  void Dismiss() override;
  void Pause() override;
  // Only an inactive frame comes back (and reports it); an active one is left alone.
  void Resume() override;
  virtual void OnCloseButtonClicked();

 private:
  IFrameListener* listener_ = nullptr;
};
