#include "game/GameSetup.h"

#include "engine/EngineComponents.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/input/Input.h"
#include "engine/loop/Application.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/UIEventSystem.h"
#include "game/ads/AdsComponents.h"
#include "game/core/CoreComponents.h"
#include "game/core/EventDispatcher.h"
#include "game/core/GameHost.h"
#include "game/core/GameManager.h"
#include "game/core/Settings.h"
#include "game/feedback/FeedbackComponents.h"
#include "game/frames/FrameComponents.h"
#include "game/hud/HudComponents.h"
#include "game/lobby/LobbyComponents.h"
#include "game/lobby/LobbyGameManager.h"
#include "game/lobby/ServiceAuthenticator.h"
#include "game/match/MatchComponents.h"
#include "game/menus/MenuComponents.h"
#include "game/online/OnlineComponents.h"
#include "game/rewards/RewardsComponents.h"
#include "game/shop/ShopComponents.h"
#include "game/skins/SkinComponents.h"
#include "engine/log/Log.h"
#include "engine/loop/FrameTimers.h"
#include "services/client/AnalyticsClient.h"
#include "services/client/OnlineServices.h"
#include "services/client/ads/MobileAds.h"

namespace {

// Signs the player in for the analytics that wait, as the lobby would: the same name, so the
// same player id. A failure is only a warning; the events wait for the next try.
engine::Task<> SignInForAnalytics(engine::Application& app) {
  services::client::OnlineServices& online = services::client::OnlineServices::Of(app);
  engine::Task<bool> signingIn = ServiceAuthenticator::TrySignInAsync(online.Authentication(), engine::FrameTimers::Of(app),
                                                                      online.Options(), std::string(LobbyGameManager::kSignInProfile));
  try {
    co_await signingIn;
  } catch (const std::exception& e) {
    engine::Log::Warning("Analytics: sign-in failed: {}", e.what());
  }
}

}  // namespace

void InstallGame(engine::Application& app) {
  // The game keeps its state in this application's own session, sharing nothing with another.
  GameHost::Attach(app);
  engine::RegisterEngineComponents(engine::ComponentRegistry::Of(app));
  RegisterCoreComponents(engine::ComponentRegistry::Of(app));
  RegisterFeedbackComponents(engine::ComponentRegistry::Of(app));
  RegisterFrameComponents(engine::ComponentRegistry::Of(app));
  RegisterAdsComponents(engine::ComponentRegistry::Of(app));
  RegisterMatchComponents(engine::ComponentRegistry::Of(app));
  RegisterSkinComponents(engine::ComponentRegistry::Of(app));
  RegisterHudComponents(engine::ComponentRegistry::Of(app));
  RegisterMenuComponents(engine::ComponentRegistry::Of(app));
  RegisterShopComponents(engine::ComponentRegistry::Of(app));
  RegisterRewardsComponents(engine::ComponentRegistry::Of(app));
  RegisterLobbyComponents(engine::ComponentRegistry::Of(app));
  RegisterOnlineComponents(engine::ComponentRegistry::Of(app));
  // Systems are made here, before the loop runs them: one added mid-frame would be missed.
  engine::UIEventSystem::Of(app);
  engine::Input::Of(app);
  engine::PhysicsSystem::Get(app);
  // Ads reach a network only where the program says which one; a game made by a test or a
  // benchmark stays offline, and every ad load fails as on a phone without network.
  services::client::ads::MobileAds::Of(app).SetNetworkAddress("off");
  services::client::AnalyticsClient::Of(app).SetSignIn([&app] { (void)SignInForAnalytics(app); });
}
