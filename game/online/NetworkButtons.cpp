/*
 * Starts a host or a client directly on the network manager and shows on the panel what came of
 * it. Start loads the address and port from the settings, and Update then re-reads the manager's
 * state every frame, so the controls and the status text follow changes made elsewhere too. Both
 * start methods set the transport's connection data before starting the manager. A host also looks
 * up an IPv4 address of this device, used only in the status text.
 */
#include "game/online/NetworkButtons.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/assets/Reflect.h"
#include "engine/assets/Resources.h"
#include "engine/log/Log.h"
#include "engine/object/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "net/EnetTransport.h"
#include "net/NetworkManager.h"

namespace {

// What the host listens at: every adapter, so a device on the same network reaches it.
constexpr const char* kEveryAdapter = "0.0.0.0";

// The caller must have checked that the family is AF_INET, since the cast relies on it. A failed
// conversion gives an empty string, which both callers drop.
std::string Dotted(const sockaddr* address) {
  std::array<char, INET_ADDRSTRLEN> text{};
  const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
  if (inet_ntop(AF_INET, &v4->sin_addr, text.data(), text.size()) == nullptr) return {};
  return text.data();
}

std::vector<std::string> HostNameAddresses() {
  std::vector<std::string> found;
  std::array<char, 256> name{};
  // The last byte is held back and stays zero, so a host name cut to fit is still terminated.
  if (gethostname(name.data(), name.size() - 1) != 0) return found;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Naming one socket type keeps the resolver from listing the same address once per type.
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(name.data(), nullptr, &hints, &list) != 0) return found;
  for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
    if (a->ai_family != AF_INET || a->ai_addr == nullptr) continue;
    if (std::string text = Dotted(a->ai_addr); !text.empty()) found.push_back(std::move(text));
  }
  freeaddrinfo(list);
  return found;
}

std::vector<std::string> AdapterAddresses() {
  std::vector<std::string> found;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return found;
  for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
    // An adapter may have no address at all, so the null test comes before the family is read.
    // Adapters that are down are left out, as nothing could connect through them.
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET || (a->ifa_flags & IFF_UP) == 0) continue;
    if (std::string text = Dotted(a->ifa_addr); !text.empty()) found.push_back(std::move(text));
  }
  freeifaddrs(list);
  return found;
}

bool IsLoopback(const std::string& address) { return address.starts_with("127."); }

// The result points into the settings document, so the caller must hold that document for as long
// as it uses the value. A missing or wrongly shaped level gives null rather than an exception.
const nlohmann::json* OnlineSetting(const nlohmann::json* settings, const char* key) {
  if (settings == nullptr || !settings->is_object()) return nullptr;
  auto online = settings->find("online");
  if (online == settings->end() || !online->is_object()) return nullptr;
  auto value = online->find(key);
  return value != online->end() ? &*value : nullptr;
}

}  // namespace

void NetworkButtons::Reflect(engine::Reflector& r) {
  r.Field("hostButton", hostButton);
  r.Field("clientButton", clientButton);
  r.Field("addressField", addressField);
  r.Field("status", status);
  r.Handler("Host", [this] { StartHost(); });
  r.Handler("Client", [this] { StartClient(); });
  // Typed text only replaces ipAddress; it reaches the transport at the next StartClient.
  r.Handler("SetAddress", std::function<void(const std::string&)>([this](const std::string& text) { ipAddress = text; }));
}

void NetworkButtons::Start() {
  transport = &net::NetworkManager::Of(app()).Transport();
  ipAddress = DirectAddress();
  port = DirectPort();
  transport->SetConnectionData(ipAddress, port);
  if (engine::InputField* field = addressField.Get()) field->SetTextWithoutNotify(ipAddress);
  Refresh();
}

void NetworkButtons::Update() { Refresh(); }

void NetworkButtons::Refresh() {
  const bool idle = Idle();
  // Starting twice, or switching sides mid-game, is not something this panel offers.
  for (engine::Component* control : {static_cast<engine::Component*>(hostButton.Get()),
                                     static_cast<engine::Component*>(clientButton.Get()),
                                     static_cast<engine::Component*>(addressField.Get())}) {
    // This runs every frame, so SetActive is called only when the state really changes.
    if (control != nullptr && control->gameObject().ActiveSelf() != idle) control->gameObject().SetActive(idle);
  }
  ShowStatus();
}

