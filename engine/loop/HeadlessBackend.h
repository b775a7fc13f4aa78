#pragma once

#include <deque>

#include "engine/loop/Backend.h"

namespace engine {

// No window, no audio: a virtual clock that advances one frame at a time as fast as the CPU
// allows, and events scripted by tests.
class HeadlessBackend final : public Backend {
 public:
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
  void WaitUntil(double time) override {
    if (time > clock_) clock_ = time;
  }
  int Width() const override { return width_; }
  int Height() const override { return height_; }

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
};

}  // namespace engine
