/*
 * Checks profile name filtering and the sign-in itself, on a clock that only the test moves. The
 * sign-in tests list their service among the world's players so that Settle waits for its calls,
 * then start tasks and advance the clock until these finish.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/log/Log.h"
#include "game/lobby/ServiceAuthenticator.h"
#include "tests/game/lobby/LobbyTestSupport.h"

namespace {

// Lower-case letters lie above 95 and are kept as letters; their neighbours there, such as the
// backtick at 96 and the brace at 123, are dropped.
TEST(ServiceAuthenticator, ProfileNamesKeepLettersDigitsAndTheSpaceToUnderscoreRange) {
  struct Case {
    std::string given;
    std::string kept;
  };
  const Case cases[] = {
      {"player 2~", "player 2"},            // the space and the digit stay, the tilde goes
      {"a-b_c.d", "a-b_c.d"},               // '-', '_' and '.' lie in the range
      {"x{y}|z`", "xyz"},                   // above the underscore: gone
      {"Zoë", "Zo"},                        // every byte of a non-ASCII letter goes
      {"tab\there\n", "tabhere"},           // control characters go
      {"!@[\\]^", "!@[\\]^"},               // all within 32 to 95
  };
  for (const Case& c : cases) EXPECT_EQ(ServiceAuthenticator::FilterProfileName(c.given), c.kept) << c.given;
}

TEST(ServiceAuthenticator, TwoSignInsAtOnceSendOneRequestAndBothSucceed) {
  lobbytest::World world;
  services::client::AuthenticationService authentication(world.queue);
  world.players.push_back(&authentication);
  services::client::InitializationOptions options;
  options.services = world.server->BaseUrl();

  engine::LogCapture log;
  // Both attempts start before the queue is drained, so the second meets the first still underway.
  // The profile below stays "player 1", from the first call.
  engine::Task<bool> first = ServiceAuthenticator::TrySignInAsync(authentication, world.timers, options, "player ~1");
  engine::Task<bool> second = ServiceAuthenticator::TrySignInAsync(authentication, world.timers, options, "player");
  ASSERT_TRUE(world.AdvanceUntil([&] { return first.IsDone() && second.IsDone(); }, 1000));
  EXPECT_TRUE(first.Get());
  EXPECT_TRUE(second.Get()) << "the second waited for the first";
  EXPECT_FALSE(ServiceAuthenticator::IsSigningIn(authentication));
  EXPECT_EQ(authentication.Profile(), "player 1") << "the tilde filtered out";
  EXPECT_EQ(log.Count(engine::LogLevel::Info, "POST /v1/auth/anonymous"), 1);
  world.players.clear();
}

TEST(ServiceAuthenticator, AFailedSignInReachesTheCallerAndFreesTheNextAttempt) {
  lobbytest::World world;
  services::client::AuthenticationService authentication(world.queue);
  world.players.push_back(&authentication);
  services::client::InitializationOptions options;
  options.services = world.server->BaseUrl();
  // Stopped only after its address was taken, so the request goes where nothing answers. The
  // world's destructor calls Stop again, so Stop must bear a second call.
  world.server->Stop();

  engine::Task<bool> failed = ServiceAuthenticator::TrySignInAsync(authentication, world.timers, options);
  ASSERT_TRUE(world.AdvanceUntil([&] { return failed.IsDone(); }, 1000));
  // FailureOf reads the same task twice, which needs Get to throw the stored error each time.
  ASSERT_TRUE(lobbytest::FailureOf(failed));
  EXPECT_EQ(lobbytest::FailureOf(failed)->code(), services::api::ErrorCode::ServiceUnreachable);
  EXPECT_FALSE(ServiceAuthenticator::IsSigningIn(authentication)) << "a failure must not leave later callers waiting";
  world.players.clear();
}

}  // namespace
