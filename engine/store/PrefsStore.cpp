#include "engine/store/PrefsStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>
#include <system_error>
#include <utility>

#include "engine/log/Log.h"
#include "engine/store/SqliteHandles.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFileName = "prefs.sqlite";
// The advisory lock of the running game that writes the profile (see ProfileLock). A file of its
// own: locking the database itself would shut out the tools that read it.
constexpr std::string_view kLockName = "prefs.lock";

// Type codes in the `type` column; other tools read them, so they never change.
constexpr int kTypeInt = 0;
constexpr int kTypeFloat = 1;
constexpr int kTypeString = 2;

// Files SQLite keeps next to the database. A damaged database moves together with them: a stale
// journal left beside the fresh file would be replayed into it, or deleted, by SQLite.
constexpr std::array<std::string_view, 3> kSideFiles = {"-journal", "-wal", "-shm"};

// Long enough to ride out another process committing, short enough not to stall a frame badly.
constexpr int kBusyTimeoutMs = 250;
// At start a little longer: a player waits a second rather than play a session that is not kept.
constexpr int kOpenBusyTimeoutMs = 1000;

struct ExpectedColumn {
  std::string_view name;
  std::string_view declaredType;
  bool notNull;
  bool primaryKey;
};
constexpr std::array<ExpectedColumn, 3> kColumns = {{
    {"key", "TEXT", false, true},
    {"type", "INTEGER", true, false},
    // No declared type, hence no affinity: each value keeps the storage class it was bound with.
    {"value", "", false, false},
}};

using sqlite::Database;
using sqlite::Statement;
using sqlite::Utf8;

int Prepare(sqlite3* db, const char* sql, Statement& out, unsigned flags = 0) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v3(db, sql, -1, flags, &raw, nullptr);
  out.reset(raw);
  return rc;
}

std::string_view ColumnText(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  int size = sqlite3_column_bytes(statement, column);
  if (text == nullptr) return {};
  return {reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)};
}

int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
  // An empty view may carry a null pointer, which SQLite would store as NULL rather than ''.
  const char* data = text.data() != nullptr ? text.data() : "";
  return sqlite3_bind_text64(statement, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Failures that come from the machine (busy, out of memory or disk, no permission) rather than
// from the bytes in the file. A file is only set aside for the latter.
bool IsEnvironmentProblem(int rc) {
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_INTERRUPT:
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return true;
    default:
      return false;
  }
}

bool PathTaken(const fs::path& path) {
  std::error_code error;
  // symlink_status, so a dangling link also counts as taken and is never renamed over.
  return fs::exists(fs::symlink_status(path, error));
}

enum class Header { Fine, Damaged, Unreadable };

std::FILE* OpenForReading(const fs::path& file) {
#ifdef _WIN32
  return _wfopen(file.c_str(), L"rb");
#else
  return std::fopen(file.c_str(), "rb");
#endif
}

// Looks at the header before SQLite does. Given a file that is not a database, SQLite would
// first "recover" it from any journal beside it, which rewrites the file and deletes the journal;
// the player's bytes should reach the aside copy untouched. A file the game may not read is no
// sign of damage: that is the machine's doing (permissions, say), and the file stays put.
Header CheckHeader(const fs::path& file, std::string& reason) {
  std::error_code error;
  if (!fs::is_regular_file(file, error) || fs::file_size(file, error) == 0) return Header::Fine;  // SQLite judges
  std::FILE* in = OpenForReading(file);
  if (in == nullptr) {
    reason = "cannot be read: " + std::generic_category().message(errno);
    return Header::Unreadable;
  }
  static constexpr char kMagic[] = "SQLite format 3";  // 16 bytes with the terminating NUL
  char header[sizeof kMagic] = {};
  const std::size_t got = std::fread(header, 1, sizeof header, in);
  const bool failed = std::ferror(in) != 0;
  const int readError = errno;
  std::fclose(in);
  if (failed) {
    reason = "cannot be read: " + std::generic_category().message(readError);
    return Header::Unreadable;
  }
  if (got < sizeof header) {
    reason = "too short to be a database";
    return Header::Damaged;
  }
  if (!std::equal(std::begin(kMagic), std::end(kMagic), header)) {
    reason = "not a database";
    return Header::Damaged;
  }
  return Header::Fine;
}

// quick_check reports every bad page on its own line; the first says enough for the log.
std::string FirstProblem(std::string_view verdict) {
  std::size_t start = 0;
  while (start < verdict.size()) {
    std::size_t end = std::min(verdict.find('\n', start), verdict.size());
    std::string_view line = verdict.substr(start, end - start);
    if (!line.empty() && !line.starts_with("***")) {
      return std::string(line) + (end < verdict.size() ? " (and more)" : "");
    }
    start = end + 1;
  }
  return std::string(verdict);
}

