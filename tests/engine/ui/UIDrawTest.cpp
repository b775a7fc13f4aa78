/*
 * Renders scenes into an SDL surface without a window and judges the result by its pixels. Flat
 * shapes are checked at single points against exact colours, while text, whose outlines depend on
 * the font found, is checked by counting bright pixels in a region. Each picture is 540 × 960 and
 * is freed by the test that asked for it. Text textures belong to the picture's renderer, so
 * labels must hold none once the picture is done.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdint>

#include "engine/render/Camera.h"
#include "engine/render/Renderer2D.h"
#include "engine/ui/Fonts.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/WorldText.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace engine {
namespace {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

// Lets GoogleTest print a colour as numbers when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

// The picture's pixel at screen point (x, y), y up as everywhere on screen.
Rgb At(SDL_Surface* s, int x, int y) {
  // The surface stores its top row first, so y is turned over: in a picture 960 high, y = 0 is row
  // 959. Rows are stepped by pitch, which is in bytes and may be more than width × 4. The point
  // must lie inside the picture, as nothing here checks it.
  const auto* row = static_cast<const uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(s->h - 1 - y) * s->pitch;
  const uint8_t* p = row + x * 4;  // RGBA32: bytes in R, G, B, A order
  return {p[0], p[1], p[2]};
}

// Drawn into a 540 × 960 picture: the canvas then works at half scale, so every canvas point
// below lands at half its coordinates.
class UIDraw : public ::testing::Test {
 protected:
  UIDraw() {
    Canvas& canvas = uitest::MakeCanvas(h.scene());
    GameObject& root = canvas.gameObject();
    uitest::MakeBox(root, "Red", {100, 100}, {200, 200}).AddComponent<Image>().color = {1, 0, 0, 1};
    auto& rounded = uitest::MakeBox(root, "Rounded", {400, 100}, {300, 200}).AddComponent<Image>();
    rounded.color = {0, 0, 1, 1};
    // 60 canvas units are 30 pixels in the picture, where the box starts at (200, 50). The point
    // (201, 51) therefore falls in the corner that is cut away, while (275, 51) lies on the
    // straight part of the edge.
    rounded.cornerRadius = 60;
    auto& bar = uitest::MakeBox(root, "Bar", {100, 500}, {400, 100}).AddComponent<Image>();
    bar.color = {0, 1, 0, 1};
    bar.fillMethod = FillMethod::Horizontal;
    // Half of 400 units is filled: canvas x from 100 to 300, or 50 to 150 in the picture.
    bar.fillAmount = 0.5f;
    GameObject& window = uitest::MakeBox(root, "Window", {100, 800}, {200, 200});
    window.AddComponent<RectMask>();
    // Placed relative to the window, it covers canvas y from 650 to 950, while the window begins
    // at 800. Picture y = 450 (canvas 900) is thus visible, and y = 350 (canvas 700) is on the
    // image but outside the mask.
    uitest::MakeBox(window, "Tall", {0, -150}, {200, 300}).AddComponent<Image>().color = {1, 1, 0, 1};
    GameObject& hidden = uitest::MakeBox(root, "Hidden", {700, 500}, {200, 200});
    hidden.AddComponent<Image>().color = {1, 0, 1, 1};
    hidden.SetActive(false);
    GameObject& faded = uitest::MakeBox(root, "Faded", {700, 800}, {200, 200});
    // The alpha is set on the parent, not on the image, so the image vanishes only if the group's
    // alpha reaches its children.
    faded.AddComponent<CanvasGroup>().alpha = 0.0f;
    uitest::MakeFill(faded, "Inside").AddComponent<Image>().color = {0, 1, 1, 1};
    auto& label = uitest::MakeBox(root, "Label", {100, 1200}, {880, 300}).AddComponent<Text>();
    label.text = "HELLO";
    label.fontSize = 200;
    label.bold = true;
  }

  enginetest::HeadlessApp h;
};

TEST_F(UIDraw, CanvasDrawsItsElementsWithClipsFillsAndGroups) {
  SDL_Surface* picture = Renderer2D::Of(*h.app).RenderToSurface(540, 960);
  ASSERT_NE(picture, nullptr);
  // This point is (1060, 1900) on the canvas, beyond every element, so it gives the clear colour
  // without naming it.
  const Rgb background = At(picture, 530, 950);
  const Rgb red{255, 0, 0}, blue{0, 0, 255}, green{0, 255, 0}, yellow{255, 255, 0};

  EXPECT_EQ(At(picture, 100, 100), red);
  EXPECT_EQ(At(picture, 275, 100), blue);
  EXPECT_EQ(At(picture, 201, 51), background);  // the rounded box's corner is cut
  EXPECT_EQ(At(picture, 275, 51), blue);        // its edge is not
  EXPECT_EQ(At(picture, 75, 275), green);       // the filled half of the bar
  EXPECT_EQ(At(picture, 225, 275), background);
  EXPECT_EQ(At(picture, 100, 450), yellow);     // inside the window
  EXPECT_EQ(At(picture, 100, 350), background);  // the part below it is clipped
  EXPECT_EQ(At(picture, 400, 300), background);  // inactive
  EXPECT_EQ(At(picture, 400, 450), background);  // faded out by its group

  if (Fonts::Available()) {
    int lit = 0;
    // The loops cover the label's box at half scale: canvas (100, 1200) to (980, 1500).
    for (int y = 600; y < 750; ++y) {
      for (int x = 50; x < 490; ++x) {
        Rgb c = At(picture, x, y);
        // All three channels must be high, so the coloured shapes do not count, nor do the dim
        // pixels at the edges of letters.
        if (c.r > 200 && c.g > 200 && c.b > 200) ++lit;
      }
    }
    EXPECT_GT(lit, 500);  // white letters in the label's box
    EXPECT_TRUE(h.scene().Find("Canvas/Label")->GetComponent<Text>()->HasTexture() == false)
        << "the picture's renderer is gone, and the label let go of its texture";
  }
  SDL_FreeSurface(picture);
}

// Counts near-white pixels from (x0, y0) up to but not including (x1, y1). The rectangle must stay
// within the surface, because At does not check its point.
int LitPixels(SDL_Surface* s, int x0, int y0, int x1, int y1) {
  int lit = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      Rgb c = At(s, x, y);
      if (c.r > 200 && c.g > 200 && c.b > 200) ++lit;
    }
  }
  return lit;
}

TEST(UIDrawWorldText, CentredOnItsObjectAndScaledWithIt) {
  if (!Fonts::Available()) GTEST_SKIP() << "no sans-serif font on this machine";
  enginetest::HeadlessApp h;
  GameObject& eye = h.scene().CreateObject("Main Camera");
  eye.SetTag("MainCamera");
  eye.transform().SetLocalPosition({0, 0, -10});
  eye.AddComponent<Camera>().orthographicSize = 5.0f;  // 96 pixels per unit in a 540 × 960 picture
  GameObject& piece = h.scene().CreateObject("Piece");
  // The camera looks at the picture's centre, (270, 480), so the object lands at 270 + 1 × 96 =
  // 366 and 480 + 2 × 96 = 672.
  piece.transform().SetLocalPosition({1, 2, 0});  // (366, 672) on the picture
  auto& label = piece.AddComponent<WorldText>();
  label.SetText("88");
  label.fontSize = 1.0f;

  Renderer2D& renderer = Renderer2D::Of(*h.app);
  SDL_Surface* normal = renderer.RenderToSurface(540, 960);
  ASSERT_NE(normal, nullptr);
  // Searches 100 pixels to each side and 60 up and down. The digits must show up around the
  // object's own position, as the text is centred on it.
  int near = LitPixels(normal, 366 - 100, 672 - 60, 366 + 100, 672 + 60);
  EXPECT_GT(near, 300);
  EXPECT_EQ(LitPixels(normal, 0, 0, 200, 400), 0);  // nowhere else
  SDL_FreeSurface(normal);

  piece.transform().SetLocalScale({2, 2, 1});
  SDL_Surface* doubled = renderer.RenderToSurface(540, 960);
  ASSERT_NE(doubled, nullptr);
  int grown = LitPixels(doubled, 366 - 200, 672 - 120, 366 + 200, 672 + 120);
  // Doubling both directions gives about four times the area; asking for more than three times
  // leaves room for differences at the edges. The region searched is doubled as well, so the
  // larger digits still fit.
  EXPECT_GT(grown, near * 3);
  SDL_FreeSurface(doubled);
  EXPECT_FALSE(label.HasTexture());  // each picture's renderer took its texture with it
}

TEST(UIDrawText, ATurnedParentTurnsItsLabelAboutTheLabelsCentre) {
  if (!Fonts::Available()) GTEST_SKIP() << "no sans-serif font on this machine";
  enginetest::HeadlessApp h;
  Canvas& canvas = uitest::MakeCanvas(h.scene());
  // The panel spans canvas (100, 600)-(980, 1400), so (50, 300)-(490, 700) on the picture.
  GameObject& panel = uitest::MakeBox(canvas.gameObject(), "Panel", {100, 600}, {880, 800});
  // The label fills the panel, so both share the centre (270, 500) in the picture. That point is
  // where the halves below are divided.
  auto& label = uitest::MakeFill(panel, "Label").AddComponent<Text>();
  label.text = "L";  // its weight sits low and to the left, upright
  label.fontSize = 600;
  label.bold = true;

  // Lit pixels in each half of the panel. The two pairs overlap: left with right covers the whole
  // panel, and so does bottom with top.
  struct Halves {
    int left, right, bottom, top;
  };
  // Renders anew on each call, so it picks up whatever turn the panel has at that time.
  auto draw = [&] {
    SDL_Surface* picture = Renderer2D::Of(*h.app).RenderToSurface(540, 960);
    Halves halves{LitPixels(picture, 50, 300, 270, 700), LitPixels(picture, 270, 300, 490, 700),
                  LitPixels(picture, 50, 300, 490, 500), LitPixels(picture, 50, 500, 490, 700)};
    SDL_FreeSurface(picture);
    return halves;
  };
  Halves upright = draw();
  EXPECT_FLOAT_EQ(label.Turn(), 0.0f);
  EXPECT_GT(upright.left, upright.right);
  EXPECT_GT(upright.bottom, upright.top);

  // A half turn about the label's centre swaps left with right and bottom with top, so an "L" that
  // was heavy at the lower left becomes heavy at the upper right.
  panel.transform().SetLocalEulerAngles({0, 0, 180});
  Halves turned = draw();
  // A half turn may come back as 180 or -180, which are the same direction, so the sign is
  // dropped.
  EXPECT_NEAR(std::fabs(label.Turn()), 180.0f, 0.01f);
  EXPECT_GT(turned.right, turned.left) << "read from across the table";
  EXPECT_GT(turned.top, turned.bottom);
  // Turning must not lose or clip part of the letter: with 10000 lit pixels upright, 9000 to 11000
  // are accepted.
  EXPECT_NEAR(turned.left + turned.right, upright.left + upright.right, (upright.left + upright.right) / 10);
}

}  // namespace
}  // namespace engine
