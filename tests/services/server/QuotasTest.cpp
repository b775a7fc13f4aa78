/*
 * Checks a book of call quotas that counts calls per player and kind in time windows. Refuse gives
 * nothing when a call is allowed and the seconds to wait when it is not. Times are passed in as
 * plain milliseconds, so the tests step through a window without waiting.
 */
#include <gtest/gtest.h>

#include <string>

#include "services/server/Quotas.h"

namespace services::server {
namespace {

struct QuotaCase {
  const char* name;
  CallKind kind;
  int calls;
  int64_t windowMs;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the bytes of
// the struct.
void PrintTo(const QuotaCase& c, std::ostream* os) { *os << c.name; }

class QuotaKinds : public ::testing::TestWithParam<QuotaCase> {};

INSTANTIATE_TEST_SUITE_P(Kinds, QuotaKinds,
                         ::testing::Values(QuotaCase{"Query", CallKind::Query, 1, 1000},
                                           QuotaCase{"Create", CallKind::Create, 2, 6000},
                                           QuotaCase{"Join", CallKind::Join, 2, 6000},
                                           QuotaCase{"QuickJoin", CallKind::QuickJoin, 1, 10000},
                                           QuotaCase{"Get", CallKind::Get, 1, 1000},
                                           QuotaCase{"UpdateLobby", CallKind::UpdateLobby, 5, 5000},
                                           QuotaCase{"UpdatePlayer", CallKind::UpdatePlayer, 5, 5000},
                                           QuotaCase{"Leave", CallKind::Leave, 5, 1000},
                                           QuotaCase{"Heartbeat", CallKind::Heartbeat, 5, 30000}),
                         [](const ::testing::TestParamInfo<QuotaCase>& info) { return info.param.name; });

TEST_P(QuotaKinds, AWindowTakesItsCallsThenSaysWhenToComeBack) {
  const QuotaCase& c = GetParam();
  QuotaBook book;
  const int64_t start = 1'000'000;
  for (int i = 0; i < c.calls; ++i) EXPECT_FALSE(book.Refuse("p", c.kind, start + i)) << "call " << i;
  std::optional<int> wait = book.Refuse("p", c.kind, start + c.calls);
  ASSERT_TRUE(wait.has_value()) << "one call too many";
  // Rounds the time left up to whole seconds: for Heartbeat, 30000 - 5 + 999 is 30994, which gives
  // 30.
  EXPECT_EQ(*wait, static_cast<int>((c.windowMs - c.calls + 999) / 1000));
  std::optional<int> late = book.Refuse("p", c.kind, start + c.windowMs - 1);
  ASSERT_TRUE(late.has_value());
  EXPECT_EQ(*late, 1) << "never less than a second";
  // The refused calls have not moved the window, which still ends windowMs after the first call.
  EXPECT_FALSE(book.Refuse("p", c.kind, start + c.windowMs)) << "a new window opens";
  EXPECT_FALSE(book.Refuse("q", c.kind, start + 1)) << "another player has a window of their own";
}

TEST(QuotaBook, KindsAreCountedApartAndClosedWindowsAreDropped) {
  QuotaBook book;
  EXPECT_FALSE(book.Refuse("p", CallKind::Query, 0));
  EXPECT_TRUE(book.Refuse("p", CallKind::Query, 10));
  EXPECT_FALSE(book.Refuse("p", CallKind::Get, 10)) << "a get is not a query";
  for (int i = 0; i < 100; ++i) book.Refuse("player" + std::to_string(i), CallKind::Query, 20);
  // One Query and one Get for p plus 100 other players make 102; the refused call adds none.
  EXPECT_EQ(book.WindowsKept(), 102u);
  // By now the 1000 ms windows opened at 20 or earlier are over, and this call drops them.
  book.Refuse("late", CallKind::Query, 120'000);
  EXPECT_EQ(book.WindowsKept(), 1u) << "only the window opened now is left";
}

}  // namespace
}  // namespace services::server
