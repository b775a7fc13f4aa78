#pragma once

#include <string>

#include "engine/ui/Alignment.h"
#include "engine/ui/Fonts.h"
#include "engine/ui/UIElement.h"

struct SDL_Renderer;

namespace engine {

class Application;

// A label: UTF-8 text in the interface font, `fontSize` canvas units tall, placed in its
// rectangle by `alignment` and, with `wrap`, broken between words to fit its width (it may
// run past the top or bottom). Lines break at "\n" too.
//
// The text is drawn once into a texture at the pixel size the canvas scale gives, and kept
// until the string, size, boldness, wrap width or alignment changes; colour and fades tint the
// texture. Labels do not take touches unless raycastTarget is set, so a caption over the
// table never stops the paddle, and a button's label lets the press through to the button.
class Text final : public UIElement {
  ENGINE_COMPONENT(Text)

 public:
  Text() { raycastTarget = false; }

  void Reflect(Reflector& r) override;
  void Draw(const UIDrawArgs& args) override;

  std::string text;
  float fontSize = 40.0f;
  bool bold = false;
  Alignment alignment = Alignment::MiddleCenter;
  bool wrap = true;

  // The size the text takes in canvas units, wrapped to `width` canvas units (0 or less: only
  // at newlines).
  Vector2 Measure(float width) const;
  // The same, wrapped to its own rectangle's width when wrap is on.
  Vector2 PreferredSize() const;
  // Degrees the label is drawn turned about its rectangle's centre: its Transform's rotation
  // about the view axis, its parents' included, so a label can face a player across the table.
  // Layout ignores it.
  float Turn() const;
  // The pixel size the font is used at under the current canvas scale.
  int PixelSize() const;
  // Where a caret after the last character goes, on screen, `width` canvas units wide.
  ScreenRect EndCaretRect(float width) const;

  // Frees the texture made for `renderer` (any renderer when nullptr).
  void ReleaseTexture(SDL_Renderer* renderer = nullptr) { texture_.Release(renderer); }
  bool HasTexture() const { return texture_.HasTexture(); }

 private:
  int PixelSizeAt(float scaleFactor) const;
  int WrapWidthFor(float layoutWidthPixels) const;

  TextTexture texture_;
};

// Texts keep textures of the renderer that drew them, and offscreen pictures end their
// renderer: this has every Text and WorldText of `app` let go first. Once per application;
// text calls it when it draws.
void WatchTextTextures(Application& app);

}  // namespace engine
