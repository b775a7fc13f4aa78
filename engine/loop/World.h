#pragma once

namespace engine {

// What the frame loop drives each frame: the objects and their hooks. The loop knows only these
// phases; the object model fills them in, so the loop never depends on the objects it runs.
class World {
 public:
  virtual ~World() = default;
  // Start of everything created since the last call, before its first step or Update.
  virtual void RunPendingStarts() = 0;
  virtual void RunFixedUpdate() = 0;
  virtual void RunUpdate() = 0;
  virtual void RunLateUpdate() = 0;
  // Destructions due by the scaled time `time`, then a scene load asked for during the frame.
  virtual void EndFrame(double time) = 0;
  virtual void ApplicationFocus(bool focused) = 0;
  virtual void ApplicationQuit() = 0;
  // Ends every object, hooks and all, while the world can still be reached from them.
  virtual void TearDown() = 0;
};

}  // namespace engine
