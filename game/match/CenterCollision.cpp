/*
 * Exposes the burst to the reflector; PlayEffect does nothing while it is unset.
 */
#include "game/match/CenterCollision.h"

#include "engine/assets/Reflect.h"

void CenterCollision::Reflect(engine::Reflector& r) { r.Field("particle", particle); }
