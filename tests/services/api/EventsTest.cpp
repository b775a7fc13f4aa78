/*
 * Checks that a lobby change carries one lobby record exactly into the next, both directly and
 * after a trip through JSON. A table of edits turns a common starting lobby into a new one; Diff
 * describes the step, Apply replays it on a mirror, and ReadLobbyEvent reads back what was
 * written. Further tests build changes by hand to fix the order in which players leave, and to
 * show that a change that does not fit alters nothing. The starting lobby has players a, b and c,
 * four seats and version 10, and the indexes in the tests depend on that.
 */
#include "services/api/Events.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace services::api {
namespace {

using namespace std::chrono;

const Timestamp kStart = sys_days{year{2026} / December / 24} + hours{20};

// The minute sets both times of the player, so the same id with another minute gives a different
// record. The rejoin edit relies on this.
PlayerRecord Member(const std::string& id, int minute) {
  return {id, {{"Name", {id + " name", Visibility::Public}}, {"Paddle", {"3", Visibility::Member}}}, "", "",
          kStart + minutes{minute}, kStart + minutes{minute}};
}

// Three of four seats are taken, hence one free slot. Each call builds a new record, so tests can
// alter theirs freely.
LobbyRecord Start() {
  LobbyRecord lobby;
  lobby.id = "L1";
  lobby.name = "Rink";
  lobby.lobbyCode = "ABC234";
  lobby.maxPlayers = 4;
  lobby.availableSlots = 1;
  lobby.hostId = "a";
  lobby.lastUpdated = kStart + minutes{5};
  lobby.version = 10;
  lobby.data = {{"Board", {"ice", Visibility::Public, IndexSlot::N1}}, {"Round", {"1", Visibility::Member, {}}}};
  lobby.players = {Member("a", 0), Member("b", 1), Member("c", 2)};
  return lobby;
}

// Recomputes the free slots from the seats and the players. An edit calls it after its last change
// to either, or the count would be stale.
void Seat(LobbyRecord& lobby) {
  lobby.availableSlots = lobby.maxPlayers - static_cast<int>(lobby.players.size());
}

// The text labels failures, and the test also compares it with "nothing" to know which edit must
// give an empty change.
struct Edit {
  const char* what;
  std::function<void(LobbyRecord&)> apply;
};

const std::vector<Edit>& Edits() {
  static const std::vector<Edit> edits = {
      {"nothing", [](LobbyRecord&) {}},
      {"renamed and locked", [](LobbyRecord& l) { l.name = "Rink 2"; l.isLocked = true; }},
      {"every field", [](LobbyRecord& l) {
         // Seat follows the new maximum: eight seats less three players leaves five slots.
         l.name = "x"; l.isPrivate = true; l.hasPassword = true; l.isLocked = true; l.maxPlayers = 8; Seat(l);
         l.lastUpdated += seconds{1}; l.hostId = "c"; }},
      {"data added, changed, removed", [](LobbyRecord& l) {
         l.data["Mode"] = {"ranked", Visibility::Public, IndexSlot::N3};
         // Only the visibility changes here and the value stays "ice", so a comparison of values
         // alone would miss it.
         l.data["Board"].visibility = Visibility::Member;
         l.data.erase("Round"); }},
      {"index slot dropped", [](LobbyRecord& l) { l.data["Board"].index.reset(); }},
      {"one joins", [](LobbyRecord& l) { l.players.push_back(Member("d", 9)); Seat(l); }},
      {"last leaves", [](LobbyRecord& l) { l.players.pop_back(); Seat(l); }},
      {"first leaves, host moves", [](LobbyRecord& l) { l.players.erase(l.players.begin()); l.hostId = "b"; Seat(l); }},
      {"two leave, one joins", [](LobbyRecord& l) {
         // The new list is built in full before it replaces the old one, so reading players[1]
         // from the same vector is fine. It leaves b and e, with two free slots.
         l.players = {l.players[1], Member("e", 9)}; Seat(l); }},
      {"all leave", [](LobbyRecord& l) { l.players.clear(); Seat(l); }},
      {"a member leaves and joins again", [](LobbyRecord& l) {
         // The order becomes b, c, a with the same ids and the same count. Only a's place and
         // times show that it left, so matching players by id alone is not enough.
         l.players.erase(l.players.begin()); l.players.push_back(Member("a", 30)); }},
      {"members swap places", [](LobbyRecord& l) { std::swap(l.players[0], l.players[2]); }},
      {"member data", [](LobbyRecord& l) {
         // One member gets an added, a changed and a removed key, so all three kinds travel in a
         // single entry.
         l.players[1].data["Ready"] = {"yes", Visibility::Public};
         l.players[1].data["Name"].value = "bee";
         l.players[1].data.erase("Paddle");
         l.players[1].lastUpdated += seconds{3}; }},
      {"connection info", [](LobbyRecord& l) {
         l.players[2].connectionInfo = "10.0.0.3:7777"; l.players[2].allocationId = "alloc-c";
         l.players[2].lastUpdated += seconds{4}; }},
      {"data and connection of one member", [](LobbyRecord& l) {
         l.players[0].data.clear(); l.players[0].allocationId = "x"; l.players[0].lastUpdated += seconds{1}; }},
      {"only a member's time", [](LobbyRecord& l) { l.players[0].lastUpdated += seconds{1}; }},
      {"joins and data at once", [](LobbyRecord& l) {
         // The list goes from a, b, c to a, f, c and then a, f, c, g. Index 2 is therefore still
         // c, whose data change must be applied at the right place among the leavers and joiners.
         l.players.erase(l.players.begin() + 1);
         l.players.insert(l.players.begin() + 1, Member("f", 40));
         l.players.push_back(Member("g", 41));
         l.players[2].data["Ready"] = {"1", Visibility::Member};
         l.data.clear(); Seat(l); }},
  };
  return edits;
}

TEST(LobbyChange, ApplyingTheDiffGivesTheNewRecordAndItSurvivesTheWire) {
  for (const Edit& edit : Edits()) {
    const LobbyRecord before = Start();
    LobbyRecord after = before;
    edit.apply(after);
    // The version rises even for the edit that does nothing, so IsEmpty has to disregard it.
    after.version = before.version + 1;

    const LobbyChange change = Diff(before, after);
    EXPECT_EQ(change.version, after.version) << edit.what;
    EXPECT_EQ(IsEmpty(change), std::string(edit.what) == "nothing") << edit.what;
    // The mirror starts from the old record, as a client would that has seen every earlier change.
    LobbyRecord mirror = before;
    ASSERT_TRUE(Apply(mirror, change)) << edit.what << ": " << Dump(ToJson(change));
    EXPECT_EQ(mirror, after) << edit.what << ": " << Dump(ToJson(change));

    // The change is read back from text and compared with the one Diff made, so a part lost in
    // writing or reading shows even if Apply would not need it.
    Result<LobbyEvent> read = ReadLobbyEvent(kLobbyChangedEvent, Dump(ToJson(change)));
    ASSERT_TRUE(read.ok()) << edit.what << ": " << read.error().message;
    EXPECT_EQ(std::get<LobbyChange>(*read), change) << edit.what;
  }
}

TEST(LobbyChange, HoldsOnlyWhatChanged) {
  LobbyRecord after = Start();
  after.name = "Rink 2";
  after.players[1].connectionInfo = "here";
  // The free slots are deliberately not recomputed, so the name is the one lobby field that
  // differs.
  after.players.push_back(Member("d", 9));
  after.version = 11;
  const LobbyChange change = Diff(Start(), after);
  EXPECT_EQ(change.lobby.name, (FieldChange<std::string>{"Rink", "Rink 2"}));
  // Starts with every field unset, so the comparison fails if Diff reports another lobby field.
  LobbyFieldChanges onlyName;
  onlyName.name = change.lobby.name;
  EXPECT_EQ(change.lobby, onlyName);
  EXPECT_TRUE(change.data.empty());
  EXPECT_TRUE(change.playersLeft.empty());
  EXPECT_EQ(change.playersJoined, (std::vector<PlayerJoined>{{3, Member("d", 9)}}));
  // Both texts are sent although only one changed, while the time is left out because lastUpdated
  // stayed the same.
  EXPECT_EQ(change.connectionInfo, (std::vector<ConnectionInfoChange>{{1, "here", "", std::nullopt}}));
  EXPECT_TRUE(change.playerData.empty());
  // Compares the exact text: parts without content are omitted, and the order of the keys is
  // fixed.
  EXPECT_EQ(Dump(ToJson(change)),
            R"({"version":11,"lobby":{"name":{"old":"Rink","new":"Rink 2"}},"playersJoined":[{"index":3,"player":)" +
                Dump(ToJson(Member("d", 9))) +
                R"(}],"connectionInfo":[{"index":1,"connectionInfo":"here","allocationId":""}]})");
}

TEST(LobbyChange, PlayersLeaveOneIndexAtATimeInTheOrderGiven) {
  // The server removed b (index 1), then c (now index 1 as well).
  LobbyChange change;
  change.version = 11;
  // Read as positions in the starting list, {1, 1} would name b twice. Applied one after the
  // other, it takes a, b, c to a, c and then to a.
  change.playersLeft = {1, 1};
  LobbyRecord mirror = Start();
  ASSERT_TRUE(Apply(mirror, change));
  ASSERT_EQ(mirror.players.size(), 1u);
  EXPECT_EQ(mirror.players[0].id, "a");
  EXPECT_EQ(mirror.version, 11u);
}

TEST(LobbyChange, AChangeThatDoesNotFitLeavesTheMirrorAsItWas) {
  struct Case {
    const char* what;
    std::function<void(LobbyChange&)> make;
  };
  // Each case misfits the starting lobby in one way. {1, 1, 1} fails at its third step, when only
  // a is left. A joiner may take index 3, which appends, but 4 would leave a gap.
  const std::vector<Case> cases = {
      {"stale old value", [](LobbyChange& c) { c.lobby.name = FieldChange<std::string>{"Other", "New"}; }},
      {"added key already there", [](LobbyChange& c) { c.data.added["Board"] = {"x", Visibility::Public, {}}; }},
      {"changed key not there", [](LobbyChange& c) { c.data.changed["Nope"] = {"x", Visibility::Public, {}}; }},
      {"removed key not there", [](LobbyChange& c) { c.data.removed = {"Nope"}; }},
      {"leaver past the end", [](LobbyChange& c) { c.playersLeft = {1, 1, 1}; }},
      {"joiner past the end", [](LobbyChange& c) { c.playersJoined = {{4, Member("z", 1)}}; }},
      {"member data past the end", [](LobbyChange& c) { c.playerData = {{3, {}, kStart}}; }},
      {"member key not there", [](LobbyChange& c) {
         DataChanges<PlayerDataValue> gone;
         gone.removed = {"Nope"};
         c.playerData = {{0, gone, {}}}; }},
      {"connection past the end", [](LobbyChange& c) { c.connectionInfo = {{3, "x", "", {}}}; }},
      // The failure comes after earlier parts of the same change took hold on the copy.
      {"late failure", [](LobbyChange& c) {
         // Once the first player has left, two remain, so index 2 no longer exists although it did
         // at the start. By then the lock and the leaver are already applied, and neither may
         // reach the mirror.
         c.lobby.isLocked = FieldChange<bool>{false, true};
         c.playersLeft = {0};
         c.connectionInfo = {{2, "x", "", {}}}; }},
  };
  for (const Case& c : cases) {
    LobbyChange change;
    change.version = 11;
    c.make(change);
    LobbyRecord mirror = Start();
    EXPECT_FALSE(Apply(mirror, change)) << c.what;
    // Compares the whole record, version included, so a partly applied change would be seen.
    EXPECT_EQ(mirror, Start()) << c.what;
  }
}

TEST(LobbyEvent, EveryKindReadsBackByItsName) {
  LobbyChange deleted;
  deleted.version = 12;
  deleted.deleted = true;
  const std::vector<LobbyEvent> events = {deleted, KickedEvent{"L1", 12}, ResyncEvent{40}};
  for (const LobbyEvent& event : events) {
    // The name from EventNameOf decides which kind the reader builds, so both must agree for every
    // kind.
    Result<LobbyEvent> read = ReadLobbyEvent(EventNameOf(event), Dump(ToJson(event)));
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(*read, event) << EventNameOf(event);
  }
  // A deletion carries just its version and the flag, without empty lists for the other parts.
  EXPECT_EQ(Dump(ToJson(LobbyEvent{deleted})), R"({"version":12,"deleted":true})");

  Result<LobbyEvent> unknown = ReadLobbyEvent("message", "{}");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().code, ErrorCode::BadResponse);
  // The reader has no lobby to compare with, so it checks against the fixed range 0..7. Whether
  // the player exists is left to Apply.
  Result<LobbyEvent> bad = ReadLobbyEvent(kLobbyChangedEvent, R"({"version": 3, "playersLeft": [8]})");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message, "playersLeft[0]: 8 is out of range 0..7");
  Result<LobbyEvent> badData = ReadLobbyEvent(kLobbyChangedEvent, R"({"version": 3, "playerData": [{"index": 0,
      "data": {"removed": ["no key"]}}]})");
  ASSERT_FALSE(badData.ok());
  // Looks for the text at position 0 only, which makes this a prefix test; the rest of the message
  // lists the allowed characters.
  EXPECT_EQ(badData.error().message.rfind("playerData[0].data.removed[0]: has a character outside", 0), 0u)
      << badData.error().message;
}

}  // namespace
}  // namespace services::api
