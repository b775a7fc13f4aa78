/*
 * Takes hit points off at each puck contact and shows what is left in a world text. Start fills
 * the count from hpMax, so the default of currentHp does not outlast it.
 */
#include "game/match/CenterTakeHit.h"

#include <string>

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"
#include "engine/object/Transform.h"
#include "engine/physics/Collision2D.h"
#include "engine/tween/TweenSystem.h"
#include "game/match/Ball.h"

void CenterTakeHit::Reflect(engine::Reflector& r) {
  r.Field("hpMax", hpMax);
  r.Field("hpHit", hpHit);
  r.Field("hpView", hpView);
}

void CenterTakeHit::Start() {
  currentHp = hpMax;
  Show();
}

void CenterTakeHit::Show() {
  if (hpView) hpView->SetText(std::to_string(currentHp));
}

void CenterTakeHit::OnCollisionEnter2D(const engine::Collision2D& collision) {
  // Looks through the parents too, so a collider on a child of the puck counts.
  if (collision.gameObject == nullptr || collision.gameObject->GetComponentInParent<Ball>() == nullptr) return;
  currentHp -= hpHit;
  Show();
  if (!hpView) return;
  engine::Ref<engine::WorldText> view = hpView;
  // Grows to 1.5 in 0.1 s, then snaps back to 1; the text may be gone by then, hence the check.
  engine::TweenSystem::Of(app()).LocalScale(hpView->transform(), engine::Vector3::One() * 1.5f, 0.1f).OnComplete([view] {
    if (view) view->transform().SetLocalScale(engine::Vector3::One());
  });
}
