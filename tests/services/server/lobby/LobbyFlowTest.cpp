// Lobbies end to end: signed-in players on a real server, calling it and reading their streams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/services/server/lobby/LobbyServer.h"

namespace services::server::lobby::testing {
namespace {

// Builds one data entry. Visibility decides who gets to see it: a "member" entry is left out of
// what outsiders are shown.
Json Value(const std::string& value, const std::string& visibility = "public") {
  return {{"value", value}, {"visibility", visibility}};
}

// The slot, such as N1, is the name that filters and orderings use; they don't go by the entry's
// own key.
Json Indexed(const std::string& value, const std::string& slot) {
  return {{"value", value}, {"visibility", "public"}, {"index", slot}};
}

// Public and without a password unless the caller changes the result, so the lobby shows up in
// queries.
Json NewLobby(const std::string& name, int maxPlayers, Json data = Json::object()) {
  return {{"name", name}, {"maxPlayers", maxPlayers}, {"isPrivate", false}, {"data", data}};
}

Json Filter(const std::string& field, const std::string& op, const std::string& value) {
  return {{"field", field}, {"op", op}, {"value", value}};
}

// The id of a change event is the lobby version it leads to, so a list of ids shows which versions
// a stream delivered and in what order.
std::vector<std::string> IdsOf(const std::vector<api::SseEvent>& events) {
  std::vector<std::string> ids;
  for (const api::SseEvent& event : events) ids.push_back(event.id);
  return ids;
}

// Keeps the order of the answer, since some tests check the sorting.
std::vector<std::string> ResultIds(const Json& answer) {
  std::vector<std::string> ids;
  for (const Json& lobby : answer.at("results")) ids.push_back(lobby.at("id"));
  return ids;
}

std::string LobbyPath(const std::string& id, const std::string& tail = "") { return "/v1/lobbies/" + id + tail; }

// One lobby's whole life, with each change raising the version by one: created as 1, joined by the
// guest as 2, then 3 to 7 as marked beside the calls. The expected event ids follow from that
// count.
TEST(LobbyFlow, TwoPlayersMeetChangeTheLobbyAndSeeEachOthersChangesInOrder) {
  Server s;
  Player host(s), guest(s), third(s);
  // The two entries differ on purpose: mode is public and can be searched through N1, while plan
  // is for members. The query below must find the lobby by the first and not show the second.
  Json create = NewLobby("Friday table", 4, {{"mode", Indexed("3", "N1")}, {"plan", Value("left side", "member")}});
  create["player"] = {{"data", {{"skin", Value("blue")}}}};
  const api::LobbyRecord lobby = RecordOf(host.Create(create));
  EXPECT_EQ(lobby.hostId, host.id);
  ASSERT_EQ(lobby.players.size(), 1u);
  EXPECT_EQ(lobby.players[0].data.at("skin").value, "blue");
  // Four places less the host, who is a member from the start.
  EXPECT_EQ(lobby.availableSlots, 3);
  EXPECT_EQ(lobby.version, 1u);
  ASSERT_EQ(lobby.lobbyCode.size(), api::kCodeLength);
  EXPECT_EQ(lobby.lobbyCode.find_first_not_of(api::kCodeAlphabet), std::string::npos) << lobby.lobbyCode;
  // The true asks for the host's own changes as well. The stream starts after version 1, so its
  // first event is the guest's join, version 2.
  auto hostStream = host.Subscribe(lobby.id, true, lobby.version);

  // Outsiders find it by its index slot, without what only members may see.
  Json listed = Player::Expect200(
      guest.Send("POST", "/v1/lobbies/query", Json{{"count", 10}, {"filters", {Filter("N1", "EQ", "3")}}}));
  ASSERT_EQ(ResultIds(listed), std::vector<std::string>{lobby.id});
  const api::LobbyRecord seen = RecordOf(listed["results"][0]);
  EXPECT_TRUE(seen.data.contains("mode"));
  EXPECT_FALSE(seen.data.contains("plan"));
  // The code lets a player in, so an outsider's listing leaves it empty.
  EXPECT_EQ(seen.lobbyCode, "");
  // The stored value is 3, so GT 3 must exclude it; this separates GT from GE.
  Json higher = Player::Expect200(
      guest.Send("POST", "/v1/lobbies/query", Json{{"count", 10}, {"filters", {Filter("N1", "GT", "3")}}}));
  EXPECT_TRUE(higher["results"].empty());

  const api::LobbyRecord joined = RecordOf(Player::Expect200(
      guest.Send("POST", LobbyPath(lobby.id, "/join"), Json{{"player", {{"data", {{"skin", Value("red")}}}}}})));
  ASSERT_EQ(joined.players.size(), 2u);
  // Players are listed in the order they joined. Events refer to them by that position, so the
  // guest is 1 here and again when it leaves.
  EXPECT_EQ(joined.players[1].id, guest.id);
  EXPECT_EQ(joined.data.at("plan").value, "left side");
  EXPECT_EQ(joined.availableSlots, 2);
  // The false leaves out the guest's own changes, and starting from version 2 leaves out its join.
  auto guestStream = guest.Subscribe(lobby.id, false, joined.version);

  Player::Expect200(guest.Send("PATCH", LobbyPath(lobby.id, "/players/" + guest.id),
                               Json{{"data", {{"ready", Value("yes")}}}}));                               // v3
  Player::Expect200(host.Send("PATCH", LobbyPath(lobby.id), Json{{"data", {{"mode", Indexed("5", "N1")},
                                                                          {"plan", nullptr}}}}));          // v4
  Player::Expect200(guest.Send("PATCH", LobbyPath(lobby.id, "/players/" + guest.id),
                               Json{{"connectionInfo", "10.0.0.7:7777"}, {"allocationId", "alloc-1"}}));  // v5
  Player::Expect200(third.Send("POST", "/v1/lobbies/join-by-code", Json{{"code", lobby.lobbyCode}}));      // v6
  Player::Expect200(third.Send("DELETE", LobbyPath(lobby.id, "/players/" + third.id)));                  // v7

  // The host asked for its own changes too: every version, and they rebuild the lobby.
  ASSERT_TRUE(hostStream->WaitEvents(6));
  std::vector<api::SseEvent> hostEvents = hostStream->Events();
  EXPECT_EQ(IdsOf(hostEvents), (std::vector<std::string>{"2", "3", "4", "5", "6", "7"}));
  // Starts from the lobby as created and applies the events one after another. If one were
  // missing, out of order or incomplete, the copy would differ from what the server returns at the
  // end.
  api::LobbyRecord mirror = lobby;
  for (const api::SseEvent& event : hostEvents) {
    EXPECT_EQ(event.event, api::kLobbyChangedEvent);
    EXPECT_TRUE(api::Apply(mirror, ChangeOf(event))) << event.data;
  }
  EXPECT_EQ(mirror, RecordOf(host.Get(lobby.id)));

  // The guest did not: it hears the others only.
  ASSERT_TRUE(guestStream->WaitEvents(3));
  std::vector<api::SseEvent> guestEvents = guestStream->Events();
  // 3 and 5 are the guest's own changes. A gap in the ids is therefore normal on such a stream and
  // doesn't mean that an event was lost.
  EXPECT_EQ(IdsOf(guestEvents), (std::vector<std::string>{"4", "6", "7"}));
  api::LobbyChange dataChange = ChangeOf(guestEvents[0]);
  // Setting an entry to null in the PATCH removes it, and the event lists it by key under removed,
  // apart from the changed values.
  EXPECT_EQ(dataChange.data.removed, std::vector<std::string>{"plan"});
  EXPECT_EQ(dataChange.data.changed.at("mode").value, "5");
  EXPECT_EQ(ChangeOf(guestEvents[1]).playersJoined.at(0).player.id, third.id);

  // Leaving ends the leaver's stream; the last one out takes the lobby with them.
  Player::Expect200(guest.Send("DELETE", LobbyPath(lobby.id, "/players/" + guest.id)));
  EXPECT_TRUE(guestStream->WaitEnded());
  // Six events came before; the guest's leaving is the seventh.
  ASSERT_TRUE(hostStream->WaitEvents(7));
  // The 1 is a position in the player list before the change, not a count.
  EXPECT_EQ(ChangeOf(hostStream->Events().back()).playersLeft, std::vector<int>{1});
  Player::Expect200(host.Send("DELETE", LobbyPath(lobby.id, "/players/" + host.id)));
  EXPECT_TRUE(hostStream->WaitEnded());
  Answer gone = host.Send("GET", LobbyPath(lobby.id));
  EXPECT_EQ(gone.code(), static_cast<int>(api::ErrorCode::LobbyNotFound)) << gone.body.dump();
  EXPECT_TRUE(Player::Expect200(guest.Send("POST", "/v1/lobbies/query", Json{{"count", 10}}))["results"].empty());
  // Neither is held in a lobby any more.
  Player::Expect200(guest.Send("POST", "/v1/lobbies", NewLobby("again", 2)));
}

TEST(LobbyFlow, TheHostDeletingTheLobbyEndsEveryStreamAfterTheDeletedEvent) {
  Server s;
  Player host(s), guest(s);
  const api::LobbyRecord lobby = RecordOf(host.Create(NewLobby("short-lived", 3)));
  Player::Expect200(guest.Send("POST", LobbyPath(lobby.id, "/join"), Json::object()));
  // Creation made version 1 and the join version 2, so the stream has nothing to catch up on and
  // the deletion is version 3.
  auto stream = guest.Subscribe(lobby.id, false, 2);
  Player::Expect200(host.Send("DELETE", LobbyPath(lobby.id)));
  // Waiting for the end and then finding exactly one event shows that the deletion was delivered
  // before the stream closed.
  ASSERT_TRUE(stream->WaitEnded());
  std::vector<api::SseEvent> events = stream->Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, "3");
  EXPECT_TRUE(ChangeOf(events[0]).deleted);
  EXPECT_EQ(guest.Send("GET", LobbyPath(lobby.id)).code(), static_cast<int>(api::ErrorCode::LobbyNotFound));
  // The deletion must also free the guest, who could otherwise not open a lobby.
  Player::Expect200(guest.Send("POST", "/v1/lobbies", NewLobby("mine now", 2)));
}

TEST(LobbyFlow, TheOldestMemberTakesOverFromALeavingHostAndMayKick) {
  Server s;
  Player first(s), second(s), third(s);
  const api::LobbyRecord lobby = RecordOf(first.Create(NewLobby("hand-over", 4)));
  Player::Expect200(second.Send("POST", LobbyPath(lobby.id, "/join"), Json::object()));
  Player::Expect200(third.Send("POST", LobbyPath(lobby.id, "/join"), Json::object()));
  // Two joins after creation make this version 3. The host's leaving is then 4 and the kick 5, the
  // number checked in the kicked event.
  auto thirdStream = third.Subscribe(lobby.id, false, 3);

  Player::Expect200(first.Send("DELETE", LobbyPath(lobby.id, "/players/" + first.id)));
  ASSERT_TRUE(thirdStream->WaitEvents(1));
  // The new host and the departure arrive in one change, so no member sees a lobby whose host has
  // gone.
  api::LobbyChange handOver = ChangeOf(thirdStream->Events()[0]);
  ASSERT_TRUE(handOver.lobby.hostId.has_value());
  EXPECT_EQ(handOver.lobby.hostId->before, first.id);
  EXPECT_EQ(handOver.lobby.hostId->after, second.id);
  // The first player created the lobby and so stood at position 0.
  EXPECT_EQ(handOver.playersLeft, std::vector<int>{0});

  Player::Expect200(second.Send("POST", LobbyPath(lobby.id, "/heartbeat")));
  // Only the host may send a heartbeat. That the second player's was accepted shows that the role
  // really moved.
  EXPECT_EQ(third.Send("POST", LobbyPath(lobby.id, "/heartbeat")).code(), static_cast<int>(api::ErrorCode::NotTheHost));

  // The new host removes the third: a kick, told to the third alone, which ends its stream.
  Player::Expect200(second.Send("DELETE", LobbyPath(lobby.id, "/players/" + third.id)));
  ASSERT_TRUE(thirdStream->WaitEnded());
  api::SseEvent kicked = thirdStream->Events().back();
  EXPECT_EQ(kicked.event, api::kKickedEvent);
  api::Result<api::LobbyEvent> read = api::ReadLobbyEvent(kicked.event, kicked.data);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(std::get<api::KickedEvent>(*read), (api::KickedEvent{lobby.id, 5}));
  // The lobby still exists, so the kicked player is told that it isn't a member, not that the
  // lobby is gone.
  EXPECT_EQ(third.Send("GET", LobbyPath(lobby.id)).code(), static_cast<int>(api::ErrorCode::NotAMember));
  const api::LobbyRecord now = RecordOf(second.Get(lobby.id));
  EXPECT_EQ(now.hostId, second.id);
  ASSERT_EQ(now.players.size(), 1u);
  EXPECT_EQ(now.availableSlots, 3);
}

TEST(LobbyFlow, QuickJoinAndQueriesOfferOnlyOpenLobbiesThatMatch) {
  Server s;
  Player joiner(s), other(s);
  // Every lobby but "open", "lower" and "password" is closed to outsiders in its own way; the one
  // with a password is listed, for a player who knows it, but never quick-joined.
  std::map<std::string, std::string> ids;
  // The order matters twice: hosts is filled in the same order and is indexed by position below,
  // and creating "open" after "password" decides their tie in the results.
  const std::vector<std::pair<std::string, Json>> lobbies = {
      {"private", {{"isPrivate", true}}},
      {"password", {{"password", "long enough"}}},
      {"locked", Json::object()},
      {"full", {{"maxPlayers", 2}}},
      {"open", Json::object()},
      {"lower", Json::object()},
  };
  std::vector<std::unique_ptr<Player>> hosts;
  for (const auto& [name, extra] : lobbies) {
    // All get level 7 except "lower" with 3, so a closed lobby that is left out was left out for
    // being closed, not for its level.
    Json create = NewLobby(name, 4, {{"level", Indexed(name == "lower" ? "3" : "7", "N1")}});
    // Lays the row's own fields over the defaults; "full", for one, has its 4 places replaced by
    // 2.
    create.update(extra);
    hosts.push_back(std::make_unique<Player>(s));
    ids[name] = RecordOf(hosts.back()->Create(create)).id;
  }
  // Position 2 in the list is "locked". It is locked after creation, by its own host.
  Player::Expect200(hosts[2]->Send("PATCH", LobbyPath(ids["locked"]), Json{{"isLocked", true}}));
  Player filler(s);
  // The host holds one of the two places and this player takes the other.
  Player::Expect200(filler.Send("POST", LobbyPath(ids["full"], "/join"), Json::object()));

  Json sevens = Player::Expect200(
      other.Send("POST", "/v1/lobbies/query", Json{{"count", 100}, {"filters", {Filter("N1", "EQ", "7")}}}));
  // Ties go to the most recently changed.
  EXPECT_EQ(ResultIds(sevens), (std::vector<std::string>{ids["open"], ids["password"]}));
  EXPECT_TRUE(sevens["results"][1]["hasPassword"].get<bool>());
  // Descending by level gives 7, 7, 3. The two sevens keep the order of the tie above, and "lower"
  // comes last.
  Json ordered = Player::Expect200(other.Send(
      "POST", "/v1/lobbies/query", Json{{"count", 100}, {"order", {{"field", "N1"}, {"descending", true}}}}));
  EXPECT_EQ(ResultIds(ordered), (std::vector<std::string>{ids["open"], ids["password"], ids["lower"]}));
  // A filter can also name a property of the lobby itself. Three lobbies pass with 3 free places;
  // ascending order puts level 3 first, and a count of 1 cuts off the rest.
  Json roomy = Player::Expect200(other.Send(
      "POST", "/v1/lobbies/query",
      Json{{"count", 1}, {"filters", {Filter("availableSlots", "GE", "3")}}, {"order", {{"field", "N1"}}}}));
  EXPECT_EQ(ResultIds(roomy), std::vector<std::string>{ids["lower"]});

  const api::LobbyRecord joined = RecordOf(Player::Expect200(
      joiner.Send("POST", "/v1/lobbies/quick-join", Json{{"filters", {Filter("N1", "GE", "5")}}})));
  // Among the lobbies of level 5 or more, "password" is open to queries but not to quick-join,
  // which leaves "open".
  EXPECT_EQ(joined.id, ids["open"]);
  EXPECT_EQ(joined.players.back().id, joiner.id);
  // Finding nothing is a 404 with its own code, so a client can tell it from a lobby that has
  // disappeared.
  Answer none = other.Send("POST", "/v1/lobbies/quick-join", Json{{"filters", {Filter("N1", "GT", "100")}}});
  EXPECT_EQ(none.status, 404);
  EXPECT_EQ(none.code(), static_cast<int>(api::ErrorCode::NoOpenLobby));
}

TEST(LobbyFlow, ALobbyWithoutHeartbeatsIsHiddenAndAnHourLaterDeleted) {
  Server s;
  Player host(s), guest(s), outsider(s);
  const api::LobbyRecord lobby = RecordOf(host.Create(NewLobby("sleepy", 4)));
  Player::Expect200(guest.Send("POST", LobbyPath(lobby.id, "/join"), Json::object()));
  auto stream = guest.Subscribe(lobby.id, false, 2);
  const Json query{{"count", 10}};
  EXPECT_EQ(ResultIds(Player::Expect200(outsider.Send("POST", "/v1/lobbies/query", query))),
            std::vector<std::string>{lobby.id});

  // 31 seconds without a heartbeat are enough to drop the lobby from queries and from quick-join,
  // without deleting it.
  s.now += 31'000;
  EXPECT_TRUE(ResultIds(Player::Expect200(outsider.Send("POST", "/v1/lobbies/query", query))).empty());
  EXPECT_EQ(outsider.Send("POST", "/v1/lobbies/quick-join", Json::object()).code(),
            static_cast<int>(api::ErrorCode::NoOpenLobby));
  // A single heartbeat lists the lobby again at once, and the time without one starts anew from
  // here.
  Player::Expect200(host.Send("POST", LobbyPath(lobby.id, "/heartbeat")));
  EXPECT_EQ(ResultIds(Player::Expect200(outsider.Send("POST", "/v1/lobbies/query", query))),
            std::vector<std::string>{lobby.id});
  // Members still reach an inactive lobby until the hour is up.
  s.now += 31'000 + 3'500'000;
  // 3,531,000 ms after the last heartbeat, still short of an hour.
  EXPECT_EQ(RecordOf(guest.Get(lobby.id)).id, lobby.id);

  // Now 3,731,000 ms without a heartbeat: more than an hour even if counted from when the lobby
  // was hidden. No request follows before the wait, so the server has to delete it unasked.
  s.now += 200'000;
  ASSERT_TRUE(stream->WaitEnded());
  std::vector<api::SseEvent> events = stream->Events();
  // A single event means that neither hiding the lobby nor the heartbeat was sent to members as a
  // change.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(ChangeOf(events[0]).deleted);
  EXPECT_EQ(host.Send("GET", LobbyPath(lobby.id)).code(), static_cast<int>(api::ErrorCode::LobbyNotFound));
}

TEST(LobbyFlow, AStreamResumesAfterADroppedLinkWithoutLosingAnEvent) {
  Server s;
  Player host(s), guest(s);
  const api::LobbyRecord lobby = RecordOf(host.Create(NewLobby("flaky link", 4)));
  const api::LobbyRecord joined =
      RecordOf(Player::Expect200(guest.Send("POST", LobbyPath(lobby.id, "/join"), Json::object())));
  auto stream = guest.Subscribe(lobby.id, false, joined.version);
  // Each call is one PATCH by the host and so raises the version by one; with the guest joined at
  // 2, the three calls make 3, 4 and 5.
  auto change = [&](const std::string& value) {
    Player::Expect200(host.Send("PATCH", LobbyPath(lobby.id), Json{{"data", {{"round", Value(value)}}}}));
  };
  change("1");
  ASSERT_TRUE(stream->WaitEvents(1));
  // The guest remains a member while its link is down, so the next two changes are ones it has
  // missed.
  stream->Drop();
  change("2");
  change("3");

  // Resumes from the id of the last event received, 3, just as a client would after losing its
  // connection.
  auto resumed = guest.Subscribe(lobby.id, false, std::stoull(stream->Events().back().id));
  ASSERT_TRUE(resumed->WaitEvents(2));
  EXPECT_EQ(IdsOf(resumed->Events()), (std::vector<std::string>{"4", "5"}));
  // Applying the events from before and after the drop to one copy proves that the two streams
  // join without a gap or a repeat.
  api::LobbyRecord mirror = joined;
  for (const api::SseEvent& event : stream->Events()) ASSERT_TRUE(api::Apply(mirror, ChangeOf(event)));
  for (const api::SseEvent& event : resumed->Events()) ASSERT_TRUE(api::Apply(mirror, ChangeOf(event)));
  EXPECT_EQ(mirror, RecordOf(guest.Get(lobby.id)));

  // A version the lobby never had cannot be resumed from: the client is told to fetch again.
  auto ahead = guest.Subscribe(lobby.id, false, 99);
  ASSERT_TRUE(ahead->WaitEvents(1));
  EXPECT_EQ(ahead->Events()[0].event, api::kResyncEvent);
  // The resync event carries the lobby's current version, 5, from which the client can go on after
  // fetching.
  EXPECT_EQ(ahead->Events()[0].id, "5");
}

TEST(LobbyFlow, AResumeFromBeyondTheKeptHistoryIsAResyncAndTheStreamGoesOn) {
  LobbyOptions options = Server::Quick();
  // Keeps two changes, so a few updates are enough to push out the one the guest needs.
  options.rules.historyLength = 2;
  Server s(options);
  Player host(s), guest(s);
  const api::LobbyRecord lobby = RecordOf(host.Create(NewLobby("short memory", 4)));
  Player::Expect200(guest.Send("POST", LobbyPath(lobby.id, "/join"), Json::object()));
  // Creation and join were versions 1 and 2, so these three changes are 3, 4 and 5.
  for (const char* value : {"a", "b", "c"}) {
    Player::Expect200(host.Send("PATCH", LobbyPath(lobby.id), Json{{"data", {{"k", Value(value)}}}}));
  }
  // Versions 4 and 5 are kept; a member last sent version 2 has missed 3.
  auto stream = guest.Subscribe(lobby.id, false, 2);
  ASSERT_TRUE(stream->WaitEvents(1));
  // One resync takes the place of all the missed changes: sending 4 and 5 without 3 would leave
  // the guest with a wrong copy.
  api::SseEvent resync = stream->Events()[0];
  EXPECT_EQ(resync.event, api::kResyncEvent);
  api::Result<api::LobbyEvent> read = api::ReadLobbyEvent(resync.event, resync.data);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(std::get<api::ResyncEvent>(*read).version, 5u);
  Player::Expect200(host.Send("PATCH", LobbyPath(lobby.id), Json{{"data", {{"k", Value("d")}}}}));
  ASSERT_TRUE(stream->WaitEvents(2));
  // The stream stays open after the resync and carries on with the next change, so the client
  // needn't subscribe again.
  EXPECT_EQ(stream->Events()[1].id, "6");
  // Resuming from the oldest version still kept loses nothing.
  auto kept = guest.Subscribe(lobby.id, false, 4);
  // After the last change, 5 and 6 are the versions kept, just what a member last sent 4 still
  // needs.
  ASSERT_TRUE(kept->WaitEvents(2));
  EXPECT_EQ(IdsOf(kept->Events()), (std::vector<std::string>{"5", "6"}));
}

TEST(LobbyFlow, AMemberHasOneStreamAQuietOneHearsCommentsAndStopEndsThemAll) {
  Server s;
  Player host(s), guest(s);
  const api::LobbyRecord lobby = RecordOf(host.Create(NewLobby("streams", 4)));
  Player::Expect200(guest.Send("POST", LobbyPath(lobby.id, "/join"), Json::object()));
  auto first = guest.Subscribe(lobby.id, false);
  auto second = guest.Subscribe(lobby.id, false);
  // The newer subscription replaces the older one. The status of 200 shows that the first had been
  // accepted and was ended later, not refused.
  EXPECT_TRUE(first->WaitEnded());
  EXPECT_EQ(first->Status(), 200);
  EXPECT_FALSE(second->Ended());
  // Comments are sent while nothing happens in the lobby. Waiting for three shows that they
  // repeat.
  EXPECT_TRUE(Eventually([&] { return second->Comments() >= 3; }));
  auto hostStream = host.Subscribe(lobby.id, true);
  // The guest's second stream and the host's; the replaced one no longer counts.
  EXPECT_EQ(s.server->lobbies().streams().OpenCount(), 2u);

  s.server->Stop();
  EXPECT_TRUE(second->WaitEnded());
  EXPECT_TRUE(hostStream->WaitEnded());
  // Comments aren't events, and stopping the server doesn't announce itself as one, so a client
  // isn't led to think that the lobby was changed or deleted.
  EXPECT_TRUE(second->Events().empty());
}

}  // namespace
}  // namespace services::server::lobby::testing
