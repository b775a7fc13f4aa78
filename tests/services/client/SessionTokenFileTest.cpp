#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "services/client/SessionTokenFile.h"
#include "support/ScratchFolder.h"

namespace services::client {
namespace {

namespace fs = std::filesystem;

unsigned ModeOf(const fs::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

TEST(SessionTokenFile, NamesAFilePerProfileThatAnyNameCanHave) {
  EXPECT_EQ(SessionTokenFile::FileName("default"), "session-default.token");
  EXPECT_EQ(SessionTokenFile::FileName("seat_2-b"), "session-seat_2-b.token");
  for (const std::string& odd : std::vector<std::string>{"../escape", "two words", std::string(100, 'p'), std::string("\xc3\xa9t\xc3\xa9"), std::string()}) {
    const std::string name = SessionTokenFile::FileName(odd);
    EXPECT_EQ(name.size(), std::string("session-.token").size() + 32) << odd;
    EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-."), std::string::npos) << name;
    EXPECT_EQ(SessionTokenFile::FileName(odd), name) << "the same name each time";
  }
  EXPECT_NE(SessionTokenFile::FileName("two words"), SessionTokenFile::FileName("two  words"));
}

// Saves racing each other leave one whole token and no half-written files beside it.
TEST(SessionTokenFile, SavesAtOnceLeaveOneWholeToken) {
  enginetest::ScratchFolder home;
  SessionTokenFile file(home.path(), "default");
  std::vector<std::string> tokens;
  for (int i = 0; i < 8; ++i) tokens.push_back(std::string(64, static_cast<char>('a' + i)));
  std::vector<std::thread> savers;
  for (const std::string& token : tokens) {
    savers.emplace_back([&file, token] {
      for (int round = 0; round < 10; ++round) {
        std::string why;
        EXPECT_TRUE(file.Save(token, why)) << why;
      }
    });
  }
  for (std::thread& saver : savers) saver.join();
  SessionTokenFile::Loaded loaded = file.Load();
  ASSERT_EQ(loaded.outcome, SessionTokenFile::Outcome::Read) << loaded.why;
  EXPECT_NE(std::find(tokens.begin(), tokens.end(), *loaded.token), tokens.end());
  EXPECT_EQ(ModeOf(file.Path()), 0600u);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(home.path())) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"session-default.token"});
}

TEST(SessionTokenFile, ALooselyKeptTokenIsMadeTheOwnersAloneWhenRead) {
  enginetest::ScratchFolder home;
  SessionTokenFile file(home.path(), "default");
  home.Write(file.Path().filename(), "abcDEF123-_\n");
  fs::permissions(file.Path(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                   fs::perms::others_read);
  SessionTokenFile::Loaded loaded = file.Load();
  EXPECT_EQ(loaded.outcome, SessionTokenFile::Outcome::Read);
  EXPECT_EQ(loaded.token, "abcDEF123-_");
  EXPECT_EQ(ModeOf(file.Path()), 0600u);
  file.Remove();
  EXPECT_EQ(file.Load().outcome, SessionTokenFile::Outcome::Missing);
}

}  // namespace
}  // namespace services::client
