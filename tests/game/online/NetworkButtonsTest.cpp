/*
 * Drives the panel that starts a direct network game the way a player would, with taps and typed
 * keys, and checks what it shows and where its transport points. PanelPeer is one device with its
 * own app, network manager and panel. Two of them meet over loopback, with Until stepping both in
 * turn. The remaining tests cover a host with no address to show, a port already taken, defaults
 * read from the settings, and the choice of the address to display.
 */
#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <optional>
#include <string>
#include <vector>

#include <chrono>
#include <thread>

#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/log/Log.h"
#include "engine/ui/InputField.h"
#include "game/online/NetworkButtons.h"
#include "net/NetworkManager.h"
#include "support/GameTestSupport.h"
#include "support/ScratchFolder.h"
#include "support/UiTestSupport.h"

namespace {

// One device with the panel as --net-panel puts it: the template in the scene, started.
struct PanelPeer : gametest::GameApp {
  // The base class has built `app` by the time `net` is bound to its manager. If the template does
  // not load, `panel` stays null, which some tests assert on before using it. The single frame
  // lets the panel start.
  PanelPeer() : net(net::NetworkManager::Of(*app)) {
    app->MakeCurrent();
    engine::GameObject* root = engine::Instantiate(*app, "online/NetworkButtons");
    panel = root != nullptr ? root->GetComponent<NetworkButtons>() : nullptr;
    Frames(1);
  }

  engine::GameObject* At(const std::string& part) { return scene().Find("NetworkButtons/Area/" + part); }
  bool Tap(const std::string& part) { return gametest::Tap(*this, At(part)); }
  // The part must exist, since the result of At is dereferenced without a check.
  bool Shown(const std::string& part) { return gametest::Reachable(*app, *At(part)); }
  std::string Status() { return gametest::TextOf(At("Status")); }
  // The event is queued first and the frame after it delivers it, so the effect can be checked as
  // soon as this returns. Key works the same way.
  void Type(const std::string& text) {
    engine::AppEvent e(engine::AppEventType::TextInput);
    e.text = text;
    app->QueueEvent(e);
    Frames(1);
  }
  void Key(int key) {
    engine::AppEvent e(engine::AppEventType::KeyDown);
    e.key = key;
    app->QueueEvent(e);
    Frames(1);
  }

  net::NetworkManager& net;
  NetworkButtons* panel = nullptr;
};

// Frames of both devices until `done` holds, a bounded number of rounds; the short sleep lets
// loopback datagrams land.
template <class F>
bool Until(PanelPeer& a, PanelPeer& b, F done) {
  // The condition is tested before each round, so no frame runs if it already holds. The sleeps
  // alone add up to at least 0.9 s over 3000 rounds, after which the wait gives up.
  for (int i = 0; i < 3000 && !done(); ++i) {
    a.app->Step();
    b.app->Step();
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  // Asked once more, so that a condition met in the very last round still counts.
  return done();
}

TEST(NetworkButtons, HostAndClientMeetAtTheAddressAndPortOfThePanel) {
  PanelPeer host;
  PanelPeer client;
  ASSERT_NE(host.panel, nullptr);
  ASSERT_NE(client.panel, nullptr);
  for (PanelPeer* peer : {&host, &client}) {
    EXPECT_TRUE(peer->Shown("Host"));
    EXPECT_TRUE(peer->Shown("Client"));
    EXPECT_TRUE(peer->Shown("Address"));
    EXPECT_EQ(peer->At("Address")->GetComponent<engine::InputField>()->GetText(), "127.0.0.1");
  }

  // Any free port: tests run side by side.
  host.panel->port = 0;
  // A fixed address keeps the status text the same on every machine the test runs on.
  host.panel->localAddress = [] { return std::optional<std::string>("192.168.4.20"); };
  ASSERT_TRUE(host.Tap("Host"));
  ASSERT_TRUE(host.net.IsHost());
  // Port 0 asks the system to pick one, so the real number is known only once the host listens.
  const std::uint16_t listening = host.net.Transport().ListenPort();
  ASSERT_NE(listening, 0);
  EXPECT_FALSE(host.Shown("Host"));
  EXPECT_FALSE(host.Shown("Client"));
  EXPECT_FALSE(host.Shown("Address"));
  EXPECT_EQ(host.Status(), "Hosting at 192.168.4.20 port " + std::to_string(listening));

  // The client goes where the panel says, not where its transport or its own field pointed
  // before: what is typed is what counts.
  client.panel->port = listening;
  client.panel->ipAddress = "192.0.2.1";
  client.net.Transport().SetConnectionData("192.0.2.1", 9);
  ASSERT_TRUE(client.Tap("Address"));
  client.Key(SDLK_BACKSPACE);
  // Removing one character from the box replaces the whole field: it becomes "127.0.0." and keeps
  // nothing of 192.0.2.1.
  EXPECT_EQ(client.panel->ipAddress, "127.0.0.");
  client.Type("1");
  EXPECT_EQ(client.panel->ipAddress, "127.0.0.1");
  ASSERT_TRUE(client.Tap("Client"));
  ASSERT_TRUE(client.net.IsClient());
  EXPECT_FALSE(client.net.IsHost());
  EXPECT_EQ(client.net.Transport().ConnectionIp(), "127.0.0.1");
  EXPECT_EQ(client.net.Transport().ConnectionPort(), listening);
  // Two ids are expected because the host counts itself among the connected clients.
  ASSERT_TRUE(Until(host, client, [&] { return client.net.IsConnectedClient() && host.net.ConnectedClientsIds().size() == 2; }));
  // One more frame lets the panel catch up with the new connection before its buttons and status
  // are read.
  client.Frames(1);
  EXPECT_FALSE(client.Shown("Host"));
  EXPECT_FALSE(client.Shown("Client"));
  EXPECT_EQ(client.Status(), "Connected to 127.0.0.1 port " + std::to_string(listening));

  // Once the game is over the panel offers both again.
  host.app->MakeCurrent();
  host.net.Shutdown();
  ASSERT_TRUE(Until(host, client, [&] { return !client.net.IsListening(); }));
  host.Frames(1);
  client.Frames(1);
  for (PanelPeer* peer : {&host, &client}) {
    EXPECT_TRUE(peer->Shown("Host"));
    EXPECT_TRUE(peer->Shown("Client"));
  }
}

TEST(NetworkButtons, AHostWithoutAnIpv4AddressSaysSoAndKeepsHosting) {
  PanelPeer host;
  ASSERT_NE(host.panel, nullptr);
  host.panel->port = 0;
  host.panel->localAddress = [] { return std::optional<std::string>(); };
  // Capturing begins before the tap, so that both the start message and the error are among the
  // lines.
  engine::LogCapture log;
  ASSERT_TRUE(host.Tap("Host"));
  EXPECT_TRUE(host.net.IsHost());
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "No network adapters with an IPv4 address in the system!"), 1);
  // Only after the host is up: the lookup is for the other device, not a condition of hosting.
  std::vector<engine::LogLine> lines = log.Lines();
  // -1 stands for "not found". The loop keeps the first match of each kind, and comparing the two
  // indexes then gives the order in which they were logged.
  std::ptrdiff_t started = -1;
  std::ptrdiff_t error = -1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].message.find("started as host") != std::string::npos && started < 0) started = static_cast<std::ptrdiff_t>(i);
    if (lines[i].level == engine::LogLevel::Error && error < 0) error = static_cast<std::ptrdiff_t>(i);
  }
  EXPECT_GE(started, 0);
  EXPECT_GT(error, started);
  EXPECT_EQ(host.Status(), "Hosting on port " + std::to_string(host.net.Transport().ListenPort()));
  host.Frames(3);
  EXPECT_TRUE(host.net.IsHost());
}

