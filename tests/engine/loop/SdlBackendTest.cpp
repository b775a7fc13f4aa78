/*
 * Runs the SDL backend on SDL's offscreen video driver and checks the window's size and the start
 * of a frame. The size rule is tested twice, as plain arithmetic and through a window that is
 * really opened. The frame test paints a marker colour, begins a frame and reads a pixel back. An
 * environment guard picks the driver and has to be in place before the backend initializes.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/loop/SdlBackend.h"

namespace {

// Sets an environment variable for the length of a test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before setenv runs, because the pointer getenv returns may not
    // survive a change to the environment.
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  // A variable that was unset before is removed again, not left behind as an empty one.
  ~ScopedEnv() {
    if (old_) {
      setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

TEST(WindowFit, TheWindowKeepsItsShapeAndShrinksOnlyToFitTheDisplay) {
  struct Case {
    const char* display;
    int usableWidth, usableHeight;
    int width, height;  // what a 540 x 960 window becomes
  };
  // The expected heights are nine tenths of the usable height where the window is too tall: 690
  // gives 621, and 621 * 540 / 960 = 349.3 becomes 349. On the 4K display nine tenths is 1908,
  // more than 960, so the size stays.
  for (const Case& c : {Case{"a 720-high laptop", 1280, 690, 349, 621}, Case{"full HD", 1920, 1050, 531, 945},
                        Case{"4K", 3840, 2120, 540, 960}, Case{"a portrait phone", 1080, 2340, 540, 960}}) {
    engine::WindowSize size = engine::FitWindowToDisplay(540, 960, c.usableWidth, c.usableHeight);
    EXPECT_EQ(size.width, c.width) << c.display;
    EXPECT_EQ(size.height, c.height) << c.display;
  }
}

// SDL's offscreen driver has one 1024 x 768 display: the 540 x 960 window must come out shorter.
TEST(WindowFit, TheFirstWindowFitsTheDisplayItOpensOn) {
  ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
  engine::SdlBackend backend;
  ASSERT_TRUE(backend.Initialize());
  SDL_Rect usable{};
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
  int w = 0, h = 0;
  SDL_GetWindowSize(backend.Window(), &w, &h);
  EXPECT_LE(h, usable.h);
  EXPECT_LE(w, usable.w);
  EXPECT_NEAR(static_cast<double>(w) / h, 540.0 / 960.0, 0.01) << "the portrait shape is kept";
}

// What the top-left pixel of the window's renderer holds.
SDL_Color TopLeft(SDL_Renderer* renderer) {
  uint8_t rgba[4] = {};
  SDL_Rect one{0, 0, 1, 1};
  // RGBA32 names the byte order in memory, so red is the first byte on any machine; the pitch of 4
  // is one pixel.
  SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_RGBA32, rgba, 4);
  return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

// A frame starts on the window's dark backdrop, unless a scene renderer clears it itself.
TEST(WindowFrame, TheBackdropIsClearedOnlyWhenNoRendererClears) {
  ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
  struct Case {
    const char* who;
    bool rendererClears;
    SDL_Color after;
  };
  for (const Case& c : {Case{"nothing else clears", false, {12, 14, 28, 255}}, Case{"a renderer clears", true, {200, 0, 0, 255}}}) {
    engine::WindowSettings settings;
    settings.renderer = engine::RendererRequest::Software;
    engine::SdlBackend backend(settings);
    ASSERT_TRUE(backend.Initialize());
    if (c.rendererClears) backend.LeaveClearingToRenderer();
    // Red is the marker: if it is still there after BeginFrame, the frame did not clear.
    SDL_SetRenderDrawColor(backend.Renderer(), 200, 0, 0, 255);
    SDL_RenderClear(backend.Renderer());
    backend.BeginFrame();
    SDL_Color got = TopLeft(backend.Renderer());
    EXPECT_EQ(got.r, c.after.r) << c.who;
    EXPECT_EQ(got.g, c.after.g) << c.who;
    EXPECT_EQ(got.b, c.after.b) << c.who;
  }
}

}  // namespace
