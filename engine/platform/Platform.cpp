/*
 * Carries the game's requests to SDL and the installed vibrator, or keeps clipboard and links in
 * memory when the backend is headless. Platform::Of and OnFrameStart both bring the focus state up
 * to date through CatchUp, which reads a frame's events once, whichever runs first. A link must
 * pass IsOpenableUrl, built on the character and host checks, before SDL sees it. The vibrator
 * pointer is never left null, so calls go through it unchecked.
 */
#include "engine/platform/Platform.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/platform/AndroidVibrator.h"

namespace engine {

namespace {

constexpr std::size_t kLongestUrl = 2048;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// Printable ASCII without the characters that only show up in links built to trick a shell or
// a parser: our own links never need them.
bool PlainCharacter(char c) {
  // Bytes outside ASCII fail here whether char is signed (below the space) or unsigned (above the
  // tilde).
  if (c <= ' ' || c > '~') return false;
  constexpr std::string_view kRefused = "\"'`<>\\|^{};$";
  return kRefused.find(c) == std::string_view::npos;
}

// host[:port] of an http(s) link: letters, digits, dots, dashes. No "user@", which can dress
// one site up as another.
bool PlainHost(std::string_view rest) {
  // The host ends at the first slash, question mark or hash, or with the text:
  // "example.com:8080/a?b" gives "example.com:8080".
  std::size_t end = rest.find_first_of("/?#");
  std::string_view host = rest.substr(0, end);
  if (host.empty()) return false;
  bool sawLetterOrDigit = false;
  for (char c : host) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      sawLetterOrDigit = true;
    } else if (c != '.' && c != '-' && c != ':') {
      return false;
    }
  }
  // Punctuation alone, such as "...", is no host.
  return sawLetterOrDigit;
}

// For the log: a refused link may hold anything, including line breaks.
std::string Printable(std::string_view url) {
  std::string out;
  for (char c : url.substr(0, 120)) out += (c >= ' ' && c <= '~') ? c : '?';
  if (url.size() > 120) out += "...";
  return out;
}

}  // namespace

Platform& Platform::Of(Application& app) {
  Platform* platform = app.GetSystem<Platform>();
  if (platform == nullptr) platform = &app.AddSystem(std::make_unique<Platform>(app));
  // Brings focus up to date even when a caller comes before this frame's OnFrameStart.
  platform->CatchUp(app);
  return *platform;
}

Platform::Platform(Application& app)
    : app_(app), headless_(app.backend().IsHeadless()), vibrator_(std::make_unique<DesktopVibrator>()) {
  // A phone's motor when there is one; desktops keep the recording stand-in.
  if (!headless_) {
    if (std::unique_ptr<AndroidVibrator> motor = OpenAndroidVibrator()) vibrator_ = std::move(motor);
  }
}

void Platform::OnFrameStart(Application& app) { CatchUp(app); }

void Platform::CatchUp(Application& app) {
  // Starting at -1, lastFrame_ lets frame 0 through. Within a frame the last focus event wins.
  if (app.time().frameCount == lastFrame_) return;
  lastFrame_ = app.time().frameCount;
  for (const AppEvent& e : app.FrameEvents()) {
    if (e.type == AppEventType::FocusGained) focused_ = true;
    if (e.type == AppEventType::FocusLost) focused_ = false;
  }
}

bool Platform::SetClipboardText(std::string_view text) {
  if (headless_) {
    clipboard_ = std::string(text);
    return true;
  }
  // SDL needs a terminated string, which a string_view does not promise.
  if (SDL_SetClipboardText(std::string(text).c_str()) != 0) {
    Log::Warning("Could not copy to the clipboard: {}", SDL_GetError());
    return false;
  }
  return true;
}

std::string Platform::GetClipboardText() const {
  if (headless_) return clipboard_;
  char* text = SDL_GetClipboardText();
  std::string copy = text != nullptr ? text : "";
  // SDL allocated the text, so it is freed with SDL_free once copied.
  SDL_free(text);
  return copy;
}

bool Platform::IsOpenableUrl(std::string_view url) {
  if (url.empty() || url.size() > kLongestUrl) return false;
  if (!std::all_of(url.begin(), url.end(), PlainCharacter)) return false;
  for (std::string_view web : {std::string_view("https://"), std::string_view("http://")}) {
    if (StartsWithNoCase(url, web)) return PlainHost(url.substr(web.size()));
  }
  for (std::string_view store : {std::string_view("market://"), std::string_view("itms-apps://")}) {
    if (StartsWithNoCase(url, store)) return url.size() > store.size();
  }
  return false;
}

bool Platform::OpenURL(std::string_view url) {
  if (!IsOpenableUrl(url)) {
    Log::Warning("Not opening '{}': only plain web and store links are opened", Printable(url));
    return false;
  }
  if (!headless_ && SDL_OpenURL(std::string(url).c_str()) != 0) {
    Log::Warning("Could not open '{}': {}", Printable(url), SDL_GetError());
    return false;
  }
  // Reached only when SDL took the link or the run is headless, so failed links are not recorded.
  opened_.emplace_back(url);
  return true;
}

void Platform::SetVibrator(std::unique_ptr<Vibrator> vibrator) {
  // The previous vibrator is destroyed here, so references obtained from vibrator() no longer
  // hold.
  vibrator_ = vibrator != nullptr ? std::move(vibrator) : std::make_unique<DesktopVibrator>();
}

void Platform::Vibrate(int milliseconds) {
  if (milliseconds <= 0) return;
  // A request for 5000 ms becomes 1000.
  vibrator_->Vibrate(std::min(milliseconds, kLongestVibration));
}

void Platform::Quit() { app_.Quit(); }

}  // namespace engine
