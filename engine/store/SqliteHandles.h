#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

// Owning handles of SQLite's database and statement, for every file the game keeps.
namespace engine::sqlite {

struct DatabaseCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementCloser {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

// SQLite takes and logs UTF-8 names on every platform.
inline std::string Utf8(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace engine::sqlite
