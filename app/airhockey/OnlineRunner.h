#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/loop/FrameSystem.h"
#include "engine/object/Ref.h"
#include "game/lobby/Callback.h"
#include "game/lobby/LocalPlayer.h"
#include "game/lobby/PlayerStatus.h"

class LobbyGameManager;
class OnlineGameManager;

// Plays online matches with no taps, the way a player would go through the online screens: signs
// in, takes a name, makes a private lobby (or joins one by its code, or quick-joins a public
// one), readies up and lets the lobby's ready check start the network game; at each match's end
// it reports, leaves the end popup after a moment and readies up again for the next. After the
// last it leaves the lobby and quits. Anything that stops the run is one line in Error().
class OnlineRunner : public engine::FrameSystem {
 public:
  enum class Way { Create, JoinCode, Quick };
  struct Plan {
    Way way = Way::Create;
    std::string code;                 // JoinCode's
    std::optional<std::string> name;  // the online name; the one made from the player id when none
    int matches = 1;
    bool report = false;
    double timeoutSeconds = 600.0;    // wall seconds for the whole run
    // Wall seconds on the end popup before leaving it. Leaving ends the network game for both, so
    // the other player's own end (the last goal, its popup) must have crossed the link by then,
    // resent over a lossy one too.
    double endPopupSeconds = 3.0;
  };
  struct Result {
    int match = 0;  // from 1
    std::string role;
    bool win = false;
    int32_t winScore = 0;
    // Per seat: seat 0 is the host's paddle, seat 1 the client's.
    std::vector<int32_t> remaining;
    int64_t frames = 0;
    double simSeconds = 0.0;
    double wallSeconds = 0.0;
    // What this game's transport sent and received during the match, headers of ENet included.
    uint64_t bytesSent = 0;
    uint64_t bytesReceived = 0;
    uint64_t datagramsSent = 0;
    uint64_t datagramsReceived = 0;
    // The median of ENet's round-trip estimate, sampled once a second of the match; 0 when none.
    uint32_t roundTripMs = 0;
    std::string ToJson() const;
  };

  explicit OnlineRunner(Plan plan);
  ~OnlineRunner() override;

  void OnFrameEnd(engine::Application& app) override;

  int MatchesDone() const { return done_; }
  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }
  // Told for every finished match (the report line goes to standard output besides).
  std::function<void(const Result&)> onResult;
  // Told once with the lobby code, as soon as this game is in a lobby.
  std::function<void(const std::string& code, const std::string& role)> onLobby;

 private:
  enum class Phase { Starting, SigningIn, Joining, InLobby, StartingGame, Playing, OnEndPopup, Leaving, Finished };
  void Fail(engine::Application& app, const std::string& why);
  void Ask(LobbyGameManager& lobby);
  // A host waits no longer than this past its own pause for the client to leave its popup.
  static constexpr std::chrono::seconds kHostWaitForClient{20};
  // After a match: the other players still Ready from it, watched until they leave Ready.
  void AwaitOthersBack(LobbyGameManager& lobby);
  void ForgetAwaited();
  bool OthersBack() const;
  bool EveryoneBackInTheLobby(LobbyGameManager& lobby) const;
  bool OtherPlayerLeft(engine::Application& app, LobbyGameManager& lobby) const;
  void WatchMatch(engine::Application& app);
  void EndMatch(engine::Application& app, bool win);
  std::string PhaseName() const;

  Plan plan_;
  Phase phase_ = Phase::Starting;
  std::string error_;
  int done_ = 0;
  bool sawBoth_ = false;     // the lobby has held both players
  bool connected_ = false;   // the network game has both players on it
  std::optional<bool> ended_;  // this match's result, once the end popup opened
  std::chrono::steady_clock::time_point leaveAt_;
  int64_t startFrame_ = 0;
  double startTime_ = 0.0;
  uint64_t sentAtStart_ = 0, receivedAtStart_ = 0, datagramsSentAtStart_ = 0, datagramsReceivedAtStart_ = 0;
  std::chrono::steady_clock::time_point wallStart_;
  std::vector<uint32_t> roundTrips_;
  double nextSample_ = 0.0;
  std::chrono::steady_clock::time_point runStart_;
  struct Awaited {
    std::shared_ptr<LocalPlayer> member;
    Callback<const PlayerStatus&>::Token token = 0;
    std::shared_ptr<bool> back;
  };
  std::vector<Awaited> awaited_;
  engine::Ref<OnlineGameManager> watched_;
  // Set by the watched controller as its end popup opens: whether this player won.
  std::shared_ptr<std::optional<bool>> endedFlag_;
};
