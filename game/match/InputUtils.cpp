/*
 * Tells paddle code whether the pointer is free, asking the UI system's own state before testing
 * the pointer's position.
 */
#include "game/match/InputUtils.h"

#include "engine/input/Input.h"
#include "engine/loop/Application.h"
#include "engine/ui/UIEventSystem.h"

bool InputUtils::CheckUI(engine::Application& app) {
  engine::UIEventSystem& ui = engine::UIEventSystem::Of(app);
  if (ui.IsPointerOverUI()) return false;
  return !ui.IsOverUI(engine::Input::Of(app).PrimaryPointerPosition());
}
