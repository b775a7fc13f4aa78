#include "engine/tween/TweenSystem.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <utility>

#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/loop/Time.h"
#include "engine/math/Mathf.h"
#include "engine/math/Random.h"
#include "engine/object/Component.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/object/Transform.h"

namespace engine {

TweenSystem& TweenSystem::Of(Application& app) {
  if (TweenSystem* existing = app.GetSystem<TweenSystem>()) return *existing;
  return app.AddSystem(std::make_unique<TweenSystem>(app.random()));
}

void TweenSystem::OnAnimate(Application& app) { Update(app.time()); }

namespace detail {

// What one tween drives. The system owns the clock and the ease; a track only knows how to
// read its start value and write an eased value to its target.
class TweenTrack {
 public:
  virtual ~TweenTrack() = default;
  // The object the tween is bound to, or null once that is destroyed.
  virtual const Object* Target() const = 0;
  // Reads the start value; called once, when the delay is over.
  virtual void Begin() = 0;
  virtual void Apply(float eased) = 0;
  // The exact end value, not the last eased step.
  virtual void End() = 0;
};

}  // namespace detail

namespace {

using detail::TweenTrack;

// Frame deltas are floats summed into doubles; this much slack lets a 0.3 s tween end on the
// frame where 18 steps of 1/60 s add up to 0.3 instead of one frame later.
constexpr double kTimeSlack = 1e-6;

// Ids are unique across every system of the process, so a handle whose system is gone can
// never match a tween of a new system that happens to live at the same address.
std::atomic<uint64_t> g_nextTweenId{1};

// Live systems, for handles that outlive theirs: a component that kills its tween in OnDestroy
// runs during scene teardown, after the application has already dropped its tweens.
std::mutex& LiveMutex() {
  static auto* mutex = new std::mutex;  // never destroyed: handles may be used during exit
  return *mutex;
}
std::vector<const TweenSystem*>& LiveSystems() {
  static auto* systems = new std::vector<const TweenSystem*>;
  return *systems;
}

// One of the position/scale properties of a Transform.
enum class TransformValue { Position, LocalPosition, LocalScale };

class TransformTrack final : public TweenTrack {
 public:
  TransformTrack(Transform& target, TransformValue value, Vector3 to) : target_(target), value_(value), to_(to) {}

  const Object* Target() const override { return target_.Get(); }
  void Begin() override { from_ = Read(); }
  void Apply(float eased) override { Write(Vector3::Lerp(from_, to_, eased)); }
  void End() override { Write(to_); }

 private:
  Vector3 Read() const {
    switch (value_) {
      case TransformValue::Position:
        return target_->Position();
      case TransformValue::LocalPosition:
        return target_->LocalPosition();
      case TransformValue::LocalScale:
        return target_->LocalScale();
    }
    return {};
  }
  void Write(Vector3 v) const {
    switch (value_) {
      case TransformValue::Position:
        target_->SetPosition(v);
        break;
      case TransformValue::LocalPosition:
        target_->SetLocalPosition(v);
        break;
      case TransformValue::LocalScale:
        target_->SetLocalScale(v);
        break;
    }
  }

  Ref<Transform> target_;
  TransformValue value_;
  Vector3 from_;
  Vector3 to_;
};

class FadeTrack final : public TweenTrack {
 public:
  FadeTrack(Component& component, IAlphaTarget& alpha, float to) : component_(component), alpha_(&alpha), to_(to) {}

  // The alpha interface is the same object as the component, so it is valid exactly while the
  // component reference is.
  const Object* Target() const override { return component_.Get(); }
  void Begin() override { from_ = alpha_->Alpha(); }
  void Apply(float eased) override { alpha_->SetAlpha(Mathf::LerpUnclamped(from_, to_, eased)); }
  void End() override { alpha_->SetAlpha(to_); }

 private:
  Ref<Component> component_;
  IAlphaTarget* alpha_;
  float from_ = 0.0f;
  float to_;
};

class FloatTrack final : public TweenTrack {
 public:
  FloatTrack(Object& owner, float from, float to, std::function<void(float)> setter)
      : owner_(owner), from_(from), to_(to), setter_(std::move(setter)) {}

