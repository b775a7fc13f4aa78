#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "game/lobby/Callback.h"
#include "game/lobby/ServerAddress.h"

// Texts and addresses may be none, which is not the same as the empty text.
template <class T>
inline constexpr bool kCallbackValueMayBeNone =
    std::is_same_v<T, std::string> || std::is_same_v<T, ServerAddress>;

// An observable value: a write that changes it notifies `onChanged` after storing.
template <class T>
class CallbackValue {
 public:
  using Stored = std::conditional_t<kCallbackValueMayBeNone<T>, std::optional<T>, T>;

  Callback<const Stored&> onChanged;

  CallbackValue() : m_CachedValue{} {}
  explicit CallbackValue(Stored initial) : m_CachedValue(std::move(initial)) {}

  CallbackValue(const CallbackValue&) = delete;
  CallbackValue& operator=(const CallbackValue&) = delete;

  const Stored& Value() const { return m_CachedValue; }

  void SetValue(Stored value) {
    if (Equals(m_CachedValue, value)) return;
    m_CachedValue = std::move(value);
    onChanged.Invoke(m_CachedValue);
  }

  void ForceSet(Stored value) {
    m_CachedValue = std::move(value);
    onChanged.Invoke(m_CachedValue);
  }

  void SetNoCallback(Stored value) { m_CachedValue = std::move(value); }

 private:
  static bool Equals(const Stored& cached, const Stored& value) {
    if constexpr (kCallbackValueMayBeNone<T>) {
      // A value still none equals nothing, so its first write always notifies.
      return cached.has_value() && value.has_value() && *cached == *value;
    } else {
      return cached == value;
    }
  }

  Stored m_CachedValue;
};
