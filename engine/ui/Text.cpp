/*
 * Lays a label out in whole screen pixels and draws it from a kept texture. Drawing and the caret
 * take font size and wrap width from the same two helpers, so the caret follows the line breaks
 * that are drawn, while Measure converts its result back to canvas units. A draw that gets a
 * texture also calls WatchTextTextures, which ties the release of textures to the end of their
 * renderer.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"
#include "engine/object/GameObject.h"
#include "engine/object/Scene.h"
#include "engine/object/SceneManager.h"
#include "engine/render/Renderer2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/WorldText.h"

namespace engine {

void Text::Reflect(Reflector& r) {
  UIElement::Reflect(r);
  r.Field("text", text);
  r.Field("fontSize", fontSize);
  r.Field("bold", bold);
  r.Field("alignment", alignment);
  r.Field("wrap", wrap);
}

// Rounded to whole pixels and never below 1: fontSize 40 at scale 1.5 gives 60.
int Text::PixelSizeAt(float scaleFactor) const {
  return std::max(1, static_cast<int>(std::lround(fontSize * scaleFactor)));
}

// 0 stands for no wrapping, which is also the answer for a rectangle under one pixel wide.
int Text::WrapWidthFor(float layoutWidthPixels) const {
  return wrap && layoutWidthPixels >= 1.0f ? static_cast<int>(std::lround(layoutWidthPixels)) : 0;
}

int Text::PixelSize() const { return PixelSizeAt(FrameOf(gameObject()).scaleFactor); }

Vector2 Text::Measure(float width) const {
  float s = FrameOf(gameObject()).scaleFactor;
  // A positive width that rounds to 0 is raised to 1, since 0 would turn wrapping off.
  int maxWidth = width > 0.0f ? std::max(1, static_cast<int>(std::lround(width * s))) : 0;
  TextLayout layout = Fonts::Layout(text, PixelSizeAt(s), bold, maxWidth);
  return {static_cast<float>(layout.width) / s, static_cast<float>(layout.height) / s};
}

Vector2 Text::PreferredSize() const { return Measure(wrap ? Rect().width : 0.0f); }

ScreenRect Text::EndCaretRect(float width) const {
  UIFrame frame = FrameOf(gameObject());
  ScreenRect rect = frame.Screen();
  float h = HorizontalFraction(alignment);
  TextLayout layout =
      Fonts::Layout(text, PixelSizeAt(frame.scaleFactor), bold, WrapWidthFor(frame.rect.width * frame.scaleFactor));
  float sx = std::fabs(frame.scale.x), sy = std::fabs(frame.scale.y);
  float blockW = static_cast<float>(layout.width) * sx;
  float blockH = static_cast<float>(layout.height) * sy;
  float blockX = rect.x + (rect.width - blockW) * h;
  float blockTop = rect.y + (rect.height - blockH) * VerticalFraction(alignment) + blockH;
  float lineH = static_cast<float>(layout.lineHeight) * sy;
  float lastW = layout.lineWidths.empty() ? 0.0f : static_cast<float>(layout.lineWidths.back()) * sx;
  float lineX = blockX + (blockW - lastW) * h;
  // Screen y goes up, so later lines lie lower: with three lines of 50 and a block top of 200, the
  // last line's top is 100 and the caret spans 50 to 100.
  float lastTop = blockTop - static_cast<float>(layout.lines.size() - 1) * lineH;
  return {lineX + lastW, lastTop - lineH, width * frame.scaleFactor * sx, lineH};
}

void Text::Draw(const UIDrawArgs& a) {
  Color c = DrawColor(a.alpha);
  if (text.empty() || c.a <= 0.0f || !Fonts::Available()) return;
  float h = HorizontalFraction(alignment);
  // Made at the laid-out size: an animated scale stretches it rather than remaking it.
  TextureRef t = texture_.Get(a.context.Renderer(), text, PixelSizeAt(a.scaleFactor), bold,
                              WrapWidthFor(a.layoutPixels.x), h);
  if (!t) return;
  WatchTextTextures(app());
  // The absolute scale stretches the texture without mirroring it, so a negative scale above the
  // label does not flip its letters.
  float w = static_cast<float>(t.width) * std::fabs(a.visualScale.x);
  float ht = static_cast<float>(t.height) * std::fabs(a.visualScale.y);
  ScreenRect dst{a.rect.x + (a.rect.width - w) * h, a.rect.y + (a.rect.height - ht) * VerticalFraction(alignment), w,
                 ht};
  a.context.DrawScreen(t, dst, Turn(), c);
}

float Text::Turn() const {
  float turn = transform().EulerAngles().z;
  // A panel that carries its layout round a half turn keeps its texts readable.
  for (const Transform* t = &transform(); t != nullptr; t = t->Parent()) {
    const auto* rt = t->gameObject().GetComponent<RectTransform>();
    // A label with no turn of its own under one such panel at 180 degrees ends at 180 - 180 = 0.
    if (rt != nullptr && rt->turnsLayout && IsHalfTurn(t->LocalEulerAngles().z)) turn -= 180.0f;
  }
  return turn;
}

void WatchTextTextures(Application& app) {
  // Not a member of any system: texts are drawn inside the renderer's pass, where adding a
  // system is not allowed.
  static std::set<const Application*> watched;
  if (watched.contains(&app)) return;
  Renderer2D* renderer = app.GetSystem<Renderer2D>();
  // Nothing is recorded yet at this point, so the next draw tries again.
  if (renderer == nullptr) return;
  watched.insert(&app);
  // The set holds bare addresses, so an entry must go with its application; otherwise a later one
  // at the same address would count as watched and never register.
  app.OnDestroyed([&app] { watched.erase(&app); });
  Application* owner = &app;
  renderer->OnRendererReleased([owner](SDL_Renderer* gone) {
    SceneManager::Of(*owner).ForEachScene([gone](Scene& scene) {
      for (Text* t : scene.FindObjectsOfType<Text>(true)) t->ReleaseTexture(gone);
      for (WorldText* t : scene.FindObjectsOfType<WorldText>(true)) t->ReleaseTexture(gone);
    });
  });
}

}  // namespace engine
