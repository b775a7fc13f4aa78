/*
 * Finds a sans-serif font, breaks text into measured lines and turns them into SDL textures. One
 * shared FontState looks up the files on first use and keeps each opened size and weight, so
 * Layout and Render get the same font for the same arguments and their widths agree. Without a
 * font, Layout still returns estimated sizes while Render returns null. TextTexture keeps the
 * picture of one text and makes it again only when the text, its settings or the renderer change.
 */
#include "engine/ui/Fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <utility>

#include "engine/log/Log.h"
#include "engine/ui/Utf8.h"

namespace engine {

namespace {

// Where distributions put DejaVu when fontconfig is missing or finds nothing usable.
constexpr std::array<std::pair<const char*, const char*>, 4> kDejaVu{{
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
    {"/usr/share/fonts/TTF/DejaVuSans.ttf", "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf"},
    {"/usr/share/fonts/dejavu/DejaVuSans.ttf", "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf"},
    {"/usr/share/fonts/dejavu-sans-fonts/DejaVuSans.ttf", "/usr/share/fonts/dejavu-sans-fonts/DejaVuSans-Bold.ttf"},
}};

// Returns the file of the closest match, or an empty string when any step fails. The configuration
// is loaded and destroyed within the call, so fontconfig's data is not kept after the search.
std::string FontconfigMatch(const char* pattern) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return {};
  std::string file;
  if (FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(pattern))) {
    // FcFontMatch expects a pattern that has been through both substitutions: the configuration's
    // rules first, then defaults for whatever is still unset.
    FcConfigSubstitute(config, wanted, FcMatchPattern);
    FcDefaultSubstitute(wanted);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, wanted, &result)) {
      FcChar8* path = nullptr;
      if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr) {
        // The path belongs to `match`, so it is copied before the pattern is destroyed.
        file = reinterpret_cast<const char*>(path);
      }
      FcPatternDestroy(match);
    }
    FcPatternDestroy(wanted);
  }
  FcConfigDestroy(config);
  return file;
}

bool Exists(const std::string& file) {
  std::error_code ec;
  // The error_code overload makes an unreadable path count as absent instead of throwing.
  return !file.empty() && std::filesystem::is_regular_file(file, ec);
}

// The fonts in `open` are owned here and keyed by pixel size and requested weight; a null entry
// marks one that failed to open. An empty `bold` means there is no separate bold file.
struct FontState {
  bool searched = false;
  bool ttfReady = false;
  bool failed = false;  // no usable font; reported once
  std::string regular;
  std::string bold;
  std::map<std::pair<int, bool>, TTF_Font*> open;

  ~FontState() { CloseAll(); }

  void CloseAll() {
    for (auto& [key, font] : open) {
      if (font != nullptr) TTF_CloseFont(font);
    }
    open.clear();
  }

  bool Init() {
    if (ttfReady) return true;
    if (TTF_Init() != 0) {
      Log::Error("Text cannot be drawn: SDL_ttf did not start ({})", TTF_GetError());
      return false;
    }
    ttfReady = true;
    return true;
  }

  void Search() {
    if (searched) return;
    // Set before the work, so a failed search is not repeated until UseFontFiles resets it.
    searched = true;
    // Files set through UseFontFiles skip the lookup and are not checked here; a bad one shows up
    // when Get opens it.
    if (regular.empty()) {
      regular = FontconfigMatch("sans-serif");
      bold = FontconfigMatch("sans-serif:bold");
      if (!Exists(regular)) {
        regular.clear();
        bold.clear();
        for (const auto& [r, b] : kDejaVu) {
          if (!Exists(r)) continue;
          regular = r;
          bold = Exists(b) ? b : "";
          break;
        }
      }
      // Fontconfig returns the nearest font it has, so the bold query may yield the regular file.
      // Clearing it makes Get embolden the regular face instead of showing it unchanged.
      if (!Exists(bold) || bold == regular) bold.clear();
    }
    if (regular.empty() || !Init()) {
      if (regular.empty()) {
        Log::Error("No sans-serif font was found (fontconfig, DejaVu); interface text will not be drawn");
      }
      failed = true;
    }
  }

