// The in-memory store under many threads at once, as the server's pool calls it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "services/server/lobby/MemoryLobbyStore.h"

namespace services::server::lobby {
namespace {

constexpr int64_t kNow = 1'800'000'000'000;

api::CreateLobbyRequest Lobby(int maxPlayers) {
  api::CreateLobbyRequest request;
  request.name = "race";
  request.maxPlayers = maxPlayers;
  return request;
}

TEST(MemoryLobbyStore, RacingJoinsFillALobbyExactlyAndEachVersionIsOneEvent) {
  MemoryLobbyStore store;
  // Atomic because the listener runs on whichever threads are joining.
  std::atomic<int> told{0};
  // Set before the lobby is created, so the final count also requires that creating it tells the
  // listener nothing.
  store.SetChangeListener([&](const std::string&) { ++told; });
  const api::LobbyRecord lobby = *store.Create("host", Lobby(api::kMaxPlayers), kNow);
  constexpr int kJoiners = 40;
  // Starts as a code no joiner should get, so a slot left unwritten can't pass for LobbyFull.
  std::vector<api::ErrorCode> refusals(kJoiners, api::ErrorCode::Internal);
  std::vector<char> joined(kJoiners, 0);  // not vector<bool>: each thread writes its own element
  std::vector<std::thread> threads;
  for (int i = 0; i < kJoiners; ++i) {
    threads.emplace_back([&, i] {
      api::Result<api::LobbyRecord> result = store.Join(lobby.id, "p" + std::to_string(i), {}, kNow + i);
      joined[i] = result.ok();
      if (!result) refusals[i] = result.error().code;
    });
  }
  // The result vectors have no lock, so they are read after every writer has finished.
  for (std::thread& t : threads) t.join();

  const api::LobbyRecord full = *store.Get(lobby.id, "host");
  EXPECT_EQ(full.players.size(), static_cast<std::size_t>(api::kMaxPlayers));
  EXPECT_EQ(full.availableSlots, 0);
  int admitted = 0;
  for (int i = 0; i < kJoiners; ++i) {
    if (joined[i]) ++admitted;
    else EXPECT_EQ(refusals[i], api::ErrorCode::LobbyFull) << i;
  }
  // The host already takes one place, so one fewer than the maximum can get in.
  EXPECT_EQ(admitted, api::kMaxPlayers - 1);
  EXPECT_EQ(told.load(), admitted);
  EventsAfter events = store.ReadEvents(lobby.id, lobby.version);
  ASSERT_EQ(events.events.size(), static_cast<std::size_t>(admitted));
  // Versions run on without a gap or a repeat: if the lobby began at version 1, the joins are 2,
  // 3, 4 and so on.
  for (std::size_t i = 0; i < events.events.size(); ++i) EXPECT_EQ(events.events[i].change.version, lobby.version + 1 + i);
}

TEST(MemoryLobbyStore, APlayerRacingIntoSeveralLobbiesEndsUpInOne) {
  MemoryLobbyStore store;
  std::vector<std::string> lobbies;
  for (int i = 0; i < 6; ++i) lobbies.push_back(store.Create("host" + std::to_string(i), Lobby(4), kNow)->id);
  std::atomic<int> admitted{0};
  std::vector<std::thread> threads;
  for (const std::string& id : lobbies) {
    threads.emplace_back([&, id] {
      if (store.Join(id, "wanderer", {}, kNow)) ++admitted;
    });
  }
  // Creating a lobby also makes the player a member, so this seventh thread competes with the six
  // joins.
  threads.emplace_back([&] {
    if (store.Create("wanderer", Lobby(2), kNow)) ++admitted;
  });
  for (std::thread& t : threads) t.join();
  // Exactly one of the seven attempts may win, whichever comes first.
  EXPECT_EQ(admitted.load(), 1);
  int memberships = 0;
  for (const std::string& id : lobbies) memberships += store.Get(id, "wanderer").ok() ? 1 : 0;
  // Not exactly one: if the creation won, the player is in a new lobby outside this list and the
  // sum is 0.
  EXPECT_LE(memberships, 1);
}

}  // namespace
}  // namespace services::server::lobby
