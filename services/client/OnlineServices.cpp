#include "services/client/OnlineServices.h"

#include <nlohmann/json.hpp>

#include "engine/assets/Resources.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"

namespace services::client {

OnlineServices& OnlineServices::Of(engine::Application& app) {
  OnlineServices* services = app.GetSystem<OnlineServices>();
  if (services == nullptr) services = &app.AddSystem(std::make_unique<OnlineServices>(app));
  return *services;
}

OnlineServices::OnlineServices(engine::Application& app)
    : app_(app), address_(SettingOf(app)), authentication_(app.MainQueue()) {}

std::string OnlineServices::SettingOf(engine::Application& app) {
  std::shared_ptr<const nlohmann::json> settings = engine::Resources::Of(app).LoadJson("settings");
  if (!settings || !settings->is_object()) return std::string(kEmbeddedSetting);
  auto found = settings->find("services");
  if (found == settings->end()) return std::string(kEmbeddedSetting);
  if (!found->is_string() || !IsServicesSetting(found->get<std::string>())) {
    engine::Log::Warning("settings.json: \"services\" should be \"embedded\" or http://host:port; using embedded");
    return std::string(kEmbeddedSetting);
  }
  return found->get<std::string>();
}

InitializationOptions OnlineServices::Options() const {
  InitializationOptions options;
  options.services = address_;
  // Only a game that holds its profile keeps the token there. A second game on the same folder
  // plays in memory, and so signs in as a player of its own: two windows on one profile can
  // still meet in a lobby.
  if (app_.Prefs().IsOpen()) options.profileFolder = app_.Prefs().FilePath().parent_path();
  return options;
}

}  // namespace services::client
