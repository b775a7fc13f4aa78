#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/object/Component.h"

class b2Body;

namespace engine {

class Collider2D;
class PhysicsWorld;

// Names for data live next to the enum (see engine/assets/Reflect.h).
template <class E>
struct EnumNames;

enum class RigidbodyType2D { Dynamic, Kinematic, Static };

template <>
struct EnumNames<RigidbodyType2D> {
  static constexpr std::array<std::pair<std::string_view, RigidbodyType2D>, 3> entries{
      {{"Dynamic", RigidbodyType2D::Dynamic},
       {"Kinematic", RigidbodyType2D::Kinematic},
       {"Static", RigidbodyType2D::Static}}};
};

// A Box2D body that moves the object's Transform. The colliders of the object and of its
// children (down to the next Rigidbody2D) are its shapes; a collider with no body above it is
// static on its own.
//
// Between fixed steps the body and the Transform trade places: before each step a Transform
// that was moved since the last step teleports the body there; after it, the body's pose is
// written back (z and the x/y tilt are kept). Bodies nested under other bodies are not
// supported: the inner one would be teleported by its parent's write-back.
//
// Disabling the component, deactivating the object or destroying it takes the body out of the
// simulation at once (its contacts end). Units are the game's units; Box2D limits a body to
// 2 units per step, so the world splits a step when something moves faster (up to 8 parts).
class Rigidbody2D final : public Component {
  ENGINE_COMPONENT(Rigidbody2D)

 public:
  Rigidbody2D() = default;
  ~Rigidbody2D() override;

  RigidbodyType2D BodyType() const { return authored_.bodyType; }
  void SetBodyType(RigidbodyType2D type);
  // Values Box2D cannot take (a negative or non-finite drag, a non-finite mass, gravity scale
  // or pose) are refused with an error and the body keeps what it had.
  // The body's total mass; the densities of its solid colliders are set so they add up to it
  // (triggers weigh nothing). Only dynamic bodies have mass.
  float Mass() const { return authored_.mass; }
  void SetMass(float mass);
  // Box2D linear damping: the fraction of speed lost per second, roughly.
  float LinearDrag() const { return authored_.linearDrag; }
  void SetLinearDrag(float drag);
  float AngularDrag() const { return authored_.angularDrag; }
  void SetAngularDrag(float drag);
  float GravityScale() const { return authored_.gravityScale; }
  void SetGravityScale(float scale);
  // Continuous collision against dynamic bodies too (against static and kinematic ones every
  // dynamic body has it). The puck is a bullet.
  bool IsBullet() const { return authored_.bullet; }
  void SetBullet(bool bullet);
  bool FreezeRotation() const { return authored_.freezeRotation; }
  void SetFreezeRotation(bool freeze);

  Vector2 Velocity() const;
  void SetVelocity(Vector2 velocity);
  // Degrees per second, counter-clockwise.
  float AngularVelocity() const;
  void SetAngularVelocity(float degreesPerSecond);
  // The body's pose. Setting it teleports the body and the Transform together.
  Vector2 Position() const;
  void SetPosition(Vector2 position);
  float Rotation() const;  // degrees
  void SetRotation(float degrees);
  // The velocity of the body's material at a world point (spin included).
  Vector2 PointVelocity(Vector2 worldPoint) const;

  // Forces last until the next step; impulses change the velocity at once. Neither does
  // anything to a body that is not dynamic or not simulated.
  void AddForce(Vector2 force);
  void AddTorque(float torque);
  void AddImpulse(Vector2 impulse);
  void AddImpulse(Vector2 impulse, Vector2 worldPoint);

  // Reach `position` by the end of the next step, moving through it so that what is in the way
  // is pushed. For one step the body gets the velocity that does that; afterwards a kinematic
  // body stands still again unless moved again, and a dynamic body gets back the velocity it
  // had. A static body is simply teleported before the step. The last call before a step wins;
  // a teleport after it (SetPosition, or moving the Transform) cancels it.
  void MovePosition(Vector2 position);
  // The same for the angle, turning the shorter way round; Rotation() then reads an angle
  // equal to `degrees` give or take whole turns.
  void MoveRotation(float degrees);

  // Box2D puts a body that has come to rest to sleep; anything touching it wakes it.
  bool IsSleeping() const;
  void WakeUp();
  void Sleep();
  // Has a body that takes part in the simulation.
  bool IsSimulated() const;

  // Where to draw the body between two fixed steps: `fraction` (0..1, the loop's
  // Time::interpolation) of the way from its pose before the last step to its pose after it.
  // Empty when there is nothing to blend: a static or switched-off body, one the last step left
  // where it was, or one teleported since (it is drawn where it was put, not slid there).
  struct Pose {
    Vector2 position;
    float degrees = 0.0f;
  };
  std::optional<Pose> DrawPose(float fraction) const;

  // The colliders whose shapes this body carries.
  const std::vector<Collider2D*>& AttachedColliders() const { return colliders_; }

  void Reflect(Reflector& r) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class Collider2D;
  friend class PhysicsWorld;
  friend class PhysicsSystem;

  struct Settings {
    RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
    float mass = 1.0f;
    float linearDrag = 0.0f;
    float angularDrag = 0.05f;
    float gravityScale = 1.0f;
    bool bullet = false;
    bool freezeRotation = false;
    bool operator==(const Settings&) const = default;
  };

  bool ShouldSimulate() const;
  // False, with an error, for a pose Box2D cannot take: for a call (`everyTime`) each time, for
  // the Transform once until it is good again.
  bool AcceptPose(Vector2 position, float degrees, bool everyTime = false);
  PhysicsWorld& World();
  void EnsureBody();
  void DestroyBody();
  void Release();
  void ApplySettings();
  void RefreshMass();
  void RecordPose();
  // The last step's motion is forgotten: a teleport is not drawn as a slide.
  void ForgetStepMotion();
  // The fixed-step work, called by the world.
  void SyncBeforeStep();
  void BeginMove(float dt);
  void EndMove();
  void WriteBack();
  void MoveToWorld(PhysicsWorld& target);

  Settings authored_;
  Settings applied_;  // what the body has, so edits made through Reflect are noticed
  b2Body* body_ = nullptr;
  PhysicsWorld* world_ = nullptr;
  std::vector<Collider2D*> colliders_;
  // The Transform's pose as last read back, to notice teleports.
  Vector2 syncedPosition_;
  float syncedAngle_ = 0.0f;
  // Velocities given before the body exists.
  Vector2 initialVelocity_;
  float initialAngularVelocity_ = 0.0f;
  std::optional<Vector2> movePosition_;
  std::optional<float> moveRotation_;
  // The Transform's pose when the pending moves were asked for, to tell a later teleport.
  Vector2 moveAskedAt_;
  float rotationAskedAt_ = 0.0f;
  bool poseRefused_ = false;
  // The body's pose as last written to or read from the Transform.
  Vector2 bodyPosition_;
  float bodyAngle_ = 0.0f;  // radians
  // The body's pose when the last step began, for drawing between steps.
  Vector2 stepFromPosition_;
  float stepFromAngle_ = 0.0f;  // radians
  bool linearMoved_ = false;
  bool angularMoved_ = false;
  Vector2 velocityBeforeMove_;
  float angularVelocityBeforeMove_ = 0.0f;
};

}  // namespace engine
