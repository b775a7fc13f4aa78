#pragma once

#include <memory>
#include <type_traits>

#include "engine/object/Object.h"

namespace engine {

// A non-owning reference to a scene object or component. It reads empty once its target has
// been destroyed, so holders never see a dangling pointer.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) {  // NOLINT: implicit, like a pointer
    if (target != nullptr) {
      handle_ = static_cast<const Object*>(target)->Handle();
      ptr_ = target;
    }
  }
  Ref(T& target) : Ref(&target) {}  // NOLINT
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(other.Get()) {}  // NOLINT

  T* Get() const { return handle_ && handle_->target != nullptr ? ptr_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }

  // Identity, not liveness: two empty refs are equal, and a ref to a destroyed object equals an
  // empty one.
  template <class U>
  bool operator==(const Ref<U>& other) const {
    return static_cast<const void*>(Get()) == static_cast<const void*>(other.Get());
  }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }
  void Reset() {
    handle_.reset();
    ptr_ = nullptr;
  }

 private:
  std::shared_ptr<ObjectHandle> handle_;
  T* ptr_ = nullptr;
};

}  // namespace engine
