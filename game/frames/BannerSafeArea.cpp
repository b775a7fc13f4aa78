/*
 * Converts the banner's height to canvas units on each late update and takes it off the top of the
 * fully stretched children. insets_ remembers what each child has already given up, so only the
 * difference is applied and a steady banner changes nothing.
 */
#include "game/frames/BannerSafeArea.h"

#include <algorithm>

#include "engine/loop/Application.h"
#include "engine/object/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "services/client/ads/MobileAds.h"

void BannerSafeArea::LateUpdate() {
  const engine::Canvas* canvas = gameObject().GetComponent<engine::Canvas>();
  const float scale = canvas != nullptr ? canvas->ScaleFactor() : 1.0f;
  const float strip = services::client::ads::MobileAds::Of(app()).TopBannerPixels();
  // A strip of 150 pixels at scale 1.5 gives 100 canvas units; a scale of 0 gives no inset instead
  // of a division by zero.
  const float inset = scale > 0.0f ? strip / scale : 0.0f;
  std::erase_if(insets_, [](const Inset& i) { return !i.child; });
  const engine::Transform& root = transform();
  for (std::size_t c = 0; c < root.ChildCount(); ++c) {
    engine::GameObject& child = root.Child(c).gameObject();
    auto* rect = child.GetComponent<engine::RectTransform>();
    if (rect == nullptr || rect->turnsLayout || rect->anchorMin != engine::Vector2{0.0f, 0.0f} ||
        rect->anchorMax != engine::Vector2{1.0f, 1.0f}) {
      continue;
    }
    auto held = std::find_if(insets_.begin(), insets_.end(), [&](const Inset& i) { return i.child.Get() == &child; });
    if (held == insets_.end()) {
      insets_.push_back({engine::Ref<engine::GameObject>(&child), 0.0f});
      // push_back may move the vector's storage, so the iterator has to be taken again.
      held = insets_.end() - 1;
    }
    if (held->applied == inset) continue;
    // Its own offsets stay as authored; only the strip's share changes.
    const float change = inset - held->applied;
    rect->sizeDelta.y -= change;
    // With a centred pivot, a change of 100 shortens the child by 100 and lowers its centre by 50,
    // so the bottom edge stays put.
    rect->anchoredPosition.y -= 0.5f * change;
    held->applied = inset;
  }
}
