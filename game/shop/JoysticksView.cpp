/*
 * Hands the catalogue's paddle skins to the list in their stored order, or no value without a
 * catalogue.
 */
#include "game/shop/JoysticksView.h"

#include "game/core/GameResource.h"

std::optional<std::vector<std::any>> JoysticksView::GetData() {
  const GameResource* resource = GameResource::Instance();
  if (resource == nullptr) return std::nullopt;
  return std::vector<std::any>(resource->joystickDatas.begin(), resource->joystickDatas.end());
}
