/*
 * Buffers snapshots by tick and, on clients, draws the object between two of them each frame.
 * AddSnapshot fills the queue; LateUpdate advances a fractional playback tick and blends the
 * snapshots around it.
 */
#include "net/NetworkTransform.h"

#include <cmath>

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"
#include "engine/object/Transform.h"
#include "net/NetworkManager.h"

namespace net {

void NetworkTransform::Reflect(engine::Reflector& r) { r.Field("syncScale", syncScale); }

void NetworkTransform::AddSnapshot(std::uint32_t tick, engine::Vector3 position,
                                   std::optional<engine::Vector3> scale) {
  // Sequenced delivery already drops late ones; a restart of the host's ticks starts afresh.
  if (!snapshots_.empty() && tick <= snapshots_.back().tick) {
    // With newest 5000, tick 4990 is dropped as late, while tick 3 is 4997 behind and restarts the
    // buffer.
    if (snapshots_.back().tick - tick < 1000) return;
    snapshots_.clear();
    // A negative value makes the next LateUpdate start again from the delayed point.
    playback_ = -1.0;
  }
  snapshots_.push_back({tick, position, scale});
  while (snapshots_.size() > 8) snapshots_.pop_front();
}

void NetworkTransform::LateUpdate() {
  NetworkManager* m = NetworkManager::Find(app());
  if (m == nullptr || m->IsHost() || snapshots_.empty()) return;
  const double newest = snapshots_.back().tick;
  const double wanted = newest - kDelayTicks;
  // Our clock runs at the host's tick rate and is pulled back when it drifts too far.
  if (playback_ < 0.0 || std::abs(playback_ - wanted) > 4.0) {
    playback_ = wanted;
  } else {
    playback_ += time().unscaledDeltaTime * m->TickRate();
  }
  // Never passes the newest snapshot, so the search below always finds an upper one.
  if (playback_ > newest) playback_ = newest;

  const Snapshot* from = &snapshots_.front();
  const Snapshot* to = from;
  for (const Snapshot& s : snapshots_) {
    if (s.tick <= playback_) from = &s;
    if (s.tick >= playback_) {
      to = &s;
      break;
    }
  }
  float t = 0.0f;
  // At ticks 10 and 11, playback 10.5 gives 0.5. An exact hit, or playback before the oldest
  // snapshot, leaves both ends equal and avoids dividing by zero.
  if (to->tick > from->tick) t = static_cast<float>((playback_ - from->tick) / (to->tick - from->tick));
  transform().SetPosition(engine::Vector3::Lerp(from->position, to->position, t));
  if (syncScale && from->scale && to->scale) {
    transform().SetLocalScale(engine::Vector3::Lerp(*from->scale, *to->scale, t));
  }
}

}  // namespace net
