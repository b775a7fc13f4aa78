#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/loop/FrameSystem.h"

namespace engine {

// The game's data files, found by name under one assets folder. "GameResource" is
// <root>/GameResource.json; when that does not exist, templates/, frames/ and scenes/ are tried
// in that order, so "MenuPopup/MenuPopup" finds frames/MenuPopup/MenuPopup.json. Names are
// always inside the folder: ones containing ".." or starting with "/" are refused.
//
// Parsed documents are cached until ClearCache; a failed load is not, so a fixed file is
// picked up on the next try.
class Resources : public Service {
 public:
  // The application's assets, found next to the program on first use.
  static Resources& Of(Application& app);
  explicit Resources(std::filesystem::path root);

  const std::filesystem::path& Root() const { return root_; }
  // Reads from `root` from now on; nothing loaded before is kept.
  void SetRoot(std::filesystem::path root);

  // The running program's assets folder: <exe dir>/assets, <exe dir>/../assets (build tree),
  // <exe dir>/../share/airhockey/assets (installed) or <exe dir>/../../assets (test programs in
  // nested build folders). `argv0` is only used when the platform cannot tell where the
  // executable is. Nothing (and an error) when none of them exists.
  static std::optional<std::filesystem::path> FindAssetsRoot(const char* argv0 = nullptr);

  // The file `name` stands for, or nothing when it is refused or exists nowhere.
  std::optional<std::filesystem::path> Locate(std::string_view name) const;
  bool Exists(std::string_view name) const { return Locate(name).has_value(); }

  // The parsed document, or null with an error: for a missing name, every place looked in; for
  // malformed JSON, the file and the parser's message; for a file nested too deep, the file.
  std::shared_ptr<const nlohmann::json> LoadJson(std::string_view name);

  void ClearCache();

 private:
  // False, with an error, for names that would reach outside the root.
  static bool CheckName(std::string_view name);
  std::vector<std::filesystem::path> Candidates(std::string_view name) const;
  std::optional<std::filesystem::path> FirstExisting(std::string_view name) const;

  std::filesystem::path root_;
  std::mutex mutex_;  // loads may come from worker threads
  std::map<std::string, std::shared_ptr<const nlohmann::json>, std::less<>> cache_;
};

}  // namespace engine
