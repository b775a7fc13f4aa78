/*
 * Swaps the online and offline sets of scene nodes, recording each offline node's own active flag
 * on the way in so that the way out can put it back.
 */
#include "game/online/OnlineStage.h"

#include "engine/assets/Reflect.h"

void OnlineStage::Reflect(engine::Reflector& r) {
  r.Field("online", online);
  r.Field("offline", offline);
}

void OnlineStage::Show(bool live) {
  // A second call with true would record the nodes already put away as inactive and lose their
  // real state.
  if (live == live_) return;
  live_ = live;
  for (const engine::Ref<engine::GameObject>& node : online) {
    if (node) node->SetActive(live);
  }
  if (live) {
    offlineWasActive_.assign(offline.size(), false);
    for (std::size_t i = 0; i < offline.size(); ++i) {
      if (engine::GameObject* node = offline[i].Get()) {
        offlineWasActive_[i] = node->ActiveSelf();
        node->SetActive(false);
      }
    }
    return;
  }
  for (std::size_t i = 0; i < offline.size() && i < offlineWasActive_.size(); ++i) {
    if (engine::GameObject* node = offline[i].Get()) node->SetActive(offlineWasActive_[i]);
  }
}
