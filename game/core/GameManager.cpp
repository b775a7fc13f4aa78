/*
 * Drives the game's life cycle: a transition such as Win goes to the listed managers, is announced
 * on the event bus and is then recorded in gameState. The controller is stored by whichever comes
 * first, its own Awake or a call to Instance; that path also runs Init and the other then skips
 * it. Preferences are saved on focus changes and on quit.
 */
#include "game/core/GameManager.h"

#include "engine/assets/Reflect.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/object/SceneManager.h"
#include "game/core/EventDispatcher.h"
#include "game/core/GameHost.h"
#include "game/core/IPlayerPrefs.h"

void GameManager::Reflect(engine::Reflector& r) { r.Field("managers", managers); }

void GameManager::Awake() {
  if (!instance) {
    // Stored before Init, so a manager that calls Instance from its own Init gets this controller
    // instead of starting another search and another Init.
    instance = this;
    Init();
  }
  app().SetTargetFrameRate(60);
}

// Saves on gaining focus as well as on losing it.
void GameManager::OnApplicationFocus(bool /*focused*/) { IPlayerPrefs::Save(); }

void GameManager::OnApplicationQuit() { IPlayerPrefs::Save(); }

GameManager* GameManager::Instance() {
  if (!instance) {
    engine::Application* app = GameHost::App();
    GameManager* found = app != nullptr ? engine::SceneManager::Of(*app).FindObjectOfType<GameManager>() : nullptr;
    if (found == nullptr) {
      engine::Log::Error("GameManager: the loaded scene has no controller");
      return nullptr;
    }
    instance = found;
    found->Init();
  }
  return instance.Get();
}

void GameManager::RunAllAction(const ActionManager& actionManager) {
  // Calling an empty std::function would throw.
  if (!actionManager) return;
  // Indexed: a manager's transition may add managers to the list.
  for (std::size_t i = 0; i < managers.size(); ++i) {
    Manager* m = managers[i].Get();
    if (m == nullptr || m->IsPendingDestroy()) {
      engine::Log::Error("Manager not found");
      continue;
    }
    if (m == this) {
      // Relaying to itself would recurse without end.
      engine::Log::Error("GameManager lists itself among its managers; skipped");
      continue;
    }
    actionManager(*m);
  }
}

void GameManager::Init() {
  RunAllAction([](Manager& m) { m.Init(); });
  EventDispatcher::Instance().Dispatch(EventKey::MANAGER_INIT);
}

void GameManager::StartGame() {
  RunAllAction([](Manager& m) { m.StartGame(); });
  EventDispatcher::Instance().Dispatch(EventKey::MANAGER_STARTGAME);
  gameState = GameState::Playing;
}

void GameManager::RePlay() {
  RunAllAction([](Manager& m) { m.RePlay(); });
  EventDispatcher::Instance().Dispatch(EventKey::MANAGER_REPLAY);
  gameState = GameState::Playing;
}

void GameManager::Next() {
  RunAllAction([](Manager& m) { m.Next(); });
  EventDispatcher::Instance().Dispatch(EventKey::MANAGER_NEXT);
  gameState = GameState::Playing;
}

void GameManager::Win() {
  RunAllAction([](Manager& m) { m.Win(); });
  EventDispatcher::Instance().Dispatch(EventKey::MANAGER_WIN);
  gameState = GameState::Win;
}

void GameManager::Lose() {
  RunAllAction([](Manager& m) { m.Lose(); });
  EventDispatcher::Instance().Dispatch(EventKey::MANAGER_LOSE);
  gameState = GameState::Lose;
}

void GameManager::Reload() {
  // The state outlives the scene, so without this the reloaded scene would begin with the old one,
  // such as Win.
  gameState = GameState::None;
  engine::SceneManager::Of(app()).ReloadActive();
}

void GameManager::SendEvent(EventKey eventName, const std::any& data) {
  EventDispatcher::Instance().Dispatch(eventName, data);
}

void GameManager::AddThread(Manager& manager) {
  managers.emplace_back(manager);
  // Initialised here because the controller's own Init may have run already. Duplicates are not
  // checked: a manager added twice gets each transition twice.
  manager.Init();
}

void GameManager::RemoveThread(Manager& manager) {
  for (auto it = managers.begin(); it != managers.end(); ++it) {
    if (it->Get() == &manager) {
      managers.erase(it);
      // The erase invalidates the iterator, so the loop must end here; a second entry for the same
      // manager stays.
      return;
    }
  }
}
