/*
 * Runs the relay routes of a real server over loopback HTTP, then checks over UDP that what they
 * hand out works. RelayServed gives a test its own server and client, and its SignIn supplies the
 * bearer headers that tell one player from another. The first test follows a connection through:
 * allocate, fetch the join code, join, bind both sockets, exchange datagrams. The second sends a
 * table of requests that must be refused, then checks that the allocation's owner is still served.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>

#include "services/api/FieldReader.h"
#include "services/api/Records.h"
#include "services/server/ServicesServer.h"
#include "tests/services/server/relay/RelayTestSupport.h"

namespace services::server {
namespace {

using api::ErrorCode;
using relaytest::UdpSocket;

// Construction either yields a listening server with a client pointed at it or throws, so a test
// body can use both at once.
struct RelayServed {
  RelayServed() {
    ServerOptions options;
    // Port 0 lets the system choose a free port, so tests running side by side don't collide. The
    // number is known only after Start, which is why the client is built last, from Port().
    options.port = 0;
    options.relayPort = 0;
    options.threads = 4;
    server = std::make_unique<ServicesServer>(options);
    std::string error;
    // gtest's ASSERT macros return from the enclosing function and can't be used in a constructor,
    // so a failed start is thrown and the test fails with the server's own message.
    if (!server->Start(error)) throw std::runtime_error(error);
    client = std::make_unique<httplib::Client>("127.0.0.1", server->Port());
  }

  // Sends no session token, so each call signs in as a new player. The tests rely on this to get a
  // host and a joiner, or an owner and a stranger, from the same client.
  httplib::Headers SignIn() {
    auto res = client->Post("/v1/auth/anonymous", R"({"profile":"player"})", "application/json");
    auto signedIn = api::ParseRecord<api::SignInResponse>(res->body);
    return {{"Authorization", "Bearer " + signedIn->sessionToken}};
  }

  // Declared before the client, so it is destroyed after it: the client closes its connection
  // while the server still exists.
  std::unique_ptr<ServicesServer> server;
  std::unique_ptr<httplib::Client> client;
};

// Goes through int so that a mismatch prints as two plain numbers.
int CodeOf(const httplib::Result& res) { return static_cast<int>(api::ParseRecord<api::ErrorBody>(res->body)->code); }

TEST(RelayRoutes, AHostAndAJoinerGetWhatTheyNeedToReachEachOtherThroughTheRelay) {
  RelayServed s;
  const httplib::Headers host = s.SignIn();
  const httplib::Headers joiner = s.SignIn();

  // One connection is enough here, since a single joiner binds to this allocation.
  auto made = s.client->Post("/v1/relay/allocations", host, R"({"maxConnections":1})", "application/json");
  ASSERT_EQ(made->status, 200) << made->body;
  auto allocation = api::ParseRecord<api::RelayAllocationResponse>(made->body);
  ASSERT_TRUE(allocation) << allocation.error().message;
  ASSERT_EQ(allocation->serverEndpoints.size(), 1u);
  const api::ServerEndpoint& endpoint = allocation->serverEndpoints[0];
  EXPECT_EQ(endpoint.connectionType, "udp");
  EXPECT_EQ(endpoint.host, "127.0.0.1");
  EXPECT_FALSE(endpoint.secure);
  // The same address is given twice, in the endpoint list and as relayServer, and the two must
  // agree.
  EXPECT_EQ(allocation->relayServer.ipv4, "127.0.0.1");
  EXPECT_EQ(allocation->relayServer.port, endpoint.port);

  const std::string codePath = "/v1/relay/allocations/" + allocation->allocationId + "/join-code";
  auto code = api::ParseRecord<api::JoinCodeResponse>(s.client->Post(codePath, host, "", "application/json")->body);
  ASSERT_TRUE(code);
  auto again = api::ParseRecord<api::JoinCodeResponse>(s.client->Post(codePath, host, "", "application/json")->body);
  EXPECT_EQ(again->joinCode, code->joinCode) << "one code per allocation";

  api::Json join{{"joinCode", code->joinCode}};
  auto joined = s.client->Post("/v1/relay/join", joiner, api::Dump(join), "application/json");
  ASSERT_EQ(joined->status, 200) << joined->body;
  auto grant = api::ParseRecord<api::RelayJoinResponse>(joined->body);
  ASSERT_TRUE(grant);
  // The joiner gets an allocation id of its own. What ties it to the host is hostConnectionData,
  // which must equal the host's connectionData exactly.
  EXPECT_NE(grant->allocationId, allocation->allocationId);
  EXPECT_EQ(grant->hostConnectionData, allocation->connectionData);
  EXPECT_EQ(grant->serverEndpoints.at(0).port, endpoint.port);

  // Both bind with what the routes gave them, and a datagram goes each way.
  const auto port = static_cast<std::uint16_t>(endpoint.port);
  UdpSocket hostSocket;
  UdpSocket joinerSocket;
  // A host has no one to name, so the third value is nullopt; the joiner's bind below puts the
  // host's connection data there.
  relaytest::relay::Bind hostBind{allocation->allocationId, allocation->connectionData, std::nullopt,
                                  std::time(nullptr), relaytest::NewNonce()};
  hostSocket.SendTo(port, SignBind(hostBind, allocation->key));
  // Waiting for the answer settles the order: UDP promises none, and the joiner's bind names a
  // host that must already be bound. The nonce shows that the answer belongs to this bind.
  ASSERT_TRUE(relaytest::IsBoundFor(hostSocket.Receive(), hostBind.nonce));
  relaytest::relay::Bind joinerBind{grant->allocationId, grant->connectionData, grant->hostConnectionData,
                                    std::time(nullptr), relaytest::NewNonce()};
  joinerSocket.SendTo(port, SignBind(joinerBind, grant->key));
  ASSERT_TRUE(relaytest::IsBoundFor(joinerSocket.Receive(), joinerBind.nonce));

  joinerSocket.SendTo(port, {1, 2, 3});
  std::optional<relaytest::Datagram> atHost = hostSocket.Receive();
  ASSERT_TRUE(atHost);
  EXPECT_EQ(atHost->bytes, (relaytest::Bytes{1, 2, 3}));
  // The host replies to the port the datagram came from, not to the allocation's port; that is how
  // the reply finds its joiner.
  hostSocket.SendTo(atHost->fromPort, {4, 5});
  std::optional<relaytest::Datagram> atJoiner = joinerSocket.Receive();
  ASSERT_TRUE(atJoiner);
  EXPECT_EQ(atJoiner->bytes, (relaytest::Bytes{4, 5}));
  EXPECT_EQ(atJoiner->fromPort, port) << "the joiner hears the host at the allocation's port";
}

TEST(RelayRoutes, RefusalsCarryTheirOwnCodes) {
  RelayServed s;
  const httplib::Headers host = s.SignIn();
  const httplib::Headers stranger = s.SignIn();
  auto made = s.client->Post("/v1/relay/allocations", host, R"({"maxConnections":1})", "application/json");
  auto allocation = api::ParseRecord<api::RelayAllocationResponse>(made->body);
  ASSERT_TRUE(allocation);
  const std::string codePath = "/v1/relay/allocations/" + allocation->allocationId + "/join-code";
  struct Case {
    const char* name;
    std::string path;
    std::string body;
    httplib::Headers headers;
    ErrorCode code;
  };
  // A row differs from an acceptable call in one respect. ABCDEF has the form of a code but was
  // not issued, so it fails at lookup, while AB0 is refused as a field.
  const Case cases[] = {
      {"no token", "/v1/relay/allocations", R"({"maxConnections":1})", {}, ErrorCode::TokenMissing},
      {"no connections", "/v1/relay/allocations", R"({"maxConnections":0})", host, ErrorCode::InvalidField},
      {"text for a number", "/v1/relay/allocations", R"({"maxConnections":"2"})", host, ErrorCode::InvalidField},
      {"another player's code", codePath, "", stranger, ErrorCode::NotTheOwner},
      {"unknown allocation", "/v1/relay/allocations/no-such-id/join-code", "", host, ErrorCode::AllocationNotFound},
      {"unknown join code", "/v1/relay/join", R"({"joinCode":"ABCDEF"})", stranger, ErrorCode::JoinCodeNotFound},
      {"malformed join code", "/v1/relay/join", R"({"joinCode":"AB0"})", stranger, ErrorCode::InvalidField},
  };
  for (const Case& c : cases) {
    auto res = s.client->Post(c.path, c.headers, c.body, "application/json");
    // CodeOf dereferences the response, so a call that got none has to stop the test here.
    ASSERT_TRUE(res) << c.name;
    EXPECT_EQ(CodeOf(res), static_cast<int>(c.code)) << c.name << ": " << res->body;
  }
  auto code = s.client->Post(codePath, host, "", "application/json");
  EXPECT_EQ(code->status, 200) << "the owner still gets the code";
}

}  // namespace
}  // namespace services::server
