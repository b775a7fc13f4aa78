#pragma once

#include <deque>
#include <functional>

#include "engine/loop/Backend.h"

namespace engine {

// No window, no audio: a virtual clock that advances one frame at a time as fast as the CPU
// allows, and events scripted by tests. Paced, the clock still moves by whole frames but never
// runs ahead of the wall clock times the pace, so two games can meet over a real network.
class HeadlessBackend final : public Backend {
 public:
  // The wall as the paced clock sees it: seconds from any fixed start, and a way to let time pass.
  struct Wall {
    std::function<double()> now;
    std::function<void(double seconds)> sleep;
  };
  // A stall longer than this is not made up afterwards: the clock falls behind instead of racing.
  static constexpr double kMaxCatchUpSeconds = 0.25;

  explicit HeadlessBackend(int width = 1080, int height = 1920) : width_(width), height_(height) {}

  bool IsHeadless() const override { return true; }
  bool Initialize() override { return true; }
  void PollEvents(std::vector<AppEvent>& out) override {
    while (!queued_.empty()) {
      out.push_back(queued_.front());
      queued_.pop_front();
    }
  }
  double Now() override { return clock_; }
  void WaitUntil(double time) override;
  int Width() const override { return width_; }
  int Height() const override { return height_; }

  // Game seconds per wall second; 0 (the default) is unpaced. The wall is the machine's steady
  // clock unless one is given.
  void SetPace(double pace, Wall wall = {});
  double Pace() const { return pace_; }

  // Delivered at the start of the next frame.
  void Push(AppEvent event) { queued_.push_back(event); }
  void SetSize(int width, int height) {
    width_ = width;
    height_ = height;
    queued_.push_back({AppEventType::Resized, width, height});
  }

 private:
  std::deque<AppEvent> queued_;
  double clock_ = 0.0;
  int width_;
  int height_;
  double pace_ = 0.0;
  Wall wall_;
  // The wall time that clock 0 stands for; set by the first paced wait.
  double wallAtZero_ = 0.0;
  bool anchored_ = false;
};

}  // namespace engine
