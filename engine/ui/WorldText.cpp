/*
 * Draws a string in the world as a texture. Render gets the texture at a pixel size that suits the
 * camera's pixels per unit, converts its dimensions back to world units and draws it at the
 * object's pose.
 */
#include "engine/ui/WorldText.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Reflect.h"
#include "engine/object/Transform.h"
#include "engine/render/RenderContext.h"
#include "engine/ui/Text.h"

namespace engine {

void WorldText::Reflect(Reflector& r) {
  r.Field("text", text);
  r.Field("fontSize", fontSize);
  r.Field("color", color);
  r.Field("bold", bold);
  r.Field("sortingOrder", sortingOrder);
}

void WorldText::Render(RenderContext& context) {
  if (text.empty() || color.a <= 0.0f || context.ActiveCamera() == nullptr || !Fonts::Available()) return;
  float ppu = context.PixelsPerUnit();
  if (ppu <= 0.0f) return;
  // The size on screen at scale 1; a scale tween stretches the texture instead of remaking it.
  int pixelSize = std::max(1, static_cast<int>(std::lround(fontSize * ppu)));
  TextureRef t = texture_.Get(context.Renderer(), text, pixelSize, bold, 0, 0.5f);
  if (!t) return;
  WatchTextTextures(app());
  Vector3 scale = transform().LossyScale();
  // At 100 pixels per unit, a texture 200 pixels wide spans 2 units, or 3 at scale 1.5.
  Vector2 size{static_cast<float>(t.width) / ppu * scale.x, static_cast<float>(t.height) / ppu * scale.y};
  DrawPoses::Pose pose = context.PoseOf(transform());
  context.DrawWorld(t, pose.position, size, pose.degrees, color);
}

}  // namespace engine
