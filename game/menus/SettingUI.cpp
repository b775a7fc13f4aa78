/*
 * Opens the store page directly through RateMePopup's static method, showing no popup.
 */
#include "game/menus/SettingUI.h"

#include "engine/assets/Reflect.h"
#include "game/menus/RateMePopup.h"

void SettingUI::Reflect(engine::Reflector& r) { r.Handler("Rate", [this] { Rate(); }); }

void SettingUI::Rate() { RateMePopup::OpenStorePage(app()); }
