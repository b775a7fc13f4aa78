#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace services::client {

// The one place a session token is kept: a file of mode 0600 in the player's profile folder, one
// per profile name, so a player keeps one identity per profile folder.
class SessionTokenFile {
 public:
  SessionTokenFile(std::filesystem::path folder, std::string_view profile);

  const std::filesystem::path& Path() const { return path_; }

  enum class Outcome { Read, Missing, Damaged };
  struct Loaded {
    Outcome outcome = Outcome::Missing;
    std::optional<std::string> token;
    std::string why;  // for a damaged file: what is wrong, never what it holds
  };
  // Blocking.
  Loaded Load() const;
  // Replaces the file in one step: a new file made with mode 0600, then renamed over the old
  // one, so a crash leaves either token but never half of one. False with `why` when it cannot.
  bool Save(std::string_view token, std::string& why) const;
  void Remove() const;

  // The file's name for a profile: the name itself when it is plain, otherwise its digest.
  static std::string FileName(std::string_view profile);

 private:
  std::filesystem::path path_;
};

}  // namespace services::client
