#pragma once

#include <any>
#include <string>
#include <vector>

#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/render/Camera.h"
#include "net/NetworkBehaviour.h"

// How each peer sees an online match: the client sits at the other end of the table, so its
// camera, its in-match interface and whatever else the scene lists are turned half a turn; and
// a goal, by either side, is announced for a moment on both.
class ViewRefineNetwork : public net::NetworkBehaviour {
  ENGINE_COMPONENT(ViewRefineNetwork)

 public:
  void Reflect(engine::Reflector& r) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnNetworkSpawn() override;
  // The turned nodes are turned back: the offline game shares the camera and the scene.
  void OnNetworkDespawn() override;

  // Shows the announcement of this peer: goal1 on the host, goal2 on a client.
  void Goal(const std::any& data);

  static constexpr float kAnnouncementSeconds = 1.0f;

  engine::Ref<engine::Camera> camera;
  engine::Ref<engine::GameObject> gamePlayUI;
  // Template names of the announcements.
  std::string goal1;
  std::string goal2;
  engine::Ref<engine::GameObject> goalParent;
  std::vector<engine::Ref<engine::GameObject>> others;

 private:
  void Turn(engine::Transform& node);
  // Kept by transform; each is looked up again through its object before it is turned back.
  std::vector<std::pair<engine::Ref<engine::GameObject>, engine::Vector3>> turned_;
};
