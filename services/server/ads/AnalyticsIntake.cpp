/*
 * Keeps players' events in one SQLite table and counts them by day and name. The constructor opens
 * the database, creates the table and prepares the one insert that Store runs for each event.
 * Store, Summary and EventsOf share that connection and take the same mutex for their whole run.
 * ReadAnalyticsSummary needs no AnalyticsIntake: it opens a read-only connection of its own and
 * goes through the same SummaryOf query.
 */
#include "services/server/ads/AnalyticsIntake.h"

#include <sqlite3.h>

#include <stdexcept>
#include <system_error>

namespace services::server {

namespace fs = std::filesystem;

namespace {

// The UNIQUE pair is what makes a repeat detectable: one event id sent twice by a player gives one
// row, the same id from two players gives two.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS events("
    " player_id TEXT NOT NULL, event_id TEXT NOT NULL, name TEXT NOT NULL, event_time TEXT NOT NULL,"
    " received_time TEXT NOT NULL, params TEXT NOT NULL, UNIQUE(player_id, event_id))";
// A clash with the UNIQUE pair becomes a step that succeeds and changes no row, which is how Store
// tells duplicates apart. The numbers ?1 to ?6 must match the indexes Store binds.
constexpr const char* kInsert =
    "INSERT OR IGNORE INTO events(player_id, event_id, name, event_time, received_time, params)"
    " VALUES(?1, ?2, ?3, ?4, ?5, ?6)";
// Event times are stored as UTC text, so their first ten characters are the day.
constexpr const char* kSummary =
    "SELECT substr(event_time, 1, 10) AS day, name, count(*) FROM events GROUP BY day, name ORDER BY day, name";

// SQLite leaves the handle null only when it could not allocate one. The message belongs to the
// connection's latest call, so it is copied out before anything else uses or closes the
// connection.
std::string Why(sqlite3* db) { return db != nullptr ? sqlite3_errmsg(db) : "out of memory"; }

// Finalises the statement on every way out.
struct Statement {
  // Stays null when preparing fails, and finalising null does nothing.
  sqlite3_stmt* st = nullptr;
  ~Statement() { sqlite3_finalize(st); }
};

// SQLITE_TRANSIENT makes SQLite take its own copy, so a temporary such as a freshly formatted
// timestamp may be gone before the statement is stepped.
void Bind(sqlite3_stmt* st, int index, const std::string& text) {
  sqlite3_bind_text(st, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::vector<AnalyticsSummaryRow> SummaryOf(sqlite3* db) {
  Statement query;
  if (sqlite3_prepare_v2(db, kSummary, -1, &query.st, nullptr) != SQLITE_OK) {
    throw std::runtime_error("cannot read the analytics summary: " + Why(db));
  }
  std::vector<AnalyticsSummaryRow> rows;
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(query.st)) == SQLITE_ROW) {
    rows.push_back({reinterpret_cast<const char*>(sqlite3_column_text(query.st, 0)),
                    reinterpret_cast<const char*>(sqlite3_column_text(query.st, 1)), sqlite3_column_int64(query.st, 2)});
  }
  // The loop stops at any code but a row. Only SQLITE_DONE means every row was read, so a failure
  // halfway throws instead of passing for a short summary.
  if (rc != SQLITE_DONE) throw std::runtime_error("cannot read the analytics summary: " + Why(db));
  return rows;
}

void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    // The text is SQLite's own allocation, so it is copied before it is freed.
    std::string why = error != nullptr ? error : Why(db);
    sqlite3_free(error);
    throw std::runtime_error(why);
  }
}

}  // namespace

AnalyticsIntake::AnalyticsIntake(const std::optional<fs::path>& folder) {
  std::string name = ":memory:";
  if (folder) {
    std::error_code ec;
    // A failure here is not reported by itself: without its folder the file cannot be opened, and
    // that error is the one thrown.
    fs::create_directories(*folder, ec);
    name = (*folder / "analytics.sqlite").string();
  }
  try {
    if (sqlite3_open(name.c_str(), &db_) != SQLITE_OK) throw std::runtime_error(Why(db_));
    // Another connection may hold the file's lock, so a statement retries for up to 2000 ms before
    // it fails as busy.
    sqlite3_busy_timeout(db_, 2000);
    Exec(db_, kSchema);
    if (sqlite3_prepare_v2(db_, kInsert, -1, &insert_, nullptr) != SQLITE_OK) throw std::runtime_error(Why(db_));
  } catch (const std::exception& e) {
    // The destructor does not run for a constructor that throws, so both handles are released
    // here. The statement goes first, because sqlite3_close refuses a connection that still has
    // one.
    sqlite3_finalize(insert_);
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open " + name + ": " + e.what());
  }
}

