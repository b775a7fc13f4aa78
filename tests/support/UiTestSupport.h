#pragma once

#include <string>
#include <string_view>

#include "engine/loop/Application.h"
#include "engine/loop/Backend.h"
#include "engine/object/GameObject.h"
#include "engine/object/Scene.h"
#include "engine/object/SceneManager.h"
#include "engine/object/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIEventSystem.h"
#include "support/EngineTestSupport.h"

namespace gametest {

// The middle of an interface object on screen, in pixels with the origin bottom-left.
inline engine::Vector2 ScreenCentre(const engine::GameObject& object) {
  const auto* rect = object.GetComponent<engine::RectTransform>();
  if (rect == nullptr) return {};
  engine::ScreenRect r = rect->ScreenBounds();
  return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
}

// Whether a finger at the object's middle would land on it (or on something inside it) rather
// than on whatever covers it.
inline bool Reachable(engine::Application& app, const engine::GameObject& object) {
  if (!object.ActiveInHierarchy()) return false;
  auto hits = engine::UIEventSystem::Of(app).RaycastAll(ScreenCentre(object));
  if (hits.empty()) return false;
  for (const engine::Transform* t = &hits.front()->transform(); t != nullptr; t = t->Parent()) {
    if (&t->gameObject() == &object) return true;
  }
  return false;
}

// Presses and lifts a finger on the middle of `object` as a player would, then runs `frames`
// frames. False, with nothing pressed, when the object is hidden or covered.
inline bool Tap(enginetest::HeadlessApp& h, const engine::GameObject* object, int frames = 2,
                int64_t finger = 7) {
  if (object == nullptr || !Reachable(*h.app, *object)) return false;
  engine::Vector2 at = ScreenCentre(*object);
  h.app->QueueEvent(engine::AppEvent::Pointer(engine::AppEventType::PointerDown, finger, at.x, at.y));
  h.Frames(1);
  h.app->QueueEvent(engine::AppEvent::Pointer(engine::AppEventType::PointerUp, finger, at.x, at.y));
  h.Frames(frames);
  return true;
}

// The object at `path` from the scene's root objects ("Canvas/MenuPopup/Panel/Play"), or
// nullptr.
inline engine::GameObject* Find(enginetest::HeadlessApp& h, std::string_view path) {
  return engine::SceneManager::Of(*h.app).Active().Find(path);
}

// The string a label shows, or "<missing>" so a failed lookup reads plainly in a message.
inline std::string TextOf(const engine::GameObject* object) {
  const auto* text = object != nullptr ? object->GetComponent<engine::Text>() : nullptr;
  return text != nullptr ? text->text : std::string("<missing>");
}

}  // namespace gametest
