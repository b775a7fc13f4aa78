#pragma once

#include <filesystem>
#include <string>

#include "engine/loop/FrameSystem.h"

namespace engine {

// Takes one picture of the run once its clock reaches a moment, then optionally ends the run.
// The picture is drawn offscreen at its own size, so it is the same with or without a window.
//
// The file is written where it is asked for and nowhere else: its folder must already exist (a
// mistyped folder is reported, not made), and a picture the disk does not take in full (no
// room, no permission) is a failure, reported with the file's name and the reason.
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

  // Why `file` cannot take a picture, as a message naming it (its folder missing or not
  // writable, a folder in its place...), or empty when it looks writable. A program checks this
  // before the run, so a bad name fails at once and not after a whole match.
  static std::string CheckTarget(const std::filesystem::path& file);

  void OnRender(Application& app) override;
  // Moves the moment of the picture (unscaled seconds of the run), while it is not yet taken.
  void TakeAt(double seconds) { request_.atSeconds = seconds; }
  bool Taken() const { return taken_; }
  bool Succeeded() const { return succeeded_; }
  // Why there is no picture, naming the file: the run ended first, or it could not be saved.
  // Empty once the picture is saved.
  std::string Error() const;

 private:
  // Draws, encodes and writes the picture; the failure's message, or empty.
  std::string Save(Application& app) const;

  Request request_;
  bool taken_ = false;
  bool succeeded_ = false;
  std::string error_;
};

}  // namespace engine
