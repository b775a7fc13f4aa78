/*
 * Writes the level label from the game mode and the current level. OnEnable draws it once and then
 * redraws on a level change or a match start, and OnDisable takes both listeners off again.
 */
#include "game/hud/LevelUI.h"

#include <cstdint>
#include <string>

#include "engine/assets/Reflect.h"
#include "game/core/EventDispatcher.h"
#include "game/core/Settings.h"

void LevelUI::Reflect(engine::Reflector& r) { r.Field("levelText", levelText); }

void LevelUI::OnEnable() {
  // Drawn by hand first, since the listeners report only later events.
  OnChanged();
  EventDispatcher::Instance().AddListener(EventKey::LEVEL_CHANGED, this, &LevelUI::OnChanged);
  EventDispatcher::Instance().AddListener(EventKey::MANAGER_STARTGAME, this, &LevelUI::OnChanged);
}

void LevelUI::OnDisable() {
  EventDispatcher::Instance().RemoveListener(EventKey::LEVEL_CHANGED, this, &LevelUI::OnChanged);
  EventDispatcher::Instance().RemoveListener(EventKey::MANAGER_STARTGAME, this, &LevelUI::OnChanged);
}

// In a challenge, stored level 0 reads "LEVEL 1".
void LevelUI::OnChanged() {
  if (!levelText) return;
  // Levels count from 0 in the store and from 1 on screen.
  levelText->text = Settings::gameMode == Settings::GameMode::Challenge
                        ? "LEVEL " + std::to_string(int64_t{Settings::CurrentLevel()} + 1)
                        : std::string();
}
