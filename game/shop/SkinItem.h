#pragma once

#include <any>

#include "engine/assets/Reflect.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/math/Color.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/frames/Item.h"

// What a shop row of a puck skin and one of a paddle skin share: the price with a buy button, a
// use button or the in-use marker by whether the player owns and wears the skin, redrawn from the
// store whenever any skin of the kind is bought or put on; and the purchase itself. Data is the
// skin record (BallData or JoystickData).
template <class Data>
class SkinItem : public Item {
 public:
  void OnEnable() override;
  void OnDisable() override;

  // `data` holds the skin to show.
  void UpdateUI(View& owner, const std::any& data) override;
  // Redraws the price and the buttons from the store.
  void UpdateUI();
  void Use();
  // Buys it when the purse allows, which also puts it on.
  void Unlock();
  // The purse holds the price: the buy button shows it before the player taps.
  bool Affordable() const;

  engine::Ref<engine::Text> cost;
  engine::Ref<engine::GameObject> buyButton;
  engine::Ref<engine::GameObject> useButton;
  engine::Ref<engine::GameObject> used;
  // The buy button's face, in `affordableColor` when the purse holds the price and in
  // `shortColor` when it does not. A short tap still shakes the coin counter.
  engine::Ref<engine::Image> buyImage;
  engine::Color affordableColor = engine::Color::White();
  engine::Color shortColor = engine::Color::White();

 protected:
  // The price and the three controls, and the Use and Unlock handlers.
  void ReflectControls(engine::Reflector& r);
  // The row's skin, a field of the row's own class.
  virtual Data& Skin() = 0;
  virtual const Data& Skin() const = 0;
  // The skin's picture, once the row knows its skin.
  virtual void ShowSkin() = 0;
  virtual void LogPurchase() = 0;
};
