#pragma once

#include <cstdint>
#include <functional>

#include "engine/math/Vector3.h"
#include "engine/object/Ref.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Text.h"

// The player's coins, kept current while shown; it shakes when a purchase is refused.
class CoinUI : public engine::Component {
  ENGINE_COMPONENT(CoinUI)

 public:
  void Reflect(engine::Reflector& r) override;
  void OnEnable() override;
  void OnDisable() override;

  // The balance is read from the store, whatever the event carried, less the coins still on
  // their way to the counter.
  void OnChanged();
  void NotSpend();

  // Coins already paid that fly in before they count: the counter holds them back, and each
  // one that lands adds to what it shows.
  void HoldBack(int32_t coins);
  void Land(int32_t coins);
  int32_t HeldBack() const { return heldBack_; }
  // Flies `coins` the counter holds back from `from` (world units) into it, and it counts up as
  // they land; without a burst to fly them (a scene with no collector) they count at once.
  void Earn(int32_t coins, engine::Vector3 from);
  // Where coins land, in world units.
  engine::Vector3 WorldPoint() const;

  // How a running game flies coins; the rewards set it when they are installed.
  using Flight = std::function<bool(CoinUI& counter, int32_t coins, engine::Vector3 from)>;
  static void SetFlight(Flight flight);

  engine::Ref<engine::Text> coinText;
  engine::Vector3 firstPos;  // local position at rest, taken when it becomes active

 private:
  void StopShake();

  engine::Tween shake_;
  int32_t heldBack_ = 0;
};
