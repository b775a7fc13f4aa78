#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/render/RenderContext.h"
#include "engine/render/RoundedBox.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class Resources;

// Procedural sprites: JSON descriptions of layered shapes (see assets/sprites/README.md), drawn
// once into pixels and uploaded once per renderer.
class SpriteLibrary {
 public:
  struct Image {
    int width = 0;
    int height = 0;
    float pixelsPerUnit = 100.0f;
    std::vector<uint32_t> pixels;  // RGBA bytes in memory order, straight alpha
  };

  explicit SpriteLibrary(Resources& resources) : resources_(resources) {}
  ~SpriteLibrary();
  SpriteLibrary(const SpriteLibrary&) = delete;
  SpriteLibrary& operator=(const SpriteLibrary&) = delete;

  // The drawn pixels of a named sprite or of an inline description; nullptr (logged once) when
  // it cannot be made.
  const Image* Get(std::string_view name);
  const Image* Get(const std::string& name) { return Get(std::string_view(name)); }
  const Image* Get(const char* name) { return Get(std::string_view(name)); }
  const Image* Get(const nlohmann::json& description);
  const Image* Get(const RoundedBox& box);
  TextureRef Texture(SDL_Renderer* renderer, std::string_view name);
  TextureRef Texture(SDL_Renderer* renderer, const std::string& name) { return Texture(renderer, std::string_view(name)); }
  TextureRef Texture(SDL_Renderer* renderer, const char* name) { return Texture(renderer, std::string_view(name)); }
  TextureRef Texture(SDL_Renderer* renderer, const nlohmann::json& description);
  TextureRef Texture(SDL_Renderer* renderer, const RoundedBox& box);
  // Frees the textures made for `renderer`, before that renderer goes away.
  void Release(SDL_Renderer* renderer);

  // Draws a description into pixels; errors go to `error`.
  static std::optional<Image> Rasterize(const nlohmann::json& description, std::string& error);

 private:
  struct Entry {
    std::optional<Image> image;
    std::map<SDL_Renderer*, SDL_Texture*> textures;
  };
  Entry* Find(const std::string& key, const nlohmann::json* inline_description);
  Entry* Find(const RoundedBox& box);
  template <class F>
  void ForEachEntry(F&& f);
  TextureRef Upload(SDL_Renderer* renderer, Entry* entry);

  Resources& resources_;
  std::unordered_map<std::string, Entry> entries_;
  std::unordered_map<RoundedBox, Entry, RoundedBox::Hash> boxes_;
};

}  // namespace engine
