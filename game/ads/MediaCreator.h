#pragma once

#include "engine/object/Component.h"
#include "game/ads/Media.h"

// Sets the ad core up where a scene has no AdsCenter (which does it itself): a test scene, a
// sample.
class MediaCreator : public engine::Component {
  ENGINE_COMPONENT(MediaCreator)

 public:
  void Awake() override { Media::Initialize(); }
};
