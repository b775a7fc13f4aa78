/*
 * Turns drawing requests in world units or y-up screen pixels into SDL calls. DrawWorld converts
 * through the camera and then hands over to DrawScreen, which flips the y axis, handles mirroring
 * and applies the tint. Sprite lookups go to the shared library together with this context's
 * renderer, because an SDL texture works only with the renderer that made it. A context without a
 * camera can still draw in screen pixels, but its DrawWorld does nothing.
 */
#include "engine/render/RenderContext.h"

#include <SDL.h>

#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/object/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteLibrary.h"

namespace engine {

namespace {
Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(Mathf::Clamp01(v) * 255.0f)); }
}  // namespace

RenderContext::RenderContext(SDL_Renderer* renderer, SpriteLibrary& sprites, int width, int height, const Camera* camera)
    : renderer_(renderer), sprites_(sprites), width_(width), height_(height), camera_(camera) {}

TextureRef RenderContext::Sprite(std::string_view name) { return sprites_.Texture(renderer_, name); }

TextureRef RenderContext::Sprite(const nlohmann::json& description) { return sprites_.Texture(renderer_, description); }

TextureRef RenderContext::Sprite(const RoundedBox& box) { return sprites_.Texture(renderer_, box); }

// The screen height spans twice orthographicSize: 1920 pixels at size 5 give 192 pixels per unit.
// Without a camera, or with a size of zero or less, the result is 1, which also avoids dividing by
// zero.
float RenderContext::PixelsPerUnit() const {
  if (camera_ == nullptr || camera_->orthographicSize <= 0.0f) return 1.0f;
  return static_cast<float>(height_) / (2.0f * camera_->orthographicSize);
}

Vector2 RenderContext::WorldToScreen(Vector3 world) const {
  if (camera_ == nullptr) return world.XY();
  Vector3 v = camera_->WorldToViewportPoint(world);
  return {v.x * static_cast<float>(width_), v.y * static_cast<float>(height_)};
}

// Falls back to the Transform's own pose when SetPoses was not called.
DrawPoses::Pose RenderContext::PoseOf(const Transform& t) const {
  if (poses_ != nullptr) return poses_->Of(t);
  return {t.Position(), t.EulerAngles().z};
}

void RenderContext::DrawWorld(const TextureRef& texture, Vector3 center, Vector2 size, float rotationDegrees, Color tint) {
  if (!texture || camera_ == nullptr) return;
  Vector2 c = WorldToScreen(center);
  float ppu = PixelsPerUnit();
  float cameraTurn = camera_->transform().EulerAngles().z;
  // The rectangle starts half a size left of and below the centre: at 192 pixels per unit, a
  // 2-unit square is 384 pixels wide and starts 192 before it.
  ScreenRect rect{c.x - size.x * ppu * 0.5f, c.y - size.y * ppu * 0.5f, size.x * ppu, size.y * ppu};
  // A camera turned one way makes the world appear turned the other way, hence the subtraction.
  DrawScreen(texture, rect, rotationDegrees - cameraTurn, tint);
}

void RenderContext::DrawScreen(const TextureRef& texture, const ScreenRect& rect, float rotationDegrees, Color tint) {
  if (!texture || rect.width == 0.0f || rect.height == 0.0f || tint.a <= 0.0f) return;
  // Screen space has y up; SDL draws with y down from the top.
  SDL_FRect dst{rect.x, static_cast<float>(height_) - (rect.y + rect.height), rect.width, rect.height};
  SDL_RendererFlip flip = SDL_FLIP_NONE;
  // A negative size means mirrored. The rectangle is rewritten to cover the same area with a
  // positive size: x 100 with width -50 becomes x 50 with width 50, plus a flip.
  if (dst.w < 0) {
    dst.x += dst.w;
    dst.w = -dst.w;
    flip = static_cast<SDL_RendererFlip>(flip | SDL_FLIP_HORIZONTAL);
  }
  if (dst.h < 0) {
    dst.y += dst.h;
    dst.h = -dst.h;
    flip = static_cast<SDL_RendererFlip>(flip | SDL_FLIP_VERTICAL);
  }
  // Colour and alpha modulation stay on the texture, which other draws may share, so both are set
  // for each draw.
  SDL_SetTextureColorMod(texture.texture, Byte(tint.r), Byte(tint.g), Byte(tint.b));
  SDL_SetTextureAlphaMod(texture.texture, Byte(tint.a));
  // SDL turns clockwise; the engine's angles turn counter-clockwise.
  SDL_RenderCopyExF(renderer_, texture.texture, nullptr, &dst, -rotationDegrees, nullptr, flip);
}

void RenderContext::FillScreen(const ScreenRect& rect, Color color) {
  if (color.a <= 0.0f) return;
  SDL_FRect dst{rect.x, static_cast<float>(height_) - (rect.y + rect.height), rect.width, rect.height};
  // SDL fills without blending by default, which would make a translucent colour overwrite what is
  // below it.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a));
  SDL_RenderFillRectF(renderer_, &dst);
}

// SDL holds a single clip rectangle, so a second call replaces the first and does not intersect
// with it.
void RenderContext::Clip(const ScreenRect& rect) {
  SDL_Rect clip{static_cast<int>(std::floor(rect.x)),
                static_cast<int>(std::floor(static_cast<float>(height_) - (rect.y + rect.height))),
                static_cast<int>(std::ceil(rect.width)), static_cast<int>(std::ceil(rect.height))};
  SDL_RenderSetClipRect(renderer_, &clip);
}

void RenderContext::ClearClip() { SDL_RenderSetClipRect(renderer_, nullptr); }

}  // namespace engine
