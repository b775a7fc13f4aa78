#pragma once

#include "engine/assets/Reflect.h"
#include "game/ads/IDResource.h"

// The asset "AdsResource": the ad identifiers, read once per running game.
class AdsResource {
 public:
  IDResource iDResource;

  void Reflect(engine::Reflector& r) { r.Field("iDResource", iDResource); }

  // Null, with the loader's error, while the asset cannot be read.
  static AdsResource* Instance();
};
