/*
 * Exposes the held position to the reflector, so that scene data can supply it.
 */
#include "game/match/FixPosition.h"

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"

void FixPosition::Reflect(engine::Reflector& r) { r.Field("position", position); }
