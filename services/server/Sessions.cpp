/*
 * Signs players in anonymously and checks the bearer tokens they send afterwards. SessionBook
 * makes the tokens and decides on expiry, while an AccountStore, in memory or in SQLite, maps each
 * token's digest to its account. The stores take no lock themselves: the book's mutex guards every
 * call it makes to them. The plain token leaves only in SignInResult, so a client that loses it
 * cannot get it back from here.
 */
#include "services/server/Sessions.h"

#include <sqlite3.h>

#include <stdexcept>

#include "services/server/Secrets.h"

namespace services::server {

namespace {
// As unpadded base64url, 32 bytes become 43 characters and the 12 of a player id become 16.
constexpr std::size_t kTokenBytes = 32;
constexpr std::size_t kPlayerIdBytes = 12;
// Bounds what a client can have hashed, well above the 43 characters of a token issued here.
constexpr std::size_t kLongestToken = 256;
}  // namespace

std::optional<Account> MemoryAccountStore::Find(const std::string& digest) {
  auto it = accounts_.find(digest);
  if (it == accounts_.end()) return std::nullopt;
  return it->second;
}

void MemoryAccountStore::Put(const std::string& digest, const Account& account) { accounts_[digest] = account; }

SqliteAccountStore::SqliteAccountStore(const std::filesystem::path& folder) {
  std::error_code ec;
  // The error code is not looked at: a folder that could not be made shows up as a failed open
  // just below, with the file's name.
  std::filesystem::create_directories(folder, ec);
  const std::filesystem::path file = folder / "accounts.sqlite";
  if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) {
    // SQLite usually returns a handle even when opening fails. It holds the message, so the text
    // is copied before the close, and it is closed here because a throwing constructor never
    // reaches the destructor.
    std::string why = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open " + file.string() + ": " + why);
  }
  // Waits up to two seconds for another connection's lock before giving up as busy.
  sqlite3_busy_timeout(db_, 2000);
  char* error = nullptr;
  // The primary key on digest is what lets Put replace a row instead of adding a second one.
  if (sqlite3_exec(db_, "CREATE TABLE IF NOT EXISTS accounts(digest TEXT PRIMARY KEY, player TEXT NOT NULL, expires INTEGER NOT NULL)",
                   nullptr, nullptr, &error) != SQLITE_OK) {
    std::string why = error != nullptr ? error : "unknown error";
    sqlite3_free(error);
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot set up " + file.string() + ": " + why);
  }
}

SqliteAccountStore::~SqliteAccountStore() { sqlite3_close(db_); }

std::optional<Account> SqliteAccountStore::Find(const std::string& digest) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT player, expires FROM accounts WHERE digest = ?1", -1, &st, nullptr) != SQLITE_OK) {
    return std::nullopt;
  }
  sqlite3_bind_text(st, 1, digest.data(), static_cast<int>(digest.size()), SQLITE_TRANSIENT);
  std::optional<Account> found;
  if (sqlite3_step(st) == SQLITE_ROW) {
    // The column's text belongs to the statement, so it is copied into the account before the
    // finalize.
    found = Account{reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_int64(st, 1)};
  }
  sqlite3_finalize(st);
  return found;
}

void SqliteAccountStore::Put(const std::string& digest, const Account& account) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO accounts(digest, player, expires) VALUES(?1, ?2, ?3)", -1, &st,
                         nullptr) != SQLITE_OK) {
    throw std::runtime_error(std::string("cannot save an account: ") + sqlite3_errmsg(db_));
  }
  sqlite3_bind_text(st, 1, digest.data(), static_cast<int>(digest.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 2, account.playerId.data(), static_cast<int>(account.playerId.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(st, 3, account.expiresAtMs);
  int rc = sqlite3_step(st);
  sqlite3_finalize(st);
  // Thrown only after the statement is finalized. SignIn passes it on, so no token is handed out
  // whose account was not saved.
  if (rc != SQLITE_DONE) throw std::runtime_error(std::string("cannot save an account: ") + sqlite3_errmsg(db_));
}

SessionBook::SessionBook(std::unique_ptr<AccountStore> store, int64_t lifetimeMs)
    : store_(std::move(store)), lifetimeMs_(lifetimeMs) {}

SignInResult SessionBook::SignIn(std::optional<std::string_view> sessionToken, int64_t nowMs) {
  // Held across Find and Put, so renewing an account is one step to other threads.
  std::lock_guard<std::mutex> lock(mutex_);
  // An empty or overlong token is no error; it counts as none and leads to a new player.
  if (sessionToken && !sessionToken->empty() && sessionToken->size() <= kLongestToken) {
    const std::string digest = Secrets::TokenDigest(*sessionToken);
    if (std::optional<Account> known = store_->Find(digest)) {
      // The old expiry is not compared, so an expired token is renewed as well. The default
      // lifetime of 604,800,000 ms is reported as 604,800 seconds.
      known->expiresAtMs = nowMs + lifetimeMs_;
      store_->Put(digest, *known);
      return {known->playerId, std::string(*sessionToken), lifetimeMs_ / 1000};
    }
  }
  SignInResult fresh{Secrets::RandomText(kPlayerIdBytes), Secrets::RandomText(kTokenBytes), lifetimeMs_ / 1000};
  store_->Put(Secrets::TokenDigest(fresh.sessionToken), {fresh.playerId, nowMs + lifetimeMs_});
  return fresh;
}

Caller SessionBook::Authenticate(std::optional<std::string_view> authorization, int64_t nowMs) {
  constexpr std::string_view kScheme = "Bearer ";
  if (!authorization || authorization->empty()) return {{}, api::ErrorCode::TokenMissing};
  // The scheme must match exactly, its capital and space included, and at least one character must
  // follow its 7.
  if (authorization->size() <= kScheme.size() || authorization->substr(0, kScheme.size()) != kScheme ||
      authorization->size() - kScheme.size() > kLongestToken) {
    return {{}, api::ErrorCode::TokenInvalid};
  }
  // Hashed before the lock is taken, so other callers do not wait for it.
  const std::string digest = Secrets::TokenDigest(authorization->substr(kScheme.size()));
  std::lock_guard<std::mutex> lock(mutex_);
  std::optional<Account> account = store_->Find(digest);
  if (!account) return {{}, api::ErrorCode::TokenInvalid};
  // A token is already expired in the very millisecond of its expiry. Nothing is renewed here;
  // only SignIn moves the time.
  if (nowMs >= account->expiresAtMs) return {{}, api::ErrorCode::TokenExpired};
  // The code means nothing on success: ok() looks only at the player id.
  return {account->playerId, api::ErrorCode::Internal};
}

}  // namespace services::server
