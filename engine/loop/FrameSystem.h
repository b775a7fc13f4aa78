#pragma once

namespace engine {

class Application;

// An engine service that runs at fixed points of every frame (input, physics, tweens, drawing).
// Systems run in the order they were added.
class FrameSystem {
 public:
  virtual ~FrameSystem() = default;
  // After events are read and the clock advanced, before any component hook.
  virtual void OnFrameStart(Application& /*app*/) {}
  // After FixedUpdate of every component, once per physics step.
  virtual void OnFixedStep(Application& /*app*/) {}
  // After Update and the routines, before LateUpdate.
  virtual void OnUpdate(Application& /*app*/) {}
  // Between the backend's BeginFrame and Present.
  virtual void OnRender(Application& /*app*/) {}
  // After destructions and scene loads of the frame.
  virtual void OnFrameEnd(Application& /*app*/) {}
};

}  // namespace engine
