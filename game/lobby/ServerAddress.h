#pragma once

#include <cstdint>
#include <string>

// Where a server listens; fixed once made.
class ServerAddress {
 public:
  ServerAddress(std::string ip, std::int32_t port);

  const std::string& IP() const { return ip_; }
  std::int32_t Port() const { return port_; }

  // "address:port"
  std::string ToString() const;

  bool operator==(const ServerAddress& other) const;

 private:
  std::string ip_;
  std::int32_t port_;
};
