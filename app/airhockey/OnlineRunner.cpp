/*
 * Plays a planned number of online matches unattended: it signs in, creates or joins a lobby,
 * readies up, waits out each match and reports it. OnFrameEnd is a state machine that looks at the
 * current phase once per frame and moves on when the game's controllers show that the step is
 * done. After a match it goes from the end popup back to the lobby phase, until the planned count
 * is reached. Failures go through Fail, which keeps the reason and ends the run. Callbacks from
 * the game only set shared flags, which later frames read.
 */
#include "app/airhockey/OnlineRunner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/ui/Text.h"
#include "game/core/GameResource.h"
#include "game/frames/StackUI.h"
#include "game/frames/YesNoPopup.h"
#include "game/lobby/LobbyGameManager.h"
#include "game/online/EndGamePopup.h"
#include "game/online/OnlineGameManager.h"
#include "game/online/PlayerControlNetwork.h"
#include "net/NetworkManager.h"

namespace {

// Keeps three decimals for the report: 12.34567 becomes 12.346.
double Rounded(double seconds) { return std::round(seconds * 1000.0) / 1000.0; }

// The notice the game put up for the player, if one is up.
std::string Notice() {
  // An empty text stands for no stack, another frame on top, or a popup without a title. Callers
  // take any non-empty text as a message to the player.
  StackUI* stack = StackUI::Instance();
  auto* popup = stack != nullptr ? dynamic_cast<YesNoPopup*>(stack->Current()) : nullptr;
  return popup != nullptr && popup->title ? popup->title->text : std::string();
}

// Empty while the lobby has no id yet, which the Joining phase takes as "keep waiting".
std::string LobbyIdOf(LobbyGameManager& lobby) { return lobby.LocalLobby().LobbyID.Value().value_or(""); }

}  // namespace

// Gives one line of JSON. The ordered type keeps the keys in the order they are added here.
std::string OnlineRunner::Result::ToJson() const {
  nlohmann::ordered_json j;
  j["mode"] = "online";
  j["match"] = match;
  j["role"] = role;
  j["result"] = win ? "win" : "lose";
  j["win_score"] = winScore;
  nlohmann::ordered_json seats = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < remaining.size(); ++i) {
    // Scores count down from winScore, so the points conceded are the difference: with a winScore
    // of 7 and 3 remaining, 4 were conceded. Seat 0 is reported as the host's.
    seats.push_back({{"seat", i},
                     {"player", i == 0 ? "host" : "client"},
                     {"conceded", winScore - remaining[i]},
                     {"remaining", remaining[i]}});
  }
  j["seats"] = seats;
  j["frames"] = frames;
  j["sim_seconds"] = Rounded(simSeconds);
  j["wall_seconds"] = Rounded(wallSeconds);
  j["bytes_sent"] = bytesSent;
  j["bytes_received"] = bytesReceived;
  j["datagrams_sent"] = datagramsSent;
  j["datagrams_received"] = datagramsReceived;
  j["rtt_ms"] = roundTripMs;
  return j.dump();
}

// The clock for the run's timeout starts here, at construction, and covers sign-in and all the
// matches together.
OnlineRunner::OnlineRunner(Plan plan) : plan_(std::move(plan)), runStart_(std::chrono::steady_clock::now()) {}

// Finished is set before anything else, so later frames do nothing and the first reason is the one
// kept.
void OnlineRunner::Fail(engine::Application& app, const std::string& why) {
  error_ = why;
  phase_ = Phase::Finished;
  // The seat is given back at once, so the other player is not left waiting for a heartbeat to lapse.
  LobbyGameManager* lobby = LobbyGameManager::Instance();
  // Quits here when there is no controller or when OnWantToQuit returns true. On false the runner
  // makes no quit call of its own.
  if (lobby == nullptr || lobby->OnWantToQuit()) app.Quit();
}

