#include "engine/store/ProfileFolder.h"

#include <SDL.h>

#include <string>

#include "engine/log/Log.h"

namespace engine {

std::filesystem::path DefaultProfileFolder() {
  char* pref = SDL_GetPrefPath("airhockey", "airhockey");
  if (pref == nullptr) {
    Log::Warning("No per-user folder available ({}); keeping the profile in ./profile", SDL_GetError());
    return std::filesystem::path("./profile");
  }
  // SDL hands out UTF-8 on every platform; going through char8_t keeps Windows from reading it
  // as the ANSI code page.
  std::u8string utf8(reinterpret_cast<const char8_t*>(pref));
  SDL_free(pref);
  return std::filesystem::path(utf8);
}

}  // namespace engine
