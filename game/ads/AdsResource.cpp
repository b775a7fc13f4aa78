/*
 * Looks the ad identifiers' asset up by name through CachedAsset.
 */
#include "game/ads/AdsResource.h"

#include "game/core/CachedAsset.h"

AdsResource* AdsResource::Instance() { return CachedAsset<AdsResource>("AdsResource"); }
