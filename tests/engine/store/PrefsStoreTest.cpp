/*
 * Exercises PrefsStore from outside: tests open a store on a scratch folder, change values, then
 * check the getters, the captured log and the file itself. RawDb reaches the same file through
 * plain SQLite, which tells saved state from state in memory and lets a test plant odd rows or
 * hold locks. Other helpers fork a second game, change permissions or write damaged files. Stores
 * are often closed by leaving an inner scope, because closing saves pending changes and frees the
 * profile for the store that follows.
 */
#include "engine/store/PrefsStore.h"
#include "support/ScratchFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/log/Log.h"
#include "engine/store/ProfileFolder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;

// For files built without the store. The value column has no declared type, so SQLite keeps each
// value in the storage class it was inserted with: 5.0 stays a real and '0.5' stays text.
constexpr const char* kSchema = "CREATE TABLE prefs(key TEXT PRIMARY KEY, type INTEGER NOT NULL, value)";

using enginetest::ScratchFolder;

using Rows = std::vector<std::vector<std::string>>;

// The file as another tool sees it: plain SQLite, nothing of the store.
class RawDb {
 public:
  // Uses EXPECT because GoogleTest's fatal assertions cannot be used in a constructor. The default
  // flags create a missing file; checks that only look pass SQLITE_OPEN_READONLY, so they can
  // neither create nor change it.
  explicit RawDb(const fs::path& file, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) {
    EXPECT_EQ(sqlite3_open_v2(file.string().c_str(), &db_, flags, nullptr), SQLITE_OK) << file;
  }
  // Query and Real finalize their statements before they return, so none is left to keep the
  // connection from closing. A transaction still open is rolled back here.
  ~RawDb() { sqlite3_close(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  void Exec(const std::string& sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << sql << ": " << (error != nullptr ? error : "");
    // SQLite allocates the message, so it has to be freed with SQLite's own function; null, as
    // after a success, is accepted.
    sqlite3_free(error);
  }

  // Every row of `sql` with each column as text; SQL NULL reads as "NULL".
  Rows Query(const std::string& sql) {
    Rows rows;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
        << sql << ": " << sqlite3_errmsg(db_);
    // A failed prepare leaves statement null: the loop is skipped, the caller gets no rows, and
    // finalizing null does nothing.
    while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        // The text must be fetched before its byte count, since converting a number to text sets
        // the length that sqlite3_column_bytes reports. Using that count keeps bytes after an
        // embedded NUL.
        const unsigned char* text = sqlite3_column_text(statement, i);
        row.push_back(text == nullptr ? std::string("NULL")
                                      : std::string(reinterpret_cast<const char*>(text),
                                                    static_cast<std::size_t>(sqlite3_column_bytes(statement, i))));
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    return rows;
  }

  // Reads the value as a double, because the text that Query returns may round it. No row gives
  // nullopt, while a row holding SQL NULL would read as 0.0.
  std::optional<double> Real(const std::string& key) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db_, "SELECT value FROM prefs WHERE key = ?1", -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    std::optional<double> value;
    if (sqlite3_step(statement) == SQLITE_ROW) value = sqlite3_column_double(statement, 0);
    sqlite3_finalize(statement);
    return value;
  }

 private:
  sqlite3* db_ = nullptr;
};

// A failed ASSERT returns from this helper only, not from the test that called it; a caller that
// must stop has to check HasFatalFailure.
void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << file;
}

// A file that is missing or cannot be opened reads as an empty string, so comparing two reads
// proves something only when the first is known to hold bytes.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "prefs.sqlite.corrupt-YYYYMMDD-HHMMSS", perhaps followed by "-N"; side files do not match.
bool IsAsideName(const std::string& name) {
  const std::string prefix = "prefs.sqlite.corrupt-";
  if (name.rfind(prefix, 0) != 0) return false;
  const std::string rest = name.substr(prefix.size());
  // Checks the range before touching it, so a short name is refused instead of read past its end.
  // A count of 0 would pass, which is why the last test below asks for more than 16 characters
  // first.
  auto digits = [&](std::size_t from, std::size_t count) {
    return from + count <= rest.size() &&
           std::all_of(rest.begin() + static_cast<std::ptrdiff_t>(from),
                       rest.begin() + static_cast<std::ptrdiff_t>(from + count),
                       [](char c) { return c >= '0' && c <= '9'; });
  };
  // With rest "00000000-000000-2", eight digits, a dash at 8 and six digits from 9 fill the first
  // 15 characters; the dash at 15 and the digit at 16 make the "-N" part. "-wal" or "-journal" in
  // that place fails on its first letter.
  if (!digits(0, 8) || rest.size() < 15 || rest[8] != '-' || !digits(9, 6)) return false;
  if (rest.size() == 15) return true;
  return rest[15] == '-' && rest.size() > 16 && digits(16, rest.size() - 16);
}

// The copies a damaged profile was moved to, without their side files.
std::vector<fs::path> AsideFiles(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (IsAsideName(entry.path().filename().string())) found.push_back(entry.path());
  }
  // Directory iteration has no fixed order, so sorting makes the result repeatable.
  std::sort(found.begin(), found.end());
  return found;
}

// For comparisons that must tell -0.0f from 0.0f, which == treats as equal.
uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

// GoogleTest builds a new fixture for each test, so each starts with a scratch folder of its own.
// The folder goes after the test body ends, when stores local to the body have already closed.
class PrefsStoreTest : public ::testing::Test {
 protected:
  const fs::path& Folder() const { return scratch_.path(); }
  fs::path File() const { return scratch_.path() / "prefs.sqlite"; }

 private:
  ScratchFolder scratch_;
};

TEST_F(PrefsStoreTest, ValuesOfEachTypeSurviveCloseAndReopen) {
  const std::vector<std::pair<std::string, int32_t>> ints = {
      {"goals", 7},
      {"zero", 0},
      {"own_goals", -3},
      {"lowest", std::numeric_limits<int32_t>::min()},
      {"highest", std::numeric_limits<int32_t>::max()},
  };
  const std::vector<std::pair<std::string, float>> floats = {
      {"volume", 0.8f},
      {"tenth", 0.1f},
      {"negative_zero", -0.0f},
      {"tiny", std::numeric_limits<float>::denorm_min()},
      {"largest", std::numeric_limits<float>::max()},
      {"infinite", std::numeric_limits<float>::infinity()},
      {"minus_infinite", -std::numeric_limits<float>::infinity()},
  };
  // These check that lengths and bytes are kept, not just printable text. "embedded_nul" passes
  // its length of 3 explicitly, since a string built from the literal alone would stop after "a".
  const std::vector<std::pair<std::string, std::string>> strings = {
      {"name", "Ada"},
      {"empty", ""},
      {"accented", "Zo\xC3\xAB \xE2\x9A\xBD \xE6\x97\xA5\xE6\x9C\xAC"},
      {"embedded_nul", std::string("a\0b", 3)},
      {"two_lines", "first\nsecond"},
      {"long", std::string(100000, 'x')},
  };
  {
    PrefsStore store;
    ASSERT_TRUE(store.Open(Folder()));
    EXPECT_TRUE(store.IsOpen());
    EXPECT_EQ(store.FilePath(), File());
    for (const auto& [key, value] : ints) store.SetInt(key, value);
    // Over a default of 0, as the options screen starts out: -0.0 must still replace it.
    for (const auto& [key, value] : floats) {
      store.SetFloat(key, 0.0f);
      store.SetFloat(key, value);
    }
    for (const auto& [key, value] : strings) store.SetString(key, value);
    ASSERT_TRUE(store.Save());
  }
  // Started only after the writing store has closed, so the count at the end covers loading alone:
  // no value written above may come back as a bad row.
  LogCapture capture;
  PrefsStore store;
  ASSERT_TRUE(store.Open(Folder()));
  // The fallback 12345 is none of the stored numbers, so a lost key cannot pass as a match.
  for (const auto& [key, value] : ints) EXPECT_EQ(store.GetInt(key, 12345), value) << key;
  // Bitwise: -0.0 must come back as -0.0 and the smallest denormal as itself.
  for (const auto& [key, value] : floats) EXPECT_EQ(Bits(store.GetFloat(key, 12345.0f)), Bits(value)) << key;
  for (const auto& [key, value] : strings) EXPECT_EQ(store.GetString(key, "fallback"), value) << key;
  EXPECT_EQ(capture.Count(LogLevel::Warning) + capture.Count(LogLevel::Error), 0);
}

