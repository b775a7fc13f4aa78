/*
 * Expands brace patterns into text and hands each line either to the installed sink or to standard
 * error. One mutex guards both the sink and the writing, so lines from different threads do not
 * mix. LogCapture builds on this by swapping in a sink that collects lines in a shared buffer,
 * then putting the earlier sink back when it ends.
 */
#include "engine/log/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace engine {

namespace {
std::mutex g_mutex;
Log::Sink g_sink;  // empty: standard error
std::atomic<LogLevel> g_minimum{LogLevel::Info};
}  // namespace

std::string_view ToString(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

namespace detail {
std::string FormatArgs(std::string_view pattern, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(pattern.size() + 16 * args.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '{' && i + 1 < pattern.size() && pattern[i + 1] == '{') {
      out += '{';
      ++i;
      continue;
    }
    if (c == '}' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
      out += '}';
      ++i;
      continue;
    }
    if (c == '{') {
      std::size_t close = pattern.find('}', i);
      if (close != std::string_view::npos) {
        std::string_view inner = pattern.substr(i + 1, close - i - 1);
        std::size_t index = next;
        bool valid = true;
        if (!inner.empty()) {
          index = 0;
          for (char d : inner) {
            if (d < '0' || d > '9') { valid = false; break; }
            index = index * 10 + static_cast<std::size_t>(d - '0');
          }
        }
        if (valid && index < args.size()) {
          out += args[index];
          // Only "{}" moves `next` on; a numbered placeholder leaves it alone, so "{} {1} {}" with
          // a and b gives "a b b".
          if (inner.empty()) ++next;
          i = close;
          continue;
        }
      }
    }
    // A brace that matched no argument also lands here: it is copied alone and the scan goes on
    // with the character after it.
    out += c;
  }
  return out;
}
}  // namespace detail

void Log::Write(LogLevel level, const std::string& message) {
  std::lock_guard lock(g_mutex);
  if (g_sink) {
    // The sink gets lines of every level, as the minimum below applies only to standard error. It
    // runs with g_mutex held, which is not recursive, so a sink must not log or call SetSink.
    g_sink(level, message);
    return;
  }
  if (level < g_minimum.load()) return;
  std::fprintf(stderr, "[%.*s] %s\n", static_cast<int>(ToString(level).size()), ToString(level).data(),
               message.c_str());
}

void Log::SetMinimumLevel(LogLevel level) { g_minimum.store(level); }

Log::Sink Log::SetSink(Sink sink) {
  std::lock_guard lock(g_mutex);
  Sink previous = std::move(g_sink);
  g_sink = std::move(sink);
  return previous;
}

// Owned jointly by the capture and its sink, so the buffer lives as long as either. It has its own
// mutex because the readers below do not take g_mutex.
struct LogCapture::Shared {
  mutable std::mutex mutex;
  std::vector<LogLine> lines;
};

LogCapture::LogCapture() : shared_(std::make_shared<Shared>()) {
  previous_ = Log::SetSink([shared = shared_](LogLevel level, const std::string& message) {
    std::lock_guard lock(shared->mutex);
    shared->lines.push_back({level, message});
  });
}

// Each capture puts back the sink it found, so nested captures must end in reverse order of
// creation.
LogCapture::~LogCapture() { Log::SetSink(std::move(previous_)); }

std::vector<LogLine> LogCapture::Lines() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->lines;
}

int LogCapture::Count(LogLevel level, std::string_view text) const {
  std::lock_guard lock(shared_->mutex);
  int n = 0;
  for (const auto& line : shared_->lines) {
    if (line.level == level && line.message.find(text) != std::string::npos) ++n;
  }
  return n;
}

bool LogCapture::Contains(std::string_view text) const {
  std::lock_guard lock(shared_->mutex);
  for (const auto& line : shared_->lines) {
    if (line.message.find(text) != std::string::npos) return true;
  }
  return false;
}

void LogCapture::Clear() {
  std::lock_guard lock(shared_->mutex);
  shared_->lines.clear();
}

}  // namespace engine
