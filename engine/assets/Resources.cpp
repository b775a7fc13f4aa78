/*
 * Finds JSON documents by short name under one assets folder, parses them and shares the results.
 * A name is checked, looked for in a fixed series of folders, read and parsed, then cached under
 * the name as given. The mutex guards the cache lookup and the insertion, but is released while
 * the file is read and parsed, so a slow load does not hold up other threads.
 */
#include "engine/assets/Resources.h"

#include <SDL.h>

#include <fstream>
#include <sstream>
#include <nlohmann/json.hpp>

#include "engine/assets/JsonText.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"

namespace engine {

namespace fs = std::filesystem;

Resources& Resources::Of(Application& app) {
  if (Resources* existing = app.GetSystem<Resources>()) return *existing;
  std::optional<fs::path> root = FindAssetsRoot();
  // With no folder found, the relative path "assets" becomes the root, so callers still get a
  // service and later lookups depend on the working directory.
  if (!root) Log::Error("The game's data folder was not found next to the program");
  return app.AddSystem(std::make_unique<Resources>(root.value_or("assets")));
}

Resources::Resources(fs::path root) : root_(std::move(root)) {}

void Resources::SetRoot(fs::path root) {
  std::lock_guard<std::mutex> lock(mutex_);
  root_ = std::move(root);
  // Cached documents came from the old root, so they must go in the same locked step.
  cache_.clear();
}

std::optional<fs::path> Resources::FindAssetsRoot(const char* argv0) {
  std::vector<fs::path> bases;
  if (char* base = SDL_GetBasePath()) {
    bases.emplace_back(base);
    SDL_free(base);
  }
  if (argv0 != nullptr && *argv0 != '\0') {
    std::error_code ec;
    fs::path exe = fs::absolute(argv0, ec);
    if (!ec) bases.push_back(exe.parent_path());
  }
  // Tried in order for each base, first hit wins: from /opt/game/bin, the third gives
  // /opt/game/share/airhockey/assets once normalized.
  static constexpr const char* kPlaces[] = {"assets", "../assets", "../share/airhockey/assets", "../../assets"};
  std::string looked;
  for (const fs::path& base : bases) {
    for (const char* place : kPlaces) {
      fs::path candidate = (base / place).lexically_normal();
      std::error_code ec;
      if (fs::is_directory(candidate, ec)) return candidate;
      looked += (looked.empty() ? "" : ", ") + candidate.string();
    }
  }
  Log::Error("Resources: no assets folder next to the program (looked in {})", looked.empty() ? "nothing" : looked);
  return std::nullopt;
}

bool Resources::CheckName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\' || name.find("..") != std::string_view::npos) {
    Log::Error("Resources: refusing '{}': names must stay inside the assets folder", name);
    return false;
  }
  return true;
}

std::vector<fs::path> Resources::Candidates(std::string_view name) const {
  // The extension is appended to the text, not swapped in, so "level.1" becomes "level.1.json".
  fs::path file = fs::path(std::string(name) + ".json");
  return {root_ / file, root_ / "templates" / file, root_ / "frames" / file, root_ / "scenes" / file};
}

std::optional<fs::path> Resources::FirstExisting(std::string_view name) const {
  for (const fs::path& candidate : Candidates(name)) {
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

std::optional<fs::path> Resources::Locate(std::string_view name) const {
  if (!CheckName(name)) return std::nullopt;
  return FirstExisting(name);
}

// The cache key is the requested name, not the file: "Menu" and "scenes/Menu" may reach one file
// yet hold two documents. Callers share ownership, so a document they hold outlives ClearCache.
std::shared_ptr<const nlohmann::json> Resources::LoadJson(std::string_view name) {
  if (!CheckName(name)) return nullptr;
  {
    std::lock_guard lock(mutex_);
    if (auto it = cache_.find(name); it != cache_.end()) return it->second;
  }
  std::optional<fs::path> file = FirstExisting(name);
  if (!file) {
    std::string looked;
    for (const fs::path& candidate : Candidates(name)) looked += (looked.empty() ? "" : ", ") + candidate.string();
    Log::Error("Resources: '{}' not found (looked in {})", name, looked);
    return nullptr;
  }
  std::ifstream in(*file, std::ios::binary);
  if (!in.is_open()) {
    Log::Error("Resources: '{}' could not be opened", file->string());
    return nullptr;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string why;
  std::optional<nlohmann::json> parsed = ParseJson(text.str(), why);
  if (!parsed) {
    Log::Error("Resources: '{}' {}", file->string(), why);
    return nullptr;
  }
  auto document = std::make_shared<const nlohmann::json>(std::move(*parsed));
  std::lock_guard lock(mutex_);
  // Another thread may have loaded it meanwhile; everyone shares the first copy.
  return cache_.try_emplace(std::string(name), std::move(document)).first->second;
}

void Resources::ClearCache() {
  std::lock_guard lock(mutex_);
  cache_.clear();
}

}  // namespace engine
