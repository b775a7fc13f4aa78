#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/loop/FrameSystem.h"
#include "engine/platform/Vibrator.h"

namespace engine {

class Application;

// What the game asks of the machine beyond drawing and input: the clipboard, opening a web or
// store page, vibration, focus and quitting. A headless run keeps everything in memory and
// opens nothing, so tests and batch runs never touch the desktop.
//
//   Platform::Of(app()).OpenURL("https://example.com/privacy");
class Platform final : public FrameSystem {
 public:
  // Longest buzz a call may ask for: a slip in game code must not leave the phone humming.
  static constexpr int kLongestVibration = 1000;

  // The application's platform, added on first use. Add it at start-up so it sees every focus
  // change; it assumes the game has focus until told otherwise.
  static Platform& Of(Application& app);
  explicit Platform(Application& app);

  void OnFrameStart(Application& app) override;

  // SDL's clipboard in a window; an in-memory one headless. False when the system refused.
  bool SetClipboardText(std::string_view text);
  std::string GetClipboardText() const;

  // Hands http(s) and store links (market://, itms-apps://) to the system's handler; headless
  // it only records them. Anything else, or anything with characters a link of ours never has
  // (spaces, quotes, shell punctuation), is refused with a warning: we open only links we
  // wrote, so refusing is safer than escaping.
  bool OpenURL(std::string_view url);
  static bool IsOpenableUrl(std::string_view url);
  // What OpenURL accepted, in order (headless and windowed alike).
  const std::vector<std::string>& OpenedUrls() const { return opened_; }

  Vibrator& vibrator() { return *vibrator_; }
  // Phones install their own motor; a null one puts the desktop recorder back.
  void SetVibrator(std::unique_ptr<Vibrator> vibrator);
  // Forwards to the vibrator, skipping zero or negative lengths and capping long ones.
  void Vibrate(int milliseconds);
  void VibratePattern(const std::vector<int64_t>& pattern, int repeat) { vibrator_->VibratePattern(pattern, repeat); }
  void CancelVibration() { vibrator_->Cancel(); }

  // Ends the application after the current frame.
  void Quit();
  bool IsFocused() const { return focused_; }

 private:
  void CatchUp(Application& app);

  Application& app_;
  bool headless_;
  std::string clipboard_;
  std::vector<std::string> opened_;
  std::unique_ptr<Vibrator> vibrator_;
  bool focused_ = true;
  int64_t lastFrame_ = -1;
};

}  // namespace engine
