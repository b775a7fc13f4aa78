#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/object/Component.h"
#include "game/ads/Media.h"
#include "game/ads/TimeCountDown.h"
#include "game/core/GameSession.h"

// What screens and modes call to show ads: the banner, the paced interstitial and the rewarded
// video. One facade per running game survives scene loads; a copy that a reload brings along
// removes itself.
class AdsCenter : public engine::Component {
  ENGINE_COMPONENT(AdsCenter)

 public:
  static inline const std::string INTER_KEY = "INTER_KEY";

  static AdsCenter* Instance() { return instance.Get(); }

  void Reflect(engine::Reflector& r) override;
  void Awake() override;
  void Start() override;

  // Each names its call site; the ad system does not use it.
  static void ShowBanner(const std::string& location, std::function<void()> onComplete = {},
                         std::function<void()> onFail = {});
  // Shown only when the last interstitial was asked for at least interTimeCount seconds ago.
  static void ShowInter(const std::string& location, std::function<void()> onComplete = {},
                        std::function<void()> onFail = {});
  // The adapter always gets two callbacks, whatever the caller passed.
  static void ShowReward(const std::string& location, std::function<void()> onComplete = {},
                         std::function<void()> onFail = {});
  // There is no native adapter: nothing shows and nothing calls back.
  static void ShowNative(const std::string& location, std::function<void()> onComplete = {},
                         std::function<void()> onFail = {});

  std::unique_ptr<TimeCountDown> interTime;
  int32_t interTimeCount = 45;

 private:
  static inline SessionRef<AdsCenter> instance;
};