TEST_F(PrefsStoreTest, ClosingWithoutSaveKeepsTheChanges) {
  {
    PrefsStore store;
    ASSERT_TRUE(store.Open(Folder()));
    store.SetInt("best_score", 11);
    store.SetFloat("volume", 0.25f);
    store.SetString("name", "Ada");
  }
  // The first store never called Save, so these values can only have been written by its
  // destructor.
  PrefsStore store;
  ASSERT_TRUE(store.Open(Folder()));
  EXPECT_EQ(store.GetInt("best_score", -1), 11);
  EXPECT_EQ(store.GetFloat("volume", -1.0f), 0.25f);
  EXPECT_EQ(store.GetString("name", "nobody"), "Ada");
}

TEST_F(PrefsStoreTest, OpeningAnotherFolderSavesTheFirstAndStartsFromTheSecond) {
  ScratchFolder second;
  {
    PrefsStore store;
    ASSERT_TRUE(store.Open(Folder()));
    store.SetInt("goals", 4);
    // Opening another folder on an open store first saves what is pending into the old one, then
    // drops the old values from memory. Without that save, goals would be lost, as nothing here
    // calls Save.
    ASSERT_TRUE(store.Open(second.path()));
    EXPECT_FALSE(store.HasKey("goals"));
    EXPECT_EQ(store.FilePath(), second.path() / "prefs.sqlite");
  }
  PrefsStore store;
  ASSERT_TRUE(store.Open(Folder()));
  EXPECT_EQ(store.GetInt("goals", -1), 4);
}

TEST_F(PrefsStoreTest, SetsAreSeenAtOnceButReachTheFileOnlyOnSave) {
  PrefsStore store;
  ASSERT_TRUE(store.Open(Folder()));
  store.SetInt("goals", 1);
  store.SetFloat("volume", 0.5f);
  store.SetString("name", "Ada");
  store.SetInt("rounds", 3);
  ASSERT_TRUE(store.Save());

  store.SetInt("goals", 2);
  store.SetFloat("volume", 0.25f);
  store.SetString("name", "Bob");
  store.SetString("side", "left");
  store.DeleteKey("rounds");
  EXPECT_EQ(store.GetInt("goals"), 2);
  EXPECT_EQ(store.GetFloat("volume"), 0.25f);
  EXPECT_EQ(store.GetString("name"), "Bob");
  EXPECT_EQ(store.GetString("side"), "left");
  EXPECT_FALSE(store.HasKey("rounds"));

  // Another program reading the profile meanwhile sees only the last saved state.
  RawDb reader(File(), SQLITE_OPEN_READONLY);
  const std::string query = "SELECT key, value FROM prefs ORDER BY key";
  // All five changes above are still only in memory: two new numbers, a new name, an added key and
  // a deletion. 0.5 and 0.25 are exact in binary, so their text form is safe to compare.
  EXPECT_EQ(reader.Query(query), (Rows{{"goals", "1"}, {"name", "Ada"}, {"rounds", "3"}, {"volume", "0.5"}}));

  ASSERT_TRUE(store.Save());
  // The same connection is used after the second save. Its earlier query was finalized, so it
  // holds no read lock that could block the store.
  EXPECT_EQ(reader.Query(query), (Rows{{"goals", "2"}, {"name", "Bob"}, {"side", "left"}, {"volume", "0.25"}}));
}

TEST_F(PrefsStoreTest, FileLockedByAnotherProgramDelaysSavingButLosesNothing) {
  LogCapture capture;
  PrefsStore store;
  ASSERT_TRUE(store.Open(Folder()));
  store.SetInt("goals", 1);
  ASSERT_TRUE(store.Save());

  {
    // Another program holds the write lock while the game plays on.
    RawDb other(File());
    // BEGIN IMMEDIATE takes the write lock at once, without writing, so the store's save is
    // refused while reading the file stays possible.
    other.Exec("BEGIN IMMEDIATE");
    store.SetInt("rounds", 2);
    store.SetString("name", "Ada");
    store.DeleteKey("goals");
    EXPECT_EQ(store.GetInt("rounds"), 2);
    EXPECT_EQ(store.GetString("name"), "Ada");
    EXPECT_FALSE(store.HasKey("goals"));
    // A refused save has to keep its changes pending, since the getters must go on showing them
    // and the next Save must still write them.
    EXPECT_FALSE(store.Save());
    EXPECT_GE(capture.Count(LogLevel::Error, File().string()), 1);
    other.Exec("ROLLBACK");
    // The refused save holds nothing either: the other program can write again at once.
    other.Exec("BEGIN IMMEDIATE");
    other.Exec("ROLLBACK");
  }

  // No value is set again before this. The one retry must write both sets and the deletion of
  // goals, leaving just name and rounds.
  EXPECT_TRUE(store.Save());
  RawDb reader(File(), SQLITE_OPEN_READONLY);
  EXPECT_EQ(reader.Query("SELECT key, value FROM prefs ORDER BY key"), (Rows{{"name", "Ada"}, {"rounds", "2"}}));
}

TEST_F(PrefsStoreTest, AnotherProgramReadsAndWritesTheFileBetweenSaves) {
  PrefsStore store;
  ASSERT_TRUE(store.Open(Folder()));
  store.SetInt("coins", 10);
  store.SetInt("rounds", 1);
  ASSERT_TRUE(store.Save());
  // Changes waiting for the next save hold no lock on the file.
  store.SetInt("coins", 7);
  store.SetString("skin", "gold");
  store.DeleteKey("rounds");

  {
    // No busy timeout: any lock the store held would fail these at once.
    RawDb other(File());
    EXPECT_EQ(other.Query("SELECT key, value FROM prefs ORDER BY key"), (Rows{{"coins", "10"}, {"rounds", "1"}}));
    other.Exec("BEGIN IMMEDIATE");
    // The store has not loaded this row, so it survives the next save only if that save writes the
    // store's own changes and not a whole new table.
    other.Exec("INSERT INTO prefs VALUES('note', 2, 'left by a tool')");
    other.Exec("COMMIT");
  }

  ASSERT_TRUE(store.Save());
  RawDb reader(File(), SQLITE_OPEN_READONLY);
  // Four outcomes in one save: coins goes from 10 to 7, rounds is deleted, skin is added, and the
  // tool's note stays.
  EXPECT_EQ(reader.Query("SELECT key, value FROM prefs ORDER BY key"),
            (Rows{{"coins", "7"}, {"note", "left by a tool"}, {"skin", "gold"}}));
}

