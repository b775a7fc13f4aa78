#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/object/Component.h"
#include "engine/object/Ref.h"

namespace engine {
class Button;
class InputField;
class Text;
}  // namespace engine

namespace net {
class EnetTransport;
}

// The developer's way into a network game without the lobby: a small panel at the screen's
// top-left that starts this device as host, or as a client of the address typed in. The
// buttons are there only while this device plays no network game.
class NetworkButtons : public engine::Component {
  ENGINE_COMPONENT(NetworkButtons)

 public:
  static constexpr const char* kDefaultAddress = "127.0.0.1";
  static constexpr std::uint16_t kDefaultPort = 7777;
  static constexpr const char* kNoAdapterError = "No network adapters with an IPv4 address in the system!";

  void Reflect(engine::Reflector& r) override;
  void Start() override;
  void Update() override;

  // The "Host" and "Client" buttons.
  void StartHost();
  void StartClient();

  // What the panel is made of; any may be missing.
  engine::Ref<engine::Button> hostButton;
  engine::Ref<engine::Button> clientButton;
  engine::Ref<engine::InputField> addressField;
  engine::Ref<engine::Text> status;

  // The host a client connects to.
  std::string ipAddress;
  // Where a host listens and a client connects; 0 lets the host take any free port.
  std::uint16_t port = kDefaultPort;
  // The networking layer's transport, set when the panel starts.
  net::EnetTransport* transport = nullptr;

  // This device's first IPv4 address, or nothing; a test puts its own in.
  std::function<std::optional<std::string>()> localAddress = &LocalIpv4Address;

  static std::optional<std::string> LocalIpv4Address();
  // Of the host name's addresses, then the adapters' (IPv4, in their order), the first another
  // device can reach; a loopback one only when there is nothing else.
  static std::optional<std::string> PickAddress(const std::vector<std::string>& hostNameAddresses,
                                                const std::vector<std::string>& adapterAddresses);

  // The settings "online.directAddress" and "online.directPort".
  std::string DirectAddress() const;
  std::uint16_t DirectPort() const;

 private:
  bool Idle() const;
  // Shows the controls that fit the network state, and the state itself.
  void Refresh();
  void ShowStatus();

  std::string hostAddress_;  // what the host found for itself, shown for the other device
  bool failed_ = false;      // the last start did not get going
};
