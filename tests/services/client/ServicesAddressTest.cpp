#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ClientTestSupport.h"
#include "services/client/HttpTransport.h"
#include "services/client/ServicesAddress.h"

namespace services::client {
namespace {

using api::ErrorCode;
using clienttest::FailureOf;
using clienttest::LocalServices;
using clienttest::Pump;

TEST(ServicesAddress, TakesOnlyHttpHostAndPort) {
  struct Case {
    const char* text;
    std::optional<std::string> host;
    int port;
  };
  const Case cases[] = {
      {"http://127.0.0.1:7700", "127.0.0.1", 7700},
      {"http://services.example.org:80", "services.example.org", 80},
      {"http://localhost:65535", "localhost", 65535},
      {"http://127.0.0.1", std::nullopt, 0},
      {"http://127.0.0.1:0", std::nullopt, 0},
      {"http://127.0.0.1:65536", std::nullopt, 0},
      {"http://127.0.0.1:77a", std::nullopt, 0},
      {"https://127.0.0.1:7700", std::nullopt, 0},
      {"127.0.0.1:7700", std::nullopt, 0},
      {"http://:7700", std::nullopt, 0},
      {"http://user:secret@host:7700", std::nullopt, 0},
      {"http://host:7700/v1", std::nullopt, 0},
      {"http://host:7700?x=1", std::nullopt, 0},
      {"http://-host:7700", std::nullopt, 0},
      {"embedded", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    std::optional<BaseUrl> url = ParseBaseUrl(c.text);
    EXPECT_EQ(url.has_value(), c.host.has_value()) << c.text;
    if (url && c.host) {
      EXPECT_EQ(url->host, *c.host) << c.text;
      EXPECT_EQ(url->port, c.port) << c.text;
      EXPECT_EQ(url->Text(), c.text);
    }
  }
  EXPECT_TRUE(IsServicesSetting("embedded"));
  EXPECT_TRUE(IsServicesSetting("http://10.0.0.2:7700"));
  EXPECT_FALSE(IsServicesSetting("Embedded"));
  EXPECT_FALSE(IsServicesSetting(""));
}

// "embedded" uses what answers as the services on the probe address, and starts its own only
// when nothing does; the starter runs once however many calls ask at the same moment.
TEST(ServicesAddress, EmbeddedFindsARunningServerOrStartsOneOnce) {
  LocalServices running;
  httplib::Server other;
  other.Get("/v1/status", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"service":"something-else"})", "application/json");
  });
  const int otherPort = other.bind_to_any_port("127.0.0.1");
  std::thread otherServing([&] { other.listen_after_bind(); });
  while (!other.is_running()) std::this_thread::yield();

  struct Case {
    const char* name;
    std::string probe;
    bool starts;
  };
  const Case cases[] = {
      {"a server already answering", running.Url(), false},
      {"nothing listening", "http://127.0.0.1:" + std::to_string(clienttest::ClosedPort()), true},
      {"another program on the port", "http://127.0.0.1:" + std::to_string(otherPort), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int> starts{0};
    std::unique_ptr<LocalServices> started;
    AddressOptions options;
    options.probe = c.probe;
    options.starter = [&]() -> std::optional<std::string> {
      ++starts;
      started = std::make_unique<LocalServices>();
      return started->Url();
    };
    auto queue = std::make_shared<engine::MainThreadQueue>();
    TransportOptions four;
    four.threads = 4;
    HttpTransport transport(queue, std::make_shared<ServicesAddress>(options), four);
    std::vector<engine::Task<api::Json>> calls;
    for (int i = 0; i < 4; ++i) calls.push_back(transport.Send(Method::Get, "/v1/status", std::nullopt, Auth::None));
    for (const auto& call : calls) {
      ASSERT_TRUE(Pump(*queue, call));
      EXPECT_EQ(call.Get().at("service"), "airhockey-services");
    }
    EXPECT_EQ(starts, c.starts ? 1 : 0);
    EXPECT_EQ(transport.Address().Resolved(), c.starts ? started->Url() : running.Url());
  }
  other.stop();
  otherServing.join();
}

TEST(ServicesAddress, NoServerAndNoStarterIsUnreachableAndTriedAgainLater) {
  AddressOptions options;
  options.probe = "http://127.0.0.1:" + std::to_string(clienttest::ClosedPort());
  int attempts = 0;
  std::unique_ptr<LocalServices> started;
  options.starter = [&]() -> std::optional<std::string> {
    if (++attempts == 1) return std::nullopt;
    started = std::make_unique<LocalServices>();
    return started->Url();
  };
  ServicesAddress address(options);
  try {
    address.Resolve();
    ADD_FAILURE() << "resolved with nothing to resolve to";
  } catch (const ServiceException& e) {
    EXPECT_EQ(e.code(), ErrorCode::ServiceUnreachable);
  }
  EXPECT_FALSE(address.Resolved());
  const std::string resolved = address.Resolve();
  ASSERT_TRUE(started);
  EXPECT_EQ(resolved, started->Url());
  EXPECT_EQ(attempts, 2);

  ServicesAddress broken(AddressOptions::For("ftp://somewhere"));
  EXPECT_THROW(broken.Resolve(), ServiceException);
}

}  // namespace
}  // namespace services::client
