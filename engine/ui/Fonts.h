#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/render/RenderContext.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace engine {

// Text broken into lines at one pixel size.
struct TextLayout {
  std::vector<std::string> lines;
  std::vector<int> lineWidths;  // pixels
  int width = 0;                // the widest line
  int height = 0;               // all lines
  int lineHeight = 0;           // from one line's top to the next one's
};

// The interface font: the system's sans-serif face (regular and bold) found through
// fontconfig, or else at the usual DejaVu locations, opened once per pixel size with SDL_ttf.
// Without any font one error is logged, nothing is drawn, and measurements fall back to an
// estimate so that layouts still come out sensible.
//
// Main thread only.
class Fonts {
 public:
  // Searches on the first call.
  static bool Available();
  // Fonts shipped with the game (platforms without fontconfig); empty bold means the regular
  // face made bold. Replaces whatever was found or opened before.
  static void UseFontFiles(std::string regular, std::string bold);
  static std::string RegularFile();
  static std::string BoldFile();

  // Breaks `text` at newlines and, when `maxWidth` is positive, between words (inside a word
  // too long for a line) so that no line is wider than `maxWidth` pixels, and measures it.
  static TextLayout Layout(std::string_view text, int pixelSize, bool bold, int maxWidth);
  // The laid-out lines in white on clear, each placed by `horizontal` (0 left .. 1 right); the
  // caller frees the surface. nullptr without a font or for empty text.
  static SDL_Surface* Render(const TextLayout& layout, int pixelSize, bool bold, float horizontal);
};

// A text drawn in white into a texture of one renderer and kept until what it shows changes.
// Colour is left to the tint it is drawn with, so recolouring and fading cost nothing.
class TextTexture {
 public:
  TextTexture() = default;
  ~TextTexture() { Release(); }
  TextTexture(const TextTexture&) = delete;
  TextTexture& operator=(const TextTexture&) = delete;

  // The texture for these settings on `renderer`, made when they changed; empty without a font
  // or for an empty text. A failure is not retried until something changes.
  TextureRef Get(SDL_Renderer* renderer, std::string_view text, int pixelSize, bool bold, int wrapWidth,
                 float horizontal);
  // Frees the texture if it belongs to `renderer` (to any renderer when nullptr).
  void Release(SDL_Renderer* renderer = nullptr);
  bool HasTexture() const { return texture_ != nullptr; }

 private:
  struct Key {
    std::string text;
    int pixelSize = 0;
    bool bold = false;
    int wrapWidth = 0;
    float horizontal = 0.0f;
    bool operator==(const Key&) const = default;
  };
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  Key key_;
};

}  // namespace engine
