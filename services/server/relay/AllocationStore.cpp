/*
 * Keeps relay allocations in one map by id, hosts and joiners alike, with a second map from join
 * code to host id. A host's entry also lists its joiners' ids, and each change to these happens
 * under one mutex so that they agree. Callers get copies, so nothing they hold points into the
 * maps.
 */
#include "services/server/relay/AllocationStore.h"

#include <algorithm>

namespace services::server {

bool MemoryAllocationStore::AddHost(const AllocationRecord& host) {
  std::lock_guard lock(mutex_);
  return entries_.emplace(host.id, Entry{host, {}, {}}).second;
}

JoinerAdmission MemoryAllocationStore::AddJoiner(const AllocationRecord& joiner) {
  std::lock_guard lock(mutex_);
  auto host = entries_.find(joiner.hostAllocationId);
  if (host == entries_.end() || !host->second.record.isHost()) return JoinerAdmission::HostGone;
  // The list's length is the number of places taken: with maxConnections 2 a third joiner gets
  // Full until Remove takes one of the first two off.
  if (static_cast<int>(host->second.joiners.size()) >= host->second.record.maxConnections) return JoinerAdmission::Full;
  // Inserted before the host's list is touched, so a taken id leaves the list as it was. The
  // insertion does not invalidate `host`.
  if (!entries_.emplace(joiner.id, Entry{joiner, {}, {}}).second) return JoinerAdmission::HostGone;
  host->second.joiners.push_back(joiner.id);
  return JoinerAdmission::Added;
}

std::optional<AllocationRecord> MemoryAllocationStore::Find(std::string_view id) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(id);
  if (it == entries_.end()) return std::nullopt;
  return it->second.record;
}

JoinCodeAnswer MemoryAllocationStore::AssignJoinCode(std::string_view hostId, std::string_view candidate) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(hostId);
  if (it == entries_.end() || !it->second.record.isHost()) return {JoinCodeOutcome::NoSuchHost, {}};
  if (!it->second.joinCode.empty()) return {JoinCodeOutcome::Holds, it->second.joinCode};
  // emplace changes nothing when the code is already there, so a code cannot pass from its holder
  // to another host. The host's entry is written only once this has succeeded.
  if (!hostsByCode_.emplace(std::string(candidate), it->first).second) return {JoinCodeOutcome::CandidateTaken, {}};
  it->second.joinCode = std::string(candidate);
  return {JoinCodeOutcome::Holds, it->second.joinCode};
}

std::optional<std::string> MemoryAllocationStore::FindHostByJoinCode(std::string_view code) const {
  std::lock_guard lock(mutex_);
  auto it = hostsByCode_.find(code);
  if (it == hostsByCode_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> MemoryAllocationStore::JoinersOf(std::string_view hostId) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(hostId);
  if (it == entries_.end()) return {};
  return it->second.joiners;
}

std::vector<std::string> MemoryAllocationStore::Remove(std::string_view id) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(id);
  if (it == entries_.end()) return {};
  // The id and the entry are taken out before the erase destroys them, as the steps below need
  // both.
  std::vector<std::string> removed{it->first};
  Entry entry = std::move(it->second);
  entries_.erase(it);
  if (!entry.joinCode.empty()) hostsByCode_.erase(entry.joinCode);
  if (entry.record.isHost()) {
    for (const std::string& joiner : entry.joiners) {
      if (entries_.erase(joiner) > 0) removed.push_back(joiner);
    }
  } else if (auto host = entries_.find(entry.record.hostAllocationId); host != entries_.end()) {
    // The joiner's place at its host is free again.
    std::vector<std::string>& joiners = host->second.joiners;
    joiners.erase(std::remove(joiners.begin(), joiners.end(), removed.front()), joiners.end());
  }
  return removed;
}

}  // namespace services::server
