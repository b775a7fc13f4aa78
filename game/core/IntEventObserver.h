#pragma once

#include <any>
#include <cstdint>

#include "game/core/EventObserver.h"

namespace Halvik::Common {

// The table behind EventKey and the integer keys.
class IntEventObserver : public EventObserver<IntEventObserver, int32_t, std::any> {
  friend class EventObserver<IntEventObserver, int32_t, std::any>;
  IntEventObserver() = default;
};

}  // namespace Halvik::Common
