// Every way a lobby call is refused: each a real request answered with its own code, and every
// lobby just as it was afterwards.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "tests/services/server/lobby/LobbyServer.h"

namespace services::server::lobby::testing {
namespace {

using api::ErrorCode;

// Thirteen characters, long enough to be accepted when `main` is created. The table's "wrong
// horse" also has an acceptable length, so it is refused for not matching, while "short" is
// refused for its form.
constexpr const char* kPassword = "correct horse";

// The entry names no index slot, so many of them can be added at once without clashing over a
// slot, and their number is what gets tested.
Json Value(const std::string& value, const std::string& visibility = "public") {
  return {{"value", value}, {"visibility", visibility}};
}

// The value stays a string even for slots read as numbers: "777" in N1 is what the filters below
// look for, and "x" in N2 is refused as not a number.
Json Indexed(const std::string& value, const std::string& slot) {
  return {{"value", value}, {"visibility", "public"}, {"index", slot}};
}

// Lobbies that stay active however far the table moves the clock, so that what refuses a call is
// the rule the case names and never inactivity.
LobbyOptions Patient() {
  // Starting from `Quick` keeps its short sweep interval, so sweeps still run during these tests
  // and the limit set next is what keeps the lobbies active.
  LobbyOptions options = Server::Quick();
  // The refusal table has 58 rows of 10.1 s each, about 586 s of lobby time, against a limit here
  // of 86,400,000 ms. More rows are fine as long as their sum stays well under a day.
  options.rules.inactiveAfterMs = 24LL * 3600 * 1000;
  return options;
}

// One lobby of each kind a refusal needs, and the players around them.
struct Setting {
  // The players sign in while the members are initialised, so they all have ids and tokens before
  // the body creates the first lobby.
  explicit Setting(Server& server)
      : s(server), host(s), member(s), member2(s), outsider(s), lockedHost(s), fullHost(s), fullMember(s),
        privateHost(s) {
    // `main` ends up with three members in four places. The free place means a join refused there
    // is not about fullness, and the three members are what make a `maxPlayers` of 2 too small.
    // Its two data entries, one of them holding slot N1, are what the slot clash and the 32-entry
    // row build on.
    main = RecordOf(host.Create({{"name", "main"},
                                 {"maxPlayers", 4},
                                 {"password", kPassword},
                                 {"data", {{"a", Indexed("1", "N1")}, {"b", Value("plan", "member")}}}}))
               .id;
    for (Player* p : {&member, &member2}) {
      Player::Expect200(p->Send("POST", "/v1/lobbies/" + main + "/join", Json{{"password", kPassword}}));
    }
    locked = RecordOf(lockedHost.Create({{"name", "locked"}, {"maxPlayers", 4}})).id;
    // The lock goes on while three of the four places are free and no password is set, so a
    // refused join can be put down to the lock.
    Player::Expect200(lockedHost.Send("PATCH", "/v1/lobbies/" + locked, Json{{"isLocked", true}}));
    // The host and one joiner fill both places. With no lock and no password, fullness is the
    // reason left to refuse a third player.
    full = RecordOf(fullHost.Create({{"name", "full"}, {"maxPlayers", 2}})).id;
    Player::Expect200(fullMember.Send("POST", "/v1/lobbies/" + full + "/join", Json::object()));
    // The 777 in N1 differs from the 1 that `main` holds there, so a filter for 777 matches this
    // lobby alone among the four. The answer is kept as JSON, and `at` throws if the id or code is
    // missing, which stops the test during setup.
    Json hidden = privateHost.Create(
        {{"name", "hidden"}, {"maxPlayers", 4}, {"isPrivate", true}, {"data", {{"level", Indexed("777", "N1")}}}});
    privateLobby = hidden.at("id");
    privateCode = hidden.at("lobbyCode");
  }

