#pragma once

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

std::string_view ToString(LogLevel level);

namespace detail {
// Replaces "{}" (next argument) and "{N}" (argument N) in `pattern`; "{{" and "}}" stand for
// literal braces. Unknown or out-of-range placeholders are kept as written so a bad log line
// never throws.
std::string FormatArgs(std::string_view pattern, const std::vector<std::string>& args);

template <class T>
std::string ToText(const T& value) {
  if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return std::string(std::string_view(value));
  } else if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else {
    std::ostringstream out;
    out << value;
    return out.str();
  }
}
}  // namespace detail

template <class... Args>
std::string Format(std::string_view pattern, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return detail::FormatArgs(pattern, {});
  } else {
    return detail::FormatArgs(pattern, {detail::ToText(args)...});
  }
}

// The process log. Lines go to standard error unless a capture is active; safe from any thread.
class Log {
 public:
  using Sink = std::function<void(LogLevel, const std::string&)>;

  template <class... Args>
  static void Info(std::string_view pattern, const Args&... args) {
    Write(LogLevel::Info, Format(pattern, args...));
  }
  template <class... Args>
  static void Warning(std::string_view pattern, const Args&... args) {
    Write(LogLevel::Warning, Format(pattern, args...));
  }
  template <class... Args>
  static void Error(std::string_view pattern, const Args&... args) {
    Write(LogLevel::Error, Format(pattern, args...));
  }

  static void Write(LogLevel level, const std::string& message);

  // Information lines are noise in batch runs; warnings and errors always pass.
  static void SetMinimumLevel(LogLevel level);

  // Installs a sink in place of standard error and returns the previous one.
  static Sink SetSink(Sink sink);
};

struct LogLine {
  LogLevel level;
  std::string message;
};

// Records every line written while it lives, for tests; nests, restoring the earlier sink.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> Lines() const;
  // Lines at `level` whose message contains `text`.
  int Count(LogLevel level, std::string_view text = {}) const;
  bool Contains(std::string_view text) const;
  void Clear();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  Log::Sink previous_;
};

}  // namespace engine
