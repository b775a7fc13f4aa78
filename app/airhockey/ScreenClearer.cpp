/*
 * Deals with one cover per call, a full-screen ad before the privacy statement, and answers it
 * with queued pointer events. A tap spans two calls: Tap queues the press and sets down_, and the
 * next Clear queues the lift at the same point before it looks at anything else. The caller
 * therefore has to call again after a true, or the lift is never sent.
 */
#include "app/airhockey/ScreenClearer.h"

#include "engine/loop/Application.h"
#include "engine/object/GameObject.h"
#include "engine/object/SceneManager.h"
#include "engine/object/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "game/ads/PrivacyStatement.h"
#include "services/client/ads/MobileAds.h"

bool ScreenClearer::Clear(engine::Application& app) {
  // A tap is a press one frame and a lift the next.
  if (down_) {
    app.QueueEvent(engine::AppEvent::Pointer(engine::AppEventType::PointerUp, kFinger, at_.x, at_.y));
    down_ = false;
    return true;
  }
  auto& ads = services::client::ads::MobileAds::Of(app);
  using Showing = services::client::ads::MobileAds::Showing;
  if (Showing on = ads.OnScreen(); on != Showing::None) {
    // Only a rewarded ad waits for its countdown: with 3 seconds left nothing is tapped, but the
    // result is still true.
    bool paid = on != Showing::Rewarded || ads.SecondsLeft() <= 0.0;
    // The network counts from the top of the screen; pointers count from the bottom.
    if (auto point = ads.CloseButtonPoint(); point && paid) Tap(app, {point->x, engine::Screen::Size(app).y - point->y});
    return true;
  }
  PrivacyStatement* privacy = engine::SceneManager::Of(app).FindObjectOfType<PrivacyStatement>();
  if (privacy == nullptr || !privacy->popup || !privacy->popup->ActiveInHierarchy()) return false;
  // Once accepted, a popup that is still showing is waited out without another tap.
  if (!PrivacyStatement::Accepted()) {
    engine::Transform* accept = privacy->popup->transform().Find("Panel/Accept");
    auto* rect = accept != nullptr ? accept->gameObject().GetComponent<engine::RectTransform>() : nullptr;
    if (rect != nullptr) {
      engine::ScreenRect r = rect->ScreenBounds();
      Tap(app, {r.x + 0.5f * r.width, r.y + 0.5f * r.height});
    }
  }
  return true;
}

void ScreenClearer::Tap(engine::Application& app, engine::Vector2 screen) {
  at_ = screen;
  app.QueueEvent(engine::AppEvent::Pointer(engine::AppEventType::PointerDown, kFinger, screen.x, screen.y));
  down_ = true;
}
