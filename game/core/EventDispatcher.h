#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/log/Log.h"
#include "game/core/EventKey.h"
#include "game/core/IntEventObserver.h"
#include "game/core/Singleton.h"
#include "game/core/StringEventObserver.h"

// The game's publish-and-subscribe bus. A dispatch calls every listener of its key at once, on
// the calling thread; nothing is queued or remembered. EventKey and plain integers share one
// key space, strings have their own.
//
// A listener is an object and one of its member functions, taking the event's data
// (`void OnGoal(const std::any&)`) or nothing (`void OnReset()`). Event data is a boxed
// 32-bit integer, a boolean, an object pointer, or empty.
class EventDispatcher : public Singleton<EventDispatcher> {
 public:
  using Data = std::any;

  // EventKey forms; they never log.
  void Dispatch(EventKey key, const Data& value = {}) { Dispatch(static_cast<int32_t>(key), value, false); }
  template <class C, class Handler>
  void AddListener(EventKey key, C* target, Handler handler, bool showDebugLog = false) {
    AddListener(static_cast<int32_t>(key), target, handler, showDebugLog);
  }
  template <class C, class Handler>
  void RemoveListener(EventKey key, C* target, Handler handler, bool showDebugLog = false) {
    RemoveListener(static_cast<int32_t>(key), target, handler, showDebugLog);
  }
  void RemoveListener(EventKey key) { RemoveListener(static_cast<int32_t>(key)); }

  // Integer forms.
  void Dispatch(int32_t key, const Data& value = {}, bool showDebugLog = false);
  template <class C, class Handler>
  void AddListener(int32_t key, C* target, Handler handler, bool /*showDebugLog*/ = false) {
    Add(Halvik::Common::IntEventObserver::Instance(), key, target, handler);
  }
  template <class C, class Handler>
  void RemoveListener(int32_t key, C* target, Handler handler, bool /*showDebugLog*/ = false) {
    Remove(Halvik::Common::IntEventObserver::Instance(), key, target, handler);
  }
  void RemoveListener(int32_t key) { Halvik::Common::IntEventObserver::Instance().RemoveKey(key); }

  // String forms.
  void Dispatch(const std::string& key, const Data& value = {}, bool showDebugLog = false);
  template <class C, class Handler>
  void AddListener(const std::string& key, C* target, Handler handler, bool /*showDebugLog*/ = false) {
    Add(Halvik::Common::StringEventObserver::Instance(), key, target, handler);
  }
  template <class C, class Handler>
  void RemoveListener(const std::string& key, C* target, Handler handler, bool /*showDebugLog*/ = false) {
    Remove(Halvik::Common::StringEventObserver::Instance(), key, target, handler);
  }
  void RemoveListener(const std::string& key) { Halvik::Common::StringEventObserver::Instance().RemoveKey(key); }

  // Forgets every listener of both tables: a fresh launch of the game in the same process.
  void Clear();

  // The integer data of an event, or `fallback` when it carries none.
  static int32_t IntOf(const Data& value, int32_t fallback = 0);
  static std::string Describe(const Data& value);

 private:
  template <class C>
  static std::shared_ptr<engine::ObjectHandle> LifeOf(C* target) {
    if constexpr (std::is_base_of_v<engine::Object, C>) {
      return target->Handle();
    } else {
      return nullptr;
    }
  }

  template <class Table, class Key, class C, class Handler>
  static void Add(Table& table, const Key& key, C* target, Handler handler) {
    if (target == nullptr || handler == nullptr) {
      engine::Log::Error("EventDispatcher: a listener needs an object and a handler");
      return;
    }
    typename Table::Callback wrapper;
    if constexpr (std::is_invocable_v<Handler, C*, const Data&>) {
      wrapper = [target, handler](const Data& value) { (target->*handler)(value); };
    } else {
      static_assert(std::is_invocable_v<Handler, C*>, "a listener takes the event data or nothing");
      wrapper = [target, handler](const Data&) { (target->*handler)(); };
    }
    table.Add(key, Halvik::Common::ListenerId::Of(target, handler), std::move(wrapper), LifeOf(target));
  }

  template <class Table, class Key, class C, class Handler>
  static void Remove(Table& table, const Key& key, C* target, Handler handler) {
    if (target == nullptr || handler == nullptr) {
      engine::Log::Error("EventDispatcher: a listener needs an object and a handler");
      return;
    }
    table.Remove(key, Halvik::Common::ListenerId::Of(target, handler));
  }
};
