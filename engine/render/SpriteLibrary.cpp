/*
 * Turns descriptions of layered shapes into RGBA pixels, and those into SDL textures for each
 * renderer that asks. Get and Texture both go through a Find, which rasterizes on the first
 * request and keeps the outcome, even a failed one, in entries_ (by name or by the dumped
 * description) or in boxes_. Upload then hangs a texture on the same entry, one for each renderer.
 * Rasterize uses no member state, so it depends on its description alone. Release has to run
 * before a renderer is destroyed, because the entries keep raw texture pointers.
 */
#include "engine/render/SpriteLibrary.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/assets/Resources.h"
#include "engine/log/Log.h"
#include "engine/math/Color.h"
#include "engine/math/Mathf.h"

namespace engine {

namespace {

// Bounds the memory of one sprite: at 2048 x 2048 the canvas holds about 4.2 million Pixels of 16
// bytes, 64 MiB while compositing.
constexpr int kMaxSide = 2048;

struct Pixel {
  float r = 0, g = 0, b = 0, a = 0;  // premultiplied while compositing
};

// Takes a hex string or a list of three or four numbers. A list without a fourth channel is
// opaque: [1, 0.5, 0] gives alpha 1. Channels are not clamped here, and a list with a non-number
// in it leaves `out` as it was.
bool ReadColor(const nlohmann::json& j, Color& out) {
  if (j.is_string()) return Color::FromHex(j.get_ref<const std::string&>().c_str(), out);
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    float c[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) return false;
      c[i] = j[i].get<float>();
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
  }
  return false;
}

// A missing key and a value that is not a number both give the fallback, without an error. A layer
// that is not an object does too, since find then returns end().
float Number(const nlohmann::json& layer, const char* key, float fallback) {
  auto it = layer.find(key);
  return it != layer.end() && it->is_number() ? it->get<float>() : fallback;
}

// Coverage of a signed distance (in pixels) for a one-pixel soft edge.
float Cover(float sdf) { return Mathf::Clamp01(0.5f - sdf); }

// Source-over blending: `c` has straight alpha, `dst` is premultiplied. White at coverage 0.5 over
// opaque black has a = 0.5, which gives r = 0.5 and alpha 1. Zero coverage leaves the pixel
// untouched.
void Blend(Pixel& dst, Color c, float coverage) {
  float a = c.a * coverage;
  if (a <= 0.0f) return;
  dst.r = c.r * a + dst.r * (1 - a);
  dst.g = c.g * a + dst.g * (1 - a);
  dst.b = c.b * a + dst.b * (1 - a);
  dst.a = a + dst.a * (1 - a);
}

// Signed distance to a box centred on the origin: negative inside, 0 on the edge. With half sizes
// 10 x 5 and corner 2, the point (10, 0) has qx = 2 and qy = -3, so 2 + 0 - 2 = 0; the centre
// gives 0 - 3 - 2 = -5, the way to the nearest side. The corner is capped at the half sizes so the
// inner box cannot turn negative.
float RoundedBoxSdf(float px, float py, float halfW, float halfH, float corner) {
  corner = std::min({corner, halfW, halfH});
  float qx = std::fabs(px) - (halfW - corner);
  float qy = std::fabs(py) - (halfH - corner);
  float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  float inside = std::min(std::max(qx, qy), 0.0f);
  return outside + inside - corner;
}

}  // namespace

// Brings the values into range: sides of at least 1, which Description divides by, and a radius of
// at most half the shorter side. A 40 x 20 box asked for with radius 30 gets 10.
RoundedBox RoundedBox::Of(int width, int height, float radius) {
  RoundedBox box;
  box.width = std::max(width, 1);
  box.height = std::max(height, 1);
  box.radius = std::clamp(radius, 0.0f, std::min(static_cast<float>(box.width), static_cast<float>(box.height)) * 0.5f);
  return box;
}

// For 200 x 100 with radius 10 the layer has height 0.5 and corner 0.05; Rasterize multiplies by
// the width again and is back at 100 and 10 pixels.
nlohmann::json RoundedBox::Description() const {
  float w = static_cast<float>(width);
  float h = static_cast<float>(height);
  // Box lengths are fractions of the texture's width. White, so one sprite serves every colour.
  return {{"size", {width, height}},
          {"layers", nlohmann::json::array({{{"shape", "box"},
                                             {"color", "#FFFFFF"},
                                             {"width", 1.0},
                                             {"height", h / w},
                                             {"corner", radius / w}}})}};
}

