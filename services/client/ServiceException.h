#pragma once

#include <exception>
#include <optional>
#include <string>

#include "services/api/ErrorCodes.h"

namespace services::client {

// How a failed service call reaches the game: the server's own code and message, or one of the
// codes the client tells itself (ServiceUnreachable, Timeout, BadResponse). Players see what().
class ServiceException : public std::exception {
 public:
  ServiceException(api::ErrorCode code, std::string message, std::optional<int> retryAfterSeconds = std::nullopt);
  // With the code's own description as the message.
  explicit ServiceException(api::ErrorCode code);

  api::ErrorCode code() const { return code_; }
  int Number() const { return static_cast<int>(code_); }
  const std::string& message() const { return message_; }
  // What a refused quota said about trying again.
  std::optional<int> RetryAfterSeconds() const { return retryAfter_; }

  // "(code) message"
  const char* what() const noexcept override { return shown_.c_str(); }

 private:
  api::ErrorCode code_;
  std::string message_;
  std::optional<int> retryAfter_;
  std::string shown_;
};

}  // namespace services::client
