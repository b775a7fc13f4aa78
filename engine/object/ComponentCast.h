#pragma once

#include <cstdint>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace engine {

// `c` (a component) as a T, or nothing. A dynamic_cast compares type names on every miss, and the
// scene's lookups miss on nearly every component they pass; whether a class is a T never
// changes, so each class is asked once per T and the answer kept by its ConcreteTypeIndex.
template <class T, class C>
T* ComponentCast(C* c) {
  if (c == nullptr) return nullptr;
  // By class index: 0 not asked yet, 1 a T, 2 not a T.
  static thread_local std::vector<uint8_t> known;
  auto index = static_cast<std::size_t>(c->ConcreteTypeIndex());
  if (index >= known.size()) known.resize(index + 1, 0);
  uint8_t& answer = known[index];
  if (answer == 0) answer = dynamic_cast<T*>(c) != nullptr ? 1 : 2;
  if (answer == 2) return nullptr;
  if constexpr (std::is_base_of_v<C, T>) {
    return static_cast<T*>(c);
  } else {
    // An interface beside the component's own line of classes: a cross cast.
    return dynamic_cast<T*>(c);
  }
}

}  // namespace engine
