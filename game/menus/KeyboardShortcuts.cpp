/*
 * Polls for Escape or the back key each frame and acts on the top window, or on the match if no
 * window is open.
 */
#include "game/menus/KeyboardShortcuts.h"

#include <SDL_keycode.h>

#include <algorithm>

#include "engine/assets/Reflect.h"
#include "engine/input/Input.h"
#include "game/core/GameManager.h"
#include "game/frames/StackUI.h"

void KeyboardShortcuts::Reflect(engine::Reflector& r) { r.Field("keepOnEscape", keepOnEscape); }

void KeyboardShortcuts::Update() {
  engine::Input& input = engine::Input::Of(app());
  if (input.GetKeyDown(SDLK_ESCAPE) || input.GetKeyDown(SDLK_AC_BACK)) Back();
}

void KeyboardShortcuts::Back() {
  StackUI* stack = StackUI::Instance();
  if (stack == nullptr) return;
  // An open window always uses up the key, even one that stays, so the pause popup is never
  // stacked over it.
  if (MonoFrame* top = stack->Current()) {
    std::string_view name = top->TypeName();
    bool keep = std::any_of(keepOnEscape.begin(), keepOnEscape.end(), [&](const std::string& k) { return k == name; });
    if (!keep) top->OnCloseButtonClicked();
    return;
  }
  if (GameManager::gameState == GameState::Playing) stack->Show("PausePopup", {}, false, true);
}
