#include "services/client/SessionTokenFile.h"

#include <sodium.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "services/api/FieldReader.h"
#include "services/api/Records.h"

namespace services::client {

namespace {

constexpr std::string_view kPlainName = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::size_t kLongestPlainName = 32;

std::string ErrnoText(int error) { return std::generic_category().message(error); }

}  // namespace

SessionTokenFile::SessionTokenFile(std::filesystem::path folder, std::string_view profile)
    : path_(std::move(folder) / FileName(profile)) {}

std::string SessionTokenFile::FileName(std::string_view profile) {
  if (!profile.empty() && profile.size() <= kLongestPlainName &&
      profile.find_first_not_of(kPlainName) == std::string_view::npos) {
    return "session-" + std::string(profile) + ".token";
  }
  if (sodium_init() < 0) return "session-profile.token";
  std::array<unsigned char, 16> digest{};
  crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(profile.data()),
                     profile.size(), nullptr, 0);
  std::array<char, 2 * 16 + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
  return "session-" + std::string(hex.data()) + ".token";
}

SessionTokenFile::Loaded SessionTokenFile::Load() const {
  std::error_code error;
  const auto status = std::filesystem::status(path_, error);
  if (status.type() == std::filesystem::file_type::not_found) return {};
  if (error) return {Outcome::Damaged, std::nullopt, error.message()};
  if (status.type() != std::filesystem::file_type::regular) return {Outcome::Damaged, std::nullopt, "not a file"};
  // A copy that came back from a backup with looser bits is made the owner's alone again.
  using std::filesystem::perms;
  if ((status.permissions() & (perms::group_all | perms::others_all)) != perms::none) {
    std::filesystem::permissions(path_, perms::owner_read | perms::owner_write, std::filesystem::perm_options::replace,
                                 error);
  }
  std::ifstream in(path_, std::ios::binary);
  if (!in) return {Outcome::Damaged, std::nullopt, "unreadable"};
  // A token is short: reading a little past the longest one is enough to know it is too long.
  std::string text(api::kMaxSessionTokenBytes + 2, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) return {Outcome::Damaged, std::nullopt, "unreadable"};
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (std::optional<api::Error> fault = api::TextFault(text, api::rules::kSessionToken)) {
    return {Outcome::Damaged, std::nullopt, "not a session token (" + fault->message + ")"};
  }
  return {Outcome::Read, std::move(text), {}};
}

bool SessionTokenFile::Save(std::string_view token, std::string& why) const {
  if (sodium_init() < 0) {
    why = "no random source";
    return false;
  }
  // A name of its own for each write: two sign-ins saving at once never write into one file.
  std::array<unsigned char, 8> nonce{};
  randombytes_buf(nonce.data(), nonce.size());
  std::array<char, 2 * 8 + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), nonce.data(), nonce.size());
  const std::filesystem::path fresh = path_.string() + "." + hex.data() + ".new";
  const std::string line = std::string(token) + "\n";
#ifdef _WIN32
  // Files in the per-user folder are the user's alone on Windows; there are no mode bits to set.
  {
    std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
    out << line;
    if (!out.flush()) {
      why = "cannot be written";
      return false;
    }
  }
#else
  // Made with 0600 from the first moment and never chmod-ed wider: the token is never readable by
  // others, not even while it is being written.
  const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
  if (fd < 0) {
    why = ErrnoText(errno);
    return false;
  }
  // The umask may have taken the owner's bits away; the owner must read it back.
  bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
  std::size_t written = 0;
  while (ok && written < line.size()) {
    const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  const int failure = errno;
  ::close(fd);
  if (!ok) {
    why = ErrnoText(failure);
    ::unlink(fresh.c_str());
    return false;
  }
#endif
  std::error_code error;
  std::filesystem::rename(fresh, path_, error);
  if (error) {
    why = error.message();
    std::filesystem::remove(fresh, error);
    return false;
  }
  return true;
}

void SessionTokenFile::Remove() const {
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

}  // namespace services::client
