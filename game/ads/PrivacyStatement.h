#pragma once

#include <string>

#include "engine/object/Component.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Text.h"

// The game's own privacy statement, shown at every start until the player accepts it, with a
// button that opens the privacy policy.
class PrivacyStatement : public engine::Component {
  ENGINE_COMPONENT(PrivacyStatement)

 public:
  static inline const std::string KEY = "PrivacyStatement";
  static inline const std::string DefaultContent =
      "We use device identifiers and information related to your use of this game to personalize content and ads, "
      "to provide social media features, and to analyze our traffic. We also share such identifiers and other "
      "information from your device with our social media, advertising, and analytics partners. Please read our "
      "privacy policy for more information and be sure you agree to all policies before continuing.";

  static bool Accepted();
  static void SetAccepted(bool value);

  void Reflect(engine::Reflector& r) override;
  void Start() override;

  void Accept();
  void OpenLink();
  // The authored link, else the "privacy" link of settings.json.
  std::string Link() const;

  engine::Ref<engine::GameObject> popup;
  engine::Ref<engine::Text> contentUI;
  std::string content = DefaultContent;
  std::string link;

 private:
  engine::Routine HideSoon();
};
