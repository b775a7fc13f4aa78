// What a bound local lobby makes of one change set of the lobby's events.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "game/lobby/LobbyManager.h"
#include "game/lobby/LocalLobby.h"
#include "game/lobby/LocalPlayer.h"
#include "services/api/Events.h"

namespace {

namespace api = services::api;

// A local lobby with members "p0", "p1", ... in that order; "p0" hosts.
std::shared_ptr<LocalLobby> LobbyOf(int members) {
  auto lobby = std::make_shared<LocalLobby>();
  // Set to the same identifier that gets the host flag below, so lobby and member agree on who
  // hosts.
  lobby->HostID.SetValue("p0");
  for (int i = 0; i < members; ++i) {
    const std::string id = "p" + std::to_string(i);
    lobby->AddPlayer(i, std::make_shared<LocalPlayer>(id, i, i == 0, "name" + std::to_string(i)));
  }
  return lobby;
}

// Lists identifiers by position, with none shown as an empty text, so that membership and order
// can be checked in one comparison.
std::vector<std::string> Ids(const LocalLobby& lobby) {
  std::vector<std::string> ids;
  for (const auto& member : lobby.LocalPlayers()) ids.push_back(member->ID.Value().value_or(""));
  return ids;
}

TEST(LobbyEvents, MembersWhoLeftAreTakenByTheirPositionsBeforeTheChange) {
  struct Case {
    // Shown by SCOPED_TRACE when a check fails, to tell which row of the table it was.
    const char* what;
    int members;
    // Positions in the list as it stood before anybody was removed.
    std::vector<int> left;
    std::vector<std::string> stay;
    // How many positions had no member and were logged instead.
    int skipped;
  };
  // Removing 1 from four members first would move p2 into its place, and 2 would then take p3.
  // Working from the highest down leaves p0 and p3 in either listing order. An index listed twice
  // takes one member, so {1, 1} of three leaves p0 and p2 without a warning.
  const Case cases[] = {
      {"both of a lobby of two", 2, {0, 1}, {}, 0},
      {"listed low to high", 4, {1, 2}, {"p0", "p3"}, 0},
      {"listed high to low", 4, {2, 1}, {"p0", "p3"}, 0},
      {"the same index twice", 3, {1, 1}, {"p0", "p2"}, 0},
      {"one past the end", 2, {1, 2}, {"p0"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto lobby = LobbyOf(c.members);
    // Positions in the order the leave event reports them.
    std::vector<int> told;
    lobby->onUserLeft.Subscribe([&](int index) { told.push_back(index); });
    engine::LogCapture log;
    api::LobbyChange change;
    change.playersLeft = c.left;
    LobbyManager::ApplyLobbyChange(change, *lobby);
    EXPECT_EQ(Ids(*lobby), c.stay);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Cannot remove"), c.skipped);
    // Sorted when read backwards means the reported positions do not rise, such as 2 and then 1.
    EXPECT_TRUE(std::is_sorted(told.rbegin(), told.rend())) << "removed from the highest down";
  }
}

TEST(LobbyEvents, AChangeSetMovesFieldsDataAndMembersInOrder) {
  auto lobby = LobbyOf(2);
  std::vector<std::string> joined;
  // Records who is announced as joining; the final check expects the newcomer and no one else.
  lobby->onUserJoined.Subscribe([&](const std::shared_ptr<LocalPlayer>& p) { joined.push_back(p->ID.Value().value_or("")); });

  api::LobbyChange change;
  // A field change holds the old value and then the new one. The local name was never set to
  // "Old", and the new value is applied all the same.
  change.lobby.name = api::FieldChange<std::string>{"Old", "New name"};
  // Names a host who is not yet a member. The host has to be stored before the joins are applied,
  // or the newcomer would enter without the host flag.
  change.lobby.hostId = api::FieldChange<std::string>{"p0", "p2"};
  change.lobby.isLocked = api::FieldChange<bool>{false, true};
  change.lobby.availableSlots = api::FieldChange<int>{2, 1};
  // 1000 ms make 10,000,000 file time units, which are added to the value for 1970.
  change.lobby.lastUpdated = api::FieldChange<api::Timestamp>{api::Timestamp{}, api::Timestamp{std::chrono::milliseconds(1000)}};
  // Added and changed entries are both applied in the same way: the text is read into the matching
  // local value.
  change.data.added["RelayCode"] = api::LobbyDataValue{"JOIN1", api::Visibility::Public, std::nullopt};
  change.data.changed["LocalLobbyState"] = api::LobbyDataValue{"2", api::Visibility::Public, std::nullopt};
  change.data.changed["LocalLobbyColor"] = api::LobbyDataValue{"3", api::Visibility::Public, api::IndexSlot::N1};
  // Departures come before arrivals and member data. With p0 gone, p1 moves to position 0, and the
  // two indexes below count from that state.
  change.playersLeft = {0};
  api::PlayerJoined newcomer;
  // The position after the removal: one member remains, so the newcomer goes in at 1.
  newcomer.index = 1;
  newcomer.player.id = "p2";
  newcomer.player.data["DisplayName"] = api::PlayerDataValue{"Dee", api::Visibility::Member};
  newcomer.player.data["UserStatus"] = api::PlayerDataValue{"4", api::Visibility::Member};
  newcomer.player.data["Emote"] = api::PlayerDataValue{"2", api::Visibility::Member};
  change.playersJoined = {newcomer};
  api::PlayerDataChange data;
  data.index = 0;  // p1, once p0 has gone
  // Emote "4" must reach p1 as Tongue. Applied before the removal, it would have gone to p0 and
  // been lost.
  data.data.changed["Emote"] = api::PlayerDataValue{"4", api::Visibility::Member};
  change.playerData = {data};

  LobbyManager::ApplyLobbyChange(change, *lobby);
  EXPECT_EQ(lobby->LobbyName.Value(), "New name");
  EXPECT_TRUE(lobby->Locked.Value());
  EXPECT_EQ(lobby->AvailableSlots.Value(), 1);
  EXPECT_EQ(lobby->LastUpdated.Value(), 116444736000000000 + 10'000'000) << "one second after 1970 in file time";
  EXPECT_EQ(lobby->RelayCode.Value(), "JOIN1");
  EXPECT_EQ(lobby->LocalLobbyState.Value(), LobbyState::CountDown);
  EXPECT_EQ(lobby->LocalLobbyColor.Value(), LobbyColor::Blue);
  EXPECT_EQ(Ids(*lobby), (std::vector<std::string>{"p1", "p2"}));
  EXPECT_EQ(joined, (std::vector<std::string>{"p2"}));
  std::shared_ptr<LocalPlayer> dee = lobby->GetLocalPlayer(1);
  EXPECT_TRUE(dee->IsHost.Value()) << "the host named in the same change";
  EXPECT_EQ(dee->DisplayName.Value(), "Dee");
  EXPECT_EQ(dee->UserStatus.Value(), PlayerStatus::Ready);
  EXPECT_EQ(dee->Emote.Value(), EmoteType::Frown);
  EXPECT_EQ(lobby->GetLocalPlayer(0)->Emote.Value(), EmoteType::Tongue);
}

TEST(LobbyEvents, BadTextIsLoggedAndSkippedAndTheRestStillApplies) {
  auto lobby = LobbyOf(1);
  lobby->LocalLobbyState.SetValue(LobbyState::Lobby);
  engine::LogCapture log;
  api::LobbyChange change;
  // The bad state and the good relay code share one set of changes, so the test shows that one
  // failing entry does not stop the other.
  change.data.changed["LocalLobbyState"] = api::LobbyDataValue{"two", api::Visibility::Public, std::nullopt};
  change.data.changed["RelayCode"] = api::LobbyDataValue{"CODE", api::Visibility::Public, std::nullopt};
  api::PlayerDataChange data;
  data.index = 0;
  // All digits, but too large for 32 bits, so it is refused just like a word and the emote stays
  // None.
  data.data.changed["Emote"] = api::PlayerDataValue{"9999999999999", api::Visibility::Member};
  data.data.changed["UserStatus"] = api::PlayerDataValue{"4", api::Visibility::Member};
  // Removals of member values are not carried out; each of the two keys gives one warning, which
  // accounts for the count of 2 below.
  data.data.removed = {"Emote", "DisplayName"};
  api::PlayerDataChange stranger;
  // Index 7 lies outside a lobby of one, so this entry must be passed over without ending the
  // whole update.
  stranger.index = 7;  // no such member here
  stranger.data.changed["Emote"] = api::PlayerDataValue{"1", api::Visibility::Member};
  change.playerData = {data, stranger};
  api::ConnectionInfoChange connection;
  connection.index = 0;
  connection.connectionInfo = "secret-route-1234";
  change.connectionInfo = {connection};

  LobbyManager::ApplyLobbyChange(change, *lobby);
  EXPECT_EQ(lobby->LocalLobbyState.Value(), LobbyState::Lobby) << "kept as it was";
  EXPECT_EQ(lobby->RelayCode.Value(), "CODE");
  EXPECT_EQ(lobby->GetLocalPlayer(0)->Emote.Value(), EmoteType::None);
  EXPECT_EQ(lobby->GetLocalPlayer(0)->UserStatus.Value(), PlayerStatus::Ready);
  EXPECT_TRUE(log.Contains("Shared data \"LocalLobbyState\" is not a number: \"two\"; skipped"));
  EXPECT_TRUE(log.Contains("Shared data \"Emote\" is not a number: \"9999999999999\"; skipped"));
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "This Sample does not remove Player Values currently."), 2);
  // The log tells which player's connection changed, but not the new text.
  EXPECT_TRUE(log.Contains("ConnectionInfo for player 0 changed to"));
  EXPECT_FALSE(log.Contains("secret-route-1234")) << "how a peer is reached stays out of the log";
}

TEST(LobbyEvents, ARemovedRelayCodeEmptiesItAndOtherRemovalsChangeNothing) {
  auto lobby = LobbyOf(1);
  lobby->RelayCode.SetValue("CODE");
  // Set to something other than None, so a removal that reset the colour would show.
  lobby->LocalLobbyColor.SetValue(LobbyColor::Green);
  api::LobbyChange change;
  change.data.removed = {"RelayCode", "LocalLobbyColor"};
  LobbyManager::ApplyLobbyChange(change, *lobby);
  EXPECT_EQ(lobby->RelayCode.Value(), "");
  EXPECT_EQ(lobby->LocalLobbyColor.Value(), LobbyColor::Green);
}

TEST(LobbyEvents, LobbyStatesReadAsNumbersOrNamesAndAnythingElseIsNone) {
  struct Case {
    const char* text;
    std::optional<LobbyState> state;
  };
  // Names must match in case, so "lobby" gives none. A number must be the whole text, without a
  // leading space or trailing letters. Note that InGame is 4, not 3.
  const Case cases[] = {{"1", LobbyState::Lobby},     {"2", LobbyState::CountDown}, {"4", LobbyState::InGame},
                        {"Lobby", LobbyState::Lobby}, {"InGame", LobbyState::InGame}, {"lobby", std::nullopt},
                        {"", std::nullopt},           {"1x", std::nullopt},         {" 1", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(LobbyManager::ParseLobbyState(c.text), c.state) << '"' << c.text << '"';
}

TEST(LobbyEvents, ColourFiltersLookAtTheFirstIndexSlot) {
  // No colour means no restriction, so the search gets an empty list rather than a filter for
  // None.
  EXPECT_TRUE(LobbyManager::LobbyColorToFilters(LobbyColor::None).empty());
  const LobbyColor colours[] = {LobbyColor::Orange, LobbyColor::Green, LobbyColor::Blue};
  const char* values[] = {"1", "2", "3"};
  // The filter value is the colour's decimal text, the same form that ToLobbyData writes under N1.
  // The two must stay alike, or an equality search would find nothing.
  for (int i = 0; i < 3; ++i) {
    std::vector<api::Filter> filters = LobbyManager::LobbyColorToFilters(colours[i]);
    // The checks below index the first filter, so the test must stop if there is none.
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0].field, api::FilterField::N1);
    EXPECT_EQ(filters[0].op, api::FilterOp::EQ);
    EXPECT_EQ(filters[0].value, values[i]);
  }
}

}  // namespace