// Sends the one request the plan calls for and returns without a result. The Joining phase watches
// the lobby state and the notice popup for the outcome.
void OnlineRunner::Ask(LobbyGameManager& lobby) {
  switch (plan_.way) {
    case Way::Create: {
      // Private: only the one given the code gets in, so two scripted runs never meet strangers.
      std::string title = lobby.LocalUser().DisplayName.Value().value_or("Player");
      lobby.CreateLobby(title, true);
      break;
    }
    case Way::JoinCode:
      lobby.JoinLobby(std::nullopt, plan_.code);
      break;
    case Way::Quick:
      lobby.QuickJoin();
      break;
  }
}

// Sets up one watch for each other member whose status is still Ready from the match just ended.
// Earlier watches are dropped first, so none is left subscribed twice.
void OnlineRunner::AwaitOthersBack(LobbyGameManager& lobby) {
  ForgetAwaited();
  ::LocalLobby& local = lobby.LocalLobby();
  const std::optional<std::string>& me = lobby.LocalUser().ID.Value();
  for (int i = 0; i < local.PlayerCount(); ++i) {
    std::shared_ptr<LocalPlayer> member = local.GetLocalPlayer(i);
    // A member who is no longer Ready has already left the popup and needs no watch. The runner's
    // own player is skipped, or it would wait for itself.
    if (!member || member->ID.Value() == me || member->UserStatus.Value() != PlayerStatus::Ready) continue;
    // Told by the change itself: a player's leaving Ready and readying again may both land
    // between two frames.
    auto back = std::make_shared<bool>(false);
    // The callback holds its own share of the flag, so it touches neither the runner nor the
    // awaited_ list, whose entries may move as it grows.
    auto token = member->UserStatus.onChanged.Subscribe([back](const PlayerStatus& status) {
      if (status != PlayerStatus::Ready) *back = true;
    });
    awaited_.push_back({member, token, back});
  }
}

// Unsubscribes before clearing, since the tokens needed for it are lost with the entries. It does
// nothing on an empty list, so it can be called at any time.
void OnlineRunner::ForgetAwaited() {
  for (Awaited& a : awaited_) a.member->UserStatus.onChanged.Unsubscribe(a.token);
  awaited_.clear();
}

OnlineRunner::~OnlineRunner() { ForgetAwaited(); }

// Tells whether it is time to ready up: the last match is cleaned up, the lobby is back in its
// Lobby state, it is full, and the others have left Ready since that match.
bool OnlineRunner::EveryoneBackInTheLobby(LobbyGameManager& lobby) const {
  ::LocalLobby& local = lobby.LocalLobby();
  if (lobby.NeedsCleanup() || local.LocalLobbyState.Value() != LobbyState::Lobby) return false;
  if (local.PlayerCount() < local.MaxPlayerCount.Value()) return false;
  // A ready still standing from the match before would start the next one while that player
  // is still on the end popup.
  return OthersBack();
}

bool OnlineRunner::OthersBack() const {
  // True for an empty list, so the first match, which has nobody to await, is not held up.
  return std::all_of(awaited_.begin(), awaited_.end(), [](const Awaited& a) { return *a.back; });
}

// Works from two kinds of evidence: the lobby's member list once both have been seen there, and
// the network link once connected_ is set. Before those points a missing player only means one who
// has not arrived yet.
bool OnlineRunner::OtherPlayerLeft(engine::Application& app, LobbyGameManager& lobby) const {
  if (sawBoth_ && lobby.LocalLobby().PlayerCount() < 2) return true;
  if (!connected_) return false;
  net::NetworkManager& net = net::NetworkManager::Of(app);
  if (!net.IsListening() || !net.IsConnectedClient()) return true;
  // The host stays connected when the client goes, so it has to count the ids. Fewer than 2 means
  // it is alone.
  if (net.IsHost() && net.ConnectedClientsIds().size() < 2) return true;
  OnlineGameManager* match = OnlineGameManager::Instance();
  return match == nullptr || match->PlayerCount() < 2;
}

