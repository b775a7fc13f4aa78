#pragma once

#include "engine/math/Vector3.h"
#include "engine/object/Ref.h"
#include "engine/ui/InputField.h"
#include "game/frames/MonoFrame.h"
#include "game/lobby/FieldShake.h"

// Joining a lobby a friend told you the code of, with its password when it has one. A field that
// will not do shakes; a good form joins and closes.
class JoinWithCodePopup : public MonoFrame {
  ENGINE_COMPONENT(JoinWithCodePopup)

 public:
  void Reflect(engine::Reflector& r) override;
  void Start() override;
  void OnDisable() override;

  void OnJoin();

  engine::Ref<engine::InputField> code;
  engine::Ref<engine::InputField> password;
  engine::Vector3 namePos;
  engine::Vector3 passwordPos;

 private:
  FieldShake codeShake_;
  FieldShake passwordShake_;
};