  TTF_Font* Get(int pixelSize, bool wantBold) {
    Search();
    if (failed) return nullptr;
    // The weight is part of the key even when both come from one file, because the bold style is
    // set on the TTF_Font itself and would otherwise show in regular text too.
    auto key = std::make_pair(pixelSize, wantBold);
    if (auto it = open.find(key); it != open.end()) return it->second;
    bool ownBoldFace = wantBold && !bold.empty();
    const std::string& file = ownBoldFace ? bold : regular;
    TTF_Font* font = TTF_OpenFont(file.c_str(), pixelSize);
    if (font == nullptr) {
      Log::Error("The font '{}' could not be opened at {} px: {}", file, pixelSize, TTF_GetError());
      // Remembered as missing, so a bad file is reported once per size, not every frame.
    } else if (wantBold && !ownBoldFace) {
      TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    }
    open[key] = font;
    return font;
  }
};

FontState& State() {
  static FontState state;
  return state;
}

// Without a font: about the advance of an average sans-serif letter, so layouts still work.
int EstimateWidth(std::string_view s, int pixelSize) {
  // Ten characters at 20 px come to 10 * 0.55 * 20 = 110 px.
  return static_cast<int>(std::lround(static_cast<double>(Utf8Length(s)) * 0.55 * pixelSize));
}

// Greedy wrapping: words join the line while the whole line, measured anew, still fits. With room
// for five equal letters, "aa bb cc" becomes "aa bb" and "cc". A maxWidth of 0 or less turns
// wrapping off, and an empty paragraph yields one empty line, so blank lines survive.
void WrapParagraph(std::string_view paragraph, int maxWidth, const std::function<int(std::string_view)>& measure,
                   std::vector<std::string>& out) {
  if (maxWidth <= 0 || measure(paragraph) <= maxWidth) {
    out.emplace_back(paragraph);
    return;
  }
  const std::size_t n = paragraph.size();
  std::string line;
  std::size_t i = 0;
  while (i < n) {
    // The next word with the spaces before it.
    std::size_t j = i;
    while (j < n && paragraph[j] == ' ') ++j;
    while (j < n && paragraph[j] != ' ') ++j;
    std::string candidate = line + std::string(paragraph.substr(i, j - i));
    if (measure(candidate) <= maxWidth) {
      line = std::move(candidate);
      i = j;
      continue;
    }
    // The word is not consumed here. The next round tries it alone on the fresh line, and only if
    // it is still too wide does it reach the character breaking below.
    if (!line.empty()) {
      out.push_back(line);
      line.clear();
      while (i < n && paragraph[i] == ' ') ++i;  // a wrapped line starts with its word
      continue;
    }
    // A word wider than a whole line: break it between characters.
    while (i < j && paragraph[i] == ' ') ++i;
    std::string part;
    for (std::size_t k = i; k < j; k = Utf8Next(paragraph, k)) {
      std::string_view glyph = paragraph.substr(k, Utf8Next(paragraph, k) - k);
      std::string longer = part + std::string(glyph);
      // A part always takes its first character, even one wider than maxWidth; otherwise empty
      // lines would be pushed for it.
      if (!part.empty() && measure(longer) > maxWidth) {
        out.push_back(part);
        part = std::string(glyph);
      } else {
        part = std::move(longer);
      }
    }
    // The rest of the broken word stays open, so the next word can still join its line.
    line = std::move(part);
    i = j;
  }
  out.push_back(line);
}

}  // namespace

bool Fonts::Available() {
  FontState& s = State();
  s.Search();
  return !s.failed;
}

void Fonts::UseFontFiles(std::string regular, std::string bold) {
  FontState& s = State();
  // The cache key holds no file name, so fonts left open would keep being returned for the old
  // files. Passing an empty `regular` brings back the system lookup.
  s.CloseAll();
  s.regular = std::move(regular);
  s.bold = bold == s.regular ? std::string() : std::move(bold);
  s.searched = false;
  s.failed = false;
}

std::string Fonts::RegularFile() {
  State().Search();
  return State().regular;
}

std::string Fonts::BoldFile() {
  State().Search();
  return State().bold;
}

