#include "game/frames/Item.h"

#include <string>

#include "engine/ui/Text.h"
#include "game/frames/View.h"

void Item::UpdateUI(View& owner, const std::any& /*data*/) {
  view = &owner;
  index = static_cast<int32_t>(owner.Items().size());
}

void Item::ShowOwnership(engine::Text* cost, int32_t price, engine::GameObject* buyButton,
                         engine::GameObject* useButton, engine::GameObject* used, bool unlocked, bool inUse) {
  if (cost != nullptr) cost->text = std::to_string(price);
  if (buyButton != nullptr) buyButton->SetActive(!unlocked);
  if (useButton != nullptr) useButton->SetActive(unlocked && !inUse);
  if (used != nullptr) used->SetActive(inUse);
}
