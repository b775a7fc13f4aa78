/*
 * Draws whole frames, either to the window from OnRender or to an offscreen surface from
 * RenderToSurface; both go through Draw. Draw clears the target, gathers and sorts the active
 * renderables, draws the world with drawn-between-steps poses, then the interface on top. SavePng
 * builds on RenderToSurface. Sprites are cached per renderer, so an offscreen renderer's textures
 * must leave the caches before it is destroyed.
 */
#include "engine/render/Renderer2D.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>

#include "engine/assets/Resources.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/math/Mathf.h"
#include "engine/object/SceneManager.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Renderable.h"

namespace engine {

Renderer2D::Renderer2D(Application& app) : app_(app), sprites_(Resources::Of(app)) {
  // Draw clears every frame to the camera's background; the window's own clear would be wasted.
  app.backend().LeaveClearingToRenderer();
}

Renderer2D& Renderer2D::Of(Application& app) {
  if (Renderer2D* existing = app.GetSystem<Renderer2D>()) return *existing;
  return app.AddSystem(std::make_unique<Renderer2D>(app));
}

void Renderer2D::OnRender(Application& app) {
  SDL_Renderer* renderer = app.backend().Renderer();
  // There may be no renderer to draw with, in which case the frame is skipped.
  if (renderer == nullptr) return;
  int w = 0, h = 0;
  // The output size is in real pixels, which on a high-density display can exceed the window's
  // size.
  SDL_GetRendererOutputSize(renderer, &w, &h);
  Draw(renderer, w, h);
}

void Renderer2D::Draw(SDL_Renderer* renderer, int width, int height) {
  Camera* camera = Camera::Main(app_);
  Color bg = camera != nullptr ? camera->backgroundColor : Color{0.047f, 0.055f, 0.11f, 1.0f};
  auto byte = [](float v) { return static_cast<Uint8>(Mathf::Clamp01(v) * 255.0f + 0.5f); };
  SDL_SetRenderDrawColor(renderer, byte(bg.r), byte(bg.g), byte(bg.b), 255);
  SDL_RenderClear(renderer);

  std::vector<Renderable*> world, interface;
  SceneManager::Of(app_).ForEachScene([&](Scene& scene) {
    for (Renderable* r : scene.FindObjectsOfType<Renderable>()) {
      if (!r->IsActiveAndEnabled()) continue;
      (r->RenderSpace() == Renderable::Space::World ? world : interface).push_back(r);
    }
  });
  auto bySortingOrder = [](const Renderable* a, const Renderable* b) { return a->SortingOrder() < b->SortingOrder(); };
  // A stable sort keeps equal sorting orders in the order they were gathered, so overlapping items
  // do not swap between frames.
  std::stable_sort(world.begin(), world.end(), bySortingOrder);
  std::stable_sort(interface.begin(), interface.end(), bySortingOrder);

  RenderContext worldContext(renderer, sprites_, width, height, camera);
  // Without a camera there is no mapping from world to screen, so the world is left out and only
  // the interface is drawn.
  if (camera != nullptr) {
    poses_.Collect(app_, app_.time().interpolation);
    worldContext.SetPoses(&poses_);
    for (Renderable* r : world) r->Render(worldContext);
  }
  RenderContext screenContext(renderer, sprites_, width, height, nullptr);
  for (Renderable* r : interface) {
    // These are sorted among the interface items but need the world context, with its camera and
    // poses.
    if (r->UsesCamera()) {
      if (camera != nullptr) r->Render(worldContext);
      continue;
    }
    r->Render(screenContext);
    // Clipping is renderer state, so one that a canvas left set would cut off the next one.
    screenContext.ClearClip();
  }
  // The poses point at Transforms that may be destroyed before the next frame.
  poses_.Clear();
}

// Each early return frees what was made so far, and on success the surface outlives the renderer
// that drew into it.
SDL_Surface* Renderer2D::RenderToSurface(int width, int height) {
  if (width <= 0 || height <= 0) {
    Log::Error("A picture needs a positive size, not {}x{}", width, height);
    return nullptr;
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) {
    Log::Error("Could not make a {}x{} picture: {}", width, height, SDL_GetError());
    return nullptr;
  }
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  if (renderer == nullptr) {
    Log::Error("Could not draw offscreen: {}", SDL_GetError());
    SDL_FreeSurface(surface);
    return nullptr;
  }
  // Must be set before Draw, so that layout uses the picture's size, and reset afterwards, or
  // later window frames would keep using it.
  override_ = Vector2{static_cast<float>(width), static_cast<float>(height)};
  Draw(renderer, width, height);
  // SDL may queue draw commands; presenting makes sure they have reached the surface.
  SDL_RenderPresent(renderer);
  override_.reset();
  // Textures belong to the renderer that is about to go.
  sprites_.Release(renderer);
  // Runs while the renderer still exists, so hooks can free their textures through SDL.
  for (auto& hook : releaseHooks_) hook(renderer);
  SDL_DestroyRenderer(renderer);
  // Callers read the pixels directly: decode any run-length coding the drawing left behind and
  // keep the rows plain from then on.
  SDL_LockSurface(surface);
  SDL_SetSurfaceRLE(surface, 0);
  SDL_UnlockSurface(surface);
  return surface;
}

bool Renderer2D::SavePng(const std::filesystem::path& file, int width, int height) {
  SDL_Surface* surface = RenderToSurface(width, height);
  if (surface == nullptr) return false;
  std::error_code ec;
  // The error code is not examined: if the folder could not be made, the save below fails and is
  // logged.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  bool ok = IMG_SavePNG(surface, file.string().c_str()) == 0;
  if (!ok) Log::Error("Could not write the picture '{}': {}", file.string(), IMG_GetError());
  SDL_FreeSurface(surface);
  return ok;
}

}  // namespace engine