// Walks both caches, so that the destructor and Release treat named, inline and rounded-box
// entries alike.
template <class F>
void SpriteLibrary::ForEachEntry(F&& f) {
  for (auto& [key, entry] : entries_) f(entry);
  for (auto& [box, entry] : boxes_) f(entry);
}

SpriteLibrary::~SpriteLibrary() {
  ForEachEntry([](Entry& entry) {
    for (auto& [renderer, texture] : entry.textures) SDL_DestroyTexture(texture);
  });
}

// Draws the layers in list order, each over the ones before. The first bad layer gives up the
// whole image, with its index in `error`.
std::optional<SpriteLibrary::Image> SpriteLibrary::Rasterize(const nlohmann::json& d, std::string& error) {
  if (!d.is_object()) {
    error = "a sprite is an object with a size and layers";
    return std::nullopt;
  }
  // Without a size the sprite is 128 x 128; a single whole number makes a square.
  int w = 128, h = 128;
  if (auto it = d.find("size"); it != d.end()) {
    if (it->is_number_integer()) {
      w = h = it->get<int>();
    } else if (it->is_array() && it->size() == 2 && (*it)[0].is_number_integer() && (*it)[1].is_number_integer()) {
      w = (*it)[0].get<int>();
      h = (*it)[1].get<int>();
    } else {
      error = "size must be a whole number or [width, height]";
      return std::nullopt;
    }
  }
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
    error = "size must be between 1 and " + std::to_string(kMaxSide) + " pixels";
    return std::nullopt;
  }
  Image image;
  image.width = w;
  image.height = h;
  image.pixelsPerUnit = Number(d, "pixelsPerUnit", 100.0f);
  // Callers divide by this value to get world units, so zero and negative values fall back to 100.
  if (image.pixelsPerUnit <= 0.0f) image.pixelsPerUnit = 100.0f;
  std::vector<Pixel> canvas(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));

  // A named object, so that the reference below has something to bind to for the whole function. A
  // description without layers is no error and gives a fully transparent image.
  const nlohmann::json empty = nlohmann::json::array();
  auto layersIt = d.find("layers");
  const nlohmann::json& layers = layersIt != d.end() ? *layersIt : empty;
  if (!layers.is_array()) {
    error = "layers must be a list";
    return std::nullopt;
  }
  const float unit = static_cast<float>(w);  // lengths are fractions of the width
  const float cx = w * 0.5f, cy = h * 0.5f;
  enum class Shape { Disc, Ring, Glow, Gradient, Box, Cross };
  for (std::size_t li = 0; li < layers.size(); ++li) {
    const nlohmann::json& layer = layers[li];
    // A layer that is not an object, or has no string as its shape, gets an empty name and ends in
    // the unknown-shape error below. Code after that branch can rely on having an object.
    std::string shapeName = layer.is_object() && layer.contains("shape") && layer["shape"].is_string()
                                ? layer["shape"].get<std::string>()
                                : "";
    Color color = Color::White();
    if (layer.is_object() && layer.contains("color") && !ReadColor(layer["color"], color)) {
      error = "layer " + std::to_string(li) + ": colour must be #RRGGBB, #RRGGBBAA or a list of channels";
      return std::nullopt;
    }
    float ox = 0, oy = 0;
    if (layer.is_object() && layer.contains("offset") && layer["offset"].is_array() && layer["offset"].size() == 2) {
      ox = layer["offset"][0].get<float>() * unit;
      oy = layer["offset"][1].get<float>() * unit;
    }
    const float radius = Number(layer, "radius", 0.5f) * unit;
    // For a ring this is the thickness of the band. A box reads the same key as its full width,
    // which is why it is read again below with another default.
    const float width = Number(layer, "width", 0.05f) * unit;
    Color c0 = color, c1 = color;
    float angle = Number(layer, "angle", 90.0f) * Mathf::Deg2Rad;
    Shape shape = Shape::Disc;
    if (shapeName == "gradient") {
      shape = Shape::Gradient;
      const auto& colors = layer.value("colors", nlohmann::json::array());
      // The two colours replace the layer's own one, which is still checked above but not drawn.
      if (!colors.is_array() || colors.size() != 2 || !ReadColor(colors[0], c0) || !ReadColor(colors[1], c1)) {
        error = "layer " + std::to_string(li) + ": a gradient needs two colours";
        return std::nullopt;
      }
    } else if (shapeName == "disc") {
      shape = Shape::Disc;
    } else if (shapeName == "ring") {
      shape = Shape::Ring;
    } else if (shapeName == "glow") {
      shape = Shape::Glow;
    } else if (shapeName == "box") {
      shape = Shape::Box;
    } else if (shapeName == "cross") {
      shape = Shape::Cross;
    } else {
      error = "layer " + std::to_string(li) + ": unknown shape '" + shapeName + "'";
      return std::nullopt;
    }
    const float boxW = Number(layer, "width", 1.0f) * unit * 0.5f;
    // Heights are fractions of the width too. The default works out at h / 2, so a box without
    // sizes fills the texture.
    const float boxH = Number(layer, "height", static_cast<float>(h) / unit) * unit * 0.5f;
    const float corner = Number(layer, "corner", 0.0f) * unit;
    const float outlineWidth = Number(layer, "outlineWidth", 0.0f) * unit;
    const float crossHalf = Number(layer, "length", 0.7f) * unit * 0.5f;
    const float crossBar = Number(layer, "thickness", 0.12f) * unit * 0.5f;
    Color outline = Color::Clear();
    if (layer.contains("outline")) ReadColor(layer["outline"], outline);
    const float cosAngle = std::cos(angle), sinAngle = std::sin(angle);

    // The shape is settled once per layer, not per pixel: large sprites have hundreds of
    // thousands of pixels, drawn before the first frame.
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // Pixel centres, y up so that shapes read the same as in the world.
        float px = x + 0.5f - cx - ox;
        // Row 0 is the top of the image: with h = 4 and no offset, y = 0 gives 1.5 and y = 3 gives
        // -1.5.
        float py = (h - 1 - y) + 0.5f - cy - oy;
        Pixel& dst = canvas[static_cast<std::size_t>(y) * w + x];
        switch (shape) {
          case Shape::Disc:
            // With a radius of 64 pixels, coverage is 1 at distance 63.5, 0.5 at 64 and 0 at 64.5.
            Blend(dst, color, Cover(std::hypot(px, py) - radius));
            break;
          case Shape::Ring:
            // The band is centred on the radius: radius 40 and width 6 cover distances from 37 to
            // 43.
            Blend(dst, color, Cover(std::fabs(std::hypot(px, py) - radius) - width * 0.5f));
            break;
          case Shape::Glow: {
            // Squaring t makes the glow fall off quickly: full at the centre, 0.25 halfway out, 0
            // at the radius. A radius of 0 draws nothing instead of dividing by it.
            float t = radius > 0 ? Mathf::Clamp01(1.0f - std::hypot(px, py) / radius) : 0.0f;
            Blend(dst, color, t * t);
            break;
          }
          case Shape::Gradient: {
            float proj = px * cosAngle + py * sinAngle;
            // Maps the position along the angle from -radius..radius to 0..1. At the default 90
            // degrees t is 0 at the bottom of the disc and 1 at its top.
            float t = radius > 0 ? Mathf::Clamp01((proj / radius + 1.0f) * 0.5f) : 0.0f;
            Blend(dst, Color::Lerp(c0, c1, t), Cover(std::hypot(px, py) - radius));
            break;
          }
          case Shape::Cross: {
            // Two round-ended bars on the diagonals: a close mark.
            float u = (px + py) * 0.70710678f, v = (py - px) * 0.70710678f;
            // The smaller distance is the union of both bars. Blending them one by one would cover
            // the crossing twice and make a translucent colour denser there.
            float sdf = std::min(RoundedBoxSdf(u, v, crossHalf, crossBar, crossBar), RoundedBoxSdf(v, u, crossHalf, crossBar, crossBar));
            Blend(dst, color, Cover(sdf));
            break;
          }
          case Shape::Box: {
            float sdf = RoundedBoxSdf(px, py, boxW, boxH, corner);
            Blend(dst, color, Cover(sdf));
            // The outline lies inside the edge. With a width of 3, a pixel 1 deep gets 1 - 0 = 1
            // and a pixel 5 deep gets 1 - 1 = 0.
            if (outlineWidth > 0.0f) Blend(dst, outline, Cover(sdf) - Cover(sdf + outlineWidth));
            break;
          }
        }
      }
    }
  }

  image.pixels.resize(canvas.size());
  for (std::size_t i = 0; i < canvas.size(); ++i) {
    const Pixel& p = canvas[i];
    // Back to straight alpha for the texture.
    float inv = p.a > 0 ? 1.0f / p.a : 0.0f;
    auto byte = [](float v) { return static_cast<uint32_t>(std::lround(Mathf::Clamp01(v) * 255.0f)); };
    // White at half alpha is stored as 0.5 in each channel; times inv = 2 it becomes 255 again,
    // with alpha 128. Channels above 1 are cut off here. Fully transparent pixels become all zero.
    uint32_t r = byte(p.r * inv), g = byte(p.g * inv), b = byte(p.b * inv), a = byte(p.a);
    // Memory order R, G, B, A: SDL's RGBA32 on any byte order.
    unsigned char bytes[4] = {static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                              static_cast<unsigned char>(b), static_cast<unsigned char>(a)};
    std::memcpy(&image.pixels[i], bytes, 4);
  }
  return image;
}

