#include "engine/loop/SdlBackend.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "engine/log/Log.h"
#include "engine/log/QuietStderr.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace engine {

WindowSize FitWindowToDisplay(int width, int height, int usableWidth, int usableHeight) {
  if (width <= 0 || height <= 0 || usableWidth <= 0 || usableHeight <= 0) return {width, height};
  // A tenth of the display for the title bar and the desktop's own edges.
  double scale = std::min({1.0, 0.9 * usableWidth / width, 0.9 * usableHeight / height});
  return {std::max(1, static_cast<int>(std::floor(width * scale))), std::max(1, static_cast<int>(std::floor(height * scale)))};
}

namespace {
// SDL falls back to these when it finds no display; they draw into memory nobody sees.
bool IsInvisibleDriver(std::string_view driver) { return driver == "offscreen" || driver == "dummy"; }

// Whether the user asked for that driver by name (a test, a screen recorder), so it is meant.
bool AskedFor(std::string_view driver) {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  return asked != nullptr && std::string_view(asked).find(driver) != std::string_view::npos;
}

bool EnvironmentSaysYes(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return false;
  std::string_view v(value);
  return v == "1" || v == "true" || v == "yes";
}

// Whether there is a device an accelerated driver could draw with, where that can be told
// without loading one: desktop Linux reaches graphics hardware through its DRM nodes (or the
// one vendor driver that has its own).
std::optional<bool> GraphicsDevicePresent() {
#if defined(__linux__) && !defined(__ANDROID__)
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) return true;
  }
  return std::filesystem::exists("/dev/nvidiactl", ec);
#else
  return std::nullopt;
#endif
}

// GL_RENDERER of an OpenGL renderer's context, current once that renderer is made; empty for
// the others.
std::string GlRendererOf(const SDL_RendererInfo& info) {
  if (std::string_view(info.name).rfind("opengl", 0) != 0 || SDL_GL_GetCurrentContext() == nullptr) return "";
  using GetString = const GLubyte*(APIENTRY*)(GLenum);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const GLubyte* text = getString != nullptr ? getString(GL_RENDERER) : nullptr;
  return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}
}  // namespace

SdlBackend::SdlBackend(WindowSettings settings) : settings_(std::move(settings)) {}

SdlBackend::~SdlBackend() {
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
}

bool SdlBackend::Initialize() {
  {
    QuietStderr quiet;  // display probing chatter; a failure is reported below
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
      Log::Error("Could not start the video system: {}", SDL_GetError());
      return false;
    }
  }
  sdlStarted_ = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && IsInvisibleDriver(driver) && !AskedFor(driver)) {
    Log::Error("No display to open a window on (only SDL's {} driver is available)", driver);
    return false;
  }
  int displayIndex = 0;
  SDL_Rect usable{};
  WindowSize size{settings_.width, settings_.height};
  if (SDL_GetDisplayUsableBounds(displayIndex, &usable) == 0) {
    size = FitWindowToDisplay(settings_.width, settings_.height, usable.w, usable.h);
  }
  Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI | (settings_.resizable ? SDL_WINDOW_RESIZABLE : 0);
  window_ = SDL_CreateWindow(settings_.title.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(displayIndex),
                             SDL_WINDOWPOS_CENTERED_DISPLAY(displayIndex), size.width, size.height, flags);
  if (window_ == nullptr) {
    Log::Error("Could not open the window: {}", SDL_GetError());
    return false;
  }
  if (!CreateRenderer()) return false;
  SDL_GetRendererOutputSize(renderer_, &width_, &height_);
  startCounter_ = SDL_GetPerformanceCounter();
  counterFrequency_ = static_cast<double>(SDL_GetPerformanceFrequency());
  return true;
}

bool SdlBackend::CreateRenderer() {
#if defined(__SANITIZE_ADDRESS__)
  // The renderer's graphics libraries keep allocations past the window's end and are gone by
  // the time the leak check runs, so it cannot tell them from ours; they are not checked.
  __lsan::ScopedDisabler notOurs;
#endif
  using Kind = RendererChoice::Kind;
  RendererFacts facts;
  facts.request = settings_.renderer;
  facts.softwareGlForced = EnvironmentSaysYes("LIBGL_ALWAYS_SOFTWARE");
  facts.graphicsDevice = GraphicsDevicePresent();
  RendererChoice choice = ChooseRenderer(facts);
  if (choice.kind == Kind::Probe) {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    facts.probed = true;
    SDL_RendererInfo info{};
    if (renderer_ != nullptr && SDL_GetRendererInfo(renderer_, &info) == 0) {
      facts.rendererName = info.name;
      facts.reportsSoftware = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
      facts.glRenderer = GlRendererOf(info);
    }
    choice = ChooseRenderer(facts);
    if (choice.kind == Kind::Software && renderer_ != nullptr) {
      SDL_DestroyRenderer(renderer_);
      renderer_ = nullptr;
    }
  } else if (choice.kind == Kind::Accelerated) {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (renderer_ == nullptr) choice = {Kind::Software, std::string("no accelerated renderer could be made: ") + SDL_GetError()};
  }
  if (choice.kind == Kind::Software) {
    // Left to itself SDL may hand the software renderer's pixels to the screen through OpenGL
    // again, which costs what the software renderer was chosen to save.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (renderer_ == nullptr) {
    Log::Error("Could not create a renderer: {}", SDL_GetError());
    return false;
  }
  SDL_RendererInfo info{};
  const char* name = SDL_GetRendererInfo(renderer_, &info) == 0 ? info.name : "?";
  Log::Info("Drawing with SDL's {} renderer: {}", name, choice.reason);
  return true;
}