  // Goes straight to the store instead of through HTTP, so taking a snapshot neither uses up a
  // player's quota nor moves the clock. Each lobby is read as its own host, who is a member and
  // may see it.
  std::map<std::string, api::LobbyRecord> Snapshot() {
    std::map<std::string, api::LobbyRecord> lobbies;
    LobbyStore& store = s.server->lobbies().store();
    // The first pair is spelled out so that the list's element type can be deduced; the braced
    // pairs after it are converted to that type.
    for (auto [id, hostId] : {std::pair{main, host.id}, {locked, lockedHost.id}, {full, fullHost.id},
                              {privateLobby, privateHost.id}}) {
      api::Result<api::LobbyRecord> record = store.Get(id, hostId);
      EXPECT_TRUE(record.ok()) << id;
      // A lobby that can't be read is left out of the map, so the comparison with the baseline
      // fails as well.
      if (record) lobbies[id] = *record;
    }
    return lobbies;
  }

  // The players keep a reference to the server too, so the `Server` has to be declared before the
  // `Setting` and outlive it.
  Server& s;
  Player host, member, member2, outsider, lockedHost, fullHost, fullMember, privateHost;
  std::string main, locked, full, privateLobby, privateCode;
};

struct Case {
  const char* name;
  // Points into the `Setting`, which must therefore outlive the table.
  Player* who;
  std::string method;
  std::string path;
  std::string body;
  int status;
  ErrorCode code;
  // Unset means the player's own token is sent. A value replaces the headers entirely: an empty
  // `Headers{}` sends no Authorization at all, and a row that needs an extra header has to repeat
  // the token, as the Last-Event-ID row does.
  std::optional<httplib::Headers> headers = std::nullopt;
};

TEST(LobbyRefusals, EachIsItsOwnCodeAndChangesNothing) {
  Server s(Patient());
  Setting w(s);
  const std::string lobby = "/v1/lobbies/" + w.main;
  // Starts from a body that is valid as it stands and overrides or adds keys, so a row gets one
  // thing wrong. For example, `create({{"maxPlayers", 9}})` keeps the name "mine" and turns the 4
  // into 9.
  const auto create = [](const Json& changes) {
    Json body{{"name", "mine"}, {"maxPlayers", 4}};
    // `create({})` arrives here as JSON null rather than an empty object, and `update` throws on
    // null. Skipping it sends the valid body unchanged, which the "second lobby" row needs.
    if (changes.is_object()) body.update(changes);
    return body.dump();
  };
  Json manyEntries = Json::object();
  // These 31 entries stay under the limit of 32 by themselves. Merged with the `a` and `b` that
  // `main` already has they make 33, so the row shows that the merged total is what counts.
  for (int i = 0; i < 31; ++i) manyEntries["k" + std::to_string(i)] = Value("v");
  std::string unknownCode = "ZZZZZZ";
  if (unknownCode == w.privateCode) unknownCode = "YYYYYY";

  // The rows copy ids and tokens, so they can't be built before the `Setting`. Each keeps the rest
  // of its request acceptable, so that the named rule answers: "join again" sends the right
  // password and "second lobby" a valid body. A new row should do the same, or an earlier check
  // may answer with another code.
  const std::vector<Case> cases = {
      // Who is asking.
      {"no token", &w.host, "GET", lobby, "", 401, ErrorCode::TokenMissing, httplib::Headers{}},
      {"unknown token", &w.host, "GET", lobby, "", 401, ErrorCode::TokenInvalid,
       httplib::Headers{{"Authorization", "Bearer nobody"}}},
      {"not a bearer token", &w.host, "PATCH", lobby, R"({"isLocked":true})", 401, ErrorCode::TokenInvalid,
       httplib::Headers{{"Authorization", "Basic " + w.host.token}}},
      // Host-only calls by a member.
      {"member writes lobby data", &w.member, "PATCH", lobby, R"({"data":{"a":null}})", 403, ErrorCode::NotTheHost},
      {"member locks", &w.member, "PATCH", lobby, R"({"isLocked":true})", 403, ErrorCode::NotTheHost},
      {"member deletes", &w.member, "DELETE", lobby, "", 403, ErrorCode::NotTheHost},
      {"member heartbeats", &w.member, "POST", lobby + "/heartbeat", "", 403, ErrorCode::NotTheHost},
      {"member kicks the host", &w.member, "DELETE", lobby + "/players/" + w.host.id, "", 403, ErrorCode::NotTheHost},
      {"member writes another's data", &w.member, "PATCH", lobby + "/players/" + w.member2.id,
       R"({"data":{"x":{"value":"1","visibility":"public"}}})", 403, ErrorCode::NotThatPlayer},
      {"member sets another's connection", &w.member, "PATCH", lobby + "/players/" + w.host.id,
       R"({"connectionInfo":"elsewhere"})", 403, ErrorCode::NotThatPlayer},
      // Outsiders.
      {"outsider reads", &w.outsider, "GET", lobby, "", 403, ErrorCode::NotAMember},
      {"outsider subscribes", &w.outsider, "GET", lobby + "/events", "", 403, ErrorCode::NotAMember},
      {"outsider updates", &w.outsider, "PATCH", lobby, R"({"name":"taken"})", 403, ErrorCode::NotAMember},
      {"outsider writes own data there", &w.outsider, "PATCH", lobby + "/players/" + w.outsider.id, R"({})", 403,
       ErrorCode::NotAMember},
      {"outsider removes a member", &w.outsider, "DELETE", lobby + "/players/" + w.member.id, "", 403,
       ErrorCode::NotAMember},
      // Passwords.
      {"no password", &w.outsider, "POST", lobby + "/join", "{}", 403, ErrorCode::PasswordMissing},
      {"wrong password", &w.outsider, "POST", lobby + "/join", R"({"password":"wrong horse"})", 403,
       ErrorCode::PasswordIncorrect},
      {"wrong password by code", &w.outsider, "POST", "/v1/lobbies/join-by-code",
       Json{{"code", RecordOf(w.host.Get(w.main)).lobbyCode}, {"password", "wrong horse"}}.dump(), 403,
       ErrorCode::PasswordIncorrect},
      {"short password", &w.outsider, "POST", lobby + "/join", R"({"password":"short"})", 400,
       ErrorCode::PasswordInvalid},
      {"long password", &w.outsider, "POST", lobby + "/join", Json{{"password", std::string(65, 'p')}}.dump(), 400,
       ErrorCode::PasswordInvalid},
      {"short new password", &w.host, "PATCH", lobby, R"({"password":"short"})", 400, ErrorCode::PasswordInvalid},
      {"short password at creation", &w.outsider, "POST", "/v1/lobbies", create({{"password", "1234567"}}), 400,
       ErrorCode::PasswordInvalid},
      // Lobbies that take no one.
      {"full", &w.outsider, "POST", "/v1/lobbies/" + w.full + "/join", "{}", 409, ErrorCode::LobbyFull},
      {"locked", &w.outsider, "POST", "/v1/lobbies/" + w.locked + "/join", "{}", 409, ErrorCode::LobbyLocked},
      {"private, quick-joined", &w.outsider, "POST", "/v1/lobbies/quick-join",
       R"({"filters":[{"field":"N1","op":"EQ","value":"777"}]})", 404, ErrorCode::NoOpenLobby},
      {"second lobby", &w.member, "POST", "/v1/lobbies", create({}), 409, ErrorCode::AlreadyInALobby},
      {"second join", &w.member, "POST", "/v1/lobbies/" + w.locked + "/join", "{}", 409, ErrorCode::AlreadyInALobby},
      {"join again", &w.member, "POST", lobby + "/join", Json{{"password", kPassword}}.dump(), 409,
       ErrorCode::AlreadyInALobby},
      {"second quick join", &w.member, "POST", "/v1/lobbies/quick-join", "{}", 409, ErrorCode::AlreadyInALobby},
      // Unknown lobbies, codes and players.
      {"unknown lobby", &w.host, "GET", "/v1/lobbies/nowhere", "", 404, ErrorCode::LobbyNotFound},
      {"unknown lobby joined", &w.outsider, "POST", "/v1/lobbies/nowhere/join", "{}", 404, ErrorCode::LobbyNotFound},
      {"unknown lobby's events", &w.host, "GET", "/v1/lobbies/nowhere/events", "", 404, ErrorCode::LobbyNotFound},
      {"unknown lobby heartbeat", &w.host, "POST", "/v1/lobbies/nowhere/heartbeat", "", 404,
       ErrorCode::LobbyNotFound},
      {"unknown lobby deleted", &w.host, "DELETE", "/v1/lobbies/nowhere", "", 404, ErrorCode::LobbyNotFound},
      {"unknown code", &w.outsider, "POST", "/v1/lobbies/join-by-code", Json{{"code", unknownCode}}.dump(), 404,
       ErrorCode::LobbyCodeNotFound},
      {"unknown player removed", &w.host, "DELETE", lobby + "/players/nobody", "", 404, ErrorCode::PlayerNotFound},
      // Bodies that are not what the route reads.
      {"not JSON", &w.outsider, "POST", "/v1/lobbies", "{oops", 400, ErrorCode::InvalidJson},
      {"not an object", &w.outsider, "POST", "/v1/lobbies", "[]", 400, ErrorCode::InvalidJson},
      {"oversized body", &w.outsider, "POST", "/v1/lobbies", create({{"pad", std::string(70 * 1024, 'x')}}), 413,
       ErrorCode::BodyTooLarge},
      {"name of a number", &w.outsider, "POST", "/v1/lobbies", create({{"name", 5}}), 400, ErrorCode::InvalidField},
      {"no name", &w.outsider, "POST", "/v1/lobbies", R"({"maxPlayers":4})", 400, ErrorCode::InvalidField},
      {"overlong name", &w.outsider, "POST", "/v1/lobbies", create({{"name", std::string(65, 'n')}}), 400,
       ErrorCode::InvalidField},
      {"overlong data value", &w.outsider, "POST", "/v1/lobbies",
       create({{"data", {{"k", Value(std::string(2049, 'v'))}}}}), 400, ErrorCode::InvalidField},
      {"nine players", &w.outsider, "POST", "/v1/lobbies", create({{"maxPlayers", 9}}), 400, ErrorCode::InvalidField},
      {"privacy as text", &w.outsider, "POST", "/v1/lobbies", create({{"isPrivate", "yes"}}), 400,
       ErrorCode::InvalidField},
      {"index slot not a number", &w.outsider, "POST", "/v1/lobbies", create({{"data", {{"k", Indexed("x", "N2")}}}}),
       400, ErrorCode::InvalidField},
      {"count of none", &w.outsider, "POST", "/v1/lobbies/query", R"({"count":0})", 400, ErrorCode::InvalidField},
      {"count too high", &w.outsider, "POST", "/v1/lobbies/query", R"({"count":101})", 400, ErrorCode::InvalidField},
      {"count as text", &w.outsider, "POST", "/v1/lobbies/query", R"({"count":"ten"})", 400, ErrorCode::InvalidField},
      {"unknown filter field", &w.outsider, "POST", "/v1/lobbies/query",
       R"({"count":5,"filters":[{"field":"N9","op":"EQ","value":"1"}]})", 400, ErrorCode::InvalidField},
      {"filter not a number", &w.outsider, "POST", "/v1/lobbies/query",
       R"({"count":5,"filters":[{"field":"N1","op":"EQ","value":"one"}]})", 400, ErrorCode::InvalidField},
      {"code of look-alikes", &w.outsider, "POST", "/v1/lobbies/join-by-code", R"({"code":"O0I1L5"})", 400,
       ErrorCode::InvalidField},
      {"two keys on one slot", &w.host, "PATCH", lobby, Json{{"data", {{"c", Indexed("2", "N1")}}}}.dump(), 400,
       ErrorCode::InvalidField},
      {"over 32 entries after the merge", &w.host, "PATCH", lobby, Json{{"data", manyEntries}}.dump(), 400,
       ErrorCode::InvalidField},
      {"fewer places than members", &w.host, "PATCH", lobby, R"({"maxPlayers":2})", 400, ErrorCode::InvalidField},
      {"overlong connection info", &w.member, "PATCH", lobby + "/players/" + w.member.id,
       Json{{"connectionInfo", std::string(513, 'c')}}.dump(), 400, ErrorCode::InvalidField},
      {"allocation id outside its alphabet", &w.member, "PATCH", lobby + "/players/" + w.member.id,
       R"({"allocationId":"a b"})", 400, ErrorCode::InvalidField},
      {"resume from no version", &w.member, "GET", lobby + "/events", "", 400, ErrorCode::InvalidField,
       httplib::Headers{{"Authorization", "Bearer " + w.member.token}, {"Last-Event-ID", "soon"}}},
  };

  // Taken once, before the first row. Every row is compared with this same baseline, so after a
  // row that does change something the later rows fail too, and the first failure names the
  // culprit.
  const std::map<std::string, api::LobbyRecord> before = w.Snapshot();
  // The snapshot covers just the four known lobbies. The count catches a refused creation that
  // left a new lobby behind.
  const std::size_t lobbies = s.server->lobbies().store().Count();
  for (const Case& c : cases) {
    // Far enough apart that no quota answers in the rule's place.
    s.now += 10'100;
    // `Burst` sends the body text as it is, which the broken JSON in "{oops" needs, and it takes
    // replacement headers. `Send` offers neither and would move the clock again.
    Answer answer = c.who->Burst(c.method, c.path, c.body, c.headers);
    // These checks don't end the test, so the remaining rows still run. A request with no reply at
    // all shows up here as status 0.
    EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body.dump();
    // Several rules share a status, such as 403 for both a wrong password and a non-member, so the
    // code is what tells them apart. It reads as 0 when the body carries none.
    EXPECT_EQ(answer.code(), static_cast<int>(c.code)) << c.name << ": " << answer.body.dump();
    EXPECT_EQ(w.Snapshot(), before) << c.name;
    EXPECT_EQ(s.server->lobbies().store().Count(), lobbies) << c.name;
  }

  // A private lobby is never listed, but its code lets a player in: it was the privacy that refused.
  Json found = Player::Expect200(w.outsider.Send(
      "POST", "/v1/lobbies/query", Json{{"count", 100}, {"filters", {{{"field", "N1"}, {"op", "EQ"}, {"value", "777"}}}}}));
  // This is the filter that the quick-join row used. The value 777 is held by the private lobby,
  // so an empty list means it was hidden, not that nothing matched.
  EXPECT_TRUE(found["results"].empty());
  // Comes after the loop because it changes the private lobby. Its success also shows that no
  // refused row had quietly put the outsider into a lobby, since that would be answered with
  // AlreadyInALobby.
  Player::Expect200(w.outsider.Send("POST", "/v1/lobbies/join-by-code", Json{{"code", w.privateCode}}));
  // And the server still answers as before.
  Player late(s);
  // A new player is needed because the outsider has just joined a lobby and could no longer create
  // one.
  Player::Expect200(late.Send("POST", "/v1/lobbies", Json{{"name", "after all that"}, {"maxPlayers", 2}}));
}

TEST(LobbyRefusals, OverQuotaIsTooManyRequestsWithRetryAfterAndChangesNothing) {
  Server s(Patient());
  Setting w(s);
  const std::string lobby = "/v1/lobbies/" + w.main;
  struct Burst {
    const char* name;
    Player* who;
    std::string method;
    std::string path;
    std::string body;
    // The call after these must get 429. For "create", two calls are answered with AlreadyInALobby
    // because the member is already in `main`, and the third is stopped by the quota.
    int allowed;  // calls of that kind let through in one window
  };
  // Each allowed call is itself refused or changes nothing, so only the quota is seen.
  const std::vector<Burst> bursts = {
      {"query", &w.outsider, "POST", "/v1/lobbies/query", R"({"count":1})", 1},
      {"create", &w.member, "POST", "/v1/lobbies", R"({"name":"again","maxPlayers":2})", 2},
      {"join", &w.member, "POST", lobby + "/join", R"({"password":"correct horse"})", 2},
      {"quick join", &w.member, "POST", "/v1/lobbies/quick-join", "{}", 1},
      {"get", &w.member, "GET", lobby, "", 1},
      {"update lobby", &w.host, "PATCH", lobby, "{}", 5},
      {"update player", &w.member, "PATCH", lobby + "/players/" + w.member.id, "{}", 5},
      {"leave", &w.host, "DELETE", lobby + "/players/nobody", "", 5},
      {"heartbeat", &w.host, "POST", lobby + "/heartbeat", "", 5},
  };
  const std::map<std::string, api::LobbyRecord> before = w.Snapshot();
  for (const Burst& b : bursts) {
    // Moves on once per kind, so calls made earlier no longer count against the quota. `Burst`
    // leaves the clock alone, so all the calls of one kind happen at the same lobby time.
    s.now += 31'000;
    for (int i = 0; i < b.allowed; ++i) {
      // Allowed calls have different answers, 200 for "get" and 409 for "create" for instance, so
      // the check is merely that the quota did not answer.
      EXPECT_NE(b.who->Burst(b.method, b.path, b.body).status, 429) << b.name << " call " << i;
    }
    Answer refused = b.who->Burst(b.method, b.path, b.body);
    EXPECT_EQ(refused.status, 429) << b.name;
    EXPECT_EQ(refused.code(), static_cast<int>(ErrorCode::RateLimited)) << b.name;
    // `atoi` gives 0 for an empty string, so a missing Retry-After header fails here just as a
    // zero wait would.
    EXPECT_GE(std::atoi(refused.retryAfter.c_str()), 1) << b.name;
  }
  // Heartbeats leave the record alone; everything else above was refused.
  EXPECT_EQ(w.Snapshot(), before);
}

TEST(LobbyRefusals, TheLogOfAWholeSessionHoldsNoTokenPasswordOrConnectionInfo) {
  // Declared before the server and outside its block, so the capture covers startup, sign-ins and
  // shutdown as well as the calls.
  engine::LogCapture log;
  const std::string password = "sesame street 42";
  const std::string connection = "udp://198.51.100.23:40123#k=Zm9vYmFy";
  // Filled inside the block but kept outside it, because the players are gone by the time the log
  // is searched.
  std::vector<std::string> tokens;
  {
    Server s;
    Player host(s), guest(s);
    tokens = {host.token, guest.token};
    const std::string id = RecordOf(host.Create({{"name", "quiet"}, {"maxPlayers", 2}, {"password", password}})).id;
    auto stream = host.Subscribe(id, false, 1);
    // A refused password is sent on purpose: the refusal path must not log what the player typed,
    // and the text is searched for below.
    EXPECT_EQ(guest.Send("POST", "/v1/lobbies/" + id + "/join", Json{{"password", "not the one"}}).code(),
              static_cast<int>(ErrorCode::PasswordIncorrect));
    Player::Expect200(guest.Send("POST", "/v1/lobbies/" + id + "/join", Json{{"password", password}}));
    Player::Expect200(guest.Send("PATCH", "/v1/lobbies/" + id + "/players/" + guest.id,
                                 Json{{"connectionInfo", connection}}));
    // The new password contains the old one, so searching the log for the old text finds either of
    // them.
    Player::Expect200(host.Send("PATCH", "/v1/lobbies/" + id, Json{{"password", password + "!"}}));
    // The host's own password change is not sent back to it.
    ASSERT_TRUE(stream->WaitEvents(2));
    // Shows that the connection info really passed through the server, so its absence from the log
    // means something.
    EXPECT_NE(stream->Events()[1].data.find("198.51.100.23"), std::string::npos);  // members are told it
    Player::Expect200(guest.Send("DELETE", "/v1/lobbies/" + id + "/players/" + guest.id));
  }
  // One line is the guest's connection info, the other the host's password change. Without this
  // check, a capture that recorded nothing would pass the search below.
  EXPECT_EQ(log.Count(engine::LogLevel::Info, "PATCH /v1/lobbies/"), 2);
  std::vector<std::string> secrets = tokens;
  // The address is also searched for by itself, to catch a line that logs just part of the
  // connection info.
  for (const std::string& s : {password, std::string("not the one"), connection, std::string("198.51.100.23")}) {
    secrets.push_back(s);
  }
  for (const engine::LogLine& line : log.Lines()) {
    for (const std::string& secret : secrets) {
      EXPECT_EQ(line.message.find(secret), std::string::npos) << line.message;
    }
  }
}

}  // namespace
}  // namespace services::server::lobby::testing
