#pragma once

#include <any>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/Resources.h"
#include "game/GameSetup.h"
#include "game/core/EventDispatcher.h"
#include "support/EngineTestSupport.h"

namespace gametest {

// A headless application running the game, reading the real assets unless told otherwise.
struct GameApp : enginetest::HeadlessApp {
  // A player who accepted the privacy statement long ago, unless the test is about it.
  explicit GameApp(uint64_t seed = 1, bool privacyAccepted = true) : HeadlessApp(seed) {
    InstallGame(*app);
    if (privacyAccepted) app->Prefs().SetInt("PrivacyStatement", 1);
    if (auto root = engine::Resources::FindAssetsRoot()) engine::Resources::Of(*app).SetRoot(*root);
  }
};

// Opens a profile as a returning player's: one who accepted the privacy statement long ago,
// unless the profile itself says otherwise.
inline bool OpenProfile(engine::Application& app, const std::filesystem::path& folder) {
  bool opened = app.OpenPrefs(folder);
  if (!app.Prefs().HasKey("PrivacyStatement")) app.Prefs().SetInt("PrivacyStatement", 1);
  return opened;
}

// Writes down every event of the keys it listens to, with its integer data when it has one.
class EventLog {
 public:
  explicit EventLog(std::vector<EventKey> keys) : keys_(std::move(keys)) {
    for (EventKey k : keys_) {
      // One handler per key, so each registration has an identity of its own.
      switch (k) {
        case EventKey::OnCoinChanged: Listen<EventKey::OnCoinChanged>(); break;
        case EventKey::NOT_ENOUGH_COIN: Listen<EventKey::NOT_ENOUGH_COIN>(); break;
        case EventKey::LEVEL_CHANGED: Listen<EventKey::LEVEL_CHANGED>(); break;
        case EventKey::UNLOCK_BALL: Listen<EventKey::UNLOCK_BALL>(); break;
        case EventKey::USE_BALL: Listen<EventKey::USE_BALL>(); break;
        case EventKey::UNLOCK_JOYSTICK: Listen<EventKey::UNLOCK_JOYSTICK>(); break;
        case EventKey::USE_JOYSTICK: Listen<EventKey::USE_JOYSTICK>(); break;
        case EventKey::MANAGER_INIT: Listen<EventKey::MANAGER_INIT>(); break;
        case EventKey::MANAGER_STARTGAME: Listen<EventKey::MANAGER_STARTGAME>(); break;
        case EventKey::GOAL: Listen<EventKey::GOAL>(); break;
        default: break;
      }
    }
  }
  ~EventLog() {
    for (EventKey k : keys_) EventDispatcher::Instance().RemoveListener(k);
  }

  struct Entry {
    EventKey key;
    std::any data;
  };
  std::vector<Entry> entries;

  int Count(EventKey key) const {
    int n = 0;
    for (const auto& e : entries) n += e.key == key ? 1 : 0;
    return n;
  }
  std::vector<EventKey> Keys() const {
    std::vector<EventKey> out;
    for (const auto& e : entries) out.push_back(e.key);
    return out;
  }

 private:
  template <EventKey K>
  void On(const std::any& data) {
    entries.push_back({K, data});
  }
  template <EventKey K>
  void Listen() {
    EventDispatcher::Instance().AddListener(K, this, &EventLog::On<K>);
  }
  std::vector<EventKey> keys_;
};

}  // namespace gametest
