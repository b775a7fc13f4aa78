#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "services/api/ErrorCodes.h"

struct sqlite3;

namespace services::server {

// Who a session token belongs to. Keyed by the token's digest: the token itself is never stored.
struct Account {
  std::string playerId;
  int64_t expiresAtMs = 0;
};

class AccountStore {
 public:
  virtual ~AccountStore() = default;
  virtual std::optional<Account> Find(const std::string& digest) = 0;
  virtual void Put(const std::string& digest, const Account& account) = 0;
};

class MemoryAccountStore final : public AccountStore {
 public:
  std::optional<Account> Find(const std::string& digest) override;
  void Put(const std::string& digest, const Account& account) override;

 private:
  std::map<std::string, Account> accounts_;
};

// Accounts in `accounts.sqlite` of the server's data folder, so that players keep their ids
// when the server restarts. Throws std::runtime_error naming the file when it cannot be opened.
class SqliteAccountStore final : public AccountStore {
 public:
  explicit SqliteAccountStore(const std::filesystem::path& folder);
  ~SqliteAccountStore() override;
  SqliteAccountStore(const SqliteAccountStore&) = delete;
  SqliteAccountStore& operator=(const SqliteAccountStore&) = delete;

  std::optional<Account> Find(const std::string& digest) override;
  void Put(const std::string& digest, const Account& account) override;

 private:
  sqlite3* db_ = nullptr;
};

struct SignInResult {
  std::string playerId;
  std::string sessionToken;
  int64_t expiresInSeconds = 0;
};

// The player on whose behalf a request comes, or why there is none.
struct Caller {
  std::string playerId;
  api::ErrorCode error = api::ErrorCode::Internal;
  bool ok() const { return !playerId.empty(); }
};

// Anonymous sign-in and the bearer tokens of every later call. Thread-safe.
class SessionBook {
 public:
  static constexpr int64_t kLifetimeMs = 7LL * 24 * 3600 * 1000;

  explicit SessionBook(std::unique_ptr<AccountStore> store, int64_t lifetimeMs = kLifetimeMs);

  // A token the book knows (even an expired one) keeps its player and is renewed; any other,
  // or none, starts a new player with a new token.
  SignInResult SignIn(std::optional<std::string_view> sessionToken, int64_t nowMs);

  // From an Authorization header's value, "Bearer <token>".
  Caller Authenticate(std::optional<std::string_view> authorization, int64_t nowMs);

 private:
  std::mutex mutex_;
  std::unique_ptr<AccountStore> store_;
  int64_t lifetimeMs_;
};

}  // namespace services::server
