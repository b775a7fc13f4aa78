/*
 * The template handler "Rate" leads to RateMePopup, which opens the store page.
 */
#include "game/ui/SettingUI.h"

#include "engine/assets/Reflect.h"
#include "game/ui/RateMePopup.h"

void SettingUI::Reflect(engine::Reflector& r) { r.Handler("Rate", [this] { Rate(); }); }

void SettingUI::Rate() { RateMePopup::OpenStorePage(app()); }