std::string LocalTimestamp() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

template <class T, class Map>
const T* Lookup(const Map& values, std::string_view key) {
  auto it = values.find(key);
  return it == values.end() ? nullptr : std::get_if<T>(&it->second);
}

template <class Variant>
bool SameValue(const Variant& a, const Variant& b) {
  if (a.index() != b.index()) return false;
  // Bitwise for floats: -0.0 must replace 0.0, and == would call them equal.
  if (const float* fa = std::get_if<float>(&a)) {
    return std::bit_cast<uint32_t>(*fa) == std::bit_cast<uint32_t>(std::get<float>(b));
  }
  return a == b;
}

// Reads one row into `into`. A row that does not make sense is skipped with a warning so one
// bad entry, perhaps written by a tool, costs only itself.
template <class Map>
void LoadRow(sqlite3_stmt* row, const fs::path& file, Map& into) {
  if (sqlite3_column_type(row, 0) != SQLITE_TEXT) {
    Log::Warning("Preferences file {}: skipped a row whose key is not text", Utf8(file));
    return;
  }
  std::string key(ColumnText(row, 0));
  auto skip = [&](std::string_view why) {
    Log::Warning("Preferences file {}: skipped key '{}': {}", Utf8(file), key, why);
  };
  if (sqlite3_column_type(row, 1) != SQLITE_INTEGER) {
    skip("its type code is not an integer");
    return;
  }
  const sqlite3_int64 type = sqlite3_column_int64(row, 1);
  const int storage = sqlite3_column_type(row, 2);
  switch (type) {
    case kTypeInt: {
      if (storage != SQLITE_INTEGER) return skip("an integer entry holds a value of another kind");
      sqlite3_int64 value = sqlite3_column_int64(row, 2);
      if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
        return skip("the integer does not fit in 32 bits");
      }
      into.insert_or_assign(std::move(key), static_cast<int32_t>(value));
      return;
    }
    case kTypeFloat: {
      if (storage != SQLITE_FLOAT) return skip("a float entry holds a value of another kind");
      double value = sqlite3_column_double(row, 2);
      if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
        return skip("the number is beyond float range");
      }
      into.insert_or_assign(std::move(key), static_cast<float>(value));
      return;
    }
    case kTypeString: {
      if (storage != SQLITE_TEXT) return skip("a string entry holds a value of another kind");
      into.insert_or_assign(std::move(key), std::string(ColumnText(row, 2)));
      return;
    }
    default:
      Log::Warning("Preferences file {}: skipped key '{}': unknown type code {}", Utf8(file), key, type);
      return;
  }
}

}  // namespace

PrefsStore::~PrefsStore() { Close(); }

bool PrefsStore::Open(const fs::path& folder) {
  Close();
  values_.clear();
  // Changes kept in memory for another folder (or none) are not this file's.
  dirty_.clear();
  cleared_ = false;
  file_ = folder / kFileName;
  status_ = Status::NotSaving;

  std::error_code error;
  if (!folder.empty()) fs::create_directories(folder, error);
  if (error) {
    Log::Error("Cannot create the profile folder {} ({}); settings will last only until the game quits",
               Utf8(folder), error.message());
    return false;
  }

  std::string reason;
  // SQLite writes a journal beside the file on every save: a folder that refuses it is found now,
  // not at the first save, and nothing in it is touched.
  if (!FolderIsWritable(folder, reason)) {
    Log::Error("The profile folder {} is read-only to this game ({}); playing with the settings saved there, but "
               "progress will not be saved this time",
               Utf8(folder), reason);
    LoadWithoutWriting();
    return false;
  }

  const fs::path lockFile = folder / kLockName;
  switch (lock_.Take(lockFile, reason)) {
    case ProfileLock::Result::Taken:
      break;
    case ProfileLock::Result::InUse:
      // Another game writes this profile; writing it too would lose one side's progress.
      Log::Warning("The profile {} is in use by another running game; progress will not be saved this time",
                   Utf8(folder));
      status_ = Status::InUse;
      LoadWithoutWriting();
      return false;
    case ProfileLock::Result::Unavailable:
      // Not knowing is no reason to lose the player's progress: save, but say what is at stake.
      Log::Warning("Cannot lock {} ({}); saving all the same, but a second game started on this profile would not "
                   "find it in use",
                   Utf8(lockFile), reason);
      break;
  }

  Attach result = AttachFile(reason, true);
  if (result == Attach::Damaged) {
    Log::Error("Preferences file {} is damaged ({}); moving it aside and starting with empty settings",
               Utf8(file_), reason);
    if (!SetDamagedFileAside()) {
      lock_.Release();
      return false;
    }
    result = AttachFile(reason, true);
  }
  switch (result) {
    case Attach::Ready:
      status_ = Status::Saving;
      return true;
    case Attach::ReadOnly:
      Log::Error("Preferences file {} is read-only; playing with the settings saved in it, but progress will not be "
                 "saved this time",
                 Utf8(file_));
      break;
    case Attach::Busy:
      Log::Error("Preferences file {} is locked by another program ({}), still after {} ms; it is left as it is, "
                 "and this time the game starts from default settings and saves nothing",
                 Utf8(file_), reason, kOpenBusyTimeoutMs);
      break;
    case Attach::Damaged:
    case Attach::Unavailable:
      Log::Error("Cannot use preferences file {} ({}); it is left as it is, and this time the game starts from "
                 "default settings and saves nothing",
                 Utf8(file_), reason);
      break;
  }
  // Nothing will be written: the profile is free for a game that can.
  lock_.Release();
  return false;
}

