#include "game/shop/SkinItem.h"

#include "engine/log/Log.h"
#include "game/core/BallData.h"
#include "game/core/EventDispatcher.h"
#include "game/core/IPlayerPrefs.h"
#include "game/core/JoystickData.h"
#include "game/core/Settings.h"
#include "game/feedback/SoundManager.h"

template <class Data>
void SkinItem<Data>::ReflectControls(engine::Reflector& r) {
  r.Field("cost", cost);
  r.Field("buyButton", buyButton);
  r.Field("useButton", useButton);
  r.Field("used", used);
  r.Field("buyImage", buyImage);
  r.Field("affordableColor", affordableColor);
  r.Field("shortColor", shortColor);
  r.Handler("Use", [this] { Use(); });
  r.Handler("Unlock", [this] { Unlock(); });
}

template <class Data>
void SkinItem<Data>::OnEnable() {
  // Equipping any skin of the kind, here or in another row, changes which row reads "in use".
  constexpr void (SkinItem::*refresh)() = &SkinItem::UpdateUI;
  EventDispatcher::Instance().AddListener(Data::UNLOCK_EVENT, this, refresh);
  EventDispatcher::Instance().AddListener(Data::USE_EVENT, this, refresh);
  // Coins won or spent elsewhere change what the purse can buy.
  EventDispatcher::Instance().AddListener(EventKey::OnCoinChanged, this, refresh);
}

template <class Data>
void SkinItem<Data>::OnDisable() {
  constexpr void (SkinItem::*refresh)() = &SkinItem::UpdateUI;
  EventDispatcher::Instance().RemoveListener(Data::UNLOCK_EVENT, this, refresh);
  EventDispatcher::Instance().RemoveListener(Data::USE_EVENT, this, refresh);
  EventDispatcher::Instance().RemoveListener(EventKey::OnCoinChanged, this, refresh);
}

template <class Data>
void SkinItem<Data>::UpdateUI(View& owner, const std::any& data) {
  Item::UpdateUI(owner, data);
  if (const auto* skin = std::any_cast<Data>(&data)) {
    Skin() = *skin;
  } else {
    engine::Log::Error("{}: row {} was given no skin of its kind", TypeName(), index);
  }
  ShowSkin();
  UpdateUI();
}

template <class Data>
void SkinItem<Data>::UpdateUI() {
  const Data& skin = Skin();
  bool unlocked = skin.Unlocked();
  bool inUse = skin.Used();
  if (cost) cost->text = std::to_string(skin.cost);
  // A skin in use that is not owned shows buy and in use together.
  if (buyButton) buyButton->SetActive(!unlocked);
  if (useButton) useButton->SetActive(unlocked && !inUse);
  if (used) used->SetActive(inUse);
  if (buyImage) buyImage->color = Affordable() ? affordableColor : shortColor;
}

template <class Data>
bool SkinItem<Data>::Affordable() const {
  return Settings::Coin() >= Skin().cost;
}

template <class Data>
void SkinItem<Data>::Use() {
  Skin().Use();
  UpdateUI();
}

template <class Data>
void SkinItem<Data>::Unlock() {
  if (!Settings::SpentCoin(Skin().cost)) return;
  Skin().Unlock();
  IPlayerPrefs::Save();  // coins paid, skin owned and worn: one commit, kept even if the app dies now
  if (SoundManager* sounds = SoundManager::Instance()) sounds->PlayCoinSound();
  UpdateUI();
  LogPurchase();
}

template class SkinItem<BallData>;
template class SkinItem<JoystickData>;
