#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/loop/FrameSystem.h"
#include "engine/math/Vector3.h"
#include "engine/tween/Ease.h"

namespace engine {

class Component;
class Object;
class Random;
class Transform;
class TweenSystem;
struct Time;

namespace detail {
class TweenTrack;
}

// Anything whose opacity a fade can drive: sprite renderers, UI images, text.
class IAlphaTarget {
 public:
  virtual ~IAlphaTarget() = default;
  virtual float Alpha() const = 0;
  virtual void SetAlpha(float alpha) = 0;
};

// A handle to one running tween, returned by the TweenSystem so settings can be chained:
//
//   TweenSystem::Of(app).Move(transform, {1, 2, 0}, 0.3f).SetEase(Ease::InBack).SetDelay(0.1f);
//
// A plain value (an id and the system): copy it, keep it, use it after the tween ended or its
// target died, even after the application is gone. Then every call does nothing.
class Tween {
 public:
  Tween() = default;

  Tween& SetEase(Ease ease);
  // Seconds before the tween starts; it reads its start value only when the wait is over, so
  // a tween queued behind another starts from where that one left the target. Only counts
  // while the tween has not started yet.
  Tween& SetDelay(float seconds);
  // Runs on real time, so it keeps going while the game is paused (time scale 0).
  Tween& SetUnscaled(bool unscaled = true);
  // Called once, after the final value is applied. Never called when the target died first or
  // the tween was killed without completing.
  Tween& OnComplete(std::function<void()> callback);

  // Stops the tween where it is, or with `complete` jumps to the end value and calls the
  // completion callback.
  void Kill(bool complete = false);
  // Still running (or waiting out its delay) with its target alive.
  bool IsActive() const;

  uint64_t Id() const { return id_; }

 private:
  friend class TweenSystem;
  Tween(TweenSystem* system, uint64_t id) : system_(system), id_(id) {}

  TweenSystem* system_ = nullptr;
  uint64_t id_ = 0;
};

// Runs every tween once per frame. The application owns one (TweenSystem::Of(app)) and
// advances it in the update phase, after Update and the routines.
//
// Each tween is bound to a target object and dies silently with it: no value written, no
// callback. New tweens on a target run alongside earlier ones (the later one wins where they
// write the same value); KillTweensOf clears a target first when that is not wanted.
class TweenSystem : public FrameSystem {
 public:
  static TweenSystem& Of(Application& app);

  // Shakes draw their directions from `random`, the run's seeded generator, so runs repeat.
  explicit TweenSystem(Random& random);
  ~TweenSystem() override;
  TweenSystem(const TweenSystem&) = delete;
  TweenSystem& operator=(const TweenSystem&) = delete;

  // World position.
  Tween Move(Transform& target, Vector3 to, float duration);
  Tween LocalMove(Transform& target, Vector3 to, float duration);
  Tween LocalScale(Transform& target, Vector3 to, float duration);
  // `target` must implement IAlphaTarget; any other component gets an inert handle and an error.
  Tween Fade(Component& target, float to, float duration);
  // Shakes the local position around where it is when the shake starts and puts it back there
  // exactly at the end. `vibrato` is shakes per second; each new direction lies within
  // `randomness` degrees (0..180) of the opposite of the previous one; with `fadeOut` the
  // shakes shrink linearly to nothing. Directions lie in the XY plane the game is drawn in, so
  // strength.z is not used. The ease defaults to Linear here, so the shake keeps its rate;
  // another ease warps the shake's clock.
  Tween ShakePosition(Transform& target, float duration, Vector3 strength, int vibrato = 10,
                      float randomness = 90.0f, bool fadeOut = true);
  Tween ShakePosition(Transform& target, float duration, float strength = 1.0f, int vibrato = 10,
                      float randomness = 90.0f, bool fadeOut = true);
  // Any value: `setter` receives from..to. The tween lives as long as `owner` does.
  Tween Float(Object& owner, float from, float to, float duration, std::function<void(float)> setter);

  // Kills every tween bound to `target`, or to a component of it when it is a GameObject.
  // Returns how many were running.
  int KillTweensOf(const Object& target, bool complete = false);
  void KillAll(bool complete = false);
  // Tweens running or waiting out their delay, targets alive.
  std::size_t ActiveCount() const;

  // One frame: scaled tweens advance by time.deltaTime, unscaled ones by unscaledDeltaTime.
  // Tweens created during the pass (by a callback) first move in the next frame.
  void Update(const Time& time);
  void OnAnimate(Application& app) override;

 private:
  friend class Tween;
  struct Entry;

  Tween Add(std::unique_ptr<detail::TweenTrack> track, float duration, Ease ease);
  Entry* Find(uint64_t id) const;
  Entry* FindActive(uint64_t id) const;
  void Kill(Entry& entry, bool complete);
  void Complete(Entry& entry);
  void Sweep();
  // The handle's way of telling a live system from one that is already destroyed.
  static TweenSystem* Resolve(TweenSystem* system);

  Random& random_;
  std::vector<std::unique_ptr<Entry>> entries_;  // in creation order, which is id order
  bool updating_ = false;
};

}  // namespace engine