void PrefsStore::LoadWithoutWriting() {
  std::string reason;
  switch (AttachFile(reason, false)) {
    case Attach::Ready:
    case Attach::ReadOnly:
      return;
    case Attach::Busy:
      Log::Error("Preferences file {} is locked by another program ({}), still after {} ms; starting from default "
                 "settings",
                 Utf8(file_), reason, kOpenBusyTimeoutMs);
      return;
    case Attach::Damaged:
    case Attach::Unavailable:
      Log::Error("Cannot read preferences file {} ({}); it is left as it is, and this time the game starts from "
                 "default settings",
                 Utf8(file_), reason);
      return;
  }
}

PrefsStore::Attach PrefsStore::AttachFile(std::string& reason, bool writable) {
  const bool existed = PathTaken(file_);
  // Only to look: nothing saved yet is nothing to load, and the file is not created.
  if (!writable && !existed) return Attach::Ready;
  if (existed) {
    switch (CheckHeader(file_, reason)) {
      case Header::Fine:
        break;
      case Header::Damaged:
        return Attach::Damaged;
      case Header::Unreadable:
        return Attach::Unavailable;
    }
  }
  sqlite3* raw = nullptr;
  const int flags = writable ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
  int rc = sqlite3_open_v2(Utf8(file_).c_str(), &raw, flags, nullptr);
  Database db(raw);
  auto failure = [&](int code) {
    reason = db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(code);
    // Another program keeps the file locked: its values are there, only not readable now.
    if ((code & 0xff) == SQLITE_BUSY) return Attach::Busy;
    if (IsEnvironmentProblem(code)) return Attach::Unavailable;
    // A file that is there, readable, yet refused by SQLite is as good as damaged; a file that
    // cannot even be created means the folder is not ours to write.
    return existed ? Attach::Damaged : Attach::Unavailable;
  };
  if (rc != SQLITE_OK) return failure(rc);
  sqlite3_extended_result_codes(db.get(), 1);
  sqlite3_busy_timeout(db.get(), kOpenBusyTimeoutMs);

  {
    // Catches files that are not databases at all and databases with broken pages.
    Statement check;
    if ((rc = Prepare(db.get(), "PRAGMA quick_check", check)) != SQLITE_OK) return failure(rc);
    if ((rc = sqlite3_step(check.get())) != SQLITE_ROW) return failure(rc);
    std::string_view verdict = ColumnText(check.get(), 0);
    if (verdict != "ok") {
      reason = "integrity check: " + FirstProblem(verdict);
      return Attach::Damaged;
    }
  }

  {
    Statement kind;
    rc = Prepare(db.get(),
                 "SELECT type FROM sqlite_master WHERE lower(name) = 'prefs' AND type IN ('table', 'view', 'index')",
                 kind);
    if (rc != SQLITE_OK) return failure(rc);
    rc = sqlite3_step(kind.get());
    if (rc == SQLITE_DONE && !writable) return Attach::Ready;  // no table: nothing saved yet
    if (rc == SQLITE_DONE) {
      kind.reset();
      rc = sqlite3_exec(db.get(), "CREATE TABLE prefs(key TEXT PRIMARY KEY, type INTEGER NOT NULL, value)", nullptr,
                        nullptr, nullptr);
      if (rc != SQLITE_OK) return failure(rc);
    } else if (rc == SQLITE_ROW) {
      std::string objectType(ColumnText(kind.get(), 0));
      if (objectType != "table") {
        reason = "'prefs' is a " + objectType + ", not a table";
        return Attach::Damaged;
      }
    } else {
      return failure(rc);
    }
  }

  {
    // A table of another shape would make us misread or mangle what another tool wrote.
    Statement columns;
    rc = Prepare(db.get(), "SELECT name, type, \"notnull\", pk FROM pragma_table_info('prefs')", columns);
    if (rc != SQLITE_OK) return failure(rc);
    std::size_t count = 0;
    while ((rc = sqlite3_step(columns.get())) == SQLITE_ROW) {
      std::string_view name = ColumnText(columns.get(), 0);
      if (count >= kColumns.size()) {
        reason = "unexpected column '" + std::string(name) + "' in table prefs";
        return Attach::Damaged;
      }
      const ExpectedColumn& want = kColumns[count++];
      const bool notNull = sqlite3_column_int(columns.get(), 2) != 0;
      const bool primaryKey = sqlite3_column_int(columns.get(), 3) != 0;
      if (!EqualsIgnoringCase(name, want.name) ||
          !EqualsIgnoringCase(ColumnText(columns.get(), 1), want.declaredType) || (want.notNull && !notNull) ||
          primaryKey != want.primaryKey) {
        reason = "column '" + std::string(name) + "' of table prefs is not declared as expected";
        return Attach::Damaged;
      }
    }
    if (rc != SQLITE_DONE) return failure(rc);
    if (count != kColumns.size()) {
      reason = "table prefs lacks columns";
      return Attach::Damaged;
    }
  }

  Values loaded;
  {
    Statement rows;
    if ((rc = Prepare(db.get(), "SELECT key, type, value FROM prefs", rows)) != SQLITE_OK) return failure(rc);
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) LoadRow(rows.get(), file_, loaded);
    if (rc != SQLITE_DONE) return failure(rc);
  }

  if (!writable) {
    values_ = std::move(loaded);
    return Attach::Ready;
  }
  if (sqlite3_db_readonly(db.get(), "main") == 1) {
    // Still worth playing with the player's settings, even if changes cannot be kept.
    values_ = std::move(loaded);
    return Attach::ReadOnly;
  }

  Statement upsert;
  Statement erase;
  rc = Prepare(db.get(), "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)", upsert,
               SQLITE_PREPARE_PERSISTENT);
  if (rc != SQLITE_OK) return failure(rc);
  rc = Prepare(db.get(), "DELETE FROM prefs WHERE key = ?1", erase, SQLITE_PREPARE_PERSISTENT);
  if (rc != SQLITE_OK) return failure(rc);

  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);  // from now on, saves during play
  db_ = db.release();
  upsert_ = upsert.release();
  erase_ = erase.release();
  values_ = std::move(loaded);
  dirty_.clear();
  cleared_ = false;
  return Attach::Ready;
}

