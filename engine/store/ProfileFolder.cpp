#include "engine/store/ProfileFolder.h"

#include <SDL.h>

#include <cerrno>
#include <string>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "engine/log/Log.h"

namespace engine {

std::filesystem::path DefaultProfileFolder() {
  char* pref = SDL_GetPrefPath("airhockey", "airhockey");
  if (pref == nullptr) {
    Log::Warning("No per-user folder available ({}); keeping the profile in ./profile", SDL_GetError());
    return std::filesystem::path("./profile");
  }
  // SDL hands out UTF-8 on every platform; going through char8_t keeps Windows from reading it
  // as the ANSI code page.
  std::u8string utf8(reinterpret_cast<const char8_t*>(pref));
  SDL_free(pref);
  return std::filesystem::path(utf8);
}

bool FolderIsWritable(const std::filesystem::path& folder, std::string& reason) {
  const std::filesystem::path where = folder.empty() ? std::filesystem::path(".") : folder;
#ifdef _WIN32
  // Windows keeps no write bit on folders (its read-only attribute means something else); a
  // folder that refuses files is found when the lock file beside the store cannot be created.
  std::error_code error;
  if (!std::filesystem::is_directory(where, error)) {
    reason = error ? error.message() : "not a folder";
    return false;
  }
  return true;
#else
  // Searching and adding entries: SQLite creates its journal beside the store on every save.
  if (::access(where.c_str(), W_OK | X_OK) == 0) return true;
  reason = std::generic_category().message(errno);
  return false;
#endif
}

#ifdef _WIN32

ProfileLock::Result ProfileLock::Take(const std::filesystem::path& file, std::string& reason) {
  Release();
  // Sharing stays open so tools may look at the file; the lock on its first byte is what counts.
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    reason = std::system_category().message(static_cast<int>(GetLastError()));
    return Result::Unavailable;
  }
  OVERLAPPED at{};
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    const DWORD error = GetLastError();
    CloseHandle(handle);
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_SHARING_VIOLATION) return Result::InUse;
    reason = std::system_category().message(static_cast<int>(error));
    return Result::Unavailable;
  }
  handle_ = handle;
  return Result::Taken;
}

void ProfileLock::Release() {
  if (handle_ == nullptr) return;
  // Closing the handle drops the lock.
  CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
}

bool ProfileLock::Held() const { return handle_ != nullptr; }

#else

ProfileLock::Result ProfileLock::Take(const std::filesystem::path& file, std::string& reason) {
  Release();
  // Close-on-exec: a program the game starts must not keep the profile taken after the game ends.
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // A lock file someone made read-only still locks: flock needs no write access.
  if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = std::generic_category().message(errno);
    return Result::Unavailable;
  }
  int rc = 0;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return Result::InUse;
    reason = std::generic_category().message(error);
    return Result::Unavailable;
  }
  fd_ = fd;
  return Result::Taken;
}

void ProfileLock::Release() {
  if (fd_ < 0) return;
  // Closing the only descriptor of the open file drops the lock.
  ::close(fd_);
  fd_ = -1;
}

bool ProfileLock::Held() const { return fd_ >= 0; }

#endif

}  // namespace engine
