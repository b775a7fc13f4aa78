/*
 * Fills in the result frame of an online match and carries the player out of it.
 * OnlineGameManager's WatchForTheEnd calls Initialize and then ShowScore, and the click handler
 * bound in Reflect later leads back to the lobby.
 */
#include "game/online/EndGamePopup.h"

#include <string>

#include "engine/assets/Reflect.h"
#include "game/lobby/LobbyGameManager.h"
#include "game/online/OnlineGameManager.h"

void EndGamePopup::Reflect(engine::Reflector& r) {
  MonoFrame::Reflect(r);
  r.Field("win", win);
  r.Field("lose", lose);
  r.Field("score", score);
  r.Handler("OnClick", [this] { OnClick(); });
}

void EndGamePopup::Initialize(bool isWin) {
  if (win) win->SetActive(isWin);
  if (lose) lose->SetActive(!isWin);
}

void EndGamePopup::ShowScore(int mine, int theirs) {
  // With 7 goals for this player and 3 for the other, the label reads "7 - 3".
  if (score) score->text = std::to_string(mine) + " - " + std::to_string(theirs);
}

void EndGamePopup::OnClick() {
  if (OnlineGameManager* manager = OnlineGameManager::Instance()) manager->OnExit();
  OnCloseButtonClicked();
  // Without this nothing would end the network game: both players go back to the lobby.
  if (LobbyGameManager* lobby = LobbyGameManager::Instance()) lobby->OnGameEnd();
}
