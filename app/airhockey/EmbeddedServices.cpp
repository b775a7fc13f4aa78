#include "app/airhockey/EmbeddedServices.h"

#include <chrono>

#include "engine/assets/Resources.h"
#include "engine/log/Log.h"
#include "services/client/ServicesAddress.h"
#include "services/server/ServicesServer.h"

EmbeddedServices::EmbeddedServices() = default;

EmbeddedServices::~EmbeddedServices() {
  services::client::SetEmbeddedStarter({});
  std::lock_guard lock(mutex_);
  server_.reset();
}

void EmbeddedServices::Install() {
  services::client::SetEmbeddedStarter([this] { return Start(); });
}

std::optional<std::string> EmbeddedServices::Start() {
  std::lock_guard lock(mutex_);
  if (server_) return server_->BaseUrl();
  services::server::ServerOptions options;
  options.host = "127.0.0.1";
  options.port = 7700;
  options.threads = 16;
  // Allocations take ports of their own; the relay's listening port only has to be free.
  options.relayPort = 0;
  // The same house ads the game ships with.
  if (auto assets = engine::Resources::FindAssetsRoot()) options.adsFolder = *assets / "ads";
  auto server = std::make_unique<services::server::ServicesServer>(options);
  std::string error;
  if (!server->Start(error)) {
    // Another game may have started its own services a moment ago: those are the ones to share.
    const std::string loopback(services::client::kEmbeddedDefaultUrl);
    if (services::client::AnswersAsServices(loopback, std::chrono::seconds(2))) return loopback;
    options.port = 0;
    server = std::make_unique<services::server::ServicesServer>(options);
    if (!server->Start(error)) {
      engine::Log::Error("The game could not start its own online services: {}", error);
      return std::nullopt;
    }
  }
  server_ = std::move(server);
  return server_->BaseUrl();
}
