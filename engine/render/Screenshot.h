#pragma once

#include <filesystem>

#include "engine/loop/FrameSystem.h"

namespace engine {

// Takes one picture of the run once its clock reaches a moment, then optionally ends the run.
// The picture is drawn offscreen at its own size, so it is the same with or without a window.
class Screenshot : public FrameSystem {
 public:
  struct Request {
    std::filesystem::path file;
    double atSeconds = 0.0;  // unscaled time of the run
    int width = 1080;
    int height = 1920;
    bool quitAfter = true;
  };

  explicit Screenshot(Request request) : request_(std::move(request)) {}

  void OnRender(Application& app) override;
  // Moves the moment of the picture (unscaled seconds of the run), while it is not yet taken.
  void TakeAt(double seconds) { request_.atSeconds = seconds; }
  bool Taken() const { return taken_; }
  bool Succeeded() const { return succeeded_; }

 private:
  Request request_;
  bool taken_ = false;
  bool succeeded_ = false;
};

}  // namespace engine