// No manager at all counts as idle. The start methods ask this again themselves, because the
// buttons are only as current as the last Refresh.
bool NetworkButtons::Idle() const {
  const net::NetworkManager* manager = net::NetworkManager::Find(app());
  return manager == nullptr || !(manager->IsListening() || manager->IsClient() || manager->IsServer());
}

void NetworkButtons::StartHost() {
  if (!Idle()) return;
  net::NetworkManager& manager = net::NetworkManager::Of(app());
  transport = &manager.Transport();
  transport->SetConnectionData(kEveryAdapter, port);
  // Cleared before each start, so a lookup that finds nothing cannot leave an earlier session's
  // address on show.
  hostAddress_.clear();
  failed_ = !manager.StartHost();
  if (!failed_) {
    // Only for telling the other device where to connect; the host runs either way.
    if (std::optional<std::string> found = localAddress ? localAddress() : std::nullopt) {
      hostAddress_ = *found;
    } else {
      engine::Log::Error("{}", kNoAdapterError);
    }
  }
  Refresh();
}

void NetworkButtons::StartClient() {
  if (!Idle()) return;
  net::NetworkManager& manager = net::NetworkManager::Of(app());
  transport = &manager.Transport();
  transport->SetConnectionData(ipAddress, port);
  failed_ = !manager.StartClient();
  Refresh();
}

void NetworkButtons::ShowStatus() {
  engine::Text* label = status.Get();
  if (label == nullptr) return;
  net::NetworkManager* manager = net::NetworkManager::Find(app());
  std::string text;
  // The host case comes first, so a device that reports both roles is shown as hosting. The port
  // is asked of the transport because `port` may be 0, which would tell the other player nothing.
  if (manager != nullptr && manager->IsHost()) {
    const std::string listening = std::to_string(manager->Transport().ListenPort());
    text = hostAddress_.empty() ? "Hosting on port " + listening : "Hosting at " + hostAddress_ + " port " + listening;
  } else if (manager != nullptr && manager->IsClient()) {
    text = (manager->IsConnectedClient() ? "Connected to " : "Connecting to ") + manager->Transport().ConnectionIp() +
           " port " + std::to_string(manager->Transport().ConnectionPort());
  } else if (failed_) {
    text = "Could not start the network game";
  }
  // The label is written only when the words differ, as this is called every frame.
  if (label->text != text) label->text = text;
}

std::optional<std::string> NetworkButtons::LocalIpv4Address() {
  return PickAddress(HostNameAddresses(), AdapterAddresses());
}

// Loopback addresses are skipped over both lists before one is accepted. If the host name gives
// only loopback A, and the adapters give loopback B and then network address C, the result is C;
// without C it is A, the first loopback met. Two empty lists give nothing.
std::optional<std::string> NetworkButtons::PickAddress(const std::vector<std::string>& hostNameAddresses,
                                                       const std::vector<std::string>& adapterAddresses) {
  std::optional<std::string> loopback;
  for (const std::vector<std::string>* list : {&hostNameAddresses, &adapterAddresses}) {
    for (const std::string& address : *list) {
      if (!IsLoopback(address)) return address;
      if (!loopback) loopback = address;
    }
  }
  return loopback;
}

// A value that is absent, empty or not a string falls back to kDefaultAddress.
std::string NetworkButtons::DirectAddress() const {
  std::shared_ptr<const nlohmann::json> settings = engine::Resources::Of(app()).LoadJson("settings");
  const nlohmann::json* value = OnlineSetting(settings.get(), "directAddress");
  if (value != nullptr && value->is_string() && !value->get<std::string>().empty()) return value->get<std::string>();
  return kDefaultAddress;
}

std::uint16_t NetworkButtons::DirectPort() const {
  std::shared_ptr<const nlohmann::json> settings = engine::Resources::Of(app()).LoadJson("settings");
  const nlohmann::json* value = OnlineSetting(settings.get(), "directPort");
  if (value != nullptr && value->is_number_integer()) {
    const auto n = value->get<std::int64_t>();
    // The range is checked in 64 bits before narrowing: 70000 cast straight to 16 bits would
    // become port 4464, but here it gives the default 7777. A 0 in the settings gives 7777 too, so
    // a free port can be asked for only through the `port` field.
    if (n >= 1 && n <= 65535) return static_cast<std::uint16_t>(n);
  }
  return kDefaultPort;
}
