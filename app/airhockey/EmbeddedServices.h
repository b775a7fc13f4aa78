#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace services::server {
class ServicesServer;
}

// The services started inside the game when none answer on this machine, so two game windows
// play online with nothing set up. Installed as the client's embedded starter; the server is
// started at the first online call and lives until this object goes, at the end of the program.
class EmbeddedServices {
 public:
  EmbeddedServices();
  ~EmbeddedServices();
  EmbeddedServices(const EmbeddedServices&) = delete;
  EmbeddedServices& operator=(const EmbeddedServices&) = delete;

  void Install();
  // Starts the server once (on the loopback default, or a free port when that is taken by a
  // program other than the services) and returns its base URL. Any thread.
  std::optional<std::string> Start();

 private:
  std::mutex mutex_;
  std::unique_ptr<services::server::ServicesServer> server_;
};