TEST(NetworkButtons, AHostThatCannotListenLeavesThePanelAsItWas) {
  PanelPeer first;
  PanelPeer second;
  first.panel->port = 0;
  ASSERT_TRUE(first.Tap("Host"));
  ASSERT_TRUE(first.net.IsHost());
  // This port is already held by the first peer, so listening on it must fail.
  second.panel->port = first.net.Transport().ListenPort();
  ASSERT_TRUE(second.Tap("Host"));
  EXPECT_FALSE(second.net.IsListening());
  EXPECT_TRUE(second.Shown("Host"));
  EXPECT_TRUE(second.Shown("Client"));
  EXPECT_EQ(second.Status(), "Could not start the network game");
}

TEST(NetworkButtons, TheDefaultAddressAndPortAreSettings) {
  struct Case {
    const char* name;
    std::optional<std::string> settings;  // nothing: the game's own settings file
    std::string address;
    std::uint16_t port;
  };
  // Values that are absent, of the wrong kind or out of range fall back to the defaults. 70000
  // does not fit a 16-bit port, and merely cutting it down would give 4464 instead of 7777.
  const Case cases[] = {
      {"shipped", std::nullopt, "127.0.0.1", 7777},
      {"set", R"({"online": {"directAddress": "10.1.2.3", "directPort": 4567}})", "10.1.2.3", 4567},
      {"absent", R"({"online": {"relayCodeWaitSeconds": 5}})", "127.0.0.1", 7777},
      {"wrong kinds", R"({"online": {"directAddress": 7, "directPort": "4567"}})", "127.0.0.1", 7777},
      {"port out of range", R"({"online": {"directAddress": "", "directPort": 70000}})", "127.0.0.1", 7777},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gametest::GameApp game;
    enginetest::ScratchFolder assets{"airhockey-panel"};
    if (c.settings) {
      // The file must be in place and the root set before the panel is created, because the panel
      // picks the values up as it starts.
      assets.Write("settings.json", *c.settings);
      engine::Resources::Of(*game.app).SetRoot(assets.path());
    }
    net::EnetTransport& transport = net::NetworkManager::Of(*game.app).Transport();
    // The transport begins at another address, so the checks below cannot pass unless the panel
    // really sets it.
    transport.SetConnectionData("192.0.2.1", 9);
    NetworkButtons& panel = game.scene().CreateObject("Panel").AddComponent<NetworkButtons>();
    game.Frames(1);
    EXPECT_EQ(panel.ipAddress, c.address);
    EXPECT_EQ(panel.port, c.port);
    EXPECT_EQ(panel.transport, &transport);
    EXPECT_EQ(transport.ConnectionIp(), c.address);
    EXPECT_EQ(transport.ConnectionPort(), c.port);
  }
}

TEST(NetworkButtons, ShowsAnAddressAnotherDeviceCanReach) {
  struct Case {
    const char* name;
    std::vector<std::string> hostName;
    std::vector<std::string> adapters;
    std::optional<std::string> shown;
  };
  const Case cases[] = {
      {"host name first", {"127.0.1.1", "192.168.1.5"}, {"127.0.0.1", "10.0.0.2"}, "192.168.1.5"},
      {"then the adapters", {"127.0.1.1"}, {"127.0.0.1", "10.0.0.2"}, "10.0.0.2"},
      {"loopback at worst", {}, {"127.0.0.1"}, "127.0.0.1"},
      {"none", {}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NetworkButtons::PickAddress(c.hostName, c.adapters), c.shown) << c.name;
  }
}

}  // namespace