// Entries are not erased while the library lives, and unordered_map keeps elements in place when
// it grows, so the returned pointers stay valid.
SpriteLibrary::Entry* SpriteLibrary::Find(const std::string& key, const nlohmann::json* inlineDescription) {
  auto it = entries_.find(key);
  if (it != entries_.end()) return it->second.image ? &it->second : nullptr;
  // The entry goes in before the work starts. If that fails it stays without an image, and later
  // calls return nullptr without loading or logging again.
  Entry& entry = entries_[key];
  std::string error;
  if (inlineDescription != nullptr) {
    entry.image = Rasterize(*inlineDescription, error);
    if (!entry.image) Log::Error("Sprite (inline): {}", error);
  } else {
    std::shared_ptr<const nlohmann::json> doc = resources_.LoadJson(key);
    if (doc) {
      entry.image = Rasterize(*doc, error);
      if (!entry.image) Log::Error("Sprite '{}': {}", key, error);
    }
  }
  return entry.image ? &entry : nullptr;
}

SpriteLibrary::Entry* SpriteLibrary::Find(const RoundedBox& box) {
  auto [it, added] = boxes_.try_emplace(box);
  Entry& entry = it->second;
  if (added) {
    std::string error;
    // Can still fail: a side above kMaxSide is refused.
    entry.image = Rasterize(box.Description(), error);
    if (!entry.image) Log::Error("Sprite (rounded box {}x{}): {}", box.width, box.height, error);
  }
  return entry.image ? &entry : nullptr;
}

