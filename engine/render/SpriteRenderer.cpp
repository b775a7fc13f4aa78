/*
 * Draws and measures a sprite that is looked up by name on each call, so a changed `sprite` takes
 * effect at once. Pixels over pixels per unit give the size, which the object's scale multiplies.
 */
#include "engine/render/SpriteRenderer.h"

#include <cmath>

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"
#include "engine/object/Transform.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Renderer2D.h"

namespace engine {

void SpriteRenderer::Reflect(Reflector& r) {
  r.Field("sprite", sprite);
  r.Field("color", color);
  r.Field("sortingOrder", sortingOrder);
  r.Field("flipX", flipX);
  r.Field("flipY", flipY);
  r.Field("overInterface", overInterface);
}

Vector2 SpriteRenderer::SpriteSize() const {
  const SpriteLibrary::Image* image = Renderer2D::Of(app()).Sprites().Get(sprite);
  if (image == nullptr) return {};
  return {image->width / image->pixelsPerUnit, image->height / image->pixelsPerUnit};
}

Vector2 SpriteRenderer::WorldSize() const {
  Vector2 size = SpriteSize();
  Vector3 scale = transform().LossyScale();
  // A mirrored object has a negative scale; its size stays positive here.
  return {size.x * std::fabs(scale.x), size.y * std::fabs(scale.y)};
}

void SpriteRenderer::Render(RenderContext& context) {
  TextureRef texture = context.Sprite(sprite);
  if (!texture) return;
  Vector3 scale = transform().LossyScale();
  // Unlike WorldSize this keeps the sign, so a flip and a negative scale on the same axis cancel
  // out.
  Vector2 size{texture.width / texture.pixelsPerUnit * scale.x, texture.height / texture.pixelsPerUnit * scale.y};
  if (flipX) size.x = -size.x;
  if (flipY) size.y = -size.y;
  DrawPoses::Pose pose = context.PoseOf(transform());
  context.DrawWorld(texture, pose.position, size, pose.degrees, color);
}

}  // namespace engine
