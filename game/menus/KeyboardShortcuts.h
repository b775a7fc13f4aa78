#pragma once

#include <string>
#include <vector>

#include "engine/object/Component.h"

// What a desktop player expects of Escape (and a phone's back key): during a match it pauses,
// elsewhere it closes the window on top. Frames listed in keepOnEscape stay, because closing
// them would strand the player: the main menu has nothing beneath it, and the result screens
// are left only through their own buttons.
class KeyboardShortcuts : public engine::Component {
  ENGINE_COMPONENT(KeyboardShortcuts)

 public:
  void Reflect(engine::Reflector& r) override;
  void Update() override;

  // What Escape does now.
  void Back();

  std::vector<std::string> keepOnEscape{"MenuPopup", "WinUI", "LoseUI", "FinishPopup"};
};
