#include "game/ui/SettingUI.h"

#include "engine/assets/Reflect.h"
#include "engine/log/Log.h"
#include "engine/platform/Platform.h"
#include "game/ui/RateMePopup.h"

void SettingUI::Reflect(engine::Reflector& r) { r.Handler("Rate", [this] { Rate(); }); }

void SettingUI::Rate() {
  std::string link = RateMePopup::StoreLink(app());
  if (link.empty()) {
    engine::Log::Warning("SettingUI: settings.json names no store listing; nothing opened");
    return;
  }
  engine::Platform::Of(app()).OpenURL(link);
}
