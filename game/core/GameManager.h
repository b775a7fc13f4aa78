#pragma once

#include <any>
#include <functional>
#include <vector>

#include "engine/object/Ref.h"
#include "game/core/EventKey.h"
#include "game/core/GameSession.h"
#include "game/core/GameState.h"
#include "game/core/Manager.h"

// The central controller: holds the process-wide game state and relays each transition first to
// its managers, then to the event bus, and only then changes the state, so listeners see the
// managers' work done but the state from before.
class GameManager : public Manager {
  ENGINE_COMPONENT(GameManager)

 public:
  using ActionManager = std::function<void(Manager&)>;

  // The state of the running game; it survives scene loads.
  static inline SessionValue<GameState, GameManager> gameState{GameState::None};
  std::vector<engine::Ref<Manager>> managers;

  void Reflect(engine::Reflector& r) override;
  void Awake() override;
  void OnApplicationFocus(bool focused) override;
  void OnApplicationQuit() override;

  // The stored controller, or the loaded scene's (which then runs its Init); nullptr, with an
  // error, when the scene has none.
  static GameManager* Instance();

  std::vector<engine::Ref<Manager>>& Managers() { return managers; }
  template <class T>
  T* GetManager() const {
    for (const auto& m : managers) {
      if (T* found = dynamic_cast<T*>(m.Get())) return found;
    }
    return nullptr;
  }

  void Init() override;
  void StartGame() override;
  void RePlay() override;
  void Next() override;
  void Win() override;
  void Lose() override;
  void Reload();
  void SendEvent(EventKey eventName, const std::any& data = {});
  void SetState(GameState state) { gameState = state; }
  bool IsState(GameState state) const { return gameState == state; }

  // Calls `actionManager` on every manager in list order; a missing entry is logged and skipped.
  virtual void RunAllAction(const ActionManager& actionManager);
  virtual void AddThread(Manager& manager);
  virtual void RemoveThread(Manager& manager);

 private:
  static inline SessionRef<GameManager> instance;
};
