/*
 * Asks for consent in a popup and remembers the answer in the player preferences. Start opens the
 * popup unless acceptance is stored. Accept stores it and then hides the popup through a short
 * routine, while OpenLink resolves the policy address and hands it to the platform.
 */
#include "game/ads/PrivacyStatement.h"

#include <nlohmann/json.hpp>

#include "engine/assets/Reflect.h"
#include "engine/assets/Resources.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/platform/Platform.h"
#include "game/core/IPlayerPrefs.h"

bool PrivacyStatement::Accepted() { return IPlayerPrefs::GetInt(KEY, 0) == 1; }

void PrivacyStatement::SetAccepted(bool value) { IPlayerPrefs::SetInt(KEY, value ? 1 : 0); }

void PrivacyStatement::Reflect(engine::Reflector& r) {
  r.Field("popup", popup);
  r.Field("contentUI", contentUI);
  r.Field("content", content);
  r.Field("link", link);
  r.Handler("Accept", [this] { Accept(); });
  r.Handler("OpenLink", [this] { OpenLink(); });
}

void PrivacyStatement::Start() {
  if (Accepted()) return;
  // Filled in before the popup is activated, so it does not open with its old text.
  if (contentUI) contentUI->text = content;
  if (popup) popup->SetActive(true);
}

void PrivacyStatement::Accept() {
  SetAccepted(true);
  // An answer the player gave is kept even if the game is closed right after.
  IPlayerPrefs::Save();
  StartRoutine(HideSoon());
}

engine::Routine PrivacyStatement::HideSoon() {
  co_await engine::Wait::Seconds(0.1);
  // Tested after the wait, since the popup may be unset or gone by then.
  if (popup) popup->SetActive(false);
}

std::string PrivacyStatement::Link() const {
  // An authored link wins, and settings.json is not read at all in that case.
  if (!link.empty()) return link;
  std::shared_ptr<const nlohmann::json> settings = engine::Resources::Of(app()).LoadJson("settings");
  if (!settings || !settings->is_object()) return {};
  auto privacy = settings->find("privacy");
  if (privacy == settings->end() || !privacy->is_object()) return {};
  // A missing "link" gives an empty string, which OpenLink answers with a warning.
  return privacy->value("link", std::string());
}

void PrivacyStatement::OpenLink() {
  std::string target = Link();
  if (target.empty()) {
    engine::Log::Warning("settings.json names no privacy policy link; nothing was opened");
    return;
  }
  engine::Platform::Of(app()).OpenURL(target);
}
