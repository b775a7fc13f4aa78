/*
 * Binds the two bar images by name; no other logic here.
 */
#include "game/match/iPhoneX.h"

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"

void iPhoneX::Reflect(engine::Reflector& r) {
  r.Field("top", top);
  r.Field("bottom", bottom);
}