// The game killed between sets: no destructor, no Save. Runs in a child process.
using PrefsStoreDeathTest = PrefsStoreTest;

// EXPECT_EXIT runs the block in a child process, and std::_Exit skips destructors, so the save on
// closing does not happen. Exit codes 1 and 2 mean the setup failed, and they fail the expectation
// of 0.
TEST_F(PrefsStoreDeathTest, KilledGameLosesOnlyTheChangesSinceTheLastSave) {
  const fs::path folder = Folder();
  EXPECT_EXIT(
      {
        PrefsStore store;
        if (!store.Open(folder)) std::_Exit(1);
        store.SetInt("kept", 1);
        store.SetInt("changed", 1);
        store.SetInt("deleted", 1);
        store.SetString("name", "Ada");
        store.SetFloat("volume", 0.5f);
        if (!store.Save()) std::_Exit(2);
        store.SetFloat("volume", 0.75f);
        store.SetInt("changed", 2);
        store.SetInt("added", 3);
        store.DeleteKey("deleted");
        store.SetString("name", "Bob");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");

  LogCapture capture;
  PrefsStore store;
  ASSERT_TRUE(store.Open(folder));
  EXPECT_EQ(capture.Count(LogLevel::Error), 0);
  // An abrupt end is not damage: the file must open in place, with no copy moved aside.
  EXPECT_TRUE(AsideFiles(folder).empty());
  // The saved state must come back whole: an int, a string and a float keep their saved values,
  // the deleted key returns and the added one is missing.
  EXPECT_EQ(store.GetInt("kept", -1), 1);
  EXPECT_EQ(store.GetInt("changed", -1), 1);
  EXPECT_EQ(store.GetInt("deleted", -1), 1);
  EXPECT_EQ(store.GetString("name"), "Ada");
  EXPECT_EQ(store.GetFloat("volume"), 0.5f);
  EXPECT_FALSE(store.HasKey("added"));
}

TEST_F(PrefsStoreTest, ReadingAnotherTypeGivesTheFallback) {
  // Runs once on values just set and once after a reopen, so the type has to survive the file as
  // well. Each fallback differs from the stored value, which shows any conversion between types:
  // rounds holds 5, and read as a float it must give -1.5, not 5.
  auto check = [](const PrefsStore& store) {
    EXPECT_EQ(store.GetInt("rounds", -9), 5);
    EXPECT_EQ(store.GetFloat("rounds", -1.5f), -1.5f);
    EXPECT_EQ(store.GetString("rounds", "fallback"), "fallback");

    EXPECT_EQ(store.GetFloat("speed", -1.5f), 2.5f);
    EXPECT_EQ(store.GetInt("speed", -9), -9);
    EXPECT_EQ(store.GetString("speed", "fallback"), "fallback");

    EXPECT_EQ(store.GetString("name", "fallback"), "12");
    EXPECT_EQ(store.GetInt("name", -9), -9);
    EXPECT_EQ(store.GetFloat("name", -1.5f), -1.5f);

    // The default fallbacks.
    EXPECT_EQ(store.GetInt("speed"), 0);
    // Compared by bits, so a default of -0.0f would fail.
    EXPECT_EQ(Bits(store.GetFloat("name")), Bits(0.0f));
    EXPECT_EQ(store.GetString("rounds"), "");
    EXPECT_EQ(store.GetInt("missing", -9), -9);
  };
  {
    PrefsStore store;
    ASSERT_TRUE(store.Open(Folder()));
    store.SetInt("rounds", 5);
    store.SetFloat("speed", 2.5f);
    store.SetString("name", "12");  // looks like a number, still a string
    check(store);
  }
  PrefsStore store;
  ASSERT_TRUE(store.Open(Folder()));
  check(store);
}

TEST_F(PrefsStoreTest, SettingAnotherTypeReplacesTheEntry) {
  {
    PrefsStore store;
    ASSERT_TRUE(store.Open(Folder()));
    store.SetInt("difficulty", 2);
    ASSERT_TRUE(store.Save());
    store.SetString("difficulty", "hard");
    EXPECT_EQ(store.GetInt("difficulty", -1), -1);
    ASSERT_TRUE(store.Save());
  }
  PrefsStore store;
  ASSERT_TRUE(store.Open(Folder()));
  EXPECT_EQ(store.GetString("difficulty"), "hard");
  EXPECT_EQ(store.GetInt("difficulty", -1), -1);
  RawDb raw(File(), SQLITE_OPEN_READONLY);
  // One row must remain, with both its type code and its value changed. A new value beside the old
  // type 0 would be skipped as a bad row on the next load.
  EXPECT_EQ(raw.Query("SELECT key, type, typeof(value), value FROM prefs"),
            (Rows{{"difficulty", "2", "text", "hard"}}));
}

TEST_F(PrefsStoreTest, DeletedKeyIsGoneAtOnceAndForGoodAfterSave) {
  {
    PrefsStore store;
    ASSERT_TRUE(store.Open(Folder()));
    EXPECT_FALSE(store.HasKey("goals"));
    store.SetInt("goals", 3);
    store.SetFloat("volume", 0.5f);
    store.SetString("name", "Ada");
    ASSERT_TRUE(store.Save());

    store.DeleteKey("volume");
    // Deleting a key that never existed changes nothing and must not make the save below fail.
    store.DeleteKey("never_set");
    EXPECT_FALSE(store.HasKey("volume"));
    EXPECT_EQ(store.GetFloat("volume", -1.0f), -1.0f);
    EXPECT_TRUE(store.HasKey("goals"));
    EXPECT_TRUE(store.HasKey("name"));
    ASSERT_TRUE(store.Save());
  }
  PrefsStore store;
  ASSERT_TRUE(store.Open(Folder()));
  EXPECT_FALSE(store.HasKey("volume"));
  EXPECT_EQ(store.GetInt("goals", -1), 3);
  EXPECT_EQ(store.GetString("name"), "Ada");
  RawDb raw(File(), SQLITE_OPEN_READONLY);
  EXPECT_EQ(raw.Query("SELECT key FROM prefs ORDER BY key"), (Rows{{"goals"}, {"name"}}));
}

TEST_F(PrefsStoreTest, DeleteAllEmptiesTheStoreForGoodAfterSave) {
  {
    PrefsStore store;
    ASSERT_TRUE(store.Open(Folder()));
    store.SetInt("goals", 3);
    store.SetFloat("volume", 0.5f);
    store.SetString("name", "Ada");
    ASSERT_TRUE(store.Save());

    store.DeleteAll();
    EXPECT_FALSE(store.HasKey("goals"));
    EXPECT_FALSE(store.HasKey("volume"));
    EXPECT_FALSE(store.HasKey("name"));
    // Set after DeleteAll and before the save, so the clearing must be applied first; in the other
    // order fresh would be wiped with the rest.
    store.SetInt("fresh", 1);
    ASSERT_TRUE(store.Save());
  }
  PrefsStore store;
  ASSERT_TRUE(store.Open(Folder()));
  EXPECT_FALSE(store.HasKey("goals"));
  EXPECT_FALSE(store.HasKey("volume"));
  EXPECT_FALSE(store.HasKey("name"));
  EXPECT_EQ(store.GetInt("fresh", -1), 1);
  RawDb raw(File(), SQLITE_OPEN_READONLY);
  EXPECT_EQ(raw.Query("SELECT key FROM prefs"), (Rows{{"fresh"}}));
}

TEST_F(PrefsStoreTest, FileHasTheLayoutOtherToolsRead) {
  {
    PrefsStore store;
    ASSERT_TRUE(store.Open(Folder()));
    store.SetInt("best_score", 42);
    store.SetFloat("volume", 0.8f);
    store.SetString("name", "Ada");
    ASSERT_TRUE(store.Save());
  }
  RawDb raw(File(), SQLITE_OPEN_READONLY);
  // The type filter leaves out the index that SQLite creates by itself for a TEXT primary key.
  EXPECT_EQ(raw.Query("SELECT name FROM sqlite_master WHERE type = 'table'"), (Rows{{"prefs"}}));
  // notnull is quoted because it is an SQLite keyword. The key column reports 0 there although it
  // is the primary key, and value has an empty type, so it converts nothing.
  EXPECT_EQ(raw.Query("SELECT name, type, \"notnull\", pk FROM pragma_table_info('prefs')"),
            (Rows{{"key", "TEXT", "0", "1"}, {"type", "INTEGER", "1", "0"}, {"value", "", "0", "0"}}));
  // Type codes are 0 for int, 1 for float and 2 for string. Each goes with one storage class, and
  // loading refuses a row where the two disagree.
  EXPECT_EQ(raw.Query("SELECT key, type, typeof(value) FROM prefs ORDER BY key"),
            (Rows{{"best_score", "0", "integer"}, {"name", "2", "text"}, {"volume", "1", "real"}}));
  EXPECT_EQ(raw.Query("SELECT value FROM prefs WHERE key = 'best_score'"), (Rows{{"42"}}));
  EXPECT_EQ(raw.Query("SELECT value FROM prefs WHERE key = 'name'"), (Rows{{"Ada"}}));
  // The float is stored widened to a double, about 0.8000000119, not the decimal 0.8, so the
  // expected value is widened in the same way.
  EXPECT_EQ(raw.Real("volume"), static_cast<double>(0.8f));
}

// The keys hold quotes, statement ends, parameter markers, an empty string and a NUL byte. They
// come back unchanged only if they are bound as values with their length, never pasted into the
// SQL.
TEST_F(PrefsStoreTest, KeysThatLookLikeSqlAreStoredVerbatim) {
  const std::vector<std::string> keys = {
      "it's",
      "\"quoted\"",
      "x'); DROP TABLE prefs; --",
      "' OR '1'='1",
      "?1",
      ":key",
      "prefs",
      "semi;colon",
      "back\\slash",
      "",
      std::string("nul\0inside", 10),
  };
  {
    PrefsStore store;
    ASSERT_TRUE(store.Open(Folder()));
    for (const auto& key : keys) store.SetString(key, "value of '" + key + "'");
    ASSERT_TRUE(store.Save());
  }
  PrefsStore store;
  ASSERT_TRUE(store.Open(Folder()));
  for (const auto& key : keys) EXPECT_EQ(store.GetString(key, "missing"), "value of '" + key + "'") << key;

  RawDb raw(File(), SQLITE_OPEN_READONLY);
  std::vector<std::string> stored;
  for (const auto& row : raw.Query("SELECT key FROM prefs")) stored.push_back(row.at(0));
  // Reading the raw keys also shows that the table is still there and that no key was cut, merged
  // or added.
  EXPECT_THAT(stored, UnorderedElementsAreArray(keys));
}

// SQLite turns a bound NaN into NULL, so a NaN could not come back as a float. The setter refuses
// it: an existing entry keeps its old value, and a new key is not created.
TEST_F(PrefsStoreTest, NanIsRefusedWithAWarning) {
  LogCapture capture;
  PrefsStore store;
  ASSERT_TRUE(store.Open(Folder()));
  store.SetFloat("volume", 0.5f);
  store.SetFloat("volume", std::numeric_limits<float>::quiet_NaN());
  store.SetFloat("fresh", std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(capture.Count(LogLevel::Warning, "NaN"), 2);
  EXPECT_EQ(store.GetFloat("volume"), 0.5f);
  EXPECT_FALSE(store.HasKey("fresh"));
}

TEST_F(PrefsStoreTest, BadRowsAreSkippedWithAWarningAndTheRestLoads) {
  // Key and the SQL for its type and value, as a careless tool might have written them.
  const std::vector<std::pair<std::string, std::string>> badRows = {
      {"unknown_type", "7, 1"},
      {"negative_type", "-1, 1"},
      {"type_as_text", "'zero', 1"},
      {"int_holding_text", "0, 'five'"},
      {"int_holding_real", "0, 5.0"},
      {"int_holding_blob", "0, x'05'"},
      {"int_too_wide", "0, 4294967296"},
      {"float_holding_int", "1, 3"},
      {"float_holding_text", "1, '0.5'"},
      {"float_too_wide", "1, 1e300"},
      {"string_holding_int", "2, 42"},
      {"string_holding_blob", "2, x'414243'"},
      {"null_value", "2, NULL"},
  };
  {
    RawDb raw(File());
    raw.Exec(kSchema);
    raw.Exec("INSERT INTO prefs VALUES('goals', 0, 7)");
    // The bad types are an unknown number, a negative one and text; the bad values have a storage
    // class that does not match their type, or do not fit. 4294967296 is 2^32, above the int32
    // maximum of 2147483647, and 1e300 is above the largest float, about 3.4e38. The integer 3
    // under type 1 is refused too, although it would convert exactly.
    for (const auto& [key, typeAndValue] : badRows) {
      raw.Exec("INSERT INTO prefs VALUES('" + key + "', " + typeAndValue + ")");
    }
    raw.Exec("INSERT INTO prefs VALUES(NULL, 0, 1)");  // SQLite lets a TEXT primary key be NULL
    raw.Exec("INSERT INTO prefs VALUES('volume', 1, 0.5)");
    raw.Exec("INSERT INTO prefs VALUES('name', 2, 'Ada')");
  }

  LogCapture capture;
  {
    PrefsStore store;
    ASSERT_TRUE(store.Open(Folder()));
    EXPECT_EQ(capture.Count(LogLevel::Error), 0);
    // The table's layout is right, so bad rows alone must not get the file treated as damaged.
    EXPECT_TRUE(AsideFiles(Folder()).empty());
    for (const auto& [key, typeAndValue] : badRows) {
      // The key is searched for with its quotes, so it cannot match inside a longer key.
      EXPECT_EQ(capture.Count(LogLevel::Warning, "'" + key + "'"), 1) << key;
      EXPECT_FALSE(store.HasKey(key)) << key;
    }
    EXPECT_EQ(capture.Count(LogLevel::Warning, "key is not text"), 1);
    // 13 bad rows and the NULL key make 14 warnings, so no good row may add one.
    EXPECT_EQ(capture.Count(LogLevel::Warning), static_cast<int>(badRows.size()) + 1);

    EXPECT_EQ(store.GetInt("goals", -1), 7);
    EXPECT_EQ(store.GetFloat("volume", -1.0f), 0.5f);
    EXPECT_EQ(store.GetString("name"), "Ada");

    // The bad rows are still in the file at this point, and they must not stop the store from
    // saving a good key.
    store.SetInt("goals", 8);
    ASSERT_TRUE(store.Save());
  }
  PrefsStore store;
  ASSERT_TRUE(store.Open(Folder()));
  EXPECT_EQ(store.GetInt("goals", -1), 8);
  EXPECT_EQ(store.GetFloat("volume", -1.0f), 0.5f);
}

TEST_F(PrefsStoreTest, UnwritableFolderFallsBackToMemory) {
  // A plain file where the profile folder's parent should be: nothing can be created below it,
  // whoever runs the test.
  const fs::path blocker = Folder() / "blocker";
  WriteBytes(blocker, "just a file");
  const fs::path folder = blocker / "profile";

  LogCapture capture;
  PrefsStore store;
  // A failed Open still leaves a working store: the getters and setters below run on memory, Save
  // reports false, and FilePath names the place that was tried.
  EXPECT_FALSE(store.Open(folder));
  EXPECT_FALSE(store.IsOpen());
  EXPECT_GE(capture.Count(LogLevel::Error, folder.string()), 1);
  EXPECT_EQ(store.FilePath(), folder / "prefs.sqlite");

  store.SetInt("goals", 3);
  store.SetFloat("volume", 0.5f);
  store.SetString("name", "Ada");
  store.SetString("gone", "soon");
  store.DeleteKey("gone");
  EXPECT_EQ(store.GetInt("goals"), 3);
  EXPECT_EQ(store.GetFloat("volume"), 0.5f);
  EXPECT_EQ(store.GetString("name"), "Ada");
  EXPECT_FALSE(store.HasKey("gone"));
  EXPECT_FALSE(store.Save());
  store.DeleteAll();
  EXPECT_FALSE(store.HasKey("goals"));
  EXPECT_EQ(ReadBytes(blocker), "just a file");
}

// --- A profile in use by another running game -----------------------------------------------

// The folder's names, to see that nothing was added, moved or left behind.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Part of the warning logged when another game holds the profile. Tests count it to tell that case
// from a lock that could not be taken at all.
constexpr const char* kInUse = "in use by another running game";

TEST_F(PrefsStoreTest, SecondStoreOnAProfileInUseReadsItButNeverWritesIt) {
  PrefsStore first;
  ASSERT_TRUE(first.Open(Folder()));
  first.SetInt("coins", 10);
  first.SetString("name", "Ada");
  ASSERT_TRUE(first.Save());

  LogCapture capture;
  {
    PrefsStore second;
    // The hold applies between two stores in one process as well, not just between processes.
    EXPECT_FALSE(second.Open(Folder()));
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(second.status(), PrefsStore::Status::InUse);
    EXPECT_EQ(first.status(), PrefsStore::Status::Saving);
    EXPECT_EQ(capture.Count(LogLevel::Warning, kInUse), 1);
    // Together with the count above, this shows one warning that carries both the reason and the
    // folder.
    EXPECT_EQ(capture.Count(LogLevel::Warning, Folder().string()), 1);
    EXPECT_EQ(capture.Count(LogLevel::Error), 0);
    // It plays with the profile as saved, and keeps its own changes in memory only.
    EXPECT_EQ(second.GetInt("coins"), 10);
    EXPECT_EQ(second.GetString("name"), "Ada");
    second.SetInt("coins", 99);
    second.SetString("skin", "gold");
    second.DeleteKey("name");
    EXPECT_EQ(second.GetInt("coins"), 99);
    EXPECT_FALSE(second.Save());
    second.DeleteAll();
    EXPECT_FALSE(second.Save());
  }  // closing writes nothing either

  first.SetInt("coins", 11);
  // The holder can still save after the second store came and went, so being refused and closing
  // must not disturb its claim. The rows below hold neither the second store's 99 and skin nor its
  // deletions.
  ASSERT_TRUE(first.Save());
  RawDb reader(File(), SQLITE_OPEN_READONLY);
  EXPECT_EQ(reader.Query("SELECT key, value FROM prefs ORDER BY key"), (Rows{{"coins", "11"}, {"name", "Ada"}}));
  EXPECT_TRUE(AsideFiles(Folder()).empty());
}

// The first store is closed without Save, so its destructor has to do both jobs, writing coins and
// giving up the profile, before the second Open.
TEST_F(PrefsStoreTest, ProfileIsFreeAgainOnceTheGameHoldingItCloses) {
  {
    PrefsStore first;
    ASSERT_TRUE(first.Open(Folder()));
    first.SetInt("coins", 10);
  }
  LogCapture capture;
  PrefsStore second;
  ASSERT_TRUE(second.Open(Folder()));
  EXPECT_EQ(capture.Count(LogLevel::Warning, kInUse), 0);
  EXPECT_EQ(second.GetInt("coins"), 10);
  // Opening the same folder again lets go of the profile before taking it back.
  ASSERT_TRUE(second.Open(Folder()));
  second.SetInt("coins", 12);
  EXPECT_TRUE(second.Save());
  // The capture has run through both opens, so this also covers the reopen, where the store must
  // not be refused because of its own hold.
  EXPECT_EQ(capture.Count(LogLevel::Warning, kInUse), 0);
}

TEST_F(PrefsStoreTest, LockThatCannotBeTakenStillLetsTheGameSave) {
  // Something that is no lock file sits in its place: the profile cannot be marked, but a game
  // that cannot tell is better off saving than losing its progress.
  fs::create_directory(Folder() / "prefs.lock");
  LogCapture capture;
  PrefsStore store;
  ASSERT_TRUE(store.Open(Folder()));
  // A lock path that cannot be used gets a warning of its own and leaves saving on; only a lock
  // held by someone else turns saving off.
  EXPECT_EQ(capture.Count(LogLevel::Warning, (Folder() / "prefs.lock").string()), 1);
  EXPECT_EQ(capture.Count(LogLevel::Warning, kInUse), 0);
  store.SetInt("coins", 3);
  EXPECT_TRUE(store.Save());
}

// A game in a process of its own that opens the profile, saves, then waits to be told to go on
// and saves once more. The parent plays the second game meanwhile.
class ChildGame {
 public:
  // Forks inside the constructor. The parent returns with the child's pid, while the child plays
  // its whole game here and ends in _exit, so it never gets back to the test. If a pipe or the
  // fork fails, pid_ is not positive, and both WaitUntilReady and Finish return -1.
  explicit ChildGame(const fs::path& folder) {
    if (pipe(ready_) != 0 || pipe(goOn_) != 0) return;
    pid_ = fork();
    if (pid_ != 0) {
      // Each side closes the ends it does not use. With the parent's write end of ready_ gone, a
      // child that dies early gives end of file, and WaitUntilReady returns -1 instead of
      // blocking.
      close(ready_[1]);
      close(goOn_[0]);
      return;
    }
    close(ready_[0]);
    // Needed for Finish to work: it signals by closing its write end, and a copy left open in the
    // child would keep the read below from ever seeing end of file.
    close(goOn_[1]);
    char code = 0;
    {
      // The inner scope closes the store before _exit, which runs no destructors. The exit code
      // tells which step failed: 10 the open, 11 the first save, 12 the second.
      PrefsStore store;
      if (!store.Open(folder)) code = 10;
      store.SetInt("coins", 10);
      if (code == 0 && !store.Save()) code = 11;
      (void)!write(ready_[1], &code, 1);
      // Blocks until the parent closes its end; no byte is ever sent, so what was read does not
      // matter.
      char go = 0;
      (void)!read(goOn_[0], &go, 1);
      store.SetInt("coins", 12);
      if (code == 0 && !store.Save()) code = 12;
    }
    // _exit leaves out the exit handlers and stream flushes inherited from the test process, which
    // must run only in the parent.
    _exit(code);
  }
  // Lets the child go and collects it even when a failed ASSERT leaves the test early. After an
  // explicit Finish, pid_ is -1 and this does nothing.
  ~ChildGame() { Finish(); }
  ChildGame(const ChildGame&) = delete;
  ChildGame& operator=(const ChildGame&) = delete;

  // The child's code once it holds the profile: 0 when it opened and saved.
  int WaitUntilReady() {
    // Blocks until the child has tried its open and first save, so the parent's own attempt cannot
    // come too early.
    char code = -1;
    return pid_ > 0 && read(ready_[0], &code, 1) == 1 ? code : -1;
  }
  // Lets the child save again and quit; its exit code.
  int Finish() {
    if (pid_ <= 0) return -1;
    // Closing this end is the signal to go on, so it has to come before waitpid; otherwise parent
    // and child would wait for each other.
    close(goOn_[1]);
    close(ready_[0]);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // A child ended by a signal has no exit code and is reported as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  // Two one-way pipes, index 0 for reading and 1 for writing: ready_ runs from child to parent,
  // goOn_ from parent to child.
  int ready_[2] = {-1, -1};
  int goOn_[2] = {-1, -1};
  pid_t pid_ = -1;
};

TEST_F(PrefsStoreTest, AnotherRunningProcessFindsTheProfileInUse) {
  ChildGame child(Folder());
  ASSERT_EQ(child.WaitUntilReady(), 0);
  {
    LogCapture capture;
    PrefsStore second;
    EXPECT_FALSE(second.Open(Folder()));
    EXPECT_EQ(second.status(), PrefsStore::Status::InUse);
    EXPECT_EQ(capture.Count(LogLevel::Warning, kInUse), 1);
    // 10 comes from the child's first save, read while the child still holds the profile.
    EXPECT_EQ(second.GetInt("coins"), 10);
    second.SetInt("coins", 99);
    second.SetString("skin", "gold");
    EXPECT_FALSE(second.Save());
  }
  // Waits for the child's second save, so the file is final when it is read: 12 from the child,
  // with no trace of the 99 or the skin set here.
  EXPECT_EQ(child.Finish(), 0);
  RawDb reader(File(), SQLITE_OPEN_READONLY);
  EXPECT_EQ(reader.Query("SELECT key, value FROM prefs ORDER BY key"), (Rows{{"coins", "12"}}));
}

// SIGKILL cannot be caught, so no code of the game runs to release the profile. Its hold has to
// end with the process, and whatever file is left behind must not count as a running game.
TEST_F(PrefsStoreDeathTest, CrashedGameLeavesTheProfileFree) {
  const fs::path folder = Folder();
  EXPECT_EXIT(
      {
        PrefsStore store;
        if (!store.Open(folder)) std::_Exit(1);
        store.SetInt("coins", 10);
        if (!store.Save()) std::_Exit(2);
        raise(SIGKILL);
      },
      ::testing::KilledBySignal(SIGKILL), "");

  LogCapture capture;
  PrefsStore store;
  ASSERT_TRUE(store.Open(folder));
  EXPECT_EQ(capture.Count(LogLevel::Warning, kInUse), 0);
  EXPECT_EQ(store.GetInt("coins"), 10);
}

// --- Files and folders the game may not write -------------------------------------------------

// Permissions do not bind the superuser, so these cases only mean something for a plain user.
#define SKIP_WHEN_ROOT()                                                                            \
  if (geteuid() == 0) GTEST_SKIP() << "running as root, where file permissions do not bind, so " \
                                      "an unreadable file or a read-only folder cannot be made"

// Sets a path's permissions for a test and puts them back when it ends, so the scratch folder
// can be removed.
class Permissions {
 public:
  Permissions(fs::path path, fs::perms perms) : path_(std::move(path)), saved_(fs::status(path_).permissions()) {
    // Replaces all permission bits instead of adding to them, so perms has to list everything the
    // test still needs.
    fs::permissions(path_, perms);
  }
  ~Permissions() { Restore(); }
  Permissions(const Permissions&) = delete;
  Permissions& operator=(const Permissions&) = delete;
  // Uses the overload that reports through an error code, because it also runs from the
  // destructor, where an exception would end the program. Calling it twice sets the same bits
  // again.
  void Restore() {
    std::error_code ignored;
    fs::permissions(path_, saved_, ignored);
  }

 private:
  // Must stay declared before saved_, whose initializer reads the permissions of path_.
  fs::path path_;
  fs::perms saved_;
};

// Leaves a closed, fully saved profile with two keys as the starting point for the tests below. A
// failed ASSERT ends only this helper.
void SaveCoins(const fs::path& folder, int32_t coins) {
  PrefsStore store;
  ASSERT_TRUE(store.Open(folder));
  store.SetInt("coins", coins);
  store.SetString("name", "Ada");
  ASSERT_TRUE(store.Save());
}

TEST_F(PrefsStoreTest, UnreadableFileIsLeftWhereItIsAndNothingIsWritten) {
  SaveCoins(Folder(), 10);
  // GTEST_SKIP returns from the function it stands in, so this has to be in the test body itself,
  // ahead of any permission change.
  SKIP_WHEN_ROOT();
  const std::string original = ReadBytes(File());
  const std::vector<std::string> names = Names(Folder());
  // Only the file is closed off. Its folder stays writable, so the store could still rename the
  // file away as if it were damaged; the checks below make sure it does not.
  Permissions unreadable(File(), fs::perms::none);

  LogCapture capture;
  {
    PrefsStore store;
    EXPECT_FALSE(store.Open(Folder()));
    EXPECT_FALSE(store.IsOpen());
    EXPECT_GE(capture.Count(LogLevel::Error, File().string()), 1);
    // The first letter is left out so that either "Permission" or "permission" matches.
    EXPECT_GE(capture.Count(LogLevel::Error, "ermission denied"), 1);
    EXPECT_EQ(store.status(), PrefsStore::Status::NotSaving);
    EXPECT_EQ(capture.Count(LogLevel::Error, "damaged"), 0);
    EXPECT_EQ(Names(Folder()), names);
    store.SetInt("coins", 0);
    EXPECT_FALSE(store.Save());
  }
  // Has to come before the read: while the file is closed off, ReadBytes would give an empty
  // string.
  unreadable.Restore();
  EXPECT_TRUE(ReadBytes(File()) == original) << "the file changed";
  EXPECT_EQ(Names(Folder()), names);
  PrefsStore store;
  ASSERT_TRUE(store.Open(Folder()));
  EXPECT_EQ(store.GetInt("coins"), 10);
}

TEST_F(PrefsStoreTest, ReadOnlyFolderIsFoundAtOpenAndLeftUntouched) {
  SaveCoins(Folder(), 10);
  SKIP_WHEN_ROOT();
  const std::string original = ReadBytes(File());
  const std::vector<std::string> names = Names(Folder());
  // Read and execute still allow listing the folder and opening the files in it, but nothing can
  // be created, and SQLite needs to create a journal beside the file to write it.
  Permissions readOnly(Folder(), fs::perms::owner_read | fs::perms::owner_exec);

  LogCapture capture;
  {
    PrefsStore store;
    EXPECT_FALSE(store.Open(Folder()));
    EXPECT_FALSE(store.IsOpen());
    EXPECT_GE(capture.Count(LogLevel::Error, Folder().string()), 1);
    EXPECT_GE(capture.Count(LogLevel::Error, "read-only"), 1);
    EXPECT_EQ(store.status(), PrefsStore::Status::NotSaving);
    // The player's settings still play; their changes stay in memory.
    EXPECT_EQ(store.GetInt("coins"), 10);
    EXPECT_EQ(store.GetString("name"), "Ada");
    store.SetInt("coins", 11);
    EXPECT_FALSE(store.Save());
  }
  readOnly.Restore();
  EXPECT_TRUE(ReadBytes(File()) == original) << "the file changed";
  // The names were taken after SaveCoins, so files a normal session leaves behind are already
  // counted; only something new or missing would differ.
  EXPECT_EQ(Names(Folder()), names);
}

TEST_F(PrefsStoreTest, ReadOnlyFileIsPlayedButNeverWritten) {
  SaveCoins(Folder(), 10);
  SKIP_WHEN_ROOT();
  const std::string original = ReadBytes(File());
  // Here the folder is writable and only the file is not, so loading works and writing fails. That
  // is neither damage to move aside nor a reason to replace the file with a fresh one.
  Permissions readOnly(File(), fs::perms::owner_read);

  LogCapture capture;
  {
    PrefsStore store;
    EXPECT_FALSE(store.Open(Folder()));
    EXPECT_GE(capture.Count(LogLevel::Error, File().string()), 1);
    EXPECT_TRUE(AsideFiles(Folder()).empty());
    EXPECT_EQ(store.GetInt("coins"), 10);
    store.SetInt("coins", 11);
    EXPECT_FALSE(store.Save());
  }
  readOnly.Restore();
  EXPECT_TRUE(ReadBytes(File()) == original) << "the file changed";
}

TEST_F(PrefsStoreTest, FileLockedWhileTheStoreOpensIsWaitedFor) {
  SaveCoins(Folder(), 10);
  RawDb other(File());
  // An exclusive lock keeps out readers as well as writers, so loading itself has to wait, unlike
  // under the BEGIN IMMEDIATE used earlier.
  other.Exec("BEGIN EXCLUSIVE");
  // Another program finishing a long write a little after the game starts.
  std::thread release([&] {
    // The store must go on trying for longer than these 400 ms for Open to succeed.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    other.Exec("ROLLBACK");
  });
  LogCapture capture;
  PrefsStore store;
  const bool opened = store.Open(Folder());
  // Joined before any check, since destroying a thread that was not joined ends the program. It
  // also makes sure the rollback is done before other closes.
  release.join();
  EXPECT_TRUE(opened);
  EXPECT_TRUE(store.IsOpen());
  EXPECT_EQ(capture.Count(LogLevel::Error), 0);
  EXPECT_EQ(store.GetInt("coins"), 10);
}

TEST_F(PrefsStoreTest, FileLockedThroughoutTheOpenIsReportedAndNeverWrittenOver) {
  SaveCoins(Folder(), 10);
  const std::string original = ReadBytes(File());
  LogCapture capture;
  PrefsStore store;
  {
    RawDb other(File());
    other.Exec("BEGIN EXCLUSIVE");
    // The lock is held for the whole call, so Open has to give up in the end instead of waiting
    // forever. A locked file counts as not saving, not as damaged, so it stays where it is.
    EXPECT_FALSE(store.Open(Folder()));
    EXPECT_FALSE(store.IsOpen());
    EXPECT_GE(capture.Count(LogLevel::Error, File().string()), 1);
    EXPECT_GE(capture.Count(LogLevel::Error, "locked"), 1);
    EXPECT_EQ(store.status(), PrefsStore::Status::NotSaving);
    EXPECT_TRUE(AsideFiles(Folder()).empty());
    other.Exec("ROLLBACK");
  }
  // Once the other program is done, the settings this session started from (none) and its
  // changes still never replace the saved ones.
  store.SetInt("coins", 0);
  store.DeleteKey("name");
  EXPECT_FALSE(store.Save());
  // DeleteAll is the most harmful change to carry over: had the store begun saving once the lock
  // was gone, this would empty a profile it never managed to read.
  store.DeleteAll();
  EXPECT_FALSE(store.Save());
  ASSERT_TRUE(store.Open(Folder() / "elsewhere"));  // lets go of the profile, saving nothing into it
  EXPECT_TRUE(ReadBytes(File()) == original) << "the file changed";

  PrefsStore again;
  ASSERT_TRUE(again.Open(Folder()));
  EXPECT_EQ(again.GetInt("coins"), 10);
  EXPECT_EQ(again.GetString("name"), "Ada");
}

// --- Damaged profiles -------------------------------------------------------------------------

struct DamagedFile {
  // Also becomes the end of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  std::string name;
  std::function<void(const fs::path&)> write;
};

// GoogleTest finds this by its name and argument type, and shows the case name in messages instead
// of the struct's raw bytes.
void PrintTo(const DamagedFile& file, std::ostream* out) { *out << file.name; }

void WriteTable(const fs::path& file, const std::vector<std::string>& statements) {
  // The connection closes when the function returns, so the caller can read or overwrite the
  // finished file.
  RawDb raw(file);
  for (const auto& sql : statements) raw.Exec(sql);
}

// A real profile whose table pages were overwritten, as a failing disk might leave it.
void WriteDamagedPages(const fs::path& file) {
  // The page size must be set before the first table exists, since it is fixed once the database
  // is created. 300 rows with values of 100 digits take over 30000 bytes, well past the range
  // overwritten below.
  WriteTable(file, {"PRAGMA page_size = 1024", kSchema,
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                    "INSERT INTO prefs SELECT 'key' || i, 2, printf('%0100d', i) FROM n"});
  std::string bytes = ReadBytes(file);
  ASSERT_GT(bytes.size(), 4096u);
  // Bytes 1024 to 3071 are pages 2 and 3. Page 1, with the header and the schema, stays whole, so
  // the file looks right until the table itself is read.
  std::fill(bytes.begin() + 1024, bytes.begin() + 3072, '\xAB');
  WriteBytes(file, bytes);
}

const std::vector<DamagedFile>& DamagedFiles() {
  // Two kinds of damage: files SQLite cannot read, and sound databases whose prefs is not the
  // expected table. The second kind holds a goals entry, so the test can tell whether anything was
  // carried over.
  static const std::vector<DamagedFile> files = {
      {"GarbageBytes",
       [](const fs::path& file) {
         std::string bytes(4096, '\0');
         // A fixed pattern, the same on every run. It starts 11, 48, 85, so it cannot pass for the
         // SQLite header, which begins with the letter S.
         for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 37 + 11) & 0xff);
         WriteBytes(file, bytes);
       }},
      {"ShortText", [](const fs::path& file) { WriteBytes(file, "not a database"); }},
      {"HeaderOnly", [](const fs::path& file) { WriteBytes(file, std::string("SQLite format 3\0", 16)); }},
      {"DamagedPages", WriteDamagedPages},
      {"MissingTypeColumn",
       [](const fs::path& file) {
         WriteTable(file, {"CREATE TABLE prefs(key TEXT PRIMARY KEY, value)", "INSERT INTO prefs VALUES('goals', 3)"});
       }},
      {"ExtraColumn",
       [](const fs::path& file) {
         WriteTable(file, {"CREATE TABLE prefs(key TEXT PRIMARY KEY, type INTEGER NOT NULL, value, note)",
                           "INSERT INTO prefs VALUES('goals', 0, 3, 'x')"});
       }},
      {"KeyNotPrimary",
       [](const fs::path& file) {
         // Without the primary key, one key could have several rows.
         WriteTable(file, {"CREATE TABLE prefs(key TEXT, type INTEGER NOT NULL, value)",
                           "INSERT INTO prefs VALUES('goals', 0, 3)"});
       }},
      {"ValueWithTextAffinity",
       [](const fs::path& file) {
         // A TEXT column would turn a stored number into text, so an int would come back in the
         // wrong storage class.
         WriteTable(file, {"CREATE TABLE prefs(key TEXT PRIMARY KEY, type INTEGER NOT NULL, value TEXT)",
                           "INSERT INTO prefs VALUES('goals', 2, 'three')"});
       }},
      {"PrefsIsAView",
       [](const fs::path& file) {
         // The view has the right column names, but SQLite does not allow inserting into a plain
         // view, so a check of the columns alone would let it through and saving would fail.
         WriteTable(file, {"CREATE TABLE scores(key TEXT PRIMARY KEY, type INTEGER NOT NULL, value)",
                           "INSERT INTO scores VALUES('goals', 0, 3)", "CREATE VIEW prefs AS SELECT * FROM scores"});
       }},
  };
  return files;
}

class PrefsStoreDamagedFileTest : public PrefsStoreTest, public ::testing::WithParamInterface<DamagedFile> {};

TEST_P(PrefsStoreDamagedFileTest, IsMovedAsideIntactAndReplacedByAnEmptyStore) {
  GetParam().write(File());
  // The writers use ASSERT, which ends only the writer, so the test has to stop itself when the
  // file was not made as planned.
  if (HasFatalFailure()) return;
  const std::string original = ReadBytes(File());
  // An empty original would make the byte comparison below pass for a copy that could not be read.
  ASSERT_FALSE(original.empty());

  LogCapture capture;
  {
    PrefsStore store;
    EXPECT_TRUE(store.Open(Folder()));
    EXPECT_TRUE(store.IsOpen());
    EXPECT_GE(capture.Count(LogLevel::Error, File().string()), 1);
    const std::vector<fs::path> aside = AsideFiles(Folder());
    ASSERT_EQ(aside.size(), 1u);
    // Compared byte for byte, so looking at the file must not have changed it before it was moved.
    EXPECT_EQ(ReadBytes(aside[0]), original);

    EXPECT_FALSE(store.HasKey("goals"));
    store.SetInt("goals", 5);
    EXPECT_EQ(store.GetInt("goals"), 5);
    EXPECT_TRUE(store.Save());
  }
  // The first open logs an error by design; clearing leaves only what the second open reports.
  // That open must find a sound file and add no second copy.
  capture.Clear();
  PrefsStore store;
  EXPECT_TRUE(store.Open(Folder()));
  EXPECT_EQ(capture.Count(LogLevel::Error), 0);
  EXPECT_EQ(store.GetInt("goals", -1), 5);
  EXPECT_EQ(AsideFiles(Folder()).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(PrefsStore, PrefsStoreDamagedFileTest, ::testing::ValuesIn(DamagedFiles()),
                         [](const ::testing::TestParamInfo<DamagedFile>& info) { return info.param.name; });

TEST_F(PrefsStoreTest, DamagedFileTakesItsJournalAndLogAlong) {
  WriteBytes(File(), "not a database at all");
  // += appends to the file name itself, giving "prefs.sqlite-journal", where / would add a path
  // component. It works on a temporary copy of the path.
  WriteBytes(fs::path(File()) += "-journal", "journal bytes");
  WriteBytes(fs::path(File()) += "-wal", "wal bytes");

  LogCapture capture;
  PrefsStore store;
  ASSERT_TRUE(store.Open(Folder()));
  const std::vector<fs::path> aside = AsideFiles(Folder());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadBytes(aside[0]), "not a database at all");
  EXPECT_EQ(ReadBytes(fs::path(aside[0]) += "-journal"), "journal bytes");
  EXPECT_EQ(ReadBytes(fs::path(aside[0]) += "-wal"), "wal bytes");
  // SQLite finds a journal or log by the database's name, so one left here would be taken as
  // belonging to the new, empty file.
  EXPECT_FALSE(fs::exists(fs::path(File()) += "-wal"));

  store.SetInt("goals", 1);
  EXPECT_TRUE(store.Save());
  EXPECT_FALSE(fs::exists(fs::path(File()) += "-journal"));  // nothing stale left beside the new file
}

TEST_F(PrefsStoreTest, RepeatedDamageNeverOverwritesAnEarlierCopy) {
  LogCapture capture;
  // The rounds are short enough to fall within one second, where the time in the copy's name is
  // the same and the "-N" ending has to keep the names apart. Each store closes before the next
  // round overwrites the file.
  for (const char* garbage : {"first garbage", "second garbage", "third garbage"}) {
    WriteBytes(File(), garbage);
    PrefsStore store;
    ASSERT_TRUE(store.Open(Folder()));
  }
  std::vector<std::string> contents;
  for (const auto& file : AsideFiles(Folder())) contents.push_back(ReadBytes(file));
  EXPECT_THAT(contents, UnorderedElementsAreArray({"first garbage", "second garbage", "third garbage"}));
  // One error per round: each open must report its own damage once.
  EXPECT_EQ(capture.Count(LogLevel::Error, File().string()), 3);
}

TEST_F(PrefsStoreTest, FolderInPlaceOfTheFileIsMovedAside) {
  fs::create_directory(File());
  WriteBytes(File() / "keepsake", "left by someone");

  LogCapture capture;
  PrefsStore store;
  ASSERT_TRUE(store.Open(Folder()));
  EXPECT_GE(capture.Count(LogLevel::Error, File().string()), 1);
  const std::vector<fs::path> aside = AsideFiles(Folder());
  ASSERT_EQ(aside.size(), 1u);
  // The folder is moved whole, so what it held must still be inside it under the new name.
  EXPECT_EQ(ReadBytes(aside[0] / "keepsake"), "left by someone");
  store.SetInt("goals", 2);
  EXPECT_TRUE(store.Save());
  EXPECT_TRUE(fs::is_regular_file(File()));
}

// --- Where profiles live ----------------------------------------------------------------------

#if defined(__linux__)
TEST(PrefsStoreProfileFolderTest, DefaultFolderIsUnderTheUsersDataFolder) {
  ScratchFolder home;
  const char* previous = std::getenv("XDG_DATA_HOME");
  // Copied into a string because setenv may invalidate the pointer from getenv. nullopt stands for
  // a variable that was not set, which is restored differently from one set to an empty value.
  const std::optional<std::string> saved = previous != nullptr ? std::optional<std::string>(previous) : std::nullopt;
  setenv("XDG_DATA_HOME", home.path().c_str(), 1);

  const fs::path folder = DefaultProfileFolder();

  // Restored before any check, because a failed ASSERT returns at once and would leave later tests
  // with a variable pointing to a removed folder.
  if (saved) {
    setenv("XDG_DATA_HOME", saved->c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
  const fs::path expected = home.path() / "airhockey" / "airhockey";
  // The scratch folder starts without this path, so finding it shows that the call created the
  // folder as well as naming it.
  ASSERT_TRUE(fs::is_directory(expected));
  // Compares the folders themselves and not their spelling, so a trailing slash or a symbolic link
  // in the path makes no difference.
  EXPECT_TRUE(fs::equivalent(folder, expected)) << folder;
}
#endif

}  // namespace
}  // namespace engine