AnalyticsIntake::~AnalyticsIntake() {
  sqlite3_finalize(insert_);
  sqlite3_close(db_);
}

// Each event ends up in one of the two counts: a batch of three where one is already stored
// answers 2 accepted and 1 duplicate.
api::AnalyticsBatchResponse AnalyticsIntake::Store(const std::string& playerId,
                                                   const std::vector<api::AnalyticsEventRecord>& events,
                                                   api::Timestamp received) {
  std::lock_guard lock(mutex_);
  const std::string receivedText = api::FormatTimestamp(received);
  api::AnalyticsBatchResponse answer;
  // Takes the write lock at once, so a busy database fails before any event is handled. It stands
  // outside the try because there is no transaction to roll back if it fails.
  Exec(db_, "BEGIN IMMEDIATE");
  try {
    for (const api::AnalyticsEventRecord& event : events) {
      // A statement that has been stepped must be reset before it takes new values.
      sqlite3_reset(insert_);
      sqlite3_clear_bindings(insert_);
      Bind(insert_, 1, playerId);
      Bind(insert_, 2, event.id);
      Bind(insert_, 3, event.name);
      Bind(insert_, 4, api::FormatTimestamp(event.time));
      Bind(insert_, 5, receivedText);
      Bind(insert_, 6, api::Dump(api::ToJson(event).at("params")));
      if (sqlite3_step(insert_) != SQLITE_DONE) throw std::runtime_error("cannot store an event: " + Why(db_));
      // An event already kept under this player's id is ignored by the insert.
      if (sqlite3_changes(db_) == 1) {
        ++answer.accepted;
      } else {
        ++answer.duplicates;
      }
    }
    sqlite3_reset(insert_);
    Exec(db_, "COMMIT");
  } catch (...) {
    sqlite3_reset(insert_);
    // The rollback's own result is ignored, so the caller gets the error that caused it.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  return answer;
}

std::vector<AnalyticsSummaryRow> AnalyticsIntake::Summary() {
  std::lock_guard lock(mutex_);
  return SummaryOf(db_);
}

std::vector<AnalyticsIntake::StoredEvent> AnalyticsIntake::EventsOf(const std::string& playerId) {
  std::lock_guard lock(mutex_);
  std::vector<StoredEvent> events;
  sqlite3_stmt* select = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT name, params FROM events WHERE player_id = ?1 ORDER BY rowid", -1, &select, nullptr) !=
      SQLITE_OK) {
    throw std::runtime_error("analytics: " + Why(db_));
  }
  sqlite3_bind_text(select, 1, playerId.c_str(), static_cast<int>(playerId.size()), SQLITE_TRANSIENT);
  while (sqlite3_step(select) == SQLITE_ROW) {
    events.push_back({reinterpret_cast<const char*>(sqlite3_column_text(select, 0)),
                      reinterpret_cast<const char*>(sqlite3_column_text(select, 1))});
  }
  sqlite3_finalize(select);
  return events;
}

std::vector<AnalyticsSummaryRow> ReadAnalyticsSummary(const fs::path& file) {
  std::error_code ec;
  // The error code form makes a path that cannot be examined count as missing too.
  if (!fs::is_regular_file(file, ec)) throw std::runtime_error(file.string() + " does not exist");
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    std::string why = Why(db);
    // SQLite may hand back a handle even when opening fails, and it still has to be closed.
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + file.string() + ": " + why);
  }
  try {
    // SQLite does not read the file's contents while opening it, so a file that is not a database
    // fails here, in the query.
    std::vector<AnalyticsSummaryRow> rows = SummaryOf(db);
    sqlite3_close(db);
    return rows;
  } catch (const std::exception& e) {
    sqlite3_close(db);
    throw std::runtime_error(file.string() + ": " + e.what());
  }
}

}  // namespace services::server
