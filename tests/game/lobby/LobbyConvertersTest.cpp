/*
 * Checks the conversion between the service's lobby records and the local lobby objects, in both
 * directions. Incoming tests alter the record from TwoPlayerLobby, pass it to RemoteToLocal and
 * read the local values; several convert twice to see what a repeated update changes or announces.
 * Outgoing tests turn local values into ordered text entries, wrap them with visibility and index,
 * and in the round trips feed them back through a record. LogCapture must exist before the
 * conversion whose messages are counted.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "game/lobby/FileTime.h"
#include "game/lobby/LobbyConverters.h"

namespace {

using services::api::LobbyRecord;
using services::api::PlayerRecord;

// Builds a member as the service would deliver it, with numbers held as text. Status "4" reads
// back as Ready and "2" as Lobby; emote "1" reads back as Smile.
PlayerRecord Member(const std::string& id, const std::string& name, const std::string& status,
                    const std::string& emote = "0") {
  PlayerRecord player;
  player.id = id;
  // The first pair spells out its type so that the two braced pairs after it can convert to the
  // same one.
  for (const auto& [key, value] : {std::pair<const char*, std::string>{"DisplayName", name},
                                   {"UserStatus", status},
                                   {"Emote", emote}}) {
    player.data[key].value = value;
    player.data[key].visibility = services::api::Visibility::Member;
  }
  return player;
}

// The base record that the tests vary. The host is the second member, so a conversion that took
// the first member for the host would fail, and the two free slots agree with four places and two
// members.
LobbyRecord TwoPlayerLobby() {
  LobbyRecord record;
  record.id = "L1";
  record.name = "Friday night";
  record.lobbyCode = "QWERTY";
  record.maxPlayers = 4;
  record.availableSlots = 2;
  record.hostId = "p2";
  record.isPrivate = true;
  record.hasPassword = true;
  // Set so that a test can show the full conversion does not copy it.
  record.isLocked = true;
  record.lastUpdated = *services::api::ParseTimestamp("2000-01-01T00:00:00Z");
  record.data["RelayCode"].value = "JOIN42";
  // The numbers are the decimal text of the enum values: state "2" is CountDown and colour "3" is
  // Blue.
  record.data["LocalLobbyState"].value = "2";
  record.data["LocalLobbyColor"].value = "3";
  record.data["LocalLobbyColor"].index = services::api::IndexSlot::N1;
  record.players = {Member("p1", "Ana", "4", "1"), Member("p2", "Ben", "2")};
  return record;
}

// Counts every notification of every value of a lobby and of its members at the time.
struct NotificationCounter {
  // One total for the whole lobby, enough for a test that expects zero.
  int count = 0;
  template <class T>
  void Watch(CallbackValue<T>& value) {
    // The generic parameter lets one handler fit plain and optional values. It captures this, so
    // the counter must stay in place while the lobby can be written.
    value.onChanged.Subscribe([this](const auto&) { ++count; });
  }
  void WatchAll(LocalLobby& lobby) {
    Watch(lobby.LobbyID);
    Watch(lobby.LobbyCode);
    Watch(lobby.RelayCode);
    Watch(lobby.LobbyName);
    Watch(lobby.HostID);
    Watch(lobby.LocalLobbyState);
    Watch(lobby.Locked);
    Watch(lobby.HasPassword);
    Watch(lobby.Private);
    Watch(lobby.AvailableSlots);
    Watch(lobby.MaxPlayerCount);
    Watch(lobby.LocalLobbyColor);
    Watch(lobby.LastUpdated);
    // Covers the members present at this call. Values of a member added later are not watched,
    // though the join itself is counted below.
    for (const auto& p : lobby.LocalPlayers()) {
      Watch(p->IsHost);
      Watch(p->DisplayName);
      Watch(p->Emote);
      Watch(p->UserStatus);
      Watch(p->ID);
      Watch(p->Index);
    }
    lobby.onUserJoined.Subscribe([this](const std::shared_ptr<LocalPlayer>&) { ++count; });
    lobby.onUserLeft.Subscribe([this](int) { ++count; });
  }
};

TEST(LobbyConvertersTest, RemoteToLocalFillsTheLobbyAndItsMembers) {
  LocalLobby lobby;
  LobbyRecord record = TwoPlayerLobby();
  LobbyConverters::RemoteToLocal(&record, &lobby);

  EXPECT_EQ(lobby.LobbyID.Value(), "L1");
  EXPECT_EQ(lobby.HostID.Value(), "p2");
  EXPECT_EQ(lobby.LobbyName.Value(), "Friday night");
  EXPECT_EQ(lobby.LobbyCode.Value(), "QWERTY");
  EXPECT_TRUE(lobby.HasPassword.Value());
  EXPECT_TRUE(lobby.Private.Value());
  EXPECT_FALSE(lobby.Locked.Value()) << "the locked flag follows change events only";
  EXPECT_EQ(lobby.AvailableSlots.Value(), 2);
  EXPECT_EQ(lobby.MaxPlayerCount.Value(), 4);
  EXPECT_EQ(lobby.LastUpdated.Value(), 125911584000000000);
  EXPECT_EQ(lobby.RelayCode.Value(), "JOIN42");
  EXPECT_EQ(lobby.LocalLobbyState.Value(), LobbyState::CountDown);
  EXPECT_EQ(lobby.LocalLobbyColor.Value(), LobbyColor::Blue);

  // Stops before the members are fetched and dereferenced.
  ASSERT_EQ(lobby.PlayerCount(), 2);
  auto ana = lobby.GetLocalPlayer(0);
  auto ben = lobby.GetLocalPlayer(1);
  EXPECT_EQ(ana->ID.Value(), "p1");
  EXPECT_EQ(ana->DisplayName.Value(), "Ana");
  EXPECT_EQ(ana->UserStatus.Value(), PlayerStatus::Ready);
  EXPECT_EQ(ana->Emote.Value(), EmoteType::Smile);
  // Host status comes from comparing identifiers: the record names "p2", so Ana at index 0 is not
  // the host and Ben is.
  EXPECT_FALSE(ana->IsHost.Value());
  EXPECT_EQ(ben->Index.Value(), 1);
  EXPECT_TRUE(ben->IsHost.Value());
  EXPECT_EQ(ben->UserStatus.Value(), PlayerStatus::Lobby);
}

TEST(LobbyConvertersTest, ALobbyWithoutDataTakesTheDefaultsAndKeepsItsRelayCode) {
  LocalLobby lobby;
  // Values other than the defaults are set first, so a reset can be told from a field that was
  // left alone.
  lobby.RelayCode.SetValue(std::string("OLD"));
  lobby.LocalLobbyState.SetValue(LobbyState::InGame);
  lobby.LocalLobbyColor.SetValue(LobbyColor::Green);
  LobbyRecord record = TwoPlayerLobby();
  // With no entries at all, state and colour fall back to their defaults while the relay code
  // keeps its earlier text.
  record.data.clear();
  // The only member has an identifier but no data, which also leaves its name as none.
  record.players = {PlayerRecord{}};
  record.players[0].id = "p9";

  LobbyConverters::RemoteToLocal(&record, &lobby);
  EXPECT_EQ(lobby.RelayCode.Value(), "OLD");
  EXPECT_EQ(lobby.LocalLobbyState.Value(), LobbyState::Lobby);
  EXPECT_EQ(lobby.LocalLobbyColor.Value(), LobbyColor::None);
  auto member = lobby.GetLocalPlayer(0);
  ASSERT_NE(member, nullptr);
  EXPECT_FALSE(member->DisplayName.Value().has_value());
  EXPECT_EQ(member->Emote.Value(), EmoteType::None);
  EXPECT_EQ(member->UserStatus.Value(), PlayerStatus::Lobby);
}

TEST(LobbyConvertersTest, ConvertingTheSameRecordTwiceNotifiesNobodyTheSecondTime) {
  LocalLobby lobby;
  LobbyRecord record = TwoPlayerLobby();
  LobbyConverters::RemoteToLocal(&record, &lobby);
  // Attached after the first conversion, because that one does change values and would be counted.
  NotificationCounter counter;
  counter.WatchAll(lobby);
  // The equal record writes equal values, and the existing members are reused rather than
  // replaced, so neither values nor the join and leave events fire.
  LobbyConverters::RemoteToLocal(&record, &lobby);
  EXPECT_EQ(counter.count, 0);
}

TEST(LobbyConvertersTest, MembersAreMatchedByPositionNotIdentifier) {
  LocalLobby lobby;
  LobbyRecord record = TwoPlayerLobby();
  LobbyConverters::RemoteToLocal(&record, &lobby);
  // Keeps the object itself, so the test can tell an update in place from a replacement.
  auto secondBefore = lobby.GetLocalPlayer(1);
  int joined = 0, left = 0;
  lobby.onUserJoined.Subscribe([&](const std::shared_ptr<LocalPlayer>&) { ++joined; });
  lobby.onUserLeft.Subscribe([&](int) { ++left; });

  // The record still names "p2" as host. Once "p3" takes that position the reused object must lose
  // its host flag, or the old member's role would stick to the new one.
  record.players[1] = Member("p3", "Cy", "2");
  LobbyConverters::RemoteToLocal(&record, &lobby);
  EXPECT_EQ(lobby.GetLocalPlayer(1), secondBefore) << "overwritten in place";
  EXPECT_EQ(secondBefore->ID.Value(), "p3");
  EXPECT_EQ(secondBefore->DisplayName.Value(), "Cy");
  EXPECT_FALSE(secondBefore->IsHost.Value());
  // Anyone listening for joins and leaves hears nothing of such a swap; the changed ID value is
  // the sign of it.
  EXPECT_EQ(joined, 0);
  EXPECT_EQ(left, 0);
}

TEST(LobbyConvertersTest, LocalMembersBeyondTheRecordStay) {
  LocalLobby lobby;
  // Four local members meet a record of three: positions 0 to 2 are overwritten, and position 3
  // keeps "x3" because the conversion does not shrink the list.
  for (int i = 0; i < 4; ++i) lobby.AddPlayer(i, std::make_shared<LocalPlayer>("x" + std::to_string(i), i, false));
  LobbyRecord record = TwoPlayerLobby();
  record.players.push_back(Member("p3", "Cy", "2"));
  LobbyConverters::RemoteToLocal(&record, &lobby);
  ASSERT_EQ(lobby.PlayerCount(), 4);
  EXPECT_EQ(lobby.GetLocalPlayer(2)->ID.Value(), "p3");
  EXPECT_EQ(lobby.GetLocalPlayer(3)->ID.Value(), "x3");
}

TEST(LobbyConvertersTest, AMissingRecordOrLobbyIsLoggedAndChangesNothing) {
  engine::LogCapture log;
  LocalLobby lobby;
  LobbyRecord record = TwoPlayerLobby();
  // Each call lacks one side, and each must log its own error and return without touching the
  // other argument.
  LobbyConverters::RemoteToLocal(nullptr, &lobby);
  LobbyConverters::RemoteToLocal(&record, nullptr);
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "Remote lobby is null, cannot convert."), 1);
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "Local Lobby is null, cannot convert"), 1);
  // The identifier is still none, so the null record wrote nothing.
  EXPECT_FALSE(lobby.LobbyID.Value().has_value());
}

struct BadNumber {
  const char* name;
  // Chooses whether the bad text goes into the first member's data or the lobby's own.
  bool inPlayerData;
  const char* key;
  const char* text;
};

class LobbyConvertersBadNumberTest : public ::testing::TestWithParam<BadNumber> {};

// Text from the service or a peer is not trusted: a bad number is logged, that one field is
// left alone, and the rest of the record still arrives.
TEST_P(LobbyConvertersBadNumberTest, IsLoggedAndSkipped) {
  const BadNumber& c = GetParam();
  LocalLobby lobby;
  LobbyRecord record = TwoPlayerLobby();
  // A good conversion comes first, so every field holds a known value that the bad text could
  // disturb.
  LobbyConverters::RemoteToLocal(&record, &lobby);
  // A snapshot of the lobby's own fields. It does not cover member names, since it must still
  // match after Ben is renamed, so Ana's status and emote are saved separately.
  const std::string before = lobby.ToString();
  auto ana = lobby.GetLocalPlayer(0);
  const auto status = ana->UserStatus.Value();
  const auto emote = ana->Emote.Value();

  if (c.inPlayerData) {
    record.players[0].data[c.key].value = c.text;
  } else {
    record.data[c.key].value = c.text;
  }
  record.players[1].data["DisplayName"].value = "Benjamin";  // after the bad field, still applied
  // Opened after the good conversion, so the counts below belong to the second one.
  engine::LogCapture log;
  LobbyConverters::RemoteToLocal(&record, &lobby);

  // The quotes are part of the message. Searching with them keeps a short key or text from
  // matching elsewhere in the log, and the count of 1 rules out a repeated warning.
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, std::string("\"") + c.key + "\""), 1);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, std::string("\"") + c.text + "\""), 1);
  EXPECT_EQ(lobby.ToString(), before);
  EXPECT_EQ(ana->UserStatus.Value(), status);
  EXPECT_EQ(ana->Emote.Value(), emote);
  EXPECT_EQ(lobby.GetLocalPlayer(1)->DisplayName.Value(), "Benjamin");
}

// A number must fill the whole text: "3x" is refused rather than read as 3, and " 1" fails for its
// leading space. "99999999999" has only digits but does not fit in 32 bits.
INSTANTIATE_TEST_SUITE_P(Cases, LobbyConvertersBadNumberTest,
                         ::testing::Values(BadNumber{"State", false, "LocalLobbyState", "two"},
                                           BadNumber{"ColorTrailing", false, "LocalLobbyColor", "3x"},
                                           BadNumber{"ColorEmpty", false, "LocalLobbyColor", ""},
                                           BadNumber{"StateTooLarge", false, "LocalLobbyState", "99999999999"},
                                           BadNumber{"Status", true, "UserStatus", "ready"},
                                           BadNumber{"Emote", true, "Emote", " 1"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A member created by this very conversion has no earlier status to keep, so the bad text leaves
// it with the same Lobby status that an absent entry gives. The member is still added.
TEST(LobbyConvertersTest, ANewMemberWithABadNumberGetsTheAbsentDefault) {
  engine::LogCapture log;
  LocalLobby lobby;
  LobbyRecord record = TwoPlayerLobby();
  record.players[0].data["UserStatus"].value = "?";
  LobbyConverters::RemoteToLocal(&record, &lobby);
  ASSERT_EQ(lobby.PlayerCount(), 2);
  EXPECT_EQ(lobby.GetLocalPlayer(0)->UserStatus.Value(), PlayerStatus::Lobby);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "UserStatus"), 1);
}

TEST(LobbyConvertersTest, LobbyDataIsWrittenInOrderAsDecimalText) {
  LocalLobby lobby;
  lobby.RelayCode.SetValue(std::string("JOIN42"));
  lobby.LocalLobbyState.SetValue(LobbyState::CountDown);
  lobby.LocalLobbyColor.SetValue(LobbyColor::Blue);
  lobby.LastUpdated.SetValue(134425935001230000);
  auto data = LobbyConverters::LocalToRemoteLobbyData(lobby);
  // Copied into a vector of pairs so that the comparison covers the order of the entries as well
  // as their contents.
  std::vector<std::pair<std::string, std::string>> entries(data.begin(), data.end());
  EXPECT_EQ(entries, (std::vector<std::pair<std::string, std::string>>{{"RelayCode", "JOIN42"},
                                                                        {"LocalLobbyState", "2"},
                                                                        {"LocalLobbyColor", "3"},
                                                                        {"LastUpdated", "134425935001230000"}}));
}

TEST(LobbyConvertersTest, LobbyDataForTheServiceIsPublicWithTheColourIndexed) {
  LocalLobby lobby;
  lobby.LocalLobbyColor.SetValue(LobbyColor::Orange);
  auto data = LobbyConverters::ToLobbyData(LobbyConverters::LocalToRemoteLobbyData(lobby));
  // Four entries come out although just the colour was set, so unset values are sent too.
  ASSERT_EQ(data.size(), 4u);
  for (const auto& [key, value] : data) {
    EXPECT_EQ(value.visibility, services::api::Visibility::Public) << key;
    // The colour alone carries an index slot, N1, which is the field that LobbyColorToFilters
    // queries. Without it a search by colour could not find the lobby.
    if (key == "LocalLobbyColor") {
      EXPECT_EQ(value.index, services::api::IndexSlot::N1);
      EXPECT_EQ(value.value, "1");
    } else {
      EXPECT_FALSE(value.index.has_value()) << key;
    }
  }
}

TEST(LobbyConvertersTest, UserDataIsEmptyForNoUserOrOneNotSignedIn) {
  LocalPlayer notSignedIn("", 0, false, std::string("Ana"));
  // The display name is set, yet no entries come out: being signed in decides, not whether there
  // is something to send. A null user is accepted and gives the same result.
  EXPECT_TRUE(LobbyConverters::LocalToRemoteUserData(&notSignedIn).empty());
  EXPECT_TRUE(LobbyConverters::LocalToRemoteUserData(nullptr).empty());
}

TEST(LobbyConvertersTest, UserDataRoundTripsThroughTheService) {
  LocalPlayer me("p7", 0, false, std::string("Dee"), EmoteType::Unamused, PlayerStatus::Ready);
  auto entries = LobbyConverters::LocalToRemoteUserData(&me);
  std::vector<std::string> keys;
  // The keys are gathered in iteration order, so the check below fixes their order too.
  for (const auto& [key, value] : entries) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"DisplayName", "UserStatus", "Emote"}));

  LobbyRecord record = TwoPlayerLobby();
  // Replaces both members, so that the data sent by this user is the only member data coming back.
  record.players = {PlayerRecord{}};
  record.players[0].id = "p7";
  record.players[0].data = LobbyConverters::ToPlayerData(entries);
  for (const auto& [key, value] : record.players[0].data) {
    EXPECT_EQ(value.visibility, services::api::Visibility::Member) << key;
  }
  LocalLobby lobby;
  LobbyConverters::RemoteToLocal(&record, &lobby);
  auto back = lobby.GetLocalPlayer(0);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->ID.Value(), "p7");
  EXPECT_EQ(back->DisplayName.Value(), "Dee");
  EXPECT_EQ(back->Emote.Value(), EmoteType::Unamused);
  EXPECT_EQ(back->UserStatus.Value(), PlayerStatus::Ready);
}

TEST(LobbyConvertersTest, LobbyDataRoundTripsExceptTheStampWhichTheServiceGives) {
  LocalLobby source;
  source.RelayCode.SetValue(std::string("JOIN42"));
  source.LocalLobbyState.SetValue(LobbyState::InGame);
  source.LocalLobbyColor.SetValue(LobbyColor::Green);
  // A stamp far from the record's, so that the source of the copied value is unmistakable.
  source.LastUpdated.SetValue(1);

  LobbyRecord record = TwoPlayerLobby();
  record.data = LobbyConverters::ToLobbyData(LobbyConverters::LocalToRemoteLobbyData(source));
  // The entries do include a LastUpdated of 1, but the new lobby takes the record's own time,
  // 125911584000000000 for the start of 2000. The other three values come back from the entries.
  auto copy = LobbyConverters::RemoteToNewLocal(record);
  EXPECT_EQ(copy->RelayCode.Value(), "JOIN42");
  EXPECT_EQ(copy->LocalLobbyState.Value(), LobbyState::InGame);
  EXPECT_EQ(copy->LocalLobbyColor.Value(), LobbyColor::Green);
  EXPECT_EQ(copy->LastUpdated.Value(), FileTime::FromTimestamp(record.lastUpdated));
}

TEST(LobbyConvertersTest, QueryResultsBecomeNewLobbiesInTheServicesOrder) {
  services::api::QueryResponse result;
  // The identifiers are deliberately out of sorted order, so a list sorted on the way would fail.
  for (const char* id : {"L3", "L1", "L2"}) {
    LobbyRecord record = TwoPlayerLobby();
    record.id = id;
    result.results.push_back(record);
  }
  auto lobbies = LobbyConverters::QueryToLocalList(result);
  ASSERT_EQ(lobbies.size(), 3u);
  EXPECT_EQ(lobbies[0]->LobbyID.Value(), "L3");
  EXPECT_EQ(lobbies[1]->LobbyID.Value(), "L1");
  EXPECT_EQ(lobbies[2]->LobbyID.Value(), "L2");
  // Compares pointers: each result gets a lobby of its own, even though the records are otherwise
  // alike.
  EXPECT_NE(lobbies[0], lobbies[1]);
  EXPECT_EQ(lobbies[2]->PlayerCount(), 2);
}

}  // namespace
