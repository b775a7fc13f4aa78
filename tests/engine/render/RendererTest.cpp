/*
 * Checks drawing from single shapes up to whole frames, by reading pixels back. The first tests
 * rasterise sprite descriptions and look at their alpha, and check that the sprite library hands
 * out one shared image per shape. The scene tests share a fixture with a fixed camera, render to a
 * small surface and sample the points where world positions should land. The last test runs a real
 * window backend on SDL's offscreen driver to see who clears the frame.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/assets/Resources.h"
#include "engine/log/Log.h"
#include "engine/loop/SdlBackend.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer2D.h"
#include "engine/render/SpriteLibrary.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "support/EngineTestSupport.h"
#include "support/ScratchFolder.h"

namespace {

struct Rgba {
  int r, g, b, a;
};

// Expects four bytes a pixel in the order red, green, blue, alpha. Rows are found by the pitch,
// which is in bytes and may be more than width * 4.
Rgba PixelAt(SDL_Surface* s, int x, int yFromTop) {
  const auto* row = static_cast<const uint8_t*>(s->pixels) + yFromTop * s->pitch;
  const uint8_t* p = row + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Image pixels are whole 32-bit values in rows of exactly the image's width. Reading the fourth
// byte in memory, not shifting the value, gives alpha whatever the machine's byte order.
uint8_t Alpha(const engine::SpriteLibrary::Image& image, int x, int yFromTop) {
  uint32_t px = image.pixels[static_cast<std::size_t>(yFromTop) * image.width + x];
  return reinterpret_cast<const uint8_t*>(&px)[3];
}

// Lengths in a description are fractions of the picture's size, so each sampled point is chosen
// from a pixel distance: the disc's 0.25 of 64 is 16 pixels, which puts 15 pixels out inside and
// 20 outside.
TEST(SpriteRaster, ShapesCoverWhereTheySayAndNowhereElse) {
  std::string error;
  auto disc = engine::SpriteLibrary::Rasterize(
      nlohmann::json::parse(R"({"size": 64, "layers": [{"shape": "disc", "color": "#FF0000", "radius": 0.25}]})"), error);
  ASSERT_TRUE(disc) << error;
  EXPECT_EQ(Alpha(*disc, 32, 32), 255);
  EXPECT_EQ(Alpha(*disc, 2, 2), 0);
  EXPECT_EQ(Alpha(*disc, 32, 32 + 20), 0) << "radius 16 px";
  EXPECT_GT(Alpha(*disc, 32, 32 + 15), 200);

  auto ring = engine::SpriteLibrary::Rasterize(
      nlohmann::json::parse(R"({"size": 64, "layers": [{"shape": "ring", "color": "#FFFFFF", "radius": 0.4, "width": 0.1}]})"),
      error);
  ASSERT_TRUE(ring);
  EXPECT_EQ(Alpha(*ring, 32, 32), 0) << "hollow";
  // 0.4 of 64 is a radius of 25.6 pixels, so 25 pixels out meets the band.
  EXPECT_EQ(Alpha(*ring, 32 + 25, 32), 255) << "on the band";

  // On the 100-pixel side, height 0.5 is 50 pixels and fills the picture from top to bottom, and
  // corner 0.2 is 20 pixels. That is why the middle of the top edge is opaque while the corner is
  // nearly clear.
  auto box = engine::SpriteLibrary::Rasterize(
      nlohmann::json::parse(R"({"size": [100, 50], "layers": [{"shape": "box", "color": "#00FF00", "width": 1, "height": 0.5, "corner": 0.2}]})"),
      error);
  ASSERT_TRUE(box);
  EXPECT_EQ(Alpha(*box, 50, 25), 255);
  EXPECT_LT(Alpha(*box, 0, 0), 40) << "rounded corner";
  EXPECT_EQ(Alpha(*box, 50, 0), 255) << "straight edge";

  // A close mark: its two bars cross in the middle and run out along the diagonals, and the
  // middles of the edges, between its arms, stay clear.
  auto cross = engine::SpriteLibrary::Rasterize(
      nlohmann::json::parse(R"({"size": 64, "layers": [{"shape": "cross", "color": "#FFFFFF", "length": 0.8, "thickness": 0.12}]})"),
      error);
  ASSERT_TRUE(cross) << error;
  EXPECT_EQ(Alpha(*cross, 32, 32), 255);
  // A bar reaches 0.8 * 64 / 2 = 25.6 pixels from the middle and is 3.8 to each side. The point
  // (14, 14) is 19.8 pixels along a diagonal, so inside, while (14, 0) is 9.9 pixels from both
  // bars, so clear.
  for (int d : {-14, 14}) {
    EXPECT_EQ(Alpha(*cross, 32 + d, 32 + d), 255) << d;
    EXPECT_EQ(Alpha(*cross, 32 + d, 32 - d), 255) << d;
    EXPECT_EQ(Alpha(*cross, 32 + d, 32), 0) << d;
    EXPECT_EQ(Alpha(*cross, 32, 32 + d), 0) << d;
  }
  EXPECT_EQ(Alpha(*cross, 2, 2), 0) << "the arms stop at their length";

  // An empty size, an unknown shape, a colour that is not in hex and a top level that is not an
  // object: each must give no image and a reason.
  const char* broken[] = {R"({"size": 0})", R"({"size": 64, "layers": [{"shape": "star"}]})",
                          R"({"size": 64, "layers": [{"shape": "disc", "color": "red"}]})", R"([1, 2])"};
  for (const char* text : broken) {
    // Without the clear, a message left by the previous text would satisfy the check for this one.
    error.clear();
    EXPECT_FALSE(engine::SpriteLibrary::Rasterize(nlohmann::json::parse(text), error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(SpriteRaster, EveryAuthoredSpriteDraws) {
  enginetest::HeadlessApp h;
  engine::SpriteLibrary& sprites = engine::Renderer2D::Of(*h.app).Sprites();
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(engine::Resources::Of(*h.app).Root() / "sprites")) {
    if (entry.path().extension() != ".json") continue;
    std::string name = "sprites/" + entry.path().stem().string();
    const auto* image = sprites.Get(name);
    ASSERT_NE(image, nullptr) << name;
    // New sprite files are picked up by themselves, so a sprite with a hollow middle, such as a
    // plain ring, would fail here.
    EXPECT_GT(Alpha(*image, image->width / 2, image->height / 2), 0) << name << " has something in the middle";
    ++count;
  }
  // Keeps the test from passing when the folder is empty or has lost sprites, since the loop would
  // then check little or nothing.
  EXPECT_GE(count, 17);
}

// Interface boxes ask for their sprite every frame by its numbers: the same numbers find the one
// sprite drawn for them, other numbers their own, and radii past a pill's share the pill.
TEST(SpriteRaster, RoundedBoxesAreDrawnOncePerShape) {
  enginetest::HeadlessApp h;
  engine::SpriteLibrary& sprites = engine::Renderer2D::Of(*h.app).Sprites();
  using engine::RoundedBox;
  // The pointer is compared and read again after more sprites have been drawn, so the library has
  // to keep earlier images in place as it grows.
  const engine::SpriteLibrary::Image* box = sprites.Get(RoundedBox::Of(200, 80, 20));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(sprites.Get(RoundedBox::Of(200, 80, 20)), box) << "drawn once";
  std::string error;
  // Rasterises the description directly, past the library, to get an independent picture to
  // compare with.
  auto described = engine::SpriteLibrary::Rasterize(RoundedBox::Of(200, 80, 20).Description(), error);
  ASSERT_TRUE(described) << error;
  EXPECT_EQ(box->pixels, described->pixels) << "the same pixels as its description";

  struct Case {
    const char* differs;
    RoundedBox other;
  };
  // Each case changes a single number, and the rounder one by only half a pixel, so a lookup that
  // ignored a number or rounded the radius would return the first box.
  for (const Case& c : {Case{"wider", RoundedBox::Of(201, 80, 20)}, Case{"taller", RoundedBox::Of(200, 81, 20)},
                        Case{"rounder", RoundedBox::Of(200, 80, 20.5f)}, Case{"square-cornered", RoundedBox::Of(200, 80, 0)}}) {
    const engine::SpriteLibrary::Image* other = sprites.Get(c.other);
    ASSERT_NE(other, nullptr) << c.differs;
    EXPECT_NE(other, box) << c.differs;
    EXPECT_EQ(other->width, c.other.width) << c.differs;
    EXPECT_EQ(other->height, c.other.height) << c.differs;
    EXPECT_NE(other->pixels, box->pixels) << c.differs;
  }
  // A radius can be at most half the shorter side, 80 / 2 = 40, so 500 is cut to 40 and finds the
  // same image.
  EXPECT_EQ(sprites.Get(RoundedBox::Of(200, 80, 500)), sprites.Get(RoundedBox::Of(200, 80, 40))) << "both a pill";
  EXPECT_EQ(sprites.Get(RoundedBox::Of(0, -3, 2))->width, 1) << "at least a pixel";
}

// Gives each scene test a camera at the origin that sees 10 units of height. On a 100 x 100
// surface this is 10 pixels a unit, with world (0, 0) at pixel (50, 50), and the black background
// means that light in the picture comes from what the test adds.
class RenderSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& cam = h.scene().CreateObject("Main Camera");
    cam.SetTag("MainCamera");
    cam.transform().SetPosition({0, 0, -10});
    camera = &cam.AddComponent<engine::Camera>();
    camera->orthographicSize = 5.0f;
    camera->backgroundColor = {0, 0, 0, 1};
  }
  // The scene owns the sprite; the returned reference lets a test change it between two renders.
  // The scale of 3 spreads it around its position, so a sample at its centre is well inside.
  engine::SpriteRenderer& Sprite(const char* name, engine::Vector3 at, engine::Color color, int order) {
    auto& o = h.scene().CreateObject(name);
    o.transform().SetPosition(at);
    auto& s = o.AddComponent<engine::SpriteRenderer>();
    s.sprite = "sprites/Particle";
    s.color = color;
    s.sortingOrder = order;
    o.transform().SetLocalScale({3, 3, 1});
    return s;
  }
  enginetest::HeadlessApp h{1};
  engine::Camera* camera = nullptr;
};

TEST_F(RenderSceneTest, SpritesLandWhereTheCameraSeesThemInSortingOrder) {
  Sprite("red", {-2.5f, 0, 0}, {1, 0, 0, 1}, 0);
  Sprite("green below", {2.5f, 0, 0}, {0, 1, 0, 1}, 1);
  Sprite("blue above", {2.5f, 0, 0}, {0, 0, 1, 1}, 2);
  engine::Renderer2D& renderer = engine::Renderer2D::Of(*h.app);
  SDL_Surface* s = renderer.RenderToSurface(100, 100);  // 10 x 10 world units
  ASSERT_NE(s, nullptr);
  // x = -2.5 lands at (-2.5 + 5) * 10 = 25 and x = 2.5 at 75. Green and blue share the second
  // place, so the colour found there tells which was drawn last.
  Rgba left = PixelAt(s, 25, 50), right = PixelAt(s, 75, 50), corner = PixelAt(s, 2, 2);
  SDL_FreeSurface(s);
  EXPECT_GT(left.r, 200);
  EXPECT_LT(left.b, 30);
  EXPECT_GT(right.b, 200) << "the higher sorting order is drawn on top";
  EXPECT_LT(right.g, 30);
  EXPECT_LT(corner.r + corner.g + corner.b, 10) << "the camera's background";
  // Rendering to a surface redirects the output for a while; a redirection left behind would
  // affect later frames.
  EXPECT_FALSE(renderer.TargetOverride().has_value());
}

TEST_F(RenderSceneTest, ASpriteOverTheInterfaceIsDrawnAmongTheCanvasesAtItsWorldPlace) {
  // A full-screen white panel, then two red sprites: one on the table, one over the interface.
  auto& canvasObject = h.scene().CreateObject("Canvas");
  canvasObject.AddComponent<engine::RectTransform>();
  canvasObject.AddComponent<engine::Canvas>().sortingOrder = 10;
  auto& panel = h.scene().CreateObject("Panel");
  panel.transform().SetParent(&canvasObject.transform());
  panel.AddComponent<engine::RectTransform>().Stretch();
  panel.AddComponent<engine::Image>().color = {1, 1, 1, 1};
  // Order 100 is above the canvas's 10 on purpose: without overInterface, the order does not lift
  // a sprite over a canvas.
  Sprite("on the table", {-2.5f, 0, 0}, {1, 0, 0, 1}, 100);
  engine::SpriteRenderer& over = Sprite("over the panel", {2.5f, 0, 0}, {1, 0, 0, 1}, 20);
  // From here the sprite's order is weighed against the canvas's: 20 is above 10, and the 5 set
  // later is below it.
  over.overInterface = true;
  SDL_Surface* s = engine::Renderer2D::Of(*h.app).RenderToSurface(100, 100);
  ASSERT_NE(s, nullptr);
  Rgba left = PixelAt(s, 25, 50), right = PixelAt(s, 75, 50);
  SDL_FreeSurface(s);
  // Green tells the two apart, because the white panel has as much red as the sprite.
  EXPECT_GT(left.g, 200) << "a table sprite stays under the interface, whatever its order";
  EXPECT_GT(right.r, 200);
  EXPECT_LT(right.g, 30) << "drawn over the panel, where the camera sees it";
  over.sortingOrder = 5;
  s = engine::Renderer2D::Of(*h.app).RenderToSurface(100, 100);
  ASSERT_NE(s, nullptr);
  right = PixelAt(s, 75, 50);
  SDL_FreeSurface(s);
  EXPECT_GT(right.g, 200) << "below a canvas of a higher order";
}

TEST_F(RenderSceneTest, AParticleBurstFliesFadesAndEnds) {
  auto& o = h.scene().CreateObject("burst");
  auto& ps = o.AddComponent<engine::ParticleSystem>();
  ps.burstCount = 30;
  // Equal minimum and maximum take the chance out of lifetime, speed and size, so the times and
  // distances below can be worked out.
  ps.lifetimeMin = ps.lifetimeMax = 0.5f;
  ps.startSpeedMin = ps.startSpeedMax = 4.0f;
  ps.drag = 0.0f;
  ps.startSizeMin = ps.startSizeMax = 1.0f;
  ps.endSizeFactor = 1.0f;
  ps.Play();
  // Read before a frame has run, so Play has to emit the burst itself.
  EXPECT_EQ(ps.ParticleCount(), 30);
  EXPECT_FALSE(ps.IsPlaying()) << "a burst does not keep emitting";
  h.Frames(15);
  EXPECT_EQ(ps.ParticleCount(), 30);
  SDL_Surface* s = engine::Renderer2D::Of(*h.app).RenderToSurface(100, 100);
  ASSERT_NE(s, nullptr);
  int lit = 0;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) lit += PixelAt(s, x, y).r > 20 ? 1 : 0;
  }
  Rgba centre = PixelAt(s, 50, 50);
  SDL_FreeSurface(s);
  EXPECT_GT(lit, 30) << "particles are drawn";
  // They have flown 1 unit, or 10 pixels, and a particle 1 unit wide reaches only half a unit back
  // towards the middle.
  EXPECT_LT(centre.r, 20) << "after 0.25 s at 4 units/s they have left the middle";
  // 31 frames in all are about 0.517 s, just past the lifetime of 0.5 s.
  h.Frames(16);
  EXPECT_EQ(ps.ParticleCount(), 0);
  EXPECT_FALSE(ps.IsAlive());
}

TEST_F(RenderSceneTest, APngIsWrittenAtTheRequestedSize) {
  Sprite("red", {0, 0, 0}, {1, 0, 0, 1}, 0);
  enginetest::ScratchFolder folder("airhockey-shot");
  // The "sub" folder is not made here, so SavePng has to create it.
  auto file = folder.path() / "sub" / "shot.png";
  ASSERT_TRUE(engine::Renderer2D::Of(*h.app).SavePng(file, 90, 160));
  // The PNG header carries the size: signature, then the IHDR chunk's width and height.
  std::ifstream in(file, std::ios::binary);
  // Eight bytes of signature, four of chunk length and four of chunk type put the width at byte 16
  // and the height at byte 20. Zeroed first, so a file that could not be read fails the letter
  // checks.
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), 24);
  EXPECT_EQ(header[1], 'P');
  EXPECT_EQ(header[2], 'N');
  EXPECT_EQ(header[3], 'G');
  // PNG stores numbers with the highest byte first: the bytes 0, 0, 0, 160 give 160.
  auto be32 = [&](int at) { return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3]; };
  EXPECT_EQ(be32(16), 90);
  EXPECT_EQ(be32(20), 160);

  engine::LogCapture capture;
  EXPECT_FALSE(engine::Renderer2D::Of(*h.app).SavePng(folder.path() / "bad.png", 0, 10));
  EXPECT_EQ(capture.Count(engine::LogLevel::Error, "positive size"), 1);
}

// In a window the scene renderer's clear, to the camera's background, is the frame's only one:
// the window's own clear before it would be wasted work.
TEST(WindowRendering, TheSceneRendererIsTheFramesOnlyClear) {
  const char* old = std::getenv("SDL_VIDEODRIVER");
  // Copied because setenv may invalidate the pointer that getenv returned.
  std::string kept = old != nullptr ? old : "";
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  {
    engine::WindowSettings settings;
    settings.renderer = engine::RendererRequest::Software;
    auto owned = std::make_unique<engine::SdlBackend>(settings);
    // The application takes ownership of the backend below, so this reference is good only as long
    // as app lives, which the inner block limits.
    engine::SdlBackend& window = *owned;
    ASSERT_TRUE(window.Initialize());
    engine::Application app(std::move(owned));
    // Called for its effect: once the application has a scene renderer, the window should leave
    // the clearing to it. This must come before BeginFrame.
    engine::Renderer2D::Of(app);
    // Paints a red of 200 as a marker. If BeginFrame cleared the window, the pixel read back would
    // hold the clear colour instead.
    SDL_SetRenderDrawColor(window.Renderer(), 200, 0, 0, 255);
    SDL_RenderClear(window.Renderer());
    window.BeginFrame();
    uint8_t rgba[4] = {};
    SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(window.Renderer(), &one, SDL_PIXELFORMAT_RGBA32, rgba, 4);
    EXPECT_EQ(rgba[0], 200) << "the window cleared the frame before the renderer";
  }
  // A variable that was not set is removed again rather than set to an empty text, which SDL could
  // take differently.
  if (old != nullptr) {
    setenv("SDL_VIDEODRIVER", kept.c_str(), 1);
  } else {
    unsetenv("SDL_VIDEODRIVER");
  }
}

}  // namespace
