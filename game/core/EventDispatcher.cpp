/*
 * Forwards each dispatch to the integer or the string listener table, which share no keys, and can
 * log a dispatch that found no entry. Static helpers unpack the boxed event data or turn it into
 * text.
 */
#include "game/core/EventDispatcher.h"

void EventDispatcher::Dispatch(int32_t key, const Data& value, bool showDebugLog) {
  bool delivered = Halvik::Common::IntEventObserver::Instance().Dispatch(key, value);
  // False means the key has no entry at all. A key whose listeners were removed one by one keeps
  // an empty list and still counts as delivered, so nothing is logged.
  if (!delivered && showDebugLog) {
    engine::Log::Info("[EventDispatcher{2}] No dispatch to send: (key:{0}, action:{1})", key, Describe(value),
                      "<IntEventObserver>");
  }
}

void EventDispatcher::Dispatch(const std::string& key, const Data& value, bool showDebugLog) {
  bool delivered = Halvik::Common::StringEventObserver::Instance().Dispatch(key, value);
  if (!delivered && showDebugLog) {
    engine::Log::Info("[EventDispatcher{2}] No dispatch to send: (key:{0}, action:{1})", key, Describe(value),
                      "<StringEventObserver>");
  }
}

void EventDispatcher::Clear() {
  Halvik::Common::IntEventObserver::Instance().Clear();
  Halvik::Common::StringEventObserver::Instance().Clear();
}

int32_t EventDispatcher::IntOf(const Data& value, int32_t fallback) {
  // any_cast matches the exact type only: a boxed bool or 64-bit integer gives the fallback and is
  // not converted.
  if (const auto* v = std::any_cast<int32_t>(&value)) return *v;
  return fallback;
}

std::string EventDispatcher::Describe(const Data& value) {
  if (!value.has_value()) return "null";
  if (const auto* v = std::any_cast<int32_t>(&value)) return std::to_string(*v);
  if (const auto* v = std::any_cast<bool>(&value)) return *v ? "True" : "False";
  if (const auto* v = std::any_cast<std::string>(&value)) return *v;
  return value.type().name();
}
