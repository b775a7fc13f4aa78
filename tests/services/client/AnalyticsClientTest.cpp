/*
 * Runs AnalyticsClient inside a headless application against a local HTTP server whose event
 * intake lives in memory, and checks how events are queued, batched, retried, kept on disk and
 * refused. Recorded events wait in the client's queue, go out as POST batches while frames are
 * stepped, and land in a state that the route handlers and the test thread share under a mutex.
 * Waits are measured by a clock that moves only when a test advances it, while network answers
 * take real time and need frames to be delivered. A typical test therefore records, advances the
 * clock and then steps frames until a condition holds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ClientTestSupport.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/loop/HeadlessBackend.h"
#include "services/api/AdRecords.h"
#include "services/client/AnalyticsClient.h"
#include "services/client/OnlineServices.h"
#include "services/server/Routes.h"
#include "services/server/ServicesServer.h"
#include "support/ScratchFolder.h"

namespace services::client {
namespace {

using namespace std::chrono_literals;
using clienttest::LocalServices;
using enginetest::ScratchFolder;
namespace fs = std::filesystem;
using Params = std::vector<std::pair<std::string, api::AnalyticsParamValue>>;

// The intake as the server keeps it: each (player, event id) stored once. It outlives the
// servers it is put on, as the server's database outlives a restart.
class StandInIntake {
 public:
  struct Batch {
    std::size_t events = 0;
    int duplicates = 0;
  };

  void InstallOn(server::ServicesServer& server) {
    // The handler captures a copy of the shared pointer, not the intake itself, so several servers
    // can feed one state and a handler never refers to a destroyed intake.
    server.routes().Add(
        server::Method::Post, "/v1/analytics/events", server::RouteRules::SignedIn(std::nullopt, true),
        [state = state_](server::Call& call) {
          auto request = server::ReadBody<api::AnalyticsBatchRequest>(call);
          std::lock_guard lock(state->mutex);
          // Counted before the refusal below, so Attempts() includes refused batches; the retry
          // tests use it to see that a batch went out at all.
          ++state->attempts;
          if (state->refuse > 0) {
            --state->refuse;
            throw server::ServiceError(api::ErrorCode::Internal);
          }
          api::AnalyticsBatchResponse response;
          for (api::AnalyticsEventRecord& event : request.events) {
            ++state->sendings[event.id];
            // emplace leaves an existing entry untouched and returns false in second, which is how
            // a repeated event becomes a duplicate instead of overwriting the first. The player is
            // part of the key, so the same id from another player would count as new.
            if (state->stored.emplace(std::make_pair(call.playerId, event.id), event).second) {
              ++response.accepted;
            } else {
              ++response.duplicates;
            }
          }
          // Recorded before the answer is dropped, so a batch whose answer gets lost still shows
          // in Batches(). With LoseAnswers(2) and ten events sent three times, the duplicates read
          // 0, 10 and 10.
          state->batches.push_back({request.events.size(), response.duplicates});
          if (state->loseAnswers > 0) {
            --state->loseAnswers;
            throw server::ServiceError(api::ErrorCode::Internal);
          }
          return api::ToJson(response);
        });
  }

  // The next `count` batches are refused before anything is stored.
  void Refuse(int count) {
    // The test thread sets these counters while server threads run the handler, so they change
    // only under the mutex.
    std::lock_guard lock(state_->mutex);
    state_->refuse = count;
  }
  // The next `count` batches are stored, then answered with an error: the answer that got lost.
  void LoseAnswers(int count) {
    std::lock_guard lock(state_->mutex);
    state_->loseAnswers = count;
  }

  int Attempts() const {
    std::lock_guard lock(state_->mutex);
    return state_->attempts;
  }
  // Batches that were stored, in order.
  std::vector<Batch> Batches() const {
    std::lock_guard lock(state_->mutex);
    return state_->batches;
  }
  std::vector<api::AnalyticsEventRecord> Stored() const {
    std::lock_guard lock(state_->mutex);
    std::vector<api::AnalyticsEventRecord> events;
    // The map yields events by player and then by event id, not in the order they were recorded;
    // callers that need an order must sort.
    for (const auto& [key, event] : state_->stored) events.push_back(event);
    return events;
  }
  std::set<std::string> Players() const {
    std::lock_guard lock(state_->mutex);
    std::set<std::string> players;
    for (const auto& [key, event] : state_->stored) players.insert(key.first);
    return players;
  }
  // How often each event id reached the intake, stored or not.
  std::map<std::string, int> Sendings() const {
    // Ids in a batch turned away by Refuse are not counted, since the handler throws before it
    // looks at the events.
    std::lock_guard lock(state_->mutex);
    return state_->sendings;
  }

  // The "n" parameter of every stored event, sorted.
  std::vector<int64_t> StoredNumbers() const {
    std::vector<int64_t> numbers;
    // Stored() takes the mutex and returns a copy. This method must not hold the mutex itself,
    // because a std::mutex cannot be locked twice by one thread.
    for (const auto& event : Stored()) {
      for (const auto& [name, value] : event.params) {
        if (name == "n") numbers.push_back(std::get<int64_t>(value));
      }
    }
    // Repeats are kept, so comparing the result with Range() fails on a lost event and also on one
    // stored under two ids.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
  }

 private:
  // The mutex guards every other field here. Handlers and the intake each hold a reference, so the
  // counts carry on when one server is replaced by the next.
  struct State {
    std::mutex mutex;
    int attempts = 0;
    int refuse = 0;
    int loseAnswers = 0;
    std::map<std::pair<std::string, std::string>, api::AnalyticsEventRecord> stored;
    std::vector<Batch> batches;
    std::map<std::string, int> sendings;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The end is left out: Range(3, 8) gives 3, 4, 5, 6, 7. RecordNumbered uses the same bounds, so
// equal arguments describe the same events.
std::vector<int64_t> Range(int64_t from, int64_t to) {
  std::vector<int64_t> numbers;
  for (int64_t n = from; n < to; ++n) numbers.push_back(n);
  return numbers;
}

// One running game: its application, its online services pointed at `url`, and its analytics on
// a profile folder, measuring waits by a clock the test moves.
struct Game {
  // Initialisation is pumped to its end before the analytics are configured on the same folder.
  // The options are taken by value because the folder and the clock are always overwritten here; a
  // test can choose only the other settings.
  Game(const std::string& url, const fs::path& folder, AnalyticsOptions options = {})
      : app(std::make_unique<engine::Application>(std::make_unique<engine::HeadlessBackend>())) {
    OnlineServices& online = OnlineServices::Of(*app);
    online.SetServicesAddress(url);
    InitializationOptions init = online.Options();
    init.profileFolder = folder;
    auto initialized = online.Authentication().Initialize(init);
    EXPECT_TRUE(clienttest::Pump(*app->MainQueue(), initialized));
    options.profileFolder = folder;
    // The lambda shares ownership of the time point, so the client sees each Advance() at its next
    // reading and the clock lives as long as the client can call it.
    options.clock = [now = now] { return *now; };
    AnalyticsClient::Of(*app).Configure(std::move(options));
  }

  AnalyticsClient& analytics() { return AnalyticsClient::Of(*app); }
  AuthenticationService& auth() { return OnlineServices::Of(*app).Authentication(); }

  bool SignIn() {
    auto signIn = auth().SignInAnonymously();
    return clienttest::Pump(*app->MainQueue(), signIn) && !signIn.IsFaulted();
  }

  // This only moves the clock; what has become due is noticed when a later frame runs.
  void Advance(std::chrono::milliseconds by) { *now += by; }

  // Frames until `done` holds; a bounded number, with a short pause between them for the network.
  template <class F>
  bool FramesUntil(F done, int rounds = 10'000) {
    // The condition is checked after a Step, so at least one frame runs even if it already holds.
    // The default of 10,000 rounds with a pause of 1 ms gives a slow network at least ten seconds
    // before the result is false.
    for (int i = 0; i < rounds; ++i) {
      app->Step();
      if (done()) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }
  // Until the answer of the batch out has been handed to the client, so a pause it starts is
  // measured from the clock as it is now.
  bool Settle() {
    // No call underway does not yet mean that the client has dealt with the answer, hence the
    // extra Step afterwards. Without it a test could advance 4 s first, the 5 s pause would start
    // 4 s late, and the retry expected one second later would not come.
    HttpTransport* transport = auth().Transport();
    if (!FramesUntil([&] { return transport->CallsUnderway() == 0; })) return false;
    app->Step();
    return true;
  }
  // Frames enough for a batch that was started to come back, when none should have been.
  void SomeFrames() {
    // The condition never holds, so this runs all 50 frames, at least 50 ms of real time, and its
    // false result means nothing.
    FramesUntil([] { return false; }, 50);
  }

  void RecordNumbered(int64_t from, int64_t to) {
    for (int64_t n = from; n < to; ++n) analytics().Record("match_end", {{"n", n}});
  }

  std::shared_ptr<std::chrono::steady_clock::time_point> now =
      std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::time_point{} + 1h);
  std::unique_ptr<engine::Application> app;
};

// A server with the stand-in intake on it.
struct Services {
  explicit Services(std::function<void(server::ServerOptions&)> adjust = {}) : local(std::move(adjust)) {
    intake.InstallOn(*local.server);
  }
  std::string Url() const { return local.Url(); }

  // Declared before the server so that it is built first and destroyed last, after the server that
  // calls into its state.
  StandInIntake intake;
  LocalServices local;
};

TEST(AnalyticsClient, EventsRecordedSignedOutWaitThenGoInOneBatchOnceSignedIn) {
  Services services;
  ScratchFolder profile;
  Game game(services.Url(), profile.path());
  const Params params = {{"score", int64_t{7}}, {"ratio", 0.25}, {"won", true}, {"arena", std::string("ice")}};
  // Rounded down to whole milliseconds so that an event time kept at that precision cannot seem
  // earlier: an event at 12.3456 s cut to 12.345 s would otherwise fall before a start taken at
  // 12.3455 s.
  const auto before = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
  game.analytics().Record("match_end", params);
  game.analytics().Record("shop_open", {});
  game.analytics().Record("level_up", {{"level", int64_t{3}}});
  EXPECT_EQ(game.analytics().Pending(), 3u);

  // A minute is well past the wait after which a small batch leaves with default options (the
  // retry test below gets one after 10 s), so being signed out is the only thing holding the
  // events back.
  game.Advance(1min);
  game.SomeFrames();
  EXPECT_EQ(services.intake.Attempts(), 0) << "nothing goes while signed out";
  EXPECT_EQ(game.analytics().Pending(), 3u);

  ASSERT_TRUE(game.SignIn());
  ASSERT_TRUE(game.FramesUntil([&] { return game.analytics().Pending() == 0; }));
  ASSERT_EQ(services.intake.Batches().size(), 1u);
  EXPECT_EQ(services.intake.Batches()[0].events, 3u);
  // The events were recorded before there was a session, yet they are stored under the player who
  // signed in later.
  EXPECT_EQ(services.intake.Players(), std::set<std::string>{game.auth().PlayerId()});

  std::vector<api::AnalyticsEventRecord> stored = services.intake.Stored();
  ASSERT_EQ(stored.size(), 3u);
  std::set<std::string> ids;
  for (const auto& event : stored) {
    ids.insert(event.id);
    EXPECT_EQ(event.id.size(), api::kAnalyticsEventIdLength);
    EXPECT_EQ(event.id.find_first_not_of(api::kHexAlphabet), std::string::npos);
    EXPECT_GE(event.time, before);
    EXPECT_LE(event.time, std::chrono::system_clock::now());
    if (event.name == "match_end") {
      EXPECT_EQ(event.params, params) << "parameters keep their order and types";
    }
  }
  EXPECT_EQ(ids.size(), 3u) << "every event has an id of its own";
}

// A batch leaves when batchSize events wait, or when the oldest has waited sendAfter, and holds
// the oldest hundred at most.
TEST(AnalyticsClient, BatchesGoWhenFullOrOldAndHoldAHundredAtMost) {
  struct Case {
    const char* name;
    std::size_t batchSize;
    int64_t events;
    std::vector<std::size_t> whenFull;  // the batches that go before sendAfter
    std::size_t lastBatch;              // what goes once the oldest has waited; 0 for none
  };
  // With batchSize 50 and 120 events, the first batch takes 100, not 50, because reaching
  // batchSize only triggers a send. The 20 left are fewer than 50 and wait for the clock. With
  // batchSize 100 and 250 events, two batches of 100 go and 50 wait.
  const Case cases[] = {
      {"a hundred at a time", 100, 250, {100, 100}, 50},
      {"the oldest hundred once fifty wait", 50, 120, {100}, 20},
      {"few events wait for the clock", 10, 5, {}, 5},
      {"a round number leaves nothing", 100, 200, {100, 100}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Services services;
    ScratchFolder profile;
    AnalyticsOptions options;
    options.batchSize = c.batchSize;
    options.sendAfter = 10s;
    Game game(services.Url(), profile.path(), options);
    ASSERT_TRUE(game.SignIn());
    // No frame is stepped while recording, so all the events are waiting when the client first
    // gets to cut a batch; the expected sizes depend on that.
    game.RecordNumbered(0, c.events);

    std::size_t sentWhenFull = 0;
    for (std::size_t size : c.whenFull) sentWhenFull += size;
    ASSERT_TRUE(game.FramesUntil([&] { return services.intake.Stored().size() == sentWhenFull; }));
    // The intake stores a batch before the client hears of it, so Pending() may still count those
    // events. These frames deliver the answer, and also show that no further batch follows.
    game.SomeFrames();
    EXPECT_EQ(game.analytics().Pending(), c.events - sentWhenFull) << "the rest waits for sendAfter";

    game.Advance(9s);
    game.SomeFrames();
    EXPECT_EQ(game.analytics().Pending(), c.events - sentWhenFull);
    // The clock now stands at exactly 9 + 1 = 10 s after recording, so a batch must leave when
    // sendAfter is reached, not only once it is exceeded.
    game.Advance(1s);
    ASSERT_TRUE(game.FramesUntil([&] { return game.analytics().Pending() == 0; }));

    std::vector<std::size_t> sizes;
    for (const auto& batch : services.intake.Batches()) sizes.push_back(batch.events);
    std::vector<std::size_t> expected = c.whenFull;
    if (c.lastBatch > 0) expected.push_back(c.lastBatch);
    EXPECT_EQ(sizes, expected);
    EXPECT_EQ(services.intake.StoredNumbers(), Range(0, c.events));
  }
}

// A failed batch stays queued and goes again after a pause that grows (5 s, then 10 s); the
// server keeps each event once even when it stored a batch whose answer never arrived.
TEST(AnalyticsClient, AFailedBatchIsSentAgainAfterAGrowingPauseAndStoredOnce) {
  struct Case {
    const char* name;
    bool storedBeforeFailing;
  };
  for (const Case& c : {Case{"refused", false}, Case{"stored but the answer lost", true}}) {
    SCOPED_TRACE(c.name);
    Services services;
    ScratchFolder profile;
    Game game(services.Url(), profile.path());
    ASSERT_TRUE(game.SignIn());
    if (c.storedBeforeFailing) {
      services.intake.LoseAnswers(2);
    } else {
      services.intake.Refuse(2);
    }
    game.RecordNumbered(0, 10);
    game.Advance(10s);
    ASSERT_TRUE(game.FramesUntil([&] { return services.intake.Attempts() == 1; }));
    // The attempt is counted on the server before its answer travels back. The failure has to
    // reach the client before the clock moves, or the pause would be measured from a later time.
    ASSERT_TRUE(game.Settle());

    // The first pause: 5 s.
    game.Advance(4s);
    game.SomeFrames();
    EXPECT_EQ(services.intake.Attempts(), 1) << "sent again before the pause was over";
    EXPECT_EQ(game.analytics().Pending(), 10u);
    // 4 + 1 = 5 s since the failure was handled, exactly the first pause. The second is bracketed
    // the same way, with 9 s too short and 10 s enough.
    game.Advance(1s);
    ASSERT_TRUE(game.FramesUntil([&] { return services.intake.Attempts() == 2; }));
    ASSERT_TRUE(game.Settle());

    // The second: 10 s.
    game.Advance(9s);
    game.SomeFrames();
    EXPECT_EQ(services.intake.Attempts(), 2) << "the pause did not grow";
    EXPECT_EQ(game.analytics().Pending(), 10u);
    game.Advance(1s);
    ASSERT_TRUE(game.FramesUntil([&] { return game.analytics().Pending() == 0; }));
    EXPECT_EQ(services.intake.Attempts(), 3);

    EXPECT_EQ(services.intake.StoredNumbers(), Range(0, 10)) << "each stored once";
    if (c.storedBeforeFailing) {
      // Only the lost-answer case stores all three sendings. A refused batch never gets into
      // Batches(), so there is no duplicate to look for.
      ASSERT_EQ(services.intake.Batches().size(), 3u);
      EXPECT_EQ(services.intake.Batches()[2].duplicates, 10) << "the same ids were sent again";
    }

    // A success starts the pauses over: the next failure waits 5 s again.
    services.intake.Refuse(1);
    game.RecordNumbered(10, 11);
    game.Advance(10s);
    ASSERT_TRUE(game.FramesUntil([&] { return services.intake.Attempts() == 4; }));
    ASSERT_TRUE(game.Settle());
    // The clock gets just 5 s and then stands still, so a pause that had stayed at 10 s or grown
    // further would leave the event pending until FramesUntil gives up.
    game.Advance(5s);
    ASSERT_TRUE(game.FramesUntil([&] { return game.analytics().Pending() == 0; }));
    EXPECT_EQ(services.intake.StoredNumbers(), Range(0, 11));
  }
}

// Both sides go away and come back here: the game closes with its queue unsent and the server is
// rebuilt. The intake is declared outside both, so its counts cover the whole run.
TEST(AnalyticsClient, AThousandEventsRecordedWhileTheServerIsDownArriveOnceEachAfterARestart) {
  ScratchFolder serverData;
  ScratchFolder profile;
  StandInIntake intake;
  auto serverOn = [&](int port) {
    server::ServerOptions options;
    options.port = port;
    options.threads = 8;
    // Both servers use one data folder, so the second still knows the player whose saved session
    // the relaunched game presents.
    options.dataFolder = serverData.path();
    auto server = std::make_unique<server::ServicesServer>(options);
    intake.InstallOn(*server);
    std::string error;
    EXPECT_TRUE(server->Start(error)) << error;
    return server;
  };

  // Port 0 lets the system pick a free port. The later server is started on that same number, so
  // the address given to the games stays valid.
  auto server = serverOn(0);
  const int port = server->Port();
  const std::string url = server->BaseUrl();
  std::string player;
  {
    Game game(url, profile.path());
    ASSERT_TRUE(game.SignIn());
    player = game.auth().PlayerId();
    // The server stops only after the sign-in, since the client sends nothing while signed out and
    // the failing batches would never be tried.
    server->Stop();
    server.reset();

    game.RecordNumbered(0, 1000);
    EXPECT_EQ(game.analytics().Pending(), 1000u);
    // Batches go out and find no server, more than once.
    for (int tries = 0; tries < 3; ++tries) {
      game.Advance(1min);
      game.SomeFrames();
    }
    EXPECT_EQ(game.analytics().Pending(), 1000u);
  }
  // No batch sent during the outage reached a handler, which is why exactly one sending per event
  // can be demanded at the end.
  EXPECT_EQ(intake.Attempts(), 0);

  server = serverOn(port);
  Game relaunched(url, profile.path());
  EXPECT_EQ(relaunched.analytics().Pending(), 1000u) << "the queue came back from the profile";
  ASSERT_TRUE(relaunched.SignIn());
  EXPECT_EQ(relaunched.auth().PlayerId(), player);
  ASSERT_TRUE(relaunched.FramesUntil([&] {
    // Moving the clock inside the condition adds a minute per frame, so neither sendAfter nor a
    // retry pause holds up the batches. A thousand events at a hundred each need at least ten.
    relaunched.Advance(1min);
    return relaunched.analytics().Pending() == 0;
  }));

  EXPECT_EQ(intake.StoredNumbers(), Range(0, 1000));
  const std::map<std::string, int> sendings = intake.Sendings();
  EXPECT_EQ(sendings.size(), 1000u);
  for (const auto& [id, times] : sendings) EXPECT_EQ(times, 1) << id;
  EXPECT_EQ(intake.Players(), std::set<std::string>{player});
}

// At quit: everything goes at once when the server answers; when it does not, the flush gives
// up within its budget and the events stay for the next launch.
TEST(AnalyticsClient, FlushBlockingSendsWhatWaitsOrKeepsItWhenNoAnswerComes) {
  enum class Server { Answers, Stopped, Holds };
  struct Case {
    const char* name;
    Server server;
  };
  const Case cases[] = {{"answers", Server::Answers}, {"stopped", Server::Stopped}, {"holds the call", Server::Holds}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Services services;
    ScratchFolder profile;
    // Declared outside the game's block so that a held call stays held while the game shuts down,
    // and after the services so that it goes before the server does.
    clienttest::HeldRequests held(*services.local.server);
    {
      Game game(services.Url(), profile.path());
      ASSERT_TRUE(game.SignIn());
      game.RecordNumbered(0, 250);
      if (c.server == Server::Stopped) services.local.server->Stop();
      if (c.server == Server::Holds) held.Hold("POST", "/v1/analytics/events");

      // Nothing moves the game's clock during the call, so the budget has to run in real time. It
      // is short where no answer can come and generous where one should.
      const bool empty = game.analytics().FlushBlocking(c.server == Server::Answers ? 30s : 300ms);
      if (c.server == Server::Answers) {
        EXPECT_TRUE(empty);
        EXPECT_EQ(game.analytics().Pending(), 0u);
        EXPECT_EQ(services.intake.StoredNumbers(), Range(0, 250));
        // 250 events make batches of 100, 100 and 50, so the flush must go on past the first batch
        // and also send the last one, which is not full.
        EXPECT_EQ(services.intake.Batches().size(), 3u);
        continue;
      }
      EXPECT_FALSE(empty);
      EXPECT_EQ(game.analytics().Pending(), 250u);
    }
    held.LetGo();
    // This game never signs in, so its queue holds just what it read from the profile, even if the
    // released call reaches the intake meanwhile.
    Game next(services.Url(), profile.path());
    EXPECT_EQ(next.analytics().Pending(), 250u) << "kept in the file for the next launch";
  }
}

TEST(AnalyticsClient, AFullQueueDropsTheOldestAndSaysSoOnce) {
  Services services;
  ScratchFolder profile;
  AnalyticsOptions options;
  // Recording 0 to 7 into five places pushes out 0, 1 and 2 and leaves 3 to 7. Three events are
  // dropped but one warning is expected.
  options.capacity = 5;
  Game game(services.Url(), profile.path(), options);
  engine::LogCapture log;
  game.RecordNumbered(0, 8);
  EXPECT_EQ(game.analytics().Pending(), 5u);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "full"), 1);

  // Signing in comes after the recording, so no event could leave early and make room in the
  // queue.
  ASSERT_TRUE(game.SignIn());
  EXPECT_TRUE(game.analytics().FlushBlocking(30s));
  EXPECT_EQ(services.intake.StoredNumbers(), Range(3, 8));
}

TEST(AnalyticsClient, AnEventTheServerWouldRefuseIsNotKept) {
  struct Case {
    const char* name;
    std::string event;
    Params params;
  };
  Params tooMany;
  // The names p0 to p25 are distinct and short and the values plain integers, so only their number
  // can be the reason for refusal.
  for (int i = 0; i < 26; ++i) tooMany.emplace_back("p" + std::to_string(i), int64_t{i});
  const Case cases[] = {
      {"a name with a space", "match end", {}},
      {"an empty name", "", {}},
      {"a name too long", std::string(api::kMaxAnalyticsNameBytes + 1, 'a'), {}},
      {"too many parameters", "match_end", tooMany},
      {"a text too long", "match_end", {{"arena", std::string(api::kMaxAnalyticsTextBytes + 1, 'x')}}},
      {"a number that is not finite", "match_end", {{"ratio", std::numeric_limits<double>::infinity()}}},
  };
  ScratchFolder profile;
  // Without a sign-in nothing leaves the queue, so Pending() shows directly whether Record kept an
  // event.
  Game game("http://127.0.0.1:" + std::to_string(clienttest::ClosedPort()), profile.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A bad event is dropped without an exception, so a mistake in one call does not interrupt the
    // game.
    EXPECT_NO_THROW(game.analytics().Record(c.event, c.params));
    EXPECT_EQ(game.analytics().Pending(), 0u);
  }
  game.analytics().Record("match_end", {{"arena", std::string(api::kMaxAnalyticsTextBytes, 'x')}});
  EXPECT_EQ(game.analytics().Pending(), 1u) << "the longest text allowed is kept";
}

// Two games on one profile would send each other's events: the second keeps its own in memory.
TEST(AnalyticsClient, ASecondGameOnTheSameProfileKeepsItsEventsInMemory) {
  ScratchFolder profile;
  const std::string nowhere = "http://127.0.0.1:" + std::to_string(clienttest::ClosedPort());
  {
    Game first(nowhere, profile.path());
    first.RecordNumbered(0, 2);
    {
      // The capture starts before the second game is built, so a warning given while it opens the
      // profile is counted too.
      engine::LogCapture log;
      Game second(nowhere, profile.path());
      second.RecordNumbered(2, 5);
      EXPECT_EQ(second.analytics().Pending(), 3u) << "it still keeps them for its run";
      EXPECT_EQ(log.Count(engine::LogLevel::Warning, "in use"), 1);
    }
    EXPECT_EQ(first.analytics().Pending(), 2u);
  }
  // Both earlier games are gone by now, so this one can take over the file. It finds 2 events, not
  // 5, because the second game's three ended with it.
  Game third(nowhere, profile.path());
  EXPECT_EQ(third.analytics().Pending(), 2u) << "only the first game's events are in the file";
}

}  // namespace
}  // namespace services::client
