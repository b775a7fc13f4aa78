/*
 * Keeps the player's data in two places: single values in the running application's preference
 * store, and whole records as files in a folder beside it. Every value call goes through Store,
 * which picks the store anew each time. File calls that take a name pass it through PathOf first,
 * and those that write or delete also ask MayWriteFiles, so the files follow the store's own
 * permission to save.
 */
#include "game/core/IPlayerPrefs.h"

#include <fstream>
#include <sstream>

#include "engine/loop/Application.h"
#include "engine/store/PrefsStore.h"
#include "game/core/GameHost.h"

namespace fs = std::filesystem;

engine::PrefsStore& IPlayerPrefs::Store() {
  // Looked up on each call, so values set before an application runs stay in the detached store
  // and do not appear in the application's.
  if (engine::Application* app = GameHost::App()) return app->Prefs();
  // Outside a running game (a tool, a test without an application) values live in memory.
  static engine::PrefsStore detached;
  return detached;
}

void IPlayerPrefs::SetInt(const std::string& key, int32_t value) { Store().SetInt(key, value); }
int32_t IPlayerPrefs::GetInt(const std::string& key, int32_t defaultValue) { return Store().GetInt(key, defaultValue); }
void IPlayerPrefs::SetFloat(const std::string& key, float value) { Store().SetFloat(key, value); }
float IPlayerPrefs::GetFloat(const std::string& key, float defaultValue) { return Store().GetFloat(key, defaultValue); }
void IPlayerPrefs::SetString(const std::string& key, const std::string& value) { Store().SetString(key, value); }
std::string IPlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
  return Store().GetString(key, defaultValue);
}
void IPlayerPrefs::SetBool(const std::string& key, bool value) { SetInt(key, value ? 1 : 0); }
// The default travels as 1 or 0, so it passes the same comparison as a stored value. A stored 2
// reads as false even when the default is true.
bool IPlayerPrefs::GetBool(const std::string& key, bool defaultValue) { return GetInt(key, defaultValue ? 1 : 0) == 1; }
bool IPlayerPrefs::HasKey(const std::string& key) { return Store().HasKey(key); }
void IPlayerPrefs::DeleteKey(const std::string& key) { Store().DeleteKey(key); }
void IPlayerPrefs::DeleteAll() { Store().DeleteAll(); }
void IPlayerPrefs::Save() { Store().Save(); }
bool IPlayerPrefs::Saving() { return Store().IsOpen(); }

namespace {

// The files go with the store: a profile another game holds, or one that may not be written,
// is left as it is.
bool MayWriteFiles(const std::string& what) {
  if (IPlayerPrefs::Saving()) return true;
  engine::Log::Error("FileData: the profile is not being saved this time, so {}", what);
  return false;
}

}  // namespace

std::string IPlayerPrefs::FileData::DeviceDataPath() {
  fs::path store = Store().FilePath();
  if (store.empty()) return "";
  // A store at "profile/prefs.json" gives "profile/files/".
  return (store.parent_path() / "files").generic_string() + "/";
}

std::optional<fs::path> IPlayerPrefs::FileData::PathOf(const std::string& filename) {
  std::string folder = DeviceDataPath();
  if (folder.empty()) {
    engine::Log::Error("FileData: there is no profile folder to keep '{}' in", filename);
    return std::nullopt;
  }
  fs::path name(filename);
  // Both separators are refused on every platform. The root check also catches Windows names such
  // as "C:save", which are not absolute yet would replace the folder when joined. A name like
  // "a..b" is still accepted.
  bool leaves = filename.empty() || name.is_absolute() || name.has_root_path() ||
                filename.find('/') != std::string::npos || filename.find('\\') != std::string::npos ||
                filename == "." || filename == "..";
  if (leaves) {
    engine::Log::Error("FileData: '{}' is not a plain file name; refused", filename);
    return std::nullopt;
  }
  return fs::path(folder) / name;
}

bool IPlayerPrefs::FileData::WriteText(const std::string& filename, const std::string& text) {
  std::optional<fs::path> path = PathOf(filename);
  if (!path || !MayWriteFiles("'" + filename + "' is left as it is")) return false;
  std::error_code ec;
  // A failure here is not tested on its own: the stream below then cannot open, and the flush
  // check reports it.
  fs::create_directories(path->parent_path(), ec);
  // Written beside and renamed over, so a crash mid-write leaves the old file whole.
  fs::path partial = *path;
  // Appends to the name without a separator, so "save.json" becomes "save.json.partial" in the
  // same folder and the rename stays within one file system.
  partial += ".partial";
  {
    // The inner block closes the stream before the rename, since Windows may refuse to rename an
    // open file. Binary mode keeps line endings as given.
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing pushes the buffered text out while an error can still be seen; the destructor would
    // swallow it.
    if (!out.flush()) {
      engine::Log::Error("FileData: could not write '{}'", filename);
      return false;
    }
  }
  fs::rename(partial, *path, ec);
  if (ec) {
    engine::Log::Error("FileData: could not write '{}': {}", filename, ec.message());
    return false;
  }
  return true;
}

std::optional<std::string> IPlayerPrefs::FileData::ReadText(const std::string& filename) {
  std::optional<fs::path> path = PathOf(filename);
  if (!path) return std::nullopt;
  std::ifstream in(*path, std::ios::binary);
  // A missing file is an ordinary case and is not logged. Reading does not ask MayWriteFiles, so
  // records stay readable when the profile cannot be saved.
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  // An empty file gives an empty string, not nullopt; LoadFile then fails to parse it and falls
  // back to the default record.
  return text.str();
}

bool IPlayerPrefs::FileData::DeleteFile(const std::string& filename) {
  std::optional<fs::path> path = PathOf(filename);
  if (!path || !MayWriteFiles("'" + filename + "' is left as it is")) return false;
  std::error_code ec;
  // True only if a file was really removed: a missing file and a failed removal both give false,
  // without an exception.
  return fs::remove(*path, ec);
}

bool IPlayerPrefs::FileData::Exists(const std::string& fileName) {
  std::optional<fs::path> path = PathOf(fileName);
  std::error_code ec;
  // A directory of that name does not count. A refused name gives false too, after PathOf has
  // logged it.
  return path && fs::is_regular_file(*path, ec);
}

std::vector<std::string> IPlayerPrefs::FileData::GetNamesFile() {
  std::vector<std::string> names;
  std::string folder = DeviceDataPath();
  std::error_code ec;
  // The folder is created by the first write, so its absence simply means there are no files yet.
  if (folder.empty() || !fs::is_directory(folder, ec)) return names;
  // The order of the entries is unspecified; a caller that shows the names must sort them.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file()) continue;
    names.push_back(entry.path().filename().string());
    engine::Log::Info("File Name: {}", names.back());
  }
  return names;
}

void IPlayerPrefs::FileData::ClearSaveFile() {
  std::string folder = DeviceDataPath();
  std::error_code ec;
  // The permission is asked last, so nothing is logged when there is no folder to clear.
  if (folder.empty() || !fs::is_directory(folder, ec) || !MayWriteFiles("its files are left as they are")) return;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    // Subfolders and what they hold are left alone.
    if (!entry.is_regular_file()) continue;
    std::string name = entry.path().filename().string();
    fs::remove(entry.path(), ec);
    engine::Log::Info("deleted {}", name);
  }
}