const SpriteLibrary::Image* SpriteLibrary::Get(const RoundedBox& box) {
  Entry* e = Find(box);
  return e != nullptr ? &*e->image : nullptr;
}

TextureRef SpriteLibrary::Texture(SDL_Renderer* renderer, const RoundedBox& box) { return Upload(renderer, Find(box)); }

const SpriteLibrary::Image* SpriteLibrary::Get(std::string_view name) {
  // An empty name means no sprite; it is neither cached nor logged.
  if (name.empty()) return nullptr;
  Entry* e = Find(std::string(name), nullptr);
  return e != nullptr ? &*e->image : nullptr;
}

const SpriteLibrary::Image* SpriteLibrary::Get(const nlohmann::json& description) {
  // The prefix keeps descriptions apart from resource names. nlohmann::json sorts object keys, so
  // the same content written in another key order finds the same entry. The dump is made on each
  // call, also when the sprite is cached.
  Entry* e = Find("inline:" + description.dump(), &description);
  return e != nullptr ? &*e->image : nullptr;
}

TextureRef SpriteLibrary::Upload(SDL_Renderer* renderer, Entry* entry) {
  if (entry == nullptr || renderer == nullptr) return {};
  const Image& image = *entry->image;
  // operator[] adds a null slot for a renderer not seen before, and `texture` refers to that slot.
  SDL_Texture*& texture = entry->textures[renderer];
  if (texture == nullptr) {
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, image.width, image.height);
    if (texture == nullptr) {
      Log::Error("Sprite texture could not be made: {}", SDL_GetError());
      // Takes the null slot out again, so the map lists real textures only and the next request
      // tries anew. `texture` must not be used after this.
      entry->textures.erase(renderer);
      return {};
    }
    // The last argument is the length of a row in bytes, at 4 per pixel.
    SDL_UpdateTexture(texture, nullptr, image.pixels.data(), image.width * 4);
    // This mode multiplies by alpha while drawing, which is why the pixels are kept with straight
    // alpha.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  }
  return {texture, image.width, image.height, image.pixelsPerUnit};
}

TextureRef SpriteLibrary::Texture(SDL_Renderer* renderer, std::string_view name) {
  return name.empty() ? TextureRef{} : Upload(renderer, Find(std::string(name), nullptr));
}

TextureRef SpriteLibrary::Texture(SDL_Renderer* renderer, const nlohmann::json& description) {
  return Upload(renderer, Find("inline:" + description.dump(), &description));
}

// The pixels stay cached, so a later request uploads them again without rasterizing.
void SpriteLibrary::Release(SDL_Renderer* renderer) {
  ForEachEntry([renderer](Entry& entry) {
    auto it = entry.textures.find(renderer);
    if (it == entry.textures.end()) return;
    SDL_DestroyTexture(it->second);
    entry.textures.erase(it);
  });
}

}  // namespace engine
