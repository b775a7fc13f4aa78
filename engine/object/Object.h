#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class Object;

// Shared between an object and every Ref to it; cleared when the object is destroyed, which is
// how a Ref reads empty without owning anything.
struct ObjectHandle {
  Object* target = nullptr;
};

// Base of everything that lives in a scene and can be destroyed.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  uint64_t InstanceId() const { return id_; }
  const std::shared_ptr<ObjectHandle>& Handle() const { return handle_; }

 private:
  std::shared_ptr<ObjectHandle> handle_;
  uint64_t id_;
};

}  // namespace engine
