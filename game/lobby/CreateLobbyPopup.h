#pragma once

#include "engine/math/Vector3.h"
#include "engine/object/Ref.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Toggle.h"
#include "game/frames/MonoFrame.h"
#include "game/lobby/FieldShake.h"

// The form for a new two-player lobby: a name, an optional password of at least 8 characters and
// whether it is private. A field that will not do shakes; a good form creates and closes.
class CreateLobbyPopup : public MonoFrame {
  ENGINE_COMPONENT(CreateLobbyPopup)

 public:
  void Reflect(engine::Reflector& r) override;
  void Start() override;
  void OnDisable() override;

  void OnCreate();

  engine::Ref<engine::InputField> lobbyName;
  engine::Ref<engine::InputField> password;
  engine::Ref<engine::Toggle> isPrivate;
  engine::Vector3 namePos;
  engine::Vector3 passwordPos;

 private:
  FieldShake nameShake_;
  FieldShake passwordShake_;
};