void OnlineRunner::WatchMatch(engine::Application& app) {
  OnlineGameManager* match = OnlineGameManager::Instance();
  if (match == nullptr) return;
  // A different controller means a new match, so the result callback is subscribed once per
  // controller and not once per frame.
  if (match != watched_.Get()) {
    watched_ = engine::Ref<OnlineGameManager>(match);
    // The flag, not the runner, is what the controller's callback holds: it may outlive either.
    auto flag = std::make_shared<std::optional<bool>>();
    endedFlag_ = flag;
    match->onMatchEnded.Subscribe([flag](bool isWin) { *flag = isWin; });
  }
  // Both on the link and both seated: only from then on does a missing player mean one left.
  net::NetworkManager& net = net::NetworkManager::Of(app);
  // Only the host counts the connected ids; a client goes by its own connection. Both also need
  // two seated players.
  if (!connected_ && net.IsConnectedClient() && (!net.IsHost() || net.ConnectedClientsIds().size() >= 2) &&
      match->PlayerCount() >= 2) {
    connected_ = true;
  }
  if (endedFlag_ && endedFlag_->has_value()) {
    bool win = **endedFlag_;
    // The result is copied out and cleared before EndMatch runs, so it is handled once.
    endedFlag_->reset();
    EndMatch(app, win);
  }
}

// Collects the figures of the match while its controller and link are still there, hands them out,
// then sets up the wait for the others and the time to leave the popup.
void OnlineRunner::EndMatch(engine::Application& app, bool win) {
  net::NetworkManager& net = net::NetworkManager::Of(app);
  OnlineGameManager* match = OnlineGameManager::Instance();
  Result r;
  // done_ goes up only when the popup is left, so the match being reported is done_ + 1: the first
  // one is 1.
  r.match = done_ + 1;
  r.role = net.IsHost() ? "host" : "client";
  r.win = win;
  const GameResource* resource = GameResource::Instance();
  r.winScore = resource != nullptr ? resource->winScore : 0;
  if (match != nullptr) {
    // An empty seat is written as 0 so that the later seats keep their index.
    for (const engine::Ref<PlayerControlNetwork>& seat : match->playerControlNetworks) r.remaining.push_back(seat ? seat->Score() : 0);
  }
  r.frames = app.time().frameCount - startFrame_;
  r.simSeconds = app.time().time - startTime_;
  r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
  // The baselines were taken when the network game started, so these four are the traffic of this
  // match alone.
  r.bytesSent = net.Transport().SentBytes() - sentAtStart_;
  r.bytesReceived = net.Transport().ReceivedBytes() - receivedAtStart_;
  r.datagramsSent = net.Transport().SentDatagrams() - datagramsSentAtStart_;
  r.datagramsReceived = net.Transport().ReceivedDatagrams() - datagramsReceivedAtStart_;
  if (!roundTrips_.empty()) {
    // Takes the median, which a few slow samples barely move, without a full sort. With an even
    // count it is the upper of the middle two: 20, 30, 40, 50 gives index 2, so 40. With no
    // samples the field keeps its default.
    std::nth_element(roundTrips_.begin(), roundTrips_.begin() + roundTrips_.size() / 2, roundTrips_.end());
    r.roundTripMs = roundTrips_[roundTrips_.size() / 2];
  }
  if (plan_.report) {
    std::fputs((r.ToJson() + "\n").c_str(), stdout);
    std::fflush(stdout);
  }
  if (onResult) onResult(r);
  // From now on the other player's leaving its popup shows in the lobby, as its status leaves Ready.
  if (LobbyGameManager* lobby = LobbyGameManager::Instance()) AwaitOthersBack(*lobby);
  // A moment on the popup, as a player has, before leaving it.
  leaveAt_ = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                   std::chrono::duration<double>(plan_.endPopupSeconds));
  phase_ = Phase::OnEndPopup;
}

