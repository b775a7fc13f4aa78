#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "engine/store/ProfileFolder.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// The player's settings and progress (volume, names, best scores, ...) as typed key-value pairs,
// kept in `prefs.sqlite` inside a profile folder.
//
// Values live in memory, so a read always sees the latest set. Save writes the keys set or
// deleted since the last save in one SQLite transaction: the file only ever moves from one saved
// state to the next, so a crash or power cut loses the changes since the last Save and nothing
// more, and callers save right after anything a player would hate to lose.
//
// Between saves no transaction is open and no lock is held on the file, so other tools may read
// and write it while the game runs. A save writes only what the game changed and leaves other
// rows alone. When the file is busy or the disk refuses, the save is rolled back whole and its
// changes stay pending for the next Save. The destructor saves, so quitting never loses data.
//
// The file is shared with other tools, so its layout is fixed:
//   prefs(key TEXT PRIMARY KEY, type INTEGER NOT NULL, value)
// with type 0 = integer, 1 = float, 2 = string and `value` in SQLite's matching storage class.
//
// One running game at a time writes a profile: while the store is open it holds a ProfileLock
// on `prefs.lock` beside the file. A second store opened on the same folder, in this process or
// another, finds the profile in use, says so, and plays from the file's values in memory without
// ever writing the file.
//
// A damaged file is logged, renamed aside (never deleted) and replaced by an empty one. What
// comes from the machine rather than from the file's bytes (a folder or file that may not be
// written or read, a lock another program keeps past a short wait) is logged, naming the file
// and the reason, and leaves the file where and as it is: the store then works in memory,
// seeded with the file's values when they can be read, and writes nothing. Not thread-safe: use
// it from the thread that owns it.
class PrefsStore {
 public:
  enum class Status {
    Memory,     // never opened: values live in memory only
    Saving,     // the profile's file is open and Save writes it
    InUse,      // another running game holds the profile: started from its values, writes nothing
    NotSaving,  // the profile cannot be written, or its file read, now (the log says why): writes nothing
  };

  PrefsStore() = default;
  ~PrefsStore();
  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;

  // Saves and closes any file open before (letting go of its profile), then takes the profile in
  // `folder` and loads its prefs.sqlite (creating the folder and the file as needed). Returns
  // false when the store could only be set up in memory: see status().
  bool Open(const std::filesystem::path& folder);
  // True while saves reach the file.
  bool IsOpen() const;
  Status status() const { return status_; }
  // Where the file lives (or would live, when Open fell back to memory); empty before Open.
  std::filesystem::path FilePath() const;

  // Getters return `fallback` for a missing key and for a key holding another type.
  void SetInt(std::string_view key, int32_t value);
  int32_t GetInt(std::string_view key, int32_t fallback = 0) const;
  // NaN cannot be stored as an SQLite REAL, so setting it is refused with a warning.
  void SetFloat(std::string_view key, float value);
  float GetFloat(std::string_view key, float fallback = 0.0f) const;
  void SetString(std::string_view key, std::string value);
  std::string GetString(std::string_view key, std::string fallback = "") const;

  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Commits every change since the last Save in one step. False when nothing could be
  // written (no file, the file busy, or the disk refused); the values stay in memory and a later
  // Save retries.
  bool Save();

 private:
  using Value = std::variant<int32_t, float, std::string>;
  using Values = std::map<std::string, Value, std::less<>>;
  // ReadOnly: the values were loaded but the file may not be written. Busy: another program kept
  // the file locked past the wait.
  enum class Attach { Ready, Damaged, Unavailable, ReadOnly, Busy };

  void Put(std::string_view key, Value value);
  // The writes of one save, inside its transaction.
  bool WriteChanges();
  bool WriteValue(std::string_view key, const Value& value);
  bool WriteErase(std::string_view key);
  // Runs a bound write; `rc` carries any failure from binding.
  bool StepWrite(sqlite3_stmt* statement, std::string_view key, int rc);
  void Close();

  // Opens the file to save into it, or with `writable` false only loads its values (a missing
  // file or table loads as none) and closes it again, never creating, changing or moving it.
  Attach AttachFile(std::string& reason, bool writable);
  bool SetDamagedFileAside();
  // Seeds memory from the file for a store that will not write it; logs what it could not read.
  void LoadWithoutWriting();

  Values values_;
  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* erase_ = nullptr;
  // Keys set or deleted since the last save; one missing from values_ goes from the file.
  std::set<std::string, std::less<>> dirty_;
  // DeleteAll since the last save: the next save empties the table before writing dirty_.
  bool cleared_ = false;
  Status status_ = Status::Memory;
  // Held from a successful Open to Close: this store is the profile's one writer.
  ProfileLock lock_;
};

}  // namespace engine
