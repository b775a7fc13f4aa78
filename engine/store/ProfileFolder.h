#pragma once

#include <filesystem>
#include <string>

namespace engine {

// The per-user folder the game keeps its profile in (settings, scores), as the platform expects
// it: under the user's data folder on Linux, Application Support on macOS, AppData on Windows.
// SDL creates it if needed. Falls back to "./profile" when the platform offers none.
std::filesystem::path DefaultProfileFolder();

// Whether the folder may be written (created in, renamed in) by this process; `reason` says why
// not. Checked up front, so a read-only profile is found when it is opened and not at the first
// save.
bool FolderIsWritable(const std::filesystem::path& folder, std::string& reason);

// Marks a profile folder as taken by one running game, so that a second game started on the
// same profile finds it in use instead of overwriting the first one's progress.
//
// The mark is an advisory lock (flock on POSIX, LockFileEx on Windows) on a small file of its
// own beside the store, never on the store's file: other tools keep reading and writing the
// store as before. The lock goes with the handle, so the operating system drops it when the game
// quits, and also when it crashes or is killed; a lock file left behind holds nothing. Two
// locks taken in one process on the same file also exclude each other.
class ProfileLock {
 public:
  enum class Result {
    Taken,      // this process holds the profile until Release or destruction
    InUse,      // another running game holds it
    Unavailable // the lock could not be taken for another reason (see `reason`)
  };

  ProfileLock() = default;
  ~ProfileLock() { Release(); }
  ProfileLock(const ProfileLock&) = delete;
  ProfileLock& operator=(const ProfileLock&) = delete;

  // Creates `file` when needed and takes the lock without waiting. Releases any lock held before.
  Result Take(const std::filesystem::path& file, std::string& reason);
  void Release();
  bool Held() const;

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

}  // namespace engine
