#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/render/DrawPoses.h"
#include "engine/render/RoundedBox.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class Camera;
class SpriteLibrary;
class Transform;

// A texture ready to draw: a procedural sprite drawn once, or text.
struct TextureRef {
  SDL_Texture* texture = nullptr;
  int width = 0;   // pixels
  int height = 0;  // pixels
  float pixelsPerUnit = 100.0f;
  explicit operator bool() const { return texture != nullptr; }
};

// A rectangle on the screen in pixels; the origin is the bottom-left corner and y goes up, as
// everywhere in the engine's screen space.
struct ScreenRect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};

// What a Renderable draws with during one frame.
class RenderContext {
 public:
  RenderContext(SDL_Renderer* renderer, SpriteLibrary& sprites, int width, int height, const Camera* camera);

  SDL_Renderer* Renderer() const { return renderer_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  const Camera* ActiveCamera() const { return camera_; }
  SpriteLibrary& Sprites() const { return sprites_; }

  // A procedural sprite by asset name ("sprites/Puck_Classic"), or from a description given
  // inline (interface shapes); empty with an error when it cannot be made.
  TextureRef Sprite(std::string_view name);
  TextureRef Sprite(const std::string& name) { return Sprite(std::string_view(name)); }
  TextureRef Sprite(const char* name) { return Sprite(std::string_view(name)); }
  TextureRef Sprite(const nlohmann::json& description);
  TextureRef Sprite(const RoundedBox& box);

  // Through the camera: centre and size in world units, rotation in degrees (counter-clockwise).
  void DrawWorld(const TextureRef& texture, Vector3 center, Vector2 size, float rotationDegrees, Color tint);
  // In screen pixels.
  void DrawScreen(const TextureRef& texture, const ScreenRect& rect, float rotationDegrees, Color tint);
  void FillScreen(const ScreenRect& rect, Color color);
  // Limits drawing to `rect` until ClearClip (scroll views, masks).
  void Clip(const ScreenRect& rect);
  void ClearClip();

  Vector2 WorldToScreen(Vector3 world) const;
  // Pixels per world unit on screen at the active camera.
  float PixelsPerUnit() const;

  // Where a world renderable on `t` is drawn this frame: between physics steps for what rides
  // a moving body, otherwise its Transform's own pose.
  DrawPoses::Pose PoseOf(const Transform& t) const;
  void SetPoses(const DrawPoses* poses) { poses_ = poses; }

 private:
  SDL_Renderer* renderer_;
  SpriteLibrary& sprites_;
  int width_;
  int height_;
  const Camera* camera_;
  const DrawPoses* poses_ = nullptr;
};

}  // namespace engine
