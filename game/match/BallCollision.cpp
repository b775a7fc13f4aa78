/*
 * Exposes only the followed node to the reflector; Awake fetches the body.
 */
#include "game/match/BallCollision.h"

#include "engine/assets/Reflect.h"

void BallCollision::Reflect(engine::Reflector& r) { r.Field("target", target); }
