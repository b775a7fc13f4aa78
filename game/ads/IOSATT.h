#pragma once

#include "engine/object/Component.h"
#include "engine/routine/Routine.h"

// Where the app-tracking prompt is asked for on iOS. Elsewhere there is no such prompt, and the
// log says so once, a second after start.
class IOSATT : public engine::Component {
  ENGINE_COMPONENT(IOSATT)

 public:
  void Start() override { StartRoutine(AskLater()); }

 private:
  engine::Routine AskLater();
};
