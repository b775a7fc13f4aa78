#include "game/shop/JoystickItem.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/log/Log.h"
#include "engine/object/Scene.h"
#include "engine/ui/Image.h"
#include "game/ads/Analytics.h"
#include "game/core/EventDispatcher.h"
#include "game/core/IPlayerPrefs.h"
#include "game/core/Settings.h"

namespace {
constexpr void (JoystickItem::*kRefresh)() = &JoystickItem::UpdateUI;
}  // namespace

void JoystickItem::Reflect(engine::Reflector& r) {
  r.Field("parent", parent);
  r.Field("cost", cost);
  r.Field("buyButton", buyButton);
  r.Field("useButton", useButton);
  r.Field("used", used);
  r.Handler("Use", [this] { Use(); });
  r.Handler("Unlock", [this] { Unlock(); });
}

void JoystickItem::OnEnable() {
  // Equipping any paddle, here or in another row, changes which row reads "in use".
  EventDispatcher::Instance().AddListener(EventKey::UNLOCK_JOYSTICK, this, kRefresh);
  EventDispatcher::Instance().AddListener(EventKey::USE_JOYSTICK, this, kRefresh);
}

void JoystickItem::OnDisable() {
  EventDispatcher::Instance().RemoveListener(EventKey::UNLOCK_JOYSTICK, this, kRefresh);
  EventDispatcher::Instance().RemoveListener(EventKey::USE_JOYSTICK, this, kRefresh);
}

void JoystickItem::UpdateUI(View& owner, const std::any& data) {
  Item::UpdateUI(owner, data);
  if (const auto* skin = std::any_cast<JoystickData>(&data)) {
    joystickData = *skin;
  } else {
    engine::Log::Error("JoystickItem: row {} was given no paddle skin", index);
  }
  MakePreview();
  UpdateUI();
}

void JoystickItem::MakePreview() {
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

void JoystickItem::UpdateUI() {
  ShowOwnership(cost.Get(), joystickData.cost, buyButton.Get(), useButton.Get(), used.Get(), joystickData.Unlocked(), joystickData.Used());
}

void JoystickItem::Use() {
  joystickData.Use();
  UpdateUI();
}

void JoystickItem::Unlock() {
  if (!Settings::SpentCoin(joystickData.cost)) return;
  joystickData.Unlock();
  IPlayerPrefs::Save();  // coins paid, skin owned and worn: one commit, kept even if the app dies now
  UpdateUI();
  Analytics::BuyJoystick(joystickData.id);
}
