/*
 * Gives each peer its own view of a shared table. On a peer that is not the host, going live turns
 * the listed nodes and stores their former angles, and leaving the network game restores them from
 * that store. Apart from that, while the component is enabled, each goal event dispatched on this
 * peer spawns a short-lived announcement.
 */
#include "game/online/ViewRefineNetwork.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/object/Transform.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventKey.h"

void ViewRefineNetwork::Reflect(engine::Reflector& r) {
  r.Field("camera", camera);
  r.Field("gamePlayUI", gamePlayUI);
  r.Field("goal1", goal1);
  r.Field("goal2", goal2);
  r.Field("goalParent", goalParent);
  r.Field("others", others);
}

void ViewRefineNetwork::OnEnable() { EventDispatcher::Instance().AddListener(EventKey::GOAL, this, &ViewRefineNetwork::Goal); }

void ViewRefineNetwork::OnDisable() {
  EventDispatcher::Instance().RemoveListener(EventKey::GOAL, this, &ViewRefineNetwork::Goal);
}

void ViewRefineNetwork::OnNetworkSpawn() {
  if (IsHost()) return;
  if (!camera) camera = engine::Camera::Main(app());
  // The client defends the top goal, so it looks at the table from that end.
  if (camera) Turn(camera->transform());
  if (gamePlayUI) Turn(gamePlayUI->transform());
  for (const engine::Ref<engine::GameObject>& node : others) {
    if (node) Turn(node->transform());
  }
}

void ViewRefineNetwork::Turn(engine::Transform& node) {
  // The old angles must be stored before the next line overwrites them. The new angle is absolute,
  // not added: a node at 30 degrees about z ends at 180, not 210.
  turned_.emplace_back(engine::Ref<engine::GameObject>(&node.gameObject()), node.EulerAngles());
  node.SetEulerAngles({0.0f, 0.0f, 180.0f});
}

void ViewRefineNetwork::OnNetworkDespawn() {
  // Last turned first, so a node listed twice ends as it began.
  for (auto it = turned_.rbegin(); it != turned_.rend(); ++it) {
    // For a node at 0 listed twice the entries hold 0, then 180; walking backwards writes 180
    // first and 0 last.
    if (engine::GameObject* node = it->first.Get()) node->transform().SetEulerAngles(it->second);
  }
  turned_.clear();
}

void ViewRefineNetwork::Goal(const std::any&) {
  const std::string& announcement = IsHost() ? goal1 : goal2;
  // An empty name means this peer shows no announcement.
  if (announcement.empty()) return;
  engine::GameObject* copy =
      engine::Instantiate(app(), announcement, goalParent ? &goalParent->transform() : nullptr);
  if (copy == nullptr) return;
  copy->SetActive(true);
  engine::Destroy(*copy, kAnnouncementSeconds);
}
