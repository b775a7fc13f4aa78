/*
 * Hands the catalogue's puck skins to the list in order, or no value without a catalogue.
 */
#include "game/shop/BallsView.h"

#include "game/core/GameResource.h"

std::optional<std::vector<std::any>> BallsView::GetData() {
  const GameResource* resource = GameResource::Instance();
  if (resource == nullptr) return std::nullopt;
  return std::vector<std::any>(resource->ballDatas.begin(), resource->ballDatas.end());
}
