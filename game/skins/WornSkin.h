#pragma once

#include <type_traits>

#include "engine/object/Component.h"
#include "game/core/EventDispatcher.h"
#include "game/core/GameResource.h"

// What the puck's and the paddle's skin components share: while active they listen for their
// kind's use event and put on the skin in use, at once and after every change.
template <class Data>
class WornSkin : public engine::Component {
 public:
  void OnEnable() override {
    EventDispatcher::Instance().AddListener(Data::USE_EVENT, this, &WornSkin::OnSkinChanged);
    OnSkinChanged();
  }
  void OnDisable() override {
    EventDispatcher::Instance().RemoveListener(Data::USE_EVENT, this, &WornSkin::OnSkinChanged);
  }

  virtual void OnSkinChanged() = 0;

 protected:
  // The catalogue's skin of this kind in use, or nullptr before one is settled on.
  static const Data* InUse() {
    const GameResource* resource = GameResource::Instance();
    if (resource == nullptr) return nullptr;
    if constexpr (std::is_same_v<Data, BallData>) {
      return resource->CurrentBallData();
    } else {
      return resource->CurrentJoystickData();
    }
  }
};
