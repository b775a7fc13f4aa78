// The layout's one-way rule, read off the sources: every folder and room may include only itself
// and what comes before it in the layout, so no circle can grow back unnoticed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

// The rooms in the layout's order. A file belongs to the longest room its path starts with; a
// bare top folder ("engine", "game") holds the files that tie its rooms together and comes last.
const std::vector<std::string> kLayout = {
    "engine/math",     "engine/log",      "engine/store",    "engine/routine", "engine/loop",
    "engine/object",   "engine/input",    "engine/platform", "engine/assets",  "engine/tween",
    "engine/physics",  "engine/render",   "engine/audio",    "engine/ui",      "engine",
    "net",             "services/api",    "services/client", "services/server", "game/core",
    "game/feedback",   "game/frames",     "game/ads",        "game/match",     "game/skins",
    "game/hud",        "game/menus",      "game/shop",       "game/rewards",   "game/lobby",
    "game/online",     "game",            "app",
};

// Where the order alone allows too much. An entry names a room or a whole top folder.
struct AllowList {
  std::string room;
  std::vector<std::string> mayInclude;
};
const std::vector<AllowList> kOnly = {
    // The wire records stand alone.
    {"services/api", {}},
    // The server is built from the engine's lowest rooms and the wire records, never from game code.
    {"services/server", {"engine/math", "engine/log", "engine/store", "engine/routine", "services/api"}},
    {"services/client", {"engine", "services/api"}},
};
// The game talks to the services through their client only.
const std::vector<std::pair<std::string, std::string>> kNever = {{"game", "services/server"}};
const std::vector<std::string> kTopFolders = {"engine", "net", "services", "game", "app"};

bool HasRooms(const std::string& folder) {
  return std::any_of(kLayout.begin(), kLayout.end(),
                     [&](const std::string& room) { return room.rfind(folder + "/", 0) == 0; });
}

std::optional<std::size_t> RoomOf(const std::string& path) {
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < kLayout.size(); ++i) {
    const std::string& room = kLayout[i];
    if (path.rfind(room + "/", 0) != 0) continue;
    // A folder split into rooms keeps only its own few files at its top; a new subfolder must
    // first take its place in the layout.
    if (HasRooms(room) && path.find('/', room.size() + 1) != std::string::npos) continue;
    if (!best || room.size() > kLayout[*best].size()) best = i;
  }
  return best;
}

bool IsOurs(const std::string& included) {
  return std::any_of(kTopFolders.begin(), kTopFolders.end(),
                     [&](const std::string& top) { return included.rfind(top + "/", 0) == 0; });
}

bool Within(const std::string& room, const std::string& entry) {
  return room == entry || room.rfind(entry + "/", 0) == 0;
}

// Why `from` may not include `to`, or nothing when it may.
std::optional<std::string> Refusal(std::size_t from, std::size_t to) {
  const std::string& source = kLayout[from];
  const std::string& target = kLayout[to];
  if (from == to) return std::nullopt;
  auto within = [&](const std::string& entry) { return Within(target, entry); };
  for (const AllowList& only : kOnly) {
    if (Within(source, only.room) && std::none_of(only.mayInclude.begin(), only.mayInclude.end(), within))
      return source + " may not depend on " + target;
  }
  for (const auto& [room, barred] : kNever) {
    if (Within(source, room) && within(barred)) return source + " may not depend on " + target;
  }
  if (to > from) return source + " may not depend on " + target + ", which comes after it in the layout";
  return std::nullopt;
}

// One line per include that breaks the rule: "file:line includes X: reason".
std::vector<std::string> CheckTree(const fs::path& root) {
  static const std::regex includeLine(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::vector<std::string> faults;
  for (const std::string& top : kTopFolders) {
    if (!fs::exists(root / top)) continue;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp")) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      std::string relative = fs::relative(file, root).generic_string();
      std::optional<std::size_t> from = RoomOf(relative);
      std::ifstream in(file);
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        std::smatch match;
        if (!std::regex_search(line, match, includeLine)) continue;
        std::string included = match[1].str();
        if (!IsOurs(included)) continue;
        std::string where = relative + ":" + std::to_string(number) + " includes " + included + ": ";
        std::optional<std::size_t> to = RoomOf(included);
        if (!from) {
          faults.push_back(where + relative + " lies in no room of the layout");
          break;
        }
        if (!to) {
          faults.push_back(where + included + " lies in no room of the layout");
          continue;
        }
        if (std::optional<std::string> why = Refusal(*from, *to)) faults.push_back(where + *why);
      }
    }
  }
  return faults;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += "  " + l + "\n";
  return text;
}

TEST(IncludeOrder, EveryIncludeOfTheSourcesPointsUpTheLayout) {
  std::vector<std::string> faults = CheckTree(AIRHOCKEY_SOURCE_DIR);
  EXPECT_TRUE(faults.empty()) << "Includes against the layout's order:\n" << Joined(faults);
}

TEST(IncludeOrder, TheCheckNamesTheFileAndLineOfEveryBrokenRule) {
  struct Case {
    std::string file;
    std::string include;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"engine/object/Scene.h", "engine/loop/Application.h", true},
      {"engine/loop/Application.h", "engine/object/Scene.h", false},
      {"engine/assets/Registry.cpp", "engine/ui/Button.h", false},
      {"engine/Engine.cpp", "engine/ui/Button.h", true},
      {"game/core/Settings.cpp", "game/feedback/Vibration.h", false},
      {"game/match/Game.cpp", "game/frames/StackUI.h", true},
      {"game/match/Game.cpp", "game/hud/WinUI.h", false},
      {"game/shop/BallItem.cpp", "game/shop/Item.h", true},
      {"game/lobby/LobbyManager.cpp", "services/client/LobbyService.h", true},
      {"game/lobby/LobbyManager.cpp", "services/server/Server.h", false},
      {"services/api/Records.h", "engine/log/Log.h", false},
      {"services/server/Server.cpp", "engine/log/Log.h", true},
      {"services/server/Server.cpp", "engine/ui/Text.h", false},
      {"services/server/Server.cpp", "services/client/LobbyService.h", false},
      {"net/NetworkManager.cpp", "engine/loop/Application.h", true},
      {"net/NetworkManager.cpp", "game/core/Settings.h", false},
      {"services/client/LobbyService.cpp", "net/NetworkManager.h", false},
      {"services/client/LobbyService.cpp", "engine/routine/Task.h", true},
      {"engine/widgets/Knob.cpp", "engine/log/Log.h", false},
      {"app/airhockey/main.cpp", "game/GameSetup.h", true},
  };
  for (const Case& c : cases) {
    enginetest::ScratchFolder tree("include-order");
    tree.Write(c.file, "// a source\n#include <vector>\n  #include \"" + c.include + "\"\n");
    std::vector<std::string> faults = CheckTree(tree.path());
    if (c.allowed) {
      EXPECT_TRUE(faults.empty()) << c.file << " -> " << c.include << "\n" << Joined(faults);
    } else {
      ASSERT_EQ(faults.size(), 1u) << c.file << " -> " << c.include;
      EXPECT_EQ(faults[0].rfind(c.file + ":3 includes " + c.include + ": ", 0), 0u) << faults[0];
    }
  }
}

}  // namespace
