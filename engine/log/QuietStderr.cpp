/*
 * Swaps the standard error descriptor for /dev/null and keeps a duplicate of the original in
 * saved_, from which the destructor restores it.
 */
#include "engine/log/QuietStderr.h"

#include <cstdio>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace engine {

#if defined(__unix__) || defined(__APPLE__)
QuietStderr::QuietStderr() {
  std::fflush(stderr);
  int sink = ::open("/dev/null", O_WRONLY);
  // saved_ stays -1 here, which tells the destructor there is nothing to restore.
  if (sink < 0) return;
  saved_ = ::dup(STDERR_FILENO);
  if (saved_ >= 0) ::dup2(sink, STDERR_FILENO);
  ::close(sink);
}

QuietStderr::~QuietStderr() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
}
#else
// Elsewhere the libraries keep their say.
QuietStderr::QuietStderr() = default;
QuietStderr::~QuietStderr() = default;
#endif

}  // namespace engine
