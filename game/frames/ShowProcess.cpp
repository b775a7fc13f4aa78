#include "game/frames/ShowProcess.h"

#include <cstdint>

#include "engine/assets/Reflect.h"
#include "game/core/EventDispatcher.h"

namespace {

// Names the event handler among the overloads of Handle.
constexpr void (ShowProcess::*kHandle)(const std::any&) = &ShowProcess::Handle;

}  // namespace

void ShowProcess::Reflect(engine::Reflector& r) {
  auto key = static_cast<int32_t>(eventDispatcher);
  r.Field("eventDispatcher", key);
  eventDispatcher = static_cast<EventKey>(key);
  r.Field("process", process);
}

void ShowProcess::Start() {
  EventDispatcher::Instance().AddListener(eventDispatcher, this, kHandle);
  listening_ = true;
  if (!process) process = GetComponent<engine::Image>();
}

void ShowProcess::OnDestroy() {
  if (listening_) EventDispatcher::Instance().RemoveListener(eventDispatcher, this, kHandle);
  listening_ = false;
}

void ShowProcess::Handle(const std::any& data) {
  if (!process) return;
  // Only a fraction moves the bar; any other payload is not progress.
  if (const auto* fraction = std::any_cast<float>(&data)) {
    process->fillAmount = *fraction;
  } else if (const auto* precise = std::any_cast<double>(&data)) {
    process->fillAmount = static_cast<float>(*precise);
  }
}
