/*
 * Registers the six ad component types with the registry the caller passes in; a new ad component
 * needs a line here besides its ENGINE_COMPONENT declaration.
 */
#include "game/ads/AdsComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/ads/AdsCenter.h"
#include "game/ads/IOSATT.h"
#include "game/ads/MainThreadQueue.h"
#include "game/ads/MediaCreator.h"
#include "game/ads/PrivacyStatement.h"
#include "game/ads/UmpManager.h"

void RegisterAdsComponents(engine::ComponentRegistry& registry) {
  registry.Register<AdsCenter>();
  registry.Register<MainThreadQueue>();
  registry.Register<MediaCreator>();
  registry.Register<UmpManager>();
  registry.Register<PrivacyStatement>();
  registry.Register<IOSATT>();
}