// Runs at most one phase step per frame. The timeout and the check for a missing controller come
// first, so the phases that use lobby can do so without testing it for null.
void OnlineRunner::OnFrameEnd(engine::Application& app) {
  if (phase_ == Phase::Finished) return;
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart_).count();
  // Leaving is exempt: the matches are done by then, and a slow goodbye should not turn the run
  // into a failure.
  if (wall > plan_.timeoutSeconds && phase_ != Phase::Leaving) {
    // The message is put together before Fail changes the phase, so PhaseName still names the step
    // that was under way.
    Fail(app, "the online run did not finish within " + std::to_string(static_cast<int>(plan_.timeoutSeconds)) +
                  " s (" + PhaseName() + ")");
    return;
  }
  // In Starting the controller has not been asked for yet, and in Leaving it may already be gone,
  // so a null is accepted in those two phases.
  LobbyGameManager* lobby = phase_ == Phase::Starting ? nullptr : LobbyGameManager::Instance();
  if (phase_ != Phase::Starting && phase_ != Phase::Leaving && lobby == nullptr) {
    Fail(app, "the online controller is gone");
    return;
  }
  switch (phase_) {
    case Phase::Starting:
      // The scene's own start-up has run once the first frame is over.
      if (app.time().frameCount >= 1) {
        LobbyGameManager::Ensure();
        phase_ = Phase::SigningIn;
      }
      break;
    case Phase::SigningIn:
      if (!lobby->SignInFinished()) break;
      if (!lobby->SignedIn()) {
        Fail(app, "no sign-in at the online services");
        break;
      }
      // The name has to be set before Ask, because a created lobby takes its title from the user's
      // display name.
      if (plan_.name) {
        LobbyGameManager::SetPlayerName(*plan_.name);
        lobby->SetLocalUserName(plan_.name);
      }
      Ask(*lobby);
      phase_ = Phase::Joining;
      break;
    case Phase::Joining: {
      // The notice is read before the lobby state, since a popup at this point is taken as the
      // refusal of the request.
      if (std::string notice = Notice(); !notice.empty()) {
        Fail(app, "no lobby: " + notice);
        break;
      }
      // Both are needed: the game must be on its lobby screen and the lobby must have an id.
      if (lobby->LocalGameState() != LobbyGameManager::GameState::Lobby || LobbyIdOf(*lobby).empty()) break;
      std::string code = lobby->LocalLobby().LobbyCode.Value().value_or("");
      std::string role = lobby->LocalUser().IsHost.Value() ? "host" : "client";
      nlohmann::ordered_json line{{"event", "lobby"}, {"code", code}, {"role", role}};
      // Printed whatever plan_.report says, and flushed at once, so a script can read the code and
      // pass it to the second player while this one waits.
      std::fputs((line.dump() + "\n").c_str(), stdout);
      std::fflush(stdout);
      if (onLobby) onLobby(code, role);
      phase_ = Phase::InLobby;
      break;
    }
    case Phase::InLobby:
      // Stays true once set. From then on a count below 2 means that someone left, not that nobody
      // has come yet.
      if (lobby->LocalLobby().PlayerCount() >= 2) sawBoth_ = true;
      if (OtherPlayerLeft(app, *lobby)) {
        Fail(app, "the other player left the lobby");
      } else if (EveryoneBackInTheLobby(*lobby)) {
        // The watches have done their work. New ones are made when the next match ends.
        ForgetAwaited();
        lobby->SetLocalUserStatus(PlayerStatus::Ready);
        phase_ = Phase::StartingGame;
      }
      break;
    case Phase::StartingGame:
      // Failure is looked at before departure, so a start that failed is reported with its own
      // notice and not as a player who left.
      if (lobby->NetworkStart() == LobbyGameManager::StartStage::Failed) {
        std::string notice = Notice();
        Fail(app, "the network game could not start" + (notice.empty() ? std::string() : ": " + notice));
      } else if (OtherPlayerLeft(app, *lobby)) {
        Fail(app, "the other player left the lobby");
      } else if (lobby->NetworkStart() == LobbyGameManager::StartStage::Started) {
        net::NetworkManager& net = net::NetworkManager::Of(app);
        // Baselines for EndMatch, taken again for each match.
        sentAtStart_ = net.Transport().SentBytes();
        receivedAtStart_ = net.Transport().ReceivedBytes();
        datagramsSentAtStart_ = net.Transport().SentDatagrams();
        datagramsReceivedAtStart_ = net.Transport().ReceivedDatagrams();
        startFrame_ = app.time().frameCount;
        startTime_ = app.time().time;
        wallStart_ = std::chrono::steady_clock::now();
        connected_ = false;
        roundTrips_.clear();
        // The first round-trip sample comes a second into the match, then about one per second of
        // unscaled time.
        nextSample_ = app.time().unscaledTime + 1.0;
        // A result left over from the match before would end this one on its first frame.
        if (endedFlag_) endedFlag_->reset();
        phase_ = Phase::Playing;
      }
      break;
    case Phase::Playing:
      if (app.time().unscaledTime >= nextSample_) {
        nextSample_ = app.time().unscaledTime + 1.0;
        // A reading of 0 is left out so that it can't pull the median down.
        if (uint32_t rtt = net::NetworkManager::Of(app).Transport().RoundTripMs(); rtt > 0) roundTrips_.push_back(rtt);
      }
      WatchMatch(app);
      // WatchMatch may have just moved on to the end popup. Testing the phase again lets a
      // finished match count as finished even if the other player is gone in the same frame.
      if (phase_ == Phase::Playing && OtherPlayerLeft(app, *lobby)) {
        std::string left;
        if (OnlineGameManager* match = OnlineGameManager::Instance()) {
          // Gives the points each seat still had, such as "3 and 5", with "?" for an empty seat.
          for (const engine::Ref<PlayerControlNetwork>& seat : match->playerControlNetworks) {
            left += (left.empty() ? "" : " and ") + (seat ? std::to_string(seat->Score()) : std::string("?"));
          }
        }
        Fail(app, "the other player left the match" + (left.empty() ? std::string() : " (still to concede: " + left + ")"));
      }
      break;
    case Phase::OnEndPopup: {
      const auto now = std::chrono::steady_clock::now();
      if (now < leaveAt_) break;
      // The host's leaving ends the link for both, and over a lossy one the client may not have
      // heard the last goal yet: the host leaves once the client has left its own popup, which
      // the host sees as the client's link closing (its status may not have been Ready here).
      if (lobby->LocalUser().IsHost.Value() && now < leaveAt_ + kHostWaitForClient) {
        net::NetworkManager& net = net::NetworkManager::Of(app);
        const bool clientStillHere = net.IsListening() && net.ConnectedClientsIds().size() >= 2;
        if (clientStillHere || !OthersBack()) break;
      }
      StackUI* stack = StackUI::Instance();
      auto* popup = stack != nullptr ? dynamic_cast<EndGamePopup*>(stack->Current()) : nullptr;
      if (popup == nullptr) {
        Fail(app, "the match ended with no end popup to leave it by");
        break;
      }
      // Leaves through the popup's own click handler, as a press by the player would.
      popup->OnClick();
      // Cleared before going back to the lobby phase. Otherwise OtherPlayerLeft would take the
      // closed link of the finished match for a player who left.
      connected_ = false;
      ++done_;
      if (done_ >= plan_.matches) {
        // The phase changes before the quit is asked for, so later frames already run without the
        // timeout and the controller check.
        phase_ = Phase::Leaving;
        if (lobby->OnWantToQuit()) app.Quit();
      } else {
        phase_ = Phase::InLobby;
      }
      break;
    }
    case Phase::Leaving:
    case Phase::Finished:
      break;
  }
}

// Wording for the timeout message, to show where a run got stuck. The match number counts from 1,
// as in the report.
std::string OnlineRunner::PhaseName() const {
  switch (phase_) {
    case Phase::Starting: return "starting";
    case Phase::SigningIn: return "signing in";
    case Phase::Joining: return "joining a lobby";
    case Phase::InLobby: return "waiting in the lobby for the other player";
    case Phase::StartingGame: return "starting the network game";
    case Phase::Playing: return "playing match " + std::to_string(done_ + 1);
    case Phase::OnEndPopup: return "on the end popup";
    case Phase::Leaving: return "leaving";
    case Phase::Finished: return "finished";
  }
  return "";
}
