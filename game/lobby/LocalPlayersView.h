#pragma once

#include <memory>

#include "game/frames/View.h"
#include "game/lobby/Callback.h"
#include "game/lobby/LocalLobby.h"

// The members of the player's lobby, one row each in the lobby's order, rebuilt whenever someone
// joins or leaves.
class LocalPlayersView : public View {
  ENGINE_COMPONENT(LocalPlayersView)

 public:
  void OnEnable() override;
  void OnDisable() override;

  std::optional<std::vector<std::any>> GetData() override;

 private:
  std::shared_ptr<LocalLobby> lobby_;
  Callback<const std::shared_ptr<LocalPlayer>&>::Token joinedToken_ = 0;
  Callback<int>::Token leftToken_ = 0;
};
