#pragma once

namespace engine {

// Mutes the process's standard error while it lives. Sound and display libraries print their
// own probing chatter straight to it (a dozen ALSA lines on a machine without a sound card);
// what matters of it comes back through their error strings, which we log as one line.
class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace engine