  const Object* Target() const override { return owner_.Get(); }
  void Begin() override {}
  void Apply(float eased) override { setter_(Mathf::LerpUnclamped(from_, to_, eased)); }
  void End() override { setter_(to_); }

 private:
  Ref<Object> owner_;
  float from_;
  float to_;
  std::function<void(float)> setter_;
};

class ShakeTrack final : public TweenTrack {
 public:
  // `points` are offsets from the start position, starting and ending with zero.
  ShakeTrack(Transform& target, std::vector<Vector3> points) : target_(target), points_(std::move(points)) {}

  const Object* Target() const override { return target_.Get(); }
  void Begin() override { start_ = target_->LocalPosition(); }
  void Apply(float eased) override {
    // Overshooting eases would run off the ends of the path; hold them at its ends instead.
    const float p = Mathf::Clamp01(eased);
    const std::size_t segments = points_.size() - 1;
    const float x = p * static_cast<float>(segments);
    const std::size_t i = std::min(static_cast<std::size_t>(x), segments - 1);
    const float f = x - static_cast<float>(i);
    // Smoothstep: the shake slows into each turn instead of bouncing off it.
    const float s = f * f * (3.0f - 2.0f * f);
    target_->SetLocalPosition(start_ + Vector3::Lerp(points_[i], points_[i + 1], s));
  }
  // The start value itself rather than start + a zero offset, so the end is bit-exact.
  void End() override { target_->SetLocalPosition(start_); }

 private:
  Ref<Transform> target_;
  std::vector<Vector3> points_;
  Vector3 start_;
};

bool BoundTo(const Object* target, const Object& query) {
  if (target == &query) return true;
  const auto* component = dynamic_cast<const Component*>(target);
  return component != nullptr && static_cast<const Object*>(&component->gameObject()) == &query;
}

float SafeDuration(float duration) { return duration > 0.0f ? duration : 0.0f; }  // NaN as well

}  // namespace

struct TweenSystem::Entry {
  uint64_t id = 0;
  std::unique_ptr<TweenTrack> track;
  double duration = 0.0;
  double delay = 0.0;
  double waited = 0.0;   // of the delay
  double elapsed = 0.0;  // since the start
  Ease ease = Ease::OutQuad;
  bool unscaled = false;
  bool started = false;
  bool dead = false;
  std::function<void()> onComplete;

