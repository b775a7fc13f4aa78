/*
 * Gives a test a uniquely named folder under the system's temporary directory, for as long as the
 * object lives.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

namespace enginetest {

// A folder of its own for each test that writes files, removed with everything in it.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix = "airhockey-test") {
    std::random_device random;
    // create_directory returns false when the folder already exists, so a clash draws new numbers;
    // other failures throw.
    do {
      path_ = std::filesystem::temp_directory_path() /
              (prefix + "-" + std::to_string(random()) + "-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
  }
  ~ScratchFolder() {
    // Takes the error in place of an exception, which would end the program if it left a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void Write(const std::filesystem::path& relative, const std::string& text) const {
    // ofstream creates no folders, so "a/b.txt" needs "a" first.
    std::filesystem::create_directories((path_ / relative).parent_path());
    std::ofstream(path_ / relative, std::ios::binary | std::ios::trunc) << text;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace enginetest
