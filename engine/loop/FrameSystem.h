#pragma once

namespace engine {

class Application;

// Something the application owns for its whole life and code finds by its type: the component
// registry, the assets, the tweens, the frame systems.
class Service {
 public:
  virtual ~Service() = default;
};

// An engine service that runs at fixed points of every frame (input, physics, tweens, drawing).
// Systems run in the order they were added.
class FrameSystem : public Service {
 public:
  // After events are read and the clock advanced, before any component hook.
  virtual void OnFrameStart(Application& /*app*/) {}
  // After FixedUpdate of every component, once per physics step.
  virtual void OnFixedStep(Application& /*app*/) {}
  // After Update and the routines, before every OnUpdate: what animates objects (tweens), so the
  // systems after it see this frame's values whatever order they were added in.
  virtual void OnAnimate(Application& /*app*/) {}
  // After the animation, before LateUpdate.
  virtual void OnUpdate(Application& /*app*/) {}
  // Between the backend's BeginFrame and Present.
  virtual void OnRender(Application& /*app*/) {}
  // After destructions and scene loads of the frame.
  virtual void OnFrameEnd(Application& /*app*/) {}
};

}  // namespace engine
