/*
 * Builds the "(code) message" text once, so what() only hands out a pointer.
 */
#include "services/client/ServiceException.h"

#include <utility>

namespace services::client {

// shown_ reads message_ because the parameter is already moved from; message_ must stay declared
// before it.
ServiceException::ServiceException(api::ErrorCode code, std::string message, std::optional<int> retryAfterSeconds)
    : code_(code),
      message_(std::move(message)),
      retryAfter_(retryAfterSeconds),
      shown_("(" + std::to_string(static_cast<int>(code)) + ") " + message_) {}

ServiceException::ServiceException(api::ErrorCode code) : ServiceException(code, std::string(api::DescribeError(code))) {}

}  // namespace services::client