bool PrefsStore::SetDamagedFileAside() {
  fs::path base = file_;
  base += ".corrupt-" + LocalTimestamp();
  auto taken = [](const fs::path& candidate) {
    if (PathTaken(candidate)) return true;
    for (std::string_view suffix : kSideFiles) {
      fs::path side = candidate;
      side += suffix;
      if (PathTaken(side)) return true;
    }
    return false;
  };
  fs::path target = base;
  for (int n = 2; taken(target); ++n) {
    target = base;
    target += "-" + std::to_string(n);
  }

  // Side files first: if one cannot move, the database stays where it was and a later start
  // tries again, instead of leaving a journal next to a fresh file.
  std::error_code error;
  for (std::string_view suffix : kSideFiles) {
    fs::path from = file_;
    from += suffix;
    if (!PathTaken(from)) continue;
    fs::path to = target;
    to += suffix;
    fs::rename(from, to, error);
    if (error) {
      Log::Error("Cannot move {} aside to {} ({}); settings will last only until the game quits", Utf8(from),
                 Utf8(to), error.message());
      return false;
    }
  }
  fs::rename(file_, target, error);
  if (error) {
    Log::Error("Cannot move {} aside to {} ({}); settings will last only until the game quits", Utf8(file_),
               Utf8(target), error.message());
    return false;
  }
  Log::Warning("The damaged preferences file is kept as {}", Utf8(target));
  return true;
}

bool PrefsStore::IsOpen() const { return db_ != nullptr; }

fs::path PrefsStore::FilePath() const { return file_; }

void PrefsStore::SetInt(std::string_view key, int32_t value) { Put(key, value); }

