/*
 * Exposes a seat's points and box to the reflector by field name.
 */
#include "game/online/PositionData.h"

#include "engine/assets/Reflect.h"

void PositionData::Reflect(engine::Reflector& r) {
  r.Field("currentPoint", currentPoint);
  r.Field("ballPoint", ballPoint);
  r.Field("min", min);
  r.Field("max", max);
}
