#pragma once

#include <filesystem>
#include <functional>
#include <vector>
#include <memory>
#include <optional>

#include "engine/loop/FrameSystem.h"
#include "engine/math/Vector2.h"
#include "engine/render/DrawPoses.h"
#include "engine/render/SpriteLibrary.h"

struct SDL_Renderer;
struct SDL_Surface;

namespace engine {

class Application;

// Draws the loaded scenes each frame: the world through the main camera, sorted by sorting
// order, then the interface. A headless run draws nothing unless a picture is asked for.
// Moving bodies, and what rides them, are drawn between their last two physics steps by the
// loop's interpolation fraction (see DrawPoses), so motion looks even at any frame rate.
class Renderer2D : public FrameSystem {
 public:
  explicit Renderer2D(Application& app);
  // The application's renderer, added on first use.
  static Renderer2D& Of(Application& app);

  void OnRender(Application& app) override;

  // Draws the current state into a new surface of `width` × `height` with the software
  // renderer; the caller frees it with SDL_FreeSurface. nullptr (logged) on failure.
  SDL_Surface* RenderToSurface(int width, int height);
  bool SavePng(const std::filesystem::path& file, int width, int height);

  SpriteLibrary& Sprites() { return sprites_; }
  // Called with a renderer that is about to be destroyed (an offscreen picture's), so caches of
  // textures made for it (text, for one) can free them first.
  void OnRendererReleased(std::function<void(SDL_Renderer*)> hook) { releaseHooks_.push_back(std::move(hook)); }
  // Set while drawing an offscreen picture, so cameras and canvases fit its size.
  std::optional<Vector2> TargetOverride() const { return override_; }

 private:
  void Draw(SDL_Renderer* renderer, int width, int height);

  Application& app_;
  SpriteLibrary sprites_;
  DrawPoses poses_;
  std::optional<Vector2> override_;
  std::vector<std::function<void(SDL_Renderer*)>> releaseHooks_;
};

}  // namespace engine
