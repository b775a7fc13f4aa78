/*
 * Reads and writes the setting through the subclass's IsOn and SetIsOn; a click flips it, saves,
 * and redraws from the value read back.
 */
#include "game/frames/Toggle.h"

#include "engine/assets/Reflect.h"
#include "game/core/IPlayerPrefs.h"

void Toggle::Reflect(engine::Reflector& r) {
  r.Field("on", on);
  r.Field("off", off);
  r.Handler("OnClick", [this] { OnClick(); });
}

void Toggle::Show() {
  bool value = IsOn();
  if (on) on->SetActive(value);
  if (off) off->SetActive(!value);
}

void Toggle::OnClick() {
  SetIsOn(!IsOn());
  IPlayerPrefs::Save();  // a switch the player flipped stays flipped
  Show();
}
