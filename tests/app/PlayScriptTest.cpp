#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/ScratchFolder.h"

// scripts/play run in a copy of the project whose setup and CMake are stand-ins, so what the
// script says can be read without a real build.

namespace {

std::string RunPlay(const std::filesystem::path& root) {
  std::string command = "PATH='" + (root / "bin").string() + "':\"$PATH\" '" + (root / "scripts" / "play").string() + "' --seed 4 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  pclose(pipe);
  return out;
}

TEST(PlayScript, SaysItIsBuildingOnTheFirstRunOnly) {
  enginetest::ScratchFolder root("airhockey-play");
  std::filesystem::create_directories(root.path() / "scripts");
  std::filesystem::copy_file(std::filesystem::path(AIRHOCKEY_SOURCE_DIR) / "scripts" / "play", root.path() / "scripts" / "play");
  root.Write("scripts/setup", "#!/bin/sh\nexit 0\n");
  // Configuring makes the build folder; building makes a game that names its arguments.
  root.Write("bin/cmake",
             "#!/bin/sh\n"
             "case \" $* \" in\n"
             "  *' --build '*) mkdir -p build-release/app\n"
             "    printf '#!/bin/sh\\necho \"game $*\"\\n' > build-release/app/airhockey\n"
             "    chmod +x build-release/app/airhockey ;;\n"
             "  *) mkdir -p build-release ;;\n"
             "esac\n");
  for (const char* script : {"scripts/setup", "bin/cmake"}) {
    std::filesystem::permissions(root.path() / script, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
  }

  std::string first = RunPlay(root.path());
  std::size_t building = first.find("Building");
  ASSERT_NE(building, std::string::npos) << first;
  EXPECT_LT(building, first.find("game --seed 4")) << "said before the build, and the game still starts:\n" << first;

  std::string second = RunPlay(root.path());
  EXPECT_NE(second.find("game --seed 4"), std::string::npos) << second;
  EXPECT_EQ(second.find("Building"), std::string::npos) << "later runs build quietly:\n" << second;
}

}  // namespace
