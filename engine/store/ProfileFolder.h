#pragma once

#include <filesystem>

namespace engine {

// The per-user folder the game keeps its profile in (settings, scores), as the platform expects
// it: under the user's data folder on Linux, Application Support on macOS, AppData on Windows.
// SDL creates it if needed. Falls back to "./profile" when the platform offers none.
std::filesystem::path DefaultProfileFolder();

}  // namespace engine
