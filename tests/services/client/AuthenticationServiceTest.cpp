/*
 * Runs AuthenticationService against a local server and checks sign-in, the saved session token,
 * sign-out, misuse and what reaches the log. Sign-in answers are handed over through a main-thread
 * queue, so a test pumps or drains that queue before it reads the resulting state. The token file
 * in the profile folder links one player object to the next: a later sign-in with the same folder
 * and profile name gives the same player id as long as the file remains.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "ClientTestSupport.h"
#include "engine/log/Log.h"
#include "services/client/AuthenticationService.h"
#include "services/client/SessionTokenFile.h"
#include "services/server/Routes.h"
#include "support/ScratchFolder.h"

namespace services::client {
namespace {

using api::ErrorCode;
using clienttest::FailureOf;
using clienttest::LocalServices;
using clienttest::Pump;
using enginetest::ScratchFolder;
namespace fs = std::filesystem;

// One game's view of the services: its queue and its authentication, on one profile folder.
struct Player {
  Player(const std::string& url, fs::path folder, std::optional<std::string> profile = std::nullopt)
      : queue(std::make_shared<engine::MainThreadQueue>()), auth(queue) {
    InitializationOptions options;
    options.services = url;
    options.profileFolder = std::move(folder);
    options.profile = std::move(profile);
    auto init = auth.Initialize(options);
    // Initializing, unless the folder was ready before the call returned.
    EXPECT_NE(auth.GetState(), AuthenticationService::State::Uninitialized);
    EXPECT_TRUE(Pump(*queue, init));
    // Get() rethrows a failed initialisation, so a Player that has been constructed is ready to
    // sign in.
    init.Get();
    EXPECT_EQ(auth.GetState(), AuthenticationService::State::Initialized);
  }

  // The sign-in's failure, or nothing when it signed in.
  std::optional<ServiceException> SignIn() {
    // Since a failure is what comes back, ASSERT_FALSE(player.SignIn()) in the tests means that
    // the sign-in worked.
    auto signIn = auth.SignInAnonymously();
    EXPECT_TRUE(Pump(*queue, signIn));
    return FailureOf(signIn);
  }

  // Declared before auth, which is constructed from it; members are initialised in this order.
  std::shared_ptr<engine::MainThreadQueue> queue;
  AuthenticationService auth;
};

// A file that is missing or cannot be opened reads as empty text, so callers check for existence
// or length separately.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The mask keeps the permission, set-id and sticky bits and drops the file type, so a private file
// compares equal to 0600. A failed stat gives 0, which cannot pass for that.
unsigned ModeOf(const fs::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

fs::path TokenFileIn(const fs::path& folder, std::string_view profile = AuthenticationService::kDefaultProfile) {
  return folder / SessionTokenFile::FileName(profile);
}

TEST(AuthenticationService, KeepsOnePlayerPerProfileFolderThroughTheSavedToken) {
  LocalServices services;
  ScratchFolder home;
  ScratchFolder elsewhere;
  // However loose the umask, the token is the owner's alone.
  const mode_t umaskBefore = ::umask(0);
  std::string first;
  {
    Player player(services.Url(), home.path());
    EXPECT_EQ(player.auth.GetState(), AuthenticationService::State::Initialized);
    EXPECT_FALSE(player.auth.IsSignedIn());
    ASSERT_FALSE(player.SignIn());
    EXPECT_TRUE(player.auth.IsSignedIn());
    EXPECT_GT(player.auth.ExpiresInSeconds(), 0);
    first = player.auth.PlayerId();
    EXPECT_FALSE(first.empty());
  }
  ::umask(umaskBefore);
  const fs::path file = TokenFileIn(home.path());
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(ModeOf(file), 0600u);
  EXPECT_FALSE(ReadFile(file).empty());

  Player again(services.Url(), home.path());
  ASSERT_FALSE(again.SignIn());
  EXPECT_EQ(again.auth.PlayerId(), first) << "the saved token names the same player";

  Player other(services.Url(), elsewhere.path());
  ASSERT_FALSE(other.SignIn());
  EXPECT_NE(other.auth.PlayerId(), first);

  // The folder is the same but the profile name selects another token file, so the first player's
  // token is not picked up.
  Player named(services.Url(), home.path(), "second-seat");
  ASSERT_FALSE(named.SignIn());
  EXPECT_NE(named.auth.PlayerId(), first) << "another profile name is another player";
  EXPECT_TRUE(fs::exists(TokenFileIn(home.path(), "second-seat")));
}

TEST(AuthenticationService, SignOutKeepsTheSavedTokenUnlessAskedToForgetIt) {
  LocalServices services;
  ScratchFolder home;
  Player player(services.Url(), home.path());
  ASSERT_FALSE(player.SignIn());
  const std::string first = player.auth.PlayerId();
  // Taken once and used again after the sign-out, so the check shows that this same transport lost
  // its token.
  HttpTransport& transport = *player.auth.Transport();
  EXPECT_TRUE(transport.HasSessionToken());

  player.auth.SignOut();
  EXPECT_FALSE(player.auth.IsSignedIn());
  EXPECT_EQ(player.auth.PlayerId(), "");
  EXPECT_FALSE(transport.HasSessionToken());
  EXPECT_TRUE(fs::exists(TokenFileIn(home.path())));
  ASSERT_FALSE(player.SignIn());
  EXPECT_EQ(player.auth.PlayerId(), first);

  // Passing true also deletes the file. The next sign-in then has no token to present and gets a
  // new player.
  player.auth.SignOut(true);
  EXPECT_FALSE(fs::exists(TokenFileIn(home.path())));
  ASSERT_FALSE(player.SignIn());
  EXPECT_NE(player.auth.PlayerId(), first);

  // A sign-out while the answer is on its way leaves the player signed out.
  auto late = player.auth.SignInAnonymously();
  // The answer can be handed over only by the pump below, so this sign-out comes first however
  // fast the server is. The answer must then be dropped instead of signing the player in again.
  player.auth.SignOut();
  ASSERT_TRUE(Pump(*player.queue, late));
  EXPECT_FALSE(player.auth.IsSignedIn());
}

TEST(AuthenticationService, ADamagedTokenFileIsNoTokenAndIsReportedOnceWithoutItsContents) {
  LocalServices services;
  struct Case {
    const char* name;
    std::string contents;  // written into the token file; none makes it a folder instead
    bool folder;
  };
  const Case cases[] = {
      {"not a token", "p@ss word!", false},
      {"empty", "", false},
      {"too long", std::string(api::kMaxSessionTokenBytes + 10, 'a'), false},
      {"a folder in its place", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder home;
    const fs::path file = TokenFileIn(home.path());
    if (c.folder) {
      // The entry inside keeps the folder from being removed by a plain file removal, so the
      // token's place stays blocked for the whole case.
      fs::create_directories(file / "inside");
    } else {
      home.Write(file.filename(), c.contents);
    }
    engine::LogCapture log;
    Player player(services.Url(), home.path());
    ASSERT_FALSE(player.SignIn());
    const std::string first = player.auth.PlayerId();
    player.auth.SignOut();
    // The second sign-in shows that the warning is not repeated. With a folder in the way, the
    // path is still unreadable at that point.
    ASSERT_FALSE(player.SignIn());
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "saved session cannot be read"), 1);
    // With a folder in its place no token can be saved, so the same player cannot be expected the
    // second time.
    if (!c.folder) {
      EXPECT_EQ(player.auth.PlayerId(), first) << "the damaged file was replaced by the new token";
      EXPECT_EQ(ModeOf(file), 0600u);
    }
    for (const engine::LogLine& line : log.Lines()) {
      // Searching for an empty string finds it at position 0 of every line, so the cases without
      // contents have to be left out.
      if (!c.contents.empty()) {
        EXPECT_EQ(line.message.find(c.contents), std::string::npos) << line.message;
      }
    }
  }
}

TEST(AuthenticationService, RefusalsAndMisuseArriveAsErrors) {
  LocalServices services;
  ScratchFolder home;
  auto queue = std::make_shared<engine::MainThreadQueue>();
  AuthenticationService auth(queue);
  EXPECT_EQ(auth.GetState(), AuthenticationService::State::Uninitialized);
  auto early = auth.SignInAnonymously();
  // Misuse gives a task that is already finished and carries the exception, so no pump is needed
  // before Get().
  ASSERT_TRUE(early.IsDone());
  EXPECT_THROW(early.Get(), std::logic_error);

  InitializationOptions bad;
  bad.services = "ftp://somewhere:21";
  auto refused = auth.Initialize(bad);
  ASSERT_TRUE(refused.IsDone());
  EXPECT_THROW(refused.Get(), std::invalid_argument);
  EXPECT_EQ(auth.GetState(), AuthenticationService::State::Uninitialized);

  // Initialisation accepts the overlong name, as the constructor's checks require; the refusal
  // arrives at sign-in as a ServiceException.
  Player overlong(services.Url(), home.path(), std::string(api::kMaxProfileNameBytes + 1, 'p'));
  std::optional<ServiceException> failure = overlong.SignIn();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->code(), ErrorCode::InvalidField);
  EXPECT_STREQ(failure->what(), "(1001) profile: longer than 64 bytes");
  EXPECT_FALSE(overlong.auth.IsSignedIn());

  Player nobody("http://127.0.0.1:" + std::to_string(clienttest::ClosedPort()), home.path());
  failure = nobody.SignIn();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->code(), ErrorCode::ServiceUnreachable);
}

// A whole session in the log: initialise, sign in, call, sign out, sign in again. Neither the
// token nor the request bodies appear in any line, from the client or the server.
TEST(AuthenticationService, ASessionLogsNoToken) {
  // Opened before the server and the client exist and read after both are gone, so their start and
  // shutdown lines are searched too.
  engine::LogCapture log;
  std::string token;
  {
    LocalServices services;
    // The handler sends the request body back, so the marked text travels in both directions and
    // could show up in a line about either.
    services.server->routes().Add(server::Method::Post, "/v1/test/echo",
                                  server::RouteRules::SignedIn(std::nullopt, true),
                                  [](server::Call& call) { return call.body; });
    ScratchFolder home;
    Player player(services.Url(), home.path());
    ASSERT_FALSE(player.SignIn());
    auto echo = player.auth.Transport()->Send(Method::Post, "/v1/test/echo", api::Json{{"note", "kept-to-myself"}});
    ASSERT_TRUE(Pump(*player.queue, echo));
    EXPECT_EQ(echo.Get().at("note"), "kept-to-myself");
    // No route is added for this path, so the call is refused and logged as a warning, the line
    // most likely to quote the body.
    auto refused = player.auth.Transport()->Send(Method::Post, "/v1/test/missing", api::Json{{"note", "kept-to-myself"}});
    ASSERT_TRUE(Pump(*player.queue, refused));
    player.auth.SignOut();
    ASSERT_FALSE(player.SignIn());
    // Line ends are trimmed from the text next, because a log line that held the token would not
    // include them and the search would miss it.
    token = ReadFile(TokenFileIn(home.path()));
    while (!token.empty() && token.back() == '\n') token.pop_back();
  }
  // An empty token would be found in every line and a very short one might match by chance, so the
  // length is checked before the search.
  ASSERT_GE(token.size(), 16u);
  EXPECT_GE(log.Count(engine::LogLevel::Info, "Signed in"), 2);
  EXPECT_GE(log.Count(engine::LogLevel::Warning, "/v1/test/missing"), 1);
  for (const engine::LogLine& line : log.Lines()) {
    EXPECT_EQ(line.message.find(token), std::string::npos) << line.message;
    EXPECT_EQ(line.message.find("kept-to-myself"), std::string::npos) << line.message;
  }
}

}  // namespace
TEST(AuthenticationService, ASignInAnsweredAfterTheServiceWentIsAbandonedNotTakenForSuccess) {
  LocalServices services;
  auto queue = std::make_shared<engine::MainThreadQueue>();
  auto auth = std::make_unique<AuthenticationService>(queue);
  InitializationOptions options;
  options.services = services.Url();
  auto init = auth->Initialize(options);
  ASSERT_TRUE(Pump(*queue, init));
  engine::Task<> signIn = auth->SignInAnonymously();
  // The answer is queued, not yet handed over, when the game closes its services.
  for (int i = 0; i < 5000 && queue->Pending() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The loop above waits at least five seconds if it must and never drains the queue. Without an
  // answer waiting here, the rest of the test would not reach the case it is for.
  ASSERT_GT(queue->Pending(), 0u);
  // The service is destroyed before the drain, so the queued answer runs without it. The queue is
  // shared and lives on, and the task must end as abandoned, neither left open nor reported as a
  // success.
  auth.reset();
  queue->Drain();
  ASSERT_TRUE(signIn.IsDone());
  EXPECT_THROW(signIn.Get(), engine::TaskAbandoned);
}


}  // namespace services::client
