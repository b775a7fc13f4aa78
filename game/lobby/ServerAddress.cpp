/*
 * Holds address and port by value; equality compares the address text exactly, so two spellings of
 * one host differ.
 */
#include "game/lobby/ServerAddress.h"

#include <utility>

ServerAddress::ServerAddress(std::string ip, std::int32_t port) : ip_(std::move(ip)), port_(port) {}

std::string ServerAddress::ToString() const { return ip_ + ":" + std::to_string(port_); }

bool ServerAddress::operator==(const ServerAddress& other) const {
  return this == &other || (ip_ == other.ip_ && port_ == other.port_);
}
