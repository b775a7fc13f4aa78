#pragma once

#include "engine/object/Component.h"
#include "game/core/IManager.h"

// Base of the scene's managers; every transition does nothing unless a manager overrides it.
class Manager : public engine::Component, public IManager {
 public:
  void Init() override {}
  void Lose() override {}
  void RePlay() override {}
  void StartGame() override {}
  void Win() override {}
  void Next() override {}
};
