#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "net/Wire.h"

namespace net {

class NetworkBehaviour;

// Who may read a variable and who may write it. The values travel and are fixed.
enum class ReadPermission : std::uint8_t { Everyone = 0, Owner = 1 };
enum class WritePermission : std::uint8_t { Server = 0, Owner = 1 };

// What the layer needs of any variable, whatever its type.
class NetworkVariableBase {
 public:
  virtual ~NetworkVariableBase() = default;
  NetworkVariableBase(const NetworkVariableBase&) = delete;
  NetworkVariableBase& operator=(const NetworkVariableBase&) = delete;

  ReadPermission Readers() const { return read_; }
  WritePermission Writers() const { return write_; }
  bool IsDirty() const { return dirty_; }
  void ClearDirty() { dirty_ = false; }

  virtual void WriteValue(WireWriter& w) const = 0;
  // Takes a value that arrived; false, changing nothing, when the bytes are not exactly one.
  // Listeners hear of it when `notify` and the value differs.
  virtual bool ReadValue(std::span<const std::uint8_t> bytes, bool notify) = 0;

 protected:
  // Registers with its behaviour: the order of construction is the index on the wire.
  NetworkVariableBase(NetworkBehaviour* behaviour, ReadPermission read, WritePermission write);
  // Whether this peer may write the value now; a refused write is logged.
  bool MayWrite() const;
  void MarkDirty() { dirty_ = true; }

 private:
  NetworkBehaviour* behaviour_;
  ReadPermission read_;
  WritePermission write_;
  bool dirty_ = false;
};

// A value the host writes and every peer reads. A write equal to the value is no change; a
// change goes out with the next tick, and every peer's listeners hear (previous, current).
// Before its object is spawned a write just sets the value: that is how initial values are made.
template <class T>
class NetworkVariable final : public NetworkVariableBase {
 public:
  using Listener = std::function<void(const T& previous, const T& current)>;

  explicit NetworkVariable(NetworkBehaviour* behaviour, T initial = T{},
                           ReadPermission read = ReadPermission::Everyone,
                           WritePermission write = WritePermission::Server)
      : NetworkVariableBase(behaviour, read, write), value_(std::move(initial)) {}

  const T& Value() const { return value_; }
  void SetValue(T value) {
    if (value == value_ || !MayWrite()) return;
    Change(std::move(value), true);
    MarkDirty();
  }

  // A handle for RemoveListener.
  int AddListener(Listener listener) {
    listeners_.emplace_back(++nextListener_, std::move(listener));
    return nextListener_;
  }
  void RemoveListener(int handle) {
    std::erase_if(listeners_, [handle](const auto& l) { return l.first == handle; });
  }

  void WriteValue(WireWriter& w) const override { WireValue<T>::Write(w, value_); }
  bool ReadValue(std::span<const std::uint8_t> bytes, bool notify) override {
    WireReader r(bytes);
    std::optional<T> got = WireValue<T>::Read(r);
    if (!got || !r.atEnd()) return false;
    if (!(*got == value_)) Change(std::move(*got), notify);
    return true;
  }

 private:
  void Change(T value, bool notify) {
    T previous = std::exchange(value_, std::move(value));
    if (!notify) return;
    // A listener may add or remove listeners; it is called on a copy of the list.
    auto listeners = listeners_;
    for (auto& [handle, listener] : listeners) listener(previous, value_);
  }

  T value_;
  std::vector<std::pair<int, Listener>> listeners_;
  int nextListener_ = 0;
};

}  // namespace net
