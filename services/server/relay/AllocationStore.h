#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/api/RelayWire.h"

namespace services::server {

// Where a relay allocation's port is reached.
struct RelayEndpoint {
  std::string host;
  std::uint16_t port = 0;
};

struct AllocationRecord {
  std::string id;
  api::relay::AllocationKey key{};
  api::relay::ConnectionData connectionData{};
  int maxConnections = 1;        // a host's: how many joiners it takes
  std::string hostAllocationId;  // a joiner's: whose allocation it joined; empty for a host
  RelayEndpoint endpoint;        // the allocation's own port

  bool isHost() const { return hostAllocationId.empty(); }
};

enum class JoinerAdmission { Added, HostGone, Full };

enum class JoinCodeOutcome {
  Holds,           // `code` is the host's join code, given now or earlier
  CandidateTaken,  // another host holds the candidate; try another
  NoSuchHost,
};
struct JoinCodeAnswer {
  JoinCodeOutcome outcome = JoinCodeOutcome::NoSuchHost;
  std::string code;
};

// The allocations and their join codes. Each call stands on its own, so a store shared by several
// relay nodes can take this place later without the callers changing.
class AllocationStore {
 public:
  virtual ~AllocationStore() = default;

  // False when the id is taken.
  virtual bool AddHost(const AllocationRecord& host) = 0;
  // Adds a joiner of `joiner.hostAllocationId` while that host exists and has room.
  virtual JoinerAdmission AddJoiner(const AllocationRecord& joiner) = 0;
  virtual std::optional<AllocationRecord> Find(std::string_view id) const = 0;
  // The host's join code: the one it holds, or `candidate` when it holds none yet.
  virtual JoinCodeAnswer AssignJoinCode(std::string_view hostId, std::string_view candidate) = 0;
  // The host that holds `code`.
  virtual std::optional<std::string> FindHostByJoinCode(std::string_view code) const = 0;
  virtual std::vector<std::string> JoinersOf(std::string_view hostId) const = 0;
  // Removes the allocation with its join code and, for a host, its joiners; the ids removed.
  virtual std::vector<std::string> Remove(std::string_view id) = 0;
};

// One process's allocations, for the single-node server and the tests.
class MemoryAllocationStore final : public AllocationStore {
 public:
  bool AddHost(const AllocationRecord& host) override;
  JoinerAdmission AddJoiner(const AllocationRecord& joiner) override;
  std::optional<AllocationRecord> Find(std::string_view id) const override;
  JoinCodeAnswer AssignJoinCode(std::string_view hostId, std::string_view candidate) override;
  std::optional<std::string> FindHostByJoinCode(std::string_view code) const override;
  std::vector<std::string> JoinersOf(std::string_view hostId) const override;
  std::vector<std::string> Remove(std::string_view id) override;

 private:
  struct Entry {
    AllocationRecord record;
    std::string joinCode;
    std::vector<std::string> joiners;
  };
  mutable std::mutex mutex_;
  std::map<std::string, Entry, std::less<>> entries_;
  std::map<std::string, std::string, std::less<>> hostsByCode_;
};

}  // namespace services::server
