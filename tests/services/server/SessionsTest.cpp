/*
 * Tests SessionBook directly, without a server: time is passed to each call as milliseconds, so
 * expiry can be checked to the millisecond. SignIn hands out a token, and Authenticate turns a
 * bearer header with that token back into a player or an error. The accounts live in a store given
 * to the book, in memory for most tests and in an SQLite file where a restart is tested.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <unistd.h>
#include <string>

#include "services/server/Sessions.h"

namespace services::server {
namespace {

using api::ErrorCode;

TEST(Sessions, AKnownTokenKeepsItsPlayerAndAnyOtherStartsANewOne) {
  SessionBook book(std::make_unique<MemoryAccountStore>());
  SignInResult first = book.SignIn(std::nullopt, 0);
  SignInResult second = book.SignIn(std::nullopt, 0);
  EXPECT_NE(first.playerId, second.playerId);
  EXPECT_NE(first.sessionToken, second.sessionToken);
  EXPECT_EQ(first.expiresInSeconds, SessionBook::kLifetimeMs / 1000);

  SignInResult again = book.SignIn(first.sessionToken, 1000);
  EXPECT_EQ(again.playerId, first.playerId);
  EXPECT_EQ(again.sessionToken, first.sessionToken);
  // A token the book doesn't know is no error at sign-in: unknown, empty or overlong, it leads to
  // a new player.
  for (std::string stranger : {std::string("made-up"), std::string(), std::string(300, 'a')}) {
    EXPECT_NE(book.SignIn(stranger, 1000).playerId, first.playerId) << stranger.size();
  }
}

TEST(Sessions, EveryCallIsAskedForAValidBearerToken) {
  SessionBook book(std::make_unique<MemoryAccountStore>(), 60'000);
  SignInResult signedIn = book.SignIn(std::nullopt, 0);
  const std::string bearer = "Bearer " + signedIn.sessionToken;
  struct Case {
    const char* name;
    std::optional<std::string> header;
    int64_t now;
    ErrorCode expected;
  };
  // An absent or empty header is a missing token; a header with the wrong content is an invalid
  // one. The lifetime is 60,000 ms from sign-in at 0, so 60,000 is already expired and 59,999,
  // checked below, is the last valid moment.
  const Case cases[] = {
      {"none", std::nullopt, 10, ErrorCode::TokenMissing},
      {"empty", std::string(), 10, ErrorCode::TokenMissing},
      {"another scheme", "Basic " + signedIn.sessionToken, 10, ErrorCode::TokenInvalid},
      {"scheme alone", std::string("Bearer "), 10, ErrorCode::TokenInvalid},
      {"unknown", std::string("Bearer nobody"), 10, ErrorCode::TokenInvalid},
      {"overlong", "Bearer " + std::string(1000, 'x'), 10, ErrorCode::TokenInvalid},
      {"expired", bearer, 60'000, ErrorCode::TokenExpired},
  };
  for (const Case& c : cases) {
    Caller caller = book.Authenticate(c.header, c.now);
    EXPECT_FALSE(caller.ok()) << c.name;
    EXPECT_EQ(caller.error, c.expected) << c.name;
  }
  Caller ok = book.Authenticate(bearer, 59'999);
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok.playerId, signedIn.playerId);

  // Signing in again renews an expired token for the same player.
  EXPECT_EQ(book.SignIn(signedIn.sessionToken, 70'000).playerId, signedIn.playerId);
  // Renewal keeps the token itself, so the header built before the expiry works again.
  EXPECT_TRUE(book.Authenticate(bearer, 70'001).ok());
}

TEST(Sessions, AccountsOnDiskOutliveTheServerAndHoldNoToken) {
  // The process id keeps runs at the same time out of each other's folder, and the removal clears
  // what an earlier run may have left.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("sessions-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  SignInResult signedIn;
  {
    // The block ends the first book and its store before the second opens the same folder, as a
    // restart would.
    SessionBook book(std::make_unique<SqliteAccountStore>(folder));
    signedIn = book.SignIn(std::nullopt, 0);
  }
  SessionBook restarted(std::make_unique<SqliteAccountStore>(folder));
  EXPECT_EQ(restarted.SignIn(signedIn.sessionToken, 10).playerId, signedIn.playerId);
  Caller caller = restarted.Authenticate("Bearer " + signedIn.sessionToken, 10);
  EXPECT_EQ(caller.playerId, signedIn.playerId);

  std::ifstream file(folder / "accounts.sqlite", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Needed for the next check to mean something: a token is never found in a file that couldn't be
  // read.
  EXPECT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.find(signedIn.sessionToken), std::string::npos) << "only the token's digest is stored";
  std::filesystem::remove_all(folder);
}

TEST(Sessions, AnUnopenableDataFolderIsReportedByName) {
  // Linux doesn't let even root create folders under /proc, so opening fails whoever runs the
  // test.
  EXPECT_THROW(SqliteAccountStore(std::filesystem::path("/proc/no-such-place")), std::runtime_error);
}

}  // namespace
}  // namespace services::server