  bool Active() const { return !dead && track->Target() != nullptr; }
};

// --- Tween ---

Tween& Tween::SetEase(Ease ease) {
  if (TweenSystem* system = TweenSystem::Resolve(system_)) {
    if (auto* e = system->FindActive(id_)) e->ease = ease;
  }
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  if (TweenSystem* system = TweenSystem::Resolve(system_)) {
    if (auto* e = system->FindActive(id_); e != nullptr && !e->started) e->delay = SafeDuration(seconds);
  }
  return *this;
}

Tween& Tween::SetUnscaled(bool unscaled) {
  if (TweenSystem* system = TweenSystem::Resolve(system_)) {
    if (auto* e = system->FindActive(id_)) e->unscaled = unscaled;
  }
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
  if (TweenSystem* system = TweenSystem::Resolve(system_)) {
    if (auto* e = system->FindActive(id_)) e->onComplete = std::move(callback);
  }
  return *this;
}

void Tween::Kill(bool complete) {
  if (TweenSystem* system = TweenSystem::Resolve(system_)) {
    if (auto* e = system->FindActive(id_)) system->Kill(*e, complete);
  }
}

bool Tween::IsActive() const {
  TweenSystem* system = TweenSystem::Resolve(system_);
  if (system == nullptr) return false;
  const auto* e = system->Find(id_);
  return e != nullptr && e->Active();
}

// --- TweenSystem ---

TweenSystem::TweenSystem(Random& random) : random_(random) {
  std::lock_guard lock(LiveMutex());
  LiveSystems().push_back(this);
}

TweenSystem::~TweenSystem() {
  {
    std::lock_guard lock(LiveMutex());
    auto& live = LiveSystems();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
  }
  // Callbacks are destroyed with their tweens; whatever they captured may hold handles, which
  // now find no system and do nothing.
  std::vector<std::unique_ptr<Entry>> entries;
  entries.swap(entries_);
}

TweenSystem* TweenSystem::Resolve(TweenSystem* system) {
  if (system == nullptr) return nullptr;
  std::lock_guard lock(LiveMutex());
  const auto& live = LiveSystems();
  return std::find(live.begin(), live.end(), system) != live.end() ? system : nullptr;
}

Tween TweenSystem::Add(std::unique_ptr<TweenTrack> track, float duration, Ease ease) {
  auto entry = std::make_unique<Entry>();
  entry->id = g_nextTweenId.fetch_add(1);
  entry->track = std::move(track);
  entry->duration = SafeDuration(duration);
  entry->ease = ease;
  const uint64_t id = entry->id;
  entries_.push_back(std::move(entry));
  return Tween(this, id);
}

Tween TweenSystem::Move(Transform& target, Vector3 to, float duration) {
  return Add(std::make_unique<TransformTrack>(target, TransformValue::Position, to), duration, Ease::OutQuad);
}

Tween TweenSystem::LocalMove(Transform& target, Vector3 to, float duration) {
  return Add(std::make_unique<TransformTrack>(target, TransformValue::LocalPosition, to), duration, Ease::OutQuad);
}

Tween TweenSystem::LocalScale(Transform& target, Vector3 to, float duration) {
  return Add(std::make_unique<TransformTrack>(target, TransformValue::LocalScale, to), duration, Ease::OutQuad);
}

Tween TweenSystem::Fade(Component& target, float to, float duration) {
  auto* alpha = dynamic_cast<IAlphaTarget*>(&target);
  if (alpha == nullptr) {
    Log::Error("Can't fade {} on '{}': it has no alpha", target.TypeName(), target.gameObject().Name());
    return {};
  }
  return Add(std::make_unique<FadeTrack>(target, *alpha, to), duration, Ease::OutQuad);
}

Tween TweenSystem::ShakePosition(Transform& target, float duration, float strength, int vibrato, float randomness,
                                 bool fadeOut) {
  return ShakePosition(target, duration, Vector3{strength, strength, 0.0f}, vibrato, randomness, fadeOut);
}

Tween TweenSystem::ShakePosition(Transform& target, float duration, Vector3 strength, int vibrato, float randomness,
                                 bool fadeOut) {
  duration = SafeDuration(duration);
  const int shakes = std::max(1, static_cast<int>(std::lround(duration * static_cast<float>(std::max(vibrato, 1)))));
  const float spread = Mathf::Clamp(randomness, 0.0f, 180.0f);
  const float segments = static_cast<float>(shakes + 1);

  // The whole path is drawn now, at creation, so the generator is used in creation order and a
  // seed replays the same shakes however the delays fall.
  std::vector<Vector3> points;
  points.reserve(static_cast<std::size_t>(shakes) + 2);
  points.push_back(Vector3::Zero());
  float angle = random_.Range(0.0f, 360.0f);
  for (int k = 1; k <= shakes; ++k) {
    // Back roughly the way it came, so the shake stays centred instead of wandering off.
    if (k > 1) angle = std::fmod(angle + 180.0f + random_.Range(-spread, spread) + 360.0f, 360.0f);
    const float size = fadeOut ? 1.0f - static_cast<float>(k) / segments : 1.0f;
    const float radians = angle * Mathf::Deg2Rad;
    points.push_back({std::cos(radians) * strength.x * size, std::sin(radians) * strength.y * size, 0.0f});
  }
  points.push_back(Vector3::Zero());
  return Add(std::make_unique<ShakeTrack>(target, std::move(points)), duration, Ease::Linear);
}

Tween TweenSystem::Float(Object& owner, float from, float to, float duration, std::function<void(float)> setter) {
  if (!setter) {
    Log::Error("A float tween needs a setter");
    return {};
  }
  return Add(std::make_unique<FloatTrack>(owner, from, to, std::move(setter)), duration, Ease::OutQuad);
}

TweenSystem::Entry* TweenSystem::Find(uint64_t id) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), id, [](const auto& e, uint64_t v) { return e->id < v; });
  return it != entries_.end() && (*it)->id == id ? it->get() : nullptr;
}

