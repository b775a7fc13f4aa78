/*
 * Draws a control's rectangle as a sprite, a rounded box or a flat colour, in that order of
 * precedence, and can size the rectangle to its sprite. Draw leaves early when nothing would show,
 * then narrows the clip to the filled part, and only then draws the whole shape, so the fill does
 * not change the geometry. A rounded box becomes a generated sprite whose pixel size comes from
 * the laid-out size, while its place on screen comes from the current rectangle.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/assets/Resources.h"
#include "engine/loop/Application.h"
#include "engine/math/Mathf.h"
#include "engine/render/Renderer2D.h"
#include "engine/render/RoundedBox.h"
#include "engine/render/SpriteLibrary.h"
#include "engine/ui/Canvas.h"

namespace engine {

namespace {
// Rounded boxes larger than this are drawn smaller and stretched; sprites have a size limit.
constexpr int kLargestBox = 2048;
}  // namespace

void Image::Reflect(Reflector& r) {
  UIElement::Reflect(r);
  r.Field("sprite", sprite);
  r.Field("cornerRadius", cornerRadius);
  r.Field("preserveAspect", preserveAspect);
  r.Field("fillMethod", fillMethod);
  r.Field("fillOrigin", fillOrigin);
  r.Field("fillAmount", fillAmount);
}

// The amount is clamped, so the result stays inside `rect`. With x 10, width 200 and amount 0.25,
// Start gives x 10 and width 50, End gives x 160 and the same width.
ScreenRect Image::FilledRect(const ScreenRect& rect) const {
  float amount = Mathf::Clamp01(fillAmount);
  bool fromEnd = fillOrigin == FillOrigin::End;
  switch (fillMethod) {
    case FillMethod::Horizontal: {
      float w = rect.width * amount;
      return {fromEnd ? rect.x + rect.width - w : rect.x, rect.y, w, rect.height};
    }
    case FillMethod::Vertical: {
      float h = rect.height * amount;
      return {rect.x, fromEnd ? rect.y + rect.height - h : rect.y, rect.width, h};
    }
    case FillMethod::None:
      break;
  }
  return rect;
}

nlohmann::json Image::RoundedBoxDescription(int width, int height, float radius) {
  return RoundedBox::Of(width, height, radius).Description();
}

void Image::Draw(const UIDrawArgs& a) {
  Color c = DrawColor(a.alpha);
  if (c.a <= 0.0f) return;
  if (fillMethod != FillMethod::None && fillAmount < 1.0f) {
    if (fillAmount <= 0.0f) return;
    ScreenRect shown = FilledRect(a.rect);
    if (a.clip) shown = Intersect(*a.clip, shown);
    if (shown.width <= 0.0f || shown.height <= 0.0f) return;
    // Clipping, not shrinking, so a sprite or a rounded bar is cut rather than squeezed.
    a.context.Clip(shown);
  }
  if (!sprite.empty()) {
    TextureRef texture = a.context.Sprite(sprite);
    if (!texture) return;
    ScreenRect dst = a.rect;
    // Shortens one side and centres the result. A 200 by 100 texture in a 300 by 100 rectangle is
    // drawn 200 wide, moved by 50; in a 100 by 100 one it is 50 high, moved by 25. The size checks
    // keep the divisions away from zero.
    if (preserveAspect && texture.width > 0 && texture.height > 0 && dst.height > 0.0f) {
      float aspect = static_cast<float>(texture.width) / static_cast<float>(texture.height);
      if (dst.width / dst.height > aspect) {
        float w = dst.height * aspect;
        dst.x += (dst.width - w) * 0.5f;
        dst.width = w;
      } else {
        float h = dst.width / aspect;
        dst.y += (dst.height - h) * 0.5f;
        dst.height = h;
      }
    }
    a.context.DrawScreen(texture, dst, 0.0f, c);
  } else if (cornerRadius > 0.0f) {
    float w = a.layoutPixels.x;
    float h = a.layoutPixels.y;
    if (w < 1.0f || h < 1.0f) return;
    // One factor for both sides and the radius keeps the corners round once stretched back: 4096
    // by 1024 gives 0.5, so a 2048 by 512 sprite with half the radius.
    float shrink = std::min(1.0f, static_cast<float>(kLargestBox) / std::max(w, h));
    int tw = std::max(1, static_cast<int>(std::lround(w * shrink)));
    int th = std::max(1, static_cast<int>(std::lround(h * shrink)));
    TextureRef texture = a.context.Sprite(RoundedBox::Of(tw, th, cornerRadius * a.scaleFactor * shrink));
    if (texture) a.context.DrawScreen(texture, a.rect, 0.0f, c);
  } else {
    a.context.FillScreen(a.rect, c);
  }
}

bool Image::SetNativeSize() {
  RectTransform* rt = rectTransform();
  if (sprite.empty() || rt == nullptr) return false;
  const SpriteLibrary::Image* pixels = nullptr;
  // Declared at this level because `pixels` may point into it and is still read further down.
  std::optional<SpriteLibrary> own;  // no renderer yet: read the sprite without one
  if (Renderer2D* renderer = app().GetSystem<Renderer2D>()) {
    pixels = renderer->Sprites().Get(sprite);
  } else {
    own.emplace(Resources::Of(app()));
    pixels = own->Get(sprite);
  }
  if (pixels == nullptr || pixels->pixelsPerUnit <= 0.0f) return false;
  float referencePpu = 100.0f;
  if (const Canvas* canvas = GetCanvas()) {
    if (const CanvasScaler* scaler = canvas->GetComponent<CanvasScaler>()) referencePpu = scaler->referencePixelsPerUnit;
  }
  // A sprite 128 pixels wide at 64 pixels per unit, with a reference of 100, becomes 128 * 1.5625
  // = 200 units wide.
  float unitsPerPixel = referencePpu / pixels->pixelsPerUnit;
  rt->SetSize({static_cast<float>(pixels->width) * unitsPerPixel, static_cast<float>(pixels->height) * unitsPerPixel});
  return true;
}

}  // namespace engine
