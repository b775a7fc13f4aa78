#pragma once

#include <cstdint>
#include <vector>

namespace engine {

// The phone's vibration motor. Each platform gives its own; the game only asks through this.
class Vibrator {
 public:
  virtual ~Vibrator() = default;
  virtual bool HasVibrator() const = 0;
  virtual void Vibrate(int milliseconds) = 0;
  // Alternating off and on lengths in milliseconds, starting with a pause; `repeat` is the index
  // to loop from, or -1 to play it once.
  virtual void VibratePattern(const std::vector<int64_t>& pattern, int repeat) = 0;
  virtual void Cancel() = 0;
};

// Desktops have no motor: calls are kept (for tests and for checking feedback timing in a
// headless run) and otherwise do nothing.
class DesktopVibrator final : public Vibrator {
 public:
  struct Call {
    enum class Kind { Vibrate, Pattern, Cancel };
    Kind kind;
    int milliseconds;  // 0 for Pattern and Cancel
    std::vector<int64_t> pattern{};
    int repeat = -1;
    bool operator==(const Call&) const = default;
  };

  bool HasVibrator() const override { return false; }
  void Vibrate(int milliseconds) override { calls_.push_back({Call::Kind::Vibrate, milliseconds}); }
  void VibratePattern(const std::vector<int64_t>& pattern, int repeat) override {
    calls_.push_back({Call::Kind::Pattern, 0, pattern, repeat});
  }
  void Cancel() override { calls_.push_back({Call::Kind::Cancel, 0}); }

  const std::vector<Call>& Calls() const { return calls_; }
  void Clear() { calls_.clear(); }

 private:
  std::vector<Call> calls_;
};

}  // namespace engine
