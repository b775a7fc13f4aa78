#pragma once

#include <any>
#include <string>

#include "game/core/EventObserver.h"

namespace Halvik::Common {

// The table behind the string keys, a key space of its own.
class StringEventObserver : public EventObserver<StringEventObserver, std::string, std::any> {
  friend class EventObserver<StringEventObserver, std::string, std::any>;
  StringEventObserver() = default;
};

}  // namespace Halvik::Common
