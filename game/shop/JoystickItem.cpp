#include "game/shop/JoystickItem.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/object/Scene.h"
#include "engine/ui/Image.h"
#include "game/ads/Analytics.h"

void JoystickItem::Reflect(engine::Reflector& r) {
  r.Field("parent", parent);
  ReflectControls(r);
}

void JoystickItem::ShowSkin() {
  // A row told its skin again shows one preview, not two.
  if (preview_) engine::Destroy(*preview_);
  preview_.Reset();
  if (joystickData.icon.empty()) return;
  engine::GameObject* made = engine::Instantiate(app(), joystickData.icon, parent ? parent.Get() : &transform());
  if (made == nullptr) return;
  preview_ = made;
  // Every paddle shares one preview template and differs only in the sprite it wears.
  if (joystickData.sprite.empty()) return;
  if (auto* image = made->GetComponentInChildren<engine::Image>(true)) image->sprite = joystickData.sprite;
}

void JoystickItem::LogPurchase() { Analytics::BuyJoystick(joystickData.id); }
