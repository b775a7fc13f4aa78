#pragma once

#include <string>

#include "engine/loop/Backend.h"
#include "engine/loop/RendererChoice.h"

struct SDL_Window;
struct SDL_Renderer;

namespace engine {

struct WindowSettings {
  std::string title = "Air Hockey";
  int width = 540;
  int height = 960;
  bool resizable = true;
  RendererRequest renderer = RendererRequest::Auto;
};

// The largest window of the asked shape that fits a display with `usableWidth` x
// `usableHeight` free pixels, leaving room for the window's frame; never larger than asked.
struct WindowSize {
  int width = 0;
  int height = 0;
};
WindowSize FitWindowToDisplay(int width, int height, int usableWidth, int usableHeight);

// A real window with an accelerated renderer, or SDL's software renderer where the only OpenGL
// is a software rasteriser or none can be made (see ChooseRenderer); one log line says which and
// why. The first window fits the display it opens on. Without a display (SDL would fall back to its invisible
// offscreen or dummy drivers) there is no window: Initialize says so.
class SdlBackend final : public Backend {
 public:
  explicit SdlBackend(WindowSettings settings = {});
  ~SdlBackend() override;

  bool IsHeadless() const override { return false; }
  bool Initialize() override;
  void PollEvents(std::vector<AppEvent>& out) override;
  double Now() override;
  void WaitUntil(double time) override;
  void BeginFrame() override;
  void LeaveClearingToRenderer() override { rendererClears_ = true; }
  void Present() override;
  int Width() const override { return width_; }
  int Height() const override { return height_; }

  SDL_Renderer* Renderer() const override { return renderer_; }
  void StartTextInput() override;
  void StopTextInput() override;
  SDL_Window* Window() const { return window_; }

 private:
  bool CreateRenderer();

  WindowSettings settings_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  unsigned long long startCounter_ = 0;
  double counterFrequency_ = 1.0;
  int width_ = 0;
  int height_ = 0;
  bool sdlStarted_ = false;
  bool rendererClears_ = false;
};

}  // namespace engine
