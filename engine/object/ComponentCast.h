#pragma once

#include <type_traits>
#include <typeinfo>
#include <unordered_map>

namespace engine {

// `c` as a T, or nothing. A dynamic_cast compares type names on every miss, and the scene's
// lookups miss on nearly every component they pass; whether a concrete type is a T never
// changes, so each concrete type is asked once per T and the answer kept.
template <class T, class C>
T* ComponentCast(C* c) {
  if (c == nullptr) return nullptr;
  static thread_local std::unordered_map<const std::type_info*, bool> known;
  const std::type_info* type = &typeid(*c);
  auto it = known.find(type);
  if (it == known.end()) it = known.emplace(type, dynamic_cast<T*>(c) != nullptr).first;
  if (!it->second) return nullptr;
  if constexpr (std::is_base_of_v<C, T>) {
    return static_cast<T*>(c);
  } else {
    // An interface beside the component's own line of classes: a cross cast.
    return dynamic_cast<T*>(c);
  }
}

}  // namespace engine
