#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "engine/math/Vector3.h"
#include "engine/object/Component.h"

namespace net {

// Replicates its object's position (and scale, when `syncScale`) from the host every tick.
// Clients draw it between the snapshots around a point about two ticks behind the newest, so
// one late or lost datagram does not show as a jump.
class NetworkTransform final : public engine::Component {
  ENGINE_COMPONENT(NetworkTransform)

 public:
  void Reflect(engine::Reflector& r) override;

  bool syncScale = false;

  // Ticks behind the newest snapshot that a client draws.
  static constexpr double kDelayTicks = 2.0;

  // A client's side: a snapshot that arrived for tick `tick`.
  void AddSnapshot(std::uint32_t tick, engine::Vector3 position, std::optional<engine::Vector3> scale);
  std::size_t SnapshotCount() const { return snapshots_.size(); }

  void LateUpdate() override;

 private:
  struct Snapshot {
    std::uint32_t tick;
    engine::Vector3 position;
    std::optional<engine::Vector3> scale;
  };
  std::deque<Snapshot> snapshots_;
  double playback_ = -1.0;  // in ticks; none until the first snapshot
};

}  // namespace net