TextLayout Fonts::Layout(std::string_view text, int pixelSize, bool bold, int maxWidth) {
  TextLayout layout;
  pixelSize = std::max(pixelSize, 1);
  TTF_Font* font = State().Get(pixelSize, bold);
  std::function<int(std::string_view)> measure;
  int fontHeight = 0;
  if (font != nullptr) {
    measure = [font](std::string_view s) {
      if (s.empty()) return 0;
      int w = 0, h = 0;
      std::string zeroEnded(s);
      return TTF_SizeUTF8(font, zeroEnded.c_str(), &w, &h) == 0 ? w : 0;
    };
    fontHeight = TTF_FontHeight(font);
    layout.lineHeight = TTF_FontLineSkip(font);
  } else {
    measure = [pixelSize](std::string_view s) { return EstimateWidth(s, pixelSize); };
    fontHeight = static_cast<int>(std::lround(pixelSize * 1.2));
    layout.lineHeight = fontHeight;
  }
  std::size_t start = 0;
  // Splits at newlines and wraps each piece by itself. Empty text still gives one line, and "a\n"
  // gives two, the second empty, so the height never drops to zero lines.
  while (true) {
    std::size_t end = text.find('\n', start);
    std::string_view paragraph = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Removes the '\r' of a "\r\n" line end, which would otherwise be measured and drawn.
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
    WrapParagraph(paragraph, maxWidth, measure, layout.lines);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  for (const std::string& line : layout.lines) {
    int w = measure(line);
    layout.lineWidths.push_back(w);
    layout.width = std::max(layout.width, w);
  }
  int count = static_cast<int>(layout.lines.size());
  // The last line counts with its font height, not the line skip: three lines with a skip of 24
  // and a height of 22 make 2 * 24 + 22 = 70.
  layout.height = (count - 1) * layout.lineHeight + fontHeight;
  return layout;
}

// `layout` must come from Layout with the same size and weight, or its widths won't fit the glyphs
// drawn. The caller frees the returned surface.
SDL_Surface* Fonts::Render(const TextLayout& layout, int pixelSize, bool bold, float horizontal) {
  TTF_Font* font = State().Get(std::max(pixelSize, 1), bold);
  if (font == nullptr || layout.width <= 0 || layout.height <= 0) return nullptr;
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, layout.width, layout.height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (target == nullptr) {
    Log::Error("Text could not be drawn: {}", SDL_GetError());
    return nullptr;
  }
  SDL_FillRect(target, nullptr, 0);
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    if (layout.lines[i].empty()) continue;
    // Drawn in white, so SDL's colour modulation can tint the finished texture.
    SDL_Surface* line = TTF_RenderUTF8_Blended(font, layout.lines[i].c_str(), SDL_Color{255, 255, 255, 255});
    if (line == nullptr) continue;
    // Copied, not blended: blending onto clear pixels would darken the glyphs' soft edges.
    SDL_SetSurfaceBlendMode(line, SDL_BLENDMODE_NONE);
    // `horizontal` shares out the free space: a 120 px line in a 200 px layout at 0.5 starts at x
    // = 40.
    int x = static_cast<int>(std::lround((layout.width - layout.lineWidths[i]) * horizontal));
    SDL_Rect at{x, static_cast<int>(i) * layout.lineHeight, line->w, line->h};
    SDL_BlitSurface(line, nullptr, target, &at);
    SDL_FreeSurface(line);
  }
  return target;
}

TextureRef TextTexture::Get(SDL_Renderer* renderer, std::string_view text, int pixelSize, bool bold, int wrapWidth,
                            float horizontal) {
  if (renderer == nullptr) return {};
  Key key{std::string(text), pixelSize, bold, wrapWidth, horizontal};
  // The renderer is compared too, because an SDL texture works only with the renderer that made
  // it.
  if (renderer_ != renderer || !(key == key_)) {
    Release();
    // Stored before anything can fail, so text that yields no picture is not rendered again on
    // each call; the next one with the same key ends at the null check below.
    key_ = std::move(key);
    renderer_ = renderer;
    TextLayout layout = Fonts::Layout(text, pixelSize, bold, wrapWidth);
    SDL_Surface* surface = Fonts::Render(layout, pixelSize, bold, horizontal);
    if (surface == nullptr) return {};
    texture_ = SDL_CreateTextureFromSurface(renderer, surface);
    width_ = surface->w;
    height_ = surface->h;
    SDL_FreeSurface(surface);
    if (texture_ == nullptr) {
      Log::Error("Text texture could not be made: {}", SDL_GetError());
      return {};
    }
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
  }
  if (texture_ == nullptr) return {};
  // The texture stays owned by this object: the reference is good until Release, or a Get with
  // other arguments, destroys it.
  return {texture_, width_, height_, 100.0f};
}

void TextTexture::Release(SDL_Renderer* renderer) {
  // A null renderer releases whatever is held; a given one releases only a texture made with it.
  if (renderer != nullptr && renderer != renderer_) return;
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  // key_ is left as it was. Clearing renderer_ is enough to make the next Get rebuild, since Get
  // turns null renderers away.
  renderer_ = nullptr;
}

}  // namespace engine
