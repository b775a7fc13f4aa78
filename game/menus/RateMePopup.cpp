/*
 * Builds the store link from the settings and opens it, for this popup and for other callers
 * through the static methods.
 */
#include "game/menus/RateMePopup.h"

#include <nlohmann/json.hpp>

#include "engine/assets/Reflect.h"
#include "engine/assets/Resources.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/platform/Platform.h"

void RateMePopup::Reflect(engine::Reflector& r) {
  MonoFrame::Reflect(r);
  r.Handler("Rate", [this] { Rate(); });
}

std::string RateMePopup::StoreLink(engine::Application& app) {
  std::shared_ptr<const nlohmann::json> settings = engine::Resources::Of(app).LoadJson("settings");
  if (!settings || !settings->is_object()) return {};
  auto store = settings->find("store");
  // Checked first because the JSON library's value() throws on anything but an object; a missing
  // key then gives an empty string.
  if (store == settings->end() || !store->is_object()) return {};
  std::string listing = store->value("listing", std::string());
  std::string package = store->value("package", std::string());
  if (listing.empty() || package.empty()) return {};
  // Joined with nothing between, so the listing must end in its own separator.
  return listing + package;
}

bool RateMePopup::OpenStorePage(engine::Application& app) {
  std::string link = StoreLink(app);
  if (link.empty()) {
    engine::Log::Warning("settings.json names no store listing; the store page was not opened");
    return false;
  }
  return engine::Platform::Of(app).OpenURL(link);
}

void RateMePopup::Rate() {
  // The result is ignored: the popup closes even if no page opened.
  OpenStorePage(app());
  OnCloseButtonClicked();
}
