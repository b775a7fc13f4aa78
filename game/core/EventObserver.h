#pragma once

#include <algorithm>
#include <any>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/object/Object.h"
#include "game/core/GameSession.h"

namespace Halvik::Common {

// Who listens: the receiving object together with its handler. Two callbacks naming the same
// handler on the same object are the same listener, however they were made.
struct ListenerId {
  const void* target = nullptr;
  const std::type_info* handlerType = nullptr;
  std::array<unsigned char, 32> handler{};

  template <class C, class Handler>
  static ListenerId Of(const C* target, Handler handler) {
    static_assert(sizeof(Handler) <= sizeof(ListenerId::handler));
    ListenerId id;
    id.target = static_cast<const void*>(target);
    id.handlerType = &typeid(Handler);
    std::memcpy(id.handler.data(), &handler, sizeof(Handler));
    return id;
  }

  bool operator==(const ListenerId& other) const {
    return target == other.target && *handlerType == *other.handlerType && handler == other.handler;
  }
};

// One listener table: key → the listeners registered under it, in the order they first came.
// TSelf is the concrete table; the running game has one of each.
template <class TSelf, class TKey, class TData>
class EventObserver {
 public:
  using Callback = std::function<void(const TData&)>;

  struct Registration {
    ListenerId id;
    Callback callback;
    // Set for listeners that are scene objects: a destroyed one is never called again.
    std::shared_ptr<engine::ObjectHandle> life;
  };

  static TSelf& Instance() {
    return GameSession::Current().Get<TSelf>([] { return std::unique_ptr<TSelf>(new TSelf()); });
  }

  // Registering again under the same identity replaces the earlier callback: a handler is never
  // called twice for one dispatch.
  void Add(const TKey& key, ListenerId id, Callback callback, std::shared_ptr<engine::ObjectHandle> life) {
    auto& list = observerDictionary[key];
    for (auto& r : list) {
      if (r.id == id) {
        r.callback = std::move(callback);
        r.life = std::move(life);
        return;
      }
    }
    list.push_back({id, std::move(callback), std::move(life)});
  }

  void Remove(const TKey& key, const ListenerId& id) {
    auto it = observerDictionary.find(key);
    if (it == observerDictionary.end()) return;
    auto& list = it->second;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const Registration& r) { return r.id == id; }), list.end());
  }

  void RemoveKey(const TKey& key) { observerDictionary.erase(key); }

  void Clear() { observerDictionary.clear(); }

  // False when nobody ever registered under the key.
  bool Dispatch(const TKey& key, const TData& value) {
    auto it = observerDictionary.find(key);
    if (it == observerDictionary.end()) return false;
    // Listeners may add or remove listeners while we call them: walk a copy, and skip anyone
    // removed meanwhile.
    std::vector<Registration> snapshot = it->second;
    for (const Registration& r : snapshot) {
      if (r.life && r.life->target == nullptr) {
        Remove(key, r.id);
        continue;
      }
      if (!IsRegistered(key, r.id)) continue;
      r.callback(value);
    }
    return true;
  }

  std::size_t ListenerCount(const TKey& key) const {
    auto it = observerDictionary.find(key);
    return it == observerDictionary.end() ? 0 : it->second.size();
  }

  std::map<TKey, std::vector<Registration>> observerDictionary;

 protected:
  EventObserver() = default;

 private:
  bool IsRegistered(const TKey& key, const ListenerId& id) const {
    auto it = observerDictionary.find(key);
    if (it == observerDictionary.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(), [&](const Registration& r) { return r.id == id; });
  }
};

}  // namespace Halvik::Common