TweenSystem::Entry* TweenSystem::FindActive(uint64_t id) const {
  Entry* e = Find(id);
  return e != nullptr && e->Active() ? e : nullptr;
}

void TweenSystem::Complete(Entry& e) {
  // Dead before the callback runs: a callback that kills its own tween, or asks whether it is
  // active, sees it finished.
  e.dead = true;
  e.track->End();
  std::function<void()> callback = std::move(e.onComplete);
  e.onComplete = nullptr;
  if (callback) callback();
}

void TweenSystem::Kill(Entry& e, bool complete) {
  if (e.dead) return;
  if (complete && e.track->Target() != nullptr) {
    // Killed during its delay: nothing was read yet, and shakes need their start to end on.
    if (!e.started) {
      e.started = true;
      e.track->Begin();
    }
    Complete(e);
    return;
  }
  e.dead = true;
  e.onComplete = nullptr;
}

int TweenSystem::KillTweensOf(const Object& target, bool complete) {
  int killed = 0;
  // Index, not iterator, and only what existed at the call: completion callbacks may add more.
  for (std::size_t i = 0, n = entries_.size(); i < n; ++i) {
    Entry& e = *entries_[i];
    if (!e.Active() || !BoundTo(e.track->Target(), target)) continue;
    ++killed;
    Kill(e, complete);
  }
  return killed;
}

void TweenSystem::KillAll(bool complete) {
  for (std::size_t i = 0, n = entries_.size(); i < n; ++i) Kill(*entries_[i], complete);
}

std::size_t TweenSystem::ActiveCount() const {
  auto active = [](const auto& e) { return e->Active(); };
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), active));
}

void TweenSystem::Update(const Time& time) {
  // A callback stepping the system again would run every tween twice in one frame.
  if (updating_) return;
  updating_ = true;
  const double scaled = time.deltaTime;
  const double unscaled = time.unscaledDeltaTime;
  // Callbacks may add tweens (the vector may grow and move its pointers, never the entries)
  // and kill any of them; nothing is erased until the pass is over.
  for (std::size_t i = 0, n = entries_.size(); i < n; ++i) {
    Entry& e = *entries_[i];
    if (e.dead) continue;
    if (e.track->Target() == nullptr) {
      // The target is gone: drop the tween without a write or a callback.
      e.dead = true;
      continue;
    }
    const double dt = e.unscaled ? unscaled : scaled;
    if (!e.started) {
      e.waited += dt;
      if (e.waited + kTimeSlack < e.delay) continue;
      e.started = true;
      e.track->Begin();
      // Time past the end of the delay counts, so a delayed tween ends when the delay plus its
      // duration have passed.
      e.elapsed = std::max(0.0, e.waited - e.delay);
    } else {
      e.elapsed += dt;
    }
    if (e.elapsed + kTimeSlack >= e.duration) {
      Complete(e);
    } else {
      e.track->Apply(EaseValue(e.ease, static_cast<float>(e.elapsed / e.duration)));
    }
  }
  updating_ = false;
  Sweep();
}

void TweenSystem::Sweep() {
  std::vector<std::unique_ptr<Entry>> dead;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i]->dead) {
      dead.push_back(std::move(entries_[i]));
    } else {
      if (kept != i) entries_[kept] = std::move(entries_[i]);
      ++kept;
    }
  }
  entries_.resize(kept);
  // `dead` is destroyed only now, once the list is whole again: a destructor of something a
  // callback captured may start a tween.
}

}  // namespace engine
