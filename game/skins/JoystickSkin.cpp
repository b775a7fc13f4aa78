#include "game/skins/JoystickSkin.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/loop/Application.h"
#include "engine/object/Transform.h"
#include "engine/physics/Collision2D.h"
#include "engine/render/SpriteRenderer.h"
#include "game/match/Ball.h"
#include "game/skins/HitEffect.h"

void JoystickSkin::Reflect(engine::Reflector& r) { r.Field("skinObject", skinObject); }

std::string JoystickSkin::Effect() const { return HitEffect::Effect(); }

void JoystickSkin::OnSkinChanged() {
  const ::JoystickData* skin = JoystickData();
  // Before the catalogue has settled on a skin there is nothing to wear; the settling announces
  // itself and lands here again.
  if (skin == nullptr) return;
  engine::GameObject* look = engine::Instantiate(app(), skin->model, &transform());
  // A model that fails to build leaves the paddle in the look it had rather than in none.
  if (look == nullptr) return;
  look->transform().SetLocalPosition({0.0f, 0.0f, 0.0f});
  if (!skin->sprite.empty()) {
    // Every skin shares one model; the skin's own picture goes on it.
    if (auto* sprite = look->GetComponentInChildren<engine::SpriteRenderer>(true)) sprite->sprite = skin->sprite;
  }
  if (engine::GameObject* old = skinObject.Get()) {
    // Destruction waits for the end of the frame; hidden now, the old look is never drawn
    // beside the new one.
    old->SetActive(false);
    engine::Destroy(*old);
  }
  skinObject = look;
}

void JoystickSkin::OnCollisionEnter2D(const engine::Collision2D& collision) {
  if (collision.gameObject == nullptr || collision.gameObject->GetComponent<Ball>() == nullptr) return;
  const ::JoystickData* skin = JoystickData();
  HitEffect::Spawn(*this, collision, skin != nullptr ? skin->color : engine::Color::White());
}
