/*
 * Runs the built game as a separate process and checks its exit code and messages when a file it
 * needs cannot be written or is held by someone else. RunProgram builds a quoted shell command and
 * collects the merged output; the fixture adds a scratch folder, a profile inside it and a short
 * screenshot run. The screenshot tests vary only the target path. The profile tests hold the store
 * open in this process while a second game, in its own process or in this one, uses the same
 * folder, and then read the store or the files back to see who wrote what.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "engine/store/PrefsStore.h"
#include "game/core/IPlayerPrefs.h"
#include "support/GameTestSupport.h"
#include "support/ScratchFolder.h"

// The program run as a player's script would run it, against files it may not write: the
// screenshot's target and a profile another game holds. Each case checks the exit code and what
// the program says.

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int exitCode = -1;  // -1 when the program did not exit by itself
  std::string output;  // standard output and error together
};

// Wraps the text in single quotes so the shell takes it literally. A quote inside has to close the
// string, add an escaped quote and open it again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// If the shell cannot be started, the outcome keeps its default exit code of -1 and empty output,
// which the tests' exit code checks report as a failure.
Outcome RunProgram(const std::vector<std::string>& args) {
  std::string command = Quoted(AIRHOCKEY_PROGRAM);
  for (const std::string& a : args) command += " " + Quoted(a);
  // Standard error joins standard output because popen gives a single stream to read, and the
  // messages checked below may come on either.
  command += " 2>&1";
  Outcome run;
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return run;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, out) != nullptr) run.output += buffer;
  // pclose returns a wait status, not an exit code, so it has to be unpacked; the code is only
  // meaningful when WIFEXITED holds. The output is read to its end first, so the program cannot
  // block on a full pipe while it is being waited for.
  const int status = pclose(out);
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

// gtest builds a new fixture object for each test, so each one gets its own scratch folder. The
// profile is only a path below it; nothing is created here.
class ProgramFilesTest : public ::testing::Test {
 protected:
  const fs::path& Scratch() const { return scratch_.path(); }
  fs::path Profile() const { return scratch_.path() / "profile"; }
  // A headless run that pictures its first frame into `file`.
  Outcome Shoot(const fs::path& file) const {
    return RunProgram({"--headless", "--profile", Profile().string(), "--screenshot", file.string(), "--at", "0",
                       "--size", "54x96"});
  }

 private:
  enginetest::ScratchFolder scratch_{"airhockey-program"};
};

// A missing file or one shorter than 8 bytes puts the stream in a failed state and gives false.
// Both strings are built with an explicit length because the bytes read have no terminating zero.
bool IsPng(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  char signature[8] = {};
  in.read(signature, 8);
  return in && std::string(signature, 8) == std::string("\x89PNG\r\n\x1a\n", 8);
}

TEST_F(ProgramFilesTest, ScreenshotIsSavedWhereAsked) {
  const fs::path file = Scratch() / "shot.png";
  Outcome run = Shoot(file);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(IsPng(file));
}

TEST_F(ProgramFilesTest, ScreenshotIntoAMissingFolderFailsNamingTheFile) {
  const fs::path file = Scratch() / "no-such-folder" / "x.png";
  Outcome run = Shoot(file);
  EXPECT_NE(run.exitCode, 0) << run.output;
  // Ruled out separately because -1 also differs from 0: the run has to fail by its own decision,
  // with a message, and not by dying.
  EXPECT_NE(run.exitCode, -1) << "the program crashed: " << run.output;
  EXPECT_NE(run.output.find("airhockey: cannot save the screenshot '" + file.string() + "'"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("does not exist"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(file.parent_path())) << "a mistyped folder is reported, not made";
}

TEST_F(ProgramFilesTest, ScreenshotOntoAFolderFailsNamingTheFile) {
  const fs::path file = Scratch() / "a-folder";
  fs::create_directory(file);
  Outcome run = Shoot(file);
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("airhockey: cannot save the screenshot '" + file.string() + "'"), std::string::npos)
      << run.output;
}

TEST_F(ProgramFilesTest, ScreenshotIntoAReadOnlyFolderFailsNamingTheFile) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root, where file permissions do not bind";
  const fs::path folder = Scratch() / "read-only";
  fs::create_directory(folder);
  // This replaces the folder's whole mode: it can be listed and entered, but nothing can be
  // created in it.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  const fs::path file = folder / "x.png";
  Outcome run = Shoot(file);
  // Write permission comes back before anything is checked, so the scratch folder can be cleaned
  // up whatever the checks find.
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("airhockey: cannot save the screenshot '" + file.string() + "'"), std::string::npos)
      << run.output;
  EXPECT_FALSE(fs::exists(file));
}

#if defined(__linux__)
TEST_F(ProgramFilesTest, ScreenshotTheDiskRefusesFailsNamingTheFile) {
  // Opens like any file; only writing it fails, for want of room.
  const fs::path full = "/dev/full";
  if (!fs::exists(full)) GTEST_SKIP() << "no /dev/full here";
  // Opening the target succeeds here, so the program notices the trouble only if it also checks
  // the result of writing and flushing the picture. The reason it prints is the system's own text
  // for a full device.
  Outcome run = Shoot(full);
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("airhockey: cannot save the screenshot '/dev/full'"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("No space left on device"), std::string::npos) << run.output;
}
#endif

TEST_F(ProgramFilesTest, ProfileInUseByAnotherGameIsPlayedButNeverWritten) {
  const std::vector<std::string> briefRun = {"--headless", "--frames", "30", "--profile", Profile().string()};
  {
    // The game already running on the profile.
    engine::PrefsStore running;
    ASSERT_TRUE(running.Open(Profile()));
    running.SetInt("COIN", 123);
    ASSERT_TRUE(running.Save());

    Outcome second = RunProgram(briefRun);
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_NE(second.output.find("The profile " + Profile().string() +
                                 " is in use by another running game; progress will not be saved this time"),
              std::string::npos)
        << second.output;
    // A new value is saved after the second game has ended. Reading 124 later shows that this save
    // went through and that the second game's run did not cost the first one its place.
    running.SetInt("COIN", 124);
    EXPECT_TRUE(running.Save()) << "the first game keeps saving";
  }
  {
    engine::PrefsStore after;
    ASSERT_TRUE(after.Open(Profile()));
    EXPECT_EQ(after.GetInt("COIN"), 124);
    // What a fresh run writes (the skins in use) never reached the file.
    EXPECT_FALSE(after.HasKey("USED_BALL"));
  }

  // Once the profile is free, the same run saves as it always did.
  Outcome alone = RunProgram(briefRun);
  EXPECT_EQ(alone.exitCode, 0) << alone.output;
  EXPECT_EQ(alone.output.find("in use by another running game"), std::string::npos) << alone.output;
  // Opened only after the program has exited, since a profile still in use could not be opened for
  // writing.
  engine::PrefsStore after;
  ASSERT_TRUE(after.Open(Profile()));
  EXPECT_EQ(after.GetInt("COIN"), 124);
  EXPECT_TRUE(after.HasKey("USED_BALL"));
}

// The member name given to Reflect is the key in the JSON file, so {"wins":7} loads as 7. The
// default of 0 tells a record that was not read from the saved one.
struct PlayerRecord {
  int32_t wins = 0;
  void Reflect(engine::Reflector& r) { r.Field("wins", wins); }
};

// Here both users of the profile live in one process, so the hold must also work between two
// stores of the same program. OpenPrefs reports false, but reading goes on working.
TEST_F(ProgramFilesTest, GameOnAProfileInUseLeavesTheFilesBesideTheStoreAlone) {
  engine::PrefsStore running;
  ASSERT_TRUE(running.Open(Profile()));
  const fs::path files = Profile() / "files";
  fs::create_directories(files);
  // The temporary stream is destroyed at the end of this statement, so the file is flushed and
  // closed before the game reads it.
  std::ofstream(files / "player.json") << R"({"wins":7})";

  gametest::GameApp second;
  engine::LogCapture capture;
  EXPECT_FALSE(second.app->OpenPrefs(Profile()));
  EXPECT_EQ(capture.Count(engine::LogLevel::Warning, "in use by another running game"), 1);
  // The records read as saved, but none is written, deleted or cleared.
  EXPECT_EQ(IPlayerPrefs::FileData::LoadFile<PlayerRecord>("player.json").wins, 7);
  PlayerRecord mine{1};
  EXPECT_FALSE(IPlayerPrefs::FileData::SaveFile(mine, "player.json"));
  EXPECT_FALSE(IPlayerPrefs::FileData::SaveFile(mine, "other.json"));
  EXPECT_FALSE(IPlayerPrefs::FileData::DeleteFile("player.json"));
  IPlayerPrefs::FileData::ClearSaveFile();
  // Two saves, one delete and one clear were refused, and each must leave at least one error in
  // the log: 2 + 1 + 1 = 4.
  EXPECT_GE(capture.Count(engine::LogLevel::Error, "not being saved this time"), 4);
  EXPECT_EQ(IPlayerPrefs::FileData::LoadFile<PlayerRecord>("player.json").wins, 7);
  EXPECT_FALSE(fs::exists(files / "other.json"));
}

}  // namespace