int32_t PrefsStore::GetInt(std::string_view key, int32_t fallback) const {
  const int32_t* value = Lookup<int32_t>(values_, key);
  return value != nullptr ? *value : fallback;
}

void PrefsStore::SetFloat(std::string_view key, float value) {
  if (std::isnan(value)) {
    Log::Warning("Preferences: refused to store NaN under '{}'", key);
    return;
  }
  Put(key, value);
}

float PrefsStore::GetFloat(std::string_view key, float fallback) const {
  const float* value = Lookup<float>(values_, key);
  return value != nullptr ? *value : fallback;
}

void PrefsStore::SetString(std::string_view key, std::string value) { Put(key, std::move(value)); }

std::string PrefsStore::GetString(std::string_view key, std::string fallback) const {
  const std::string* value = Lookup<std::string>(values_, key);
  return value != nullptr ? *value : fallback;
}

bool PrefsStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void PrefsStore::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
  // Even a key not in memory may sit in the file as a row skipped on load; it goes too.
  if (dirty_.find(key) == dirty_.end()) dirty_.emplace(key);
}

void PrefsStore::DeleteAll() {
  values_.clear();
  dirty_.clear();
  cleared_ = true;
}

void PrefsStore::Put(std::string_view key, Value value) {
  auto it = values_.find(key);
  if (it != values_.end()) {
    // Menus tend to set the same value every frame; leave the disk alone then.
    if (SameValue(it->second, value)) return;
    it->second = std::move(value);
  } else {
    values_.emplace(std::string(key), std::move(value));
  }
  if (dirty_.find(key) == dirty_.end()) dirty_.emplace(key);
}

bool PrefsStore::WriteChanges() {
  if (cleared_ && sqlite3_exec(db_, "DELETE FROM prefs", nullptr, nullptr, nullptr) != SQLITE_OK) {
    Log::Error("Preferences file {}: could not clear ({}); the next save will try again", Utf8(file_),
               sqlite3_errmsg(db_));
    return false;
  }
  for (const std::string& key : dirty_) {
    auto it = values_.find(key);
    if (!(it != values_.end() ? WriteValue(key, it->second) : WriteErase(key))) return false;
  }
  return true;
}

bool PrefsStore::WriteValue(std::string_view key, const Value& value) {
  int rc = BindText(upsert_, 1, key);
  if (const int32_t* number = std::get_if<int32_t>(&value)) {
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(upsert_, 2, kTypeInt);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(upsert_, 3, *number);
  } else if (const float* real = std::get_if<float>(&value)) {
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(upsert_, 2, kTypeFloat);
    if (rc == SQLITE_OK) rc = sqlite3_bind_double(upsert_, 3, static_cast<double>(*real));
  } else {
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(upsert_, 2, kTypeString);
    if (rc == SQLITE_OK) rc = BindText(upsert_, 3, std::get<std::string>(value));
  }
  return StepWrite(upsert_, key, rc);
}

bool PrefsStore::WriteErase(std::string_view key) { return StepWrite(erase_, key, BindText(erase_, 1, key)); }

bool PrefsStore::StepWrite(sqlite3_stmt* statement, std::string_view key, int rc) {
  if (rc == SQLITE_OK) rc = sqlite3_step(statement);
  std::string why = rc == SQLITE_DONE ? std::string() : std::string(sqlite3_errmsg(db_));
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  if (rc == SQLITE_DONE) return true;
  Log::Error("Preferences file {}: could not write '{}' ({}); the next save will try again", Utf8(file_), key, why);
  return false;
}

bool PrefsStore::Save() {
  if (db_ == nullptr) return false;
  if (dirty_.empty() && !cleared_) return true;
  // IMMEDIATE takes the write lock up front, so a busy file fails here and not halfway through;
  // the lock lasts only as long as this call.
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    Log::Error("Could not save preferences file {} ({}); the next save will try again", Utf8(file_),
               sqlite3_errmsg(db_));
    return false;
  }
  if (WriteChanges()) {
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) {
      dirty_.clear();
      cleared_ = false;
      return true;
    }
    Log::Error("Could not save preferences file {} ({}); the next save will try again", Utf8(file_),
               sqlite3_errmsg(db_));
  }
  // All or nothing, and no lock left behind: memory still holds every change for the next try.
  if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

void PrefsStore::Close() {
  if (db_ != nullptr) {
    Save();  // logs its own failure; what it could not write goes with the store
    sqlite3_finalize(upsert_);
    sqlite3_finalize(erase_);
    upsert_ = nullptr;
    erase_ = nullptr;
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
  // Only once the file is closed may another game take the profile.
  lock_.Release();
}

}  // namespace engine
