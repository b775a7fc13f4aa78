/*
 * Keeps the member list and the lobby's observable fields, and derives two things from them. A
 * change of HostID rewrites each member's IsHost, and a change of a member's UserStatus recounts
 * the ready members and announces the number. Members and their status tokens sit in two parallel
 * vectors, so adding, removing and resetting must change both together.
 */
#include "game/lobby/LocalLobby.h"

#include <sstream>

#include "engine/log/Log.h"
#include "game/lobby/FileTime.h"
#include "services/api/Timestamp.h"

namespace {
const char* TrueFalse(bool value) { return value ? "True" : "False"; }
}  // namespace

// The shared pointer to this expires with the lobby, which is how a member's status handler learns
// that the lobby is gone.
LocalLobby::LocalLobby() : self_(std::make_shared<LocalLobby*>(this)) {
  LastUpdated.SetValue(FileTime::Now());
  hostToken_ = HostID.onChanged.Subscribe([this](const std::optional<std::string>& newHost) { OnHostChanged(newHost); });
}

LocalLobby::~LocalLobby() {
  HostID.onChanged.Unsubscribe(hostToken_);
  for (std::size_t i = 0; i < m_LocalPlayers.size(); ++i) {
    m_LocalPlayers[i]->UserStatus.onChanged.Unsubscribe(statusTokens_[i]);
  }
}

std::shared_ptr<LocalPlayer> LocalLobby::GetLocalPlayer(int index) const {
  if (index < 0 || index >= PlayerCount()) return nullptr;
  return m_LocalPlayers[static_cast<std::size_t>(index)];
}

void LocalLobby::AddPlayer(int index, const std::shared_ptr<LocalPlayer>& user) {
  // An index equal to PlayerCount appends: with 2 members, 2 is accepted and 3 is refused.
  if (!user || index < 0 || index > PlayerCount()) {
    engine::Log::Warning("Cannot add a user to slot {0} of a lobby with {1} members", index, PlayerCount());
    return;
  }
  auto position = static_cast<std::size_t>(index);
  m_LocalPlayers.insert(m_LocalPlayers.begin() + static_cast<std::ptrdiff_t>(position), user);
  std::weak_ptr<LocalLobby*> lobby = self_;
  // Holds only a weak handle, because the member is shared and may change status after the lobby
  // is destroyed.
  auto token = user->UserStatus.onChanged.Subscribe([lobby](const PlayerStatus&) {
    if (auto alive = lobby.lock()) (*alive)->OnUserChangedStatus();
  });
  // Same position as the member, or later removals would detach with another member's token.
  statusTokens_.insert(statusTokens_.begin() + static_cast<std::ptrdiff_t>(position), token);
  onUserJoined.Invoke(user);
  engine::Log::Info("Added User: {0} - {1} to slot {2}/{3}", user->DisplayName.Value().value_or(""),
                    user->ID.Value().value_or(""), index + 1, PlayerCount());
}

void LocalLobby::RemovePlayer(int playerIndex) {
  if (playerIndex < 0 || playerIndex >= PlayerCount()) {
    engine::Log::Warning("Cannot remove the user in slot {0} of a lobby with {1} members", playerIndex,
                         PlayerCount());
    return;
  }
  auto position = static_cast<std::ptrdiff_t>(playerIndex);
  // Keeps the member alive while its entry is erased. Its token must be used before the token's
  // own entry goes.
  std::shared_ptr<LocalPlayer> leaving = m_LocalPlayers[static_cast<std::size_t>(playerIndex)];
  leaving->UserStatus.onChanged.Unsubscribe(statusTokens_[static_cast<std::size_t>(playerIndex)]);
  m_LocalPlayers.erase(m_LocalPlayers.begin() + position);
  statusTokens_.erase(statusTokens_.begin() + position);
  // Sent after the erase, so PlayerCount is already lower and the index may now belong to the next
  // member.
  onUserLeft.Invoke(playerIndex);
}

void LocalLobby::ResetLobby() {
  // Dropped members keep their status handlers: a later change of one still recounts this lobby.
  m_LocalPlayers.clear();
  statusTokens_.clear();
  LobbyName.SetValue(std::string());
  LobbyID.SetValue(std::string());
  LobbyCode.SetValue(std::string());
  Locked.SetValue(false);
  HasPassword.SetValue(false);
  Private.SetValue(false);
  LocalLobbyColor.SetValue(LobbyColor::None);
  AvailableSlots.SetValue(4);
  MaxPlayerCount.SetValue(4);
  onUserJoined.Clear();
  onUserLeft.Clear();
}

void LocalLobby::OnHostChanged(const std::optional<std::string>& newHost) {
  for (const auto& member : m_LocalPlayers) {
    // The has_value test keeps a member without an ID from matching an absent host; with no host,
    // every member's flag becomes false.
    member->IsHost.SetValue(newHost.has_value() && member->ID.Value() == newHost);
  }
}

// Counts afresh on each change instead of adjusting a total, so repeated statuses cannot skew it.
// Two Ready members out of three announce 2.
void LocalLobby::OnUserChangedStatus() {
  int ready = 0;
  for (const auto& member : m_LocalPlayers) {
    if (member->UserStatus.Value() == PlayerStatus::Ready) ++ready;
  }
  onUserReadyChange.Invoke(ready);
}

std::string LocalLobby::ToString() const {
  std::ostringstream out;
  out << "Lobby : " << LobbyName.Value().value_or("") << "\n";
  out << "ID: " << LobbyID.Value().value_or("") << "\n";
  out << "Code: " << LobbyCode.Value().value_or("") << "\n";
  out << "Locked: " << TrueFalse(Locked.Value()) << "\n";
  out << "HasPassword: " << TrueFalse(HasPassword.Value()) << "\n";
  out << "Private: " << TrueFalse(Private.Value()) << "\n";
  out << "AvailableSlots: " << AvailableSlots.Value() << "\n";
  out << "Max Players: " << MaxPlayerCount.Value() << "\n";
  // The global qualifier is needed because the member ToString hides the free functions. A state
  // still at 0 prints as "0".
  out << "LocalLobbyState: " << ::ToString(LocalLobbyState.Value()) << "\n";
  out << "Lobby LocalLobbyState Last Edit: "
      << services::api::FormatTimestamp(FileTime::ToTimestamp(LastUpdated.Value())) << "\n";
  out << "LocalLobbyColor: " << ::ToString(LocalLobbyColor.Value()) << "\n";
  out << "RelayCode: " << RelayCode.Value().value_or("") << "\n";
  return out.str();
}
