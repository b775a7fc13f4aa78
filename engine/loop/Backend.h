#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Renderer;

namespace engine {

enum class AppEventType {
  Quit,
  FocusGained,
  FocusLost,
  Resized,
  // Pointer events: `pointer` is the finger id (the mouse is finger 0), x/y in screen pixels
  // with the origin at the bottom-left corner and y up, as camera conversions expect.
  PointerDown,
  PointerMove,
  PointerUp,
  PointerCancel,
  KeyDown,
  KeyUp,
  TextInput,
  // A mouse wheel (or a touchpad's two-finger scroll) turned with the pointer at x/y.
  Wheel,
};

struct AppEvent {
  AppEvent(AppEventType t = AppEventType::Quit) : type(t) {}  // NOLINT: {AppEventType::Quit} reads well
  AppEvent(AppEventType t, int w, int h) : type(t), width(w), height(h) {}
  static AppEvent Pointer(AppEventType t, int64_t id, float px, float py) {
    AppEvent e(t);
    e.pointer = id;
    e.x = px;
    e.y = py;
    return e;
  }

  AppEventType type;
  int width = 0;   // Resized
  int height = 0;  // Resized
  int64_t pointer = 0;
  float x = 0.0f;
  float y = 0.0f;
  int key = 0;       // SDL keycode for KeyDown/KeyUp
  std::string text;  // UTF-8 for TextInput
  // Wheel: notches turned; y > 0 away from the user (the list goes back up), x > 0 right.
  float wheelX = 0.0f;
  float wheelY = 0.0f;
};

// What the frame loop needs from the machine: events, a clock, pacing and a place to draw.
class Backend {
 public:
  virtual ~Backend() = default;

  virtual bool IsHeadless() const = 0;
  // False (with the reason logged) when the backend cannot run here.
  virtual bool Initialize() = 0;
  virtual void PollEvents(std::vector<AppEvent>& out) = 0;
  // Monotonic seconds since the backend started.
  virtual double Now() = 0;
  // Holds the loop until `time` (the next frame's start); a headless clock just jumps there.
  virtual void WaitUntil(double time) = 0;
  // Clears the frame to the backend's backdrop, unless a renderer clears it itself.
  virtual void BeginFrame() {}
  // Said by a scene renderer that clears every frame it draws (to its camera's background), so
  // the frame is cleared once, not twice.
  virtual void LeaveClearingToRenderer() {}
  virtual void Present() {}
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // The renderer frames are drawn with; nullptr when nothing is drawn (a headless run that
  // takes no screenshot).
  virtual SDL_Renderer* Renderer() const { return nullptr; }
  // Text entry (on-screen keyboards and IME) for input fields.
  virtual void StartTextInput() {}
  virtual void StopTextInput() {}
};

}  // namespace engine