void SdlBackend::PollEvents(std::vector<AppEvent>& out) {
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) {
    switch (e.type) {
      case SDL_QUIT:
        out.push_back({AppEventType::Quit});
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) out.push_back({AppEventType::FocusGained});
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) out.push_back({AppEventType::FocusLost});
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          SDL_GetRendererOutputSize(renderer_, &width_, &height_);
          out.push_back({AppEventType::Resized, width_, height_});
        }
        break;
      // Phones send these when the app goes to the background and back.
      case SDL_APP_WILLENTERBACKGROUND:
        out.push_back({AppEventType::FocusLost});
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        out.push_back({AppEventType::FocusGained});
        break;
      case SDL_APP_TERMINATING:
        out.push_back({AppEventType::Quit});
        break;
      // Touches arrive in 0..1 of the window with y down; the engine's screen has y up.
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        AppEvent p{e.type == SDL_FINGERDOWN   ? AppEventType::PointerDown
                   : e.type == SDL_FINGERUP   ? AppEventType::PointerUp
                                              : AppEventType::PointerMove};
        // Finger ids start above the mouse's 0 so the two never meet.
        p.pointer = static_cast<int64_t>(e.tfinger.fingerId) + 1;
        p.x = e.tfinger.x * static_cast<float>(width_);
        p.y = (1.0f - e.tfinger.y) * static_cast<float>(height_);
        out.push_back(p);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
      case SDL_MOUSEMOTION: {
        // Touches also raise synthetic mouse events; those are left to the finger path.
        Uint32 which = e.type == SDL_MOUSEMOTION ? e.motion.which : e.button.which;
        if (which == SDL_TOUCH_MOUSEID) break;
        if (e.type != SDL_MOUSEMOTION && e.button.button != SDL_BUTTON_LEFT) break;
        AppEvent p{e.type == SDL_MOUSEBUTTONDOWN ? AppEventType::PointerDown
                   : e.type == SDL_MOUSEBUTTONUP ? AppEventType::PointerUp
                                                 : AppEventType::PointerMove};
        int mx = e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x;
        int my = e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y;
        // Window coordinates to renderer pixels (they differ on high-density screens).
        int ww = 1, wh = 1;
        SDL_GetWindowSize(window_, &ww, &wh);
        p.pointer = 0;
        p.x = static_cast<float>(mx) * static_cast<float>(width_) / static_cast<float>(ww);
        p.y = static_cast<float>(height_) - static_cast<float>(my) * static_cast<float>(height_) / static_cast<float>(wh);
        out.push_back(p);
        break;
      }
      case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
        AppEvent w{AppEventType::Wheel};
        float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        w.wheelX = e.wheel.preciseX * flip;
        w.wheelY = e.wheel.preciseY * flip;
        int mx = 0, my = 0, ww = 1, wh = 1;
        SDL_GetMouseState(&mx, &my);
        SDL_GetWindowSize(window_, &ww, &wh);
        w.pointer = 0;
        w.x = static_cast<float>(mx) * static_cast<float>(width_) / static_cast<float>(ww);
        w.y = static_cast<float>(height_) - static_cast<float>(my) * static_cast<float>(height_) / static_cast<float>(wh);
        out.push_back(w);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        AppEvent k{e.type == SDL_KEYDOWN ? AppEventType::KeyDown : AppEventType::KeyUp};
        k.key = e.key.keysym.sym;
        if (e.type == SDL_KEYDOWN && e.key.repeat != 0) break;
        out.push_back(k);
        break;
      }
      case SDL_TEXTINPUT: {
        AppEvent t{AppEventType::TextInput};
        t.text = e.text.text;
        out.push_back(t);
        break;
      }
      default:
        break;
    }
  }
}

double SdlBackend::Now() {
  return static_cast<double>(SDL_GetPerformanceCounter() - startCounter_) / counterFrequency_;
}

void SdlBackend::WaitUntil(double time) {
  // One sleep, to the millisecond: the loop's fixed schedule absorbs a wake-up that early, and
  // spinning out the rest would spend a core's time on every frame.
  double remaining = time - Now();
  if (remaining >= 0.001) SDL_Delay(static_cast<Uint32>(remaining * 1000.0));
}

void SdlBackend::BeginFrame() {
  if (rendererClears_) return;
  // The table's dark backdrop, for frames no scene renderer draws.
  SDL_SetRenderDrawColor(renderer_, 12, 14, 28, 255);
  SDL_RenderClear(renderer_);
}

void SdlBackend::Present() { SDL_RenderPresent(renderer_); }

void SdlBackend::StartTextInput() { SDL_StartTextInput(); }

void SdlBackend::StopTextInput() { SDL_StopTextInput(); }

}  // namespace engine
