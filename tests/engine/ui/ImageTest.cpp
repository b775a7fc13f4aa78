/*
 * Tests the Image component: which part of its rectangle a partial fill leaves visible, how it
 * takes its size from a sprite, and how its fields load from scene data. It also rasterizes the
 * rounded box that Image describes and samples the alpha of single pixels. The fill cases share
 * one parameterized body that sets three fields and compares the returned rectangle. The native
 * size test depends on order: the sprite file is written, the resource root set and the box placed
 * under a canvas before the size is asked for.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/render/SpriteLibrary.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiComponents.h"
#include "tests/engine/ui/UiTestSupport.h"
#include "tests/support/ScratchFolder.h"

namespace engine {
namespace {

// One fill setting and the part of the bar it should leave. The lambda below turns name into the
// test's suffix, so GoogleTest needs it unique and made of letters, digits or underscores.
struct FillCase {
  std::string name;
  FillMethod method;
  FillOrigin origin;
  float amount;
  // Here y is the lower edge. A fill from the End keeps the far side: 0.25 starts at x = 100 + 400
  // * (1 - 0.25) = 400. The amount is clamped to 0..1 first, so -1 from the End leaves no width at
  // x = 100 + 400 = 500.
  ScreenRect expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in FillCase's namespace;
// failures then print the case name instead of raw bytes.
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class ImageFill : public ::testing::TestWithParam<FillCase> {};

// Of a bar at (100, 200), 400 × 50.
INSTANTIATE_TEST_SUITE_P(
    ImageFillCases, ImageFill,
    ::testing::Values(FillCase{"QuarterFromLeft", FillMethod::Horizontal, FillOrigin::Start, 0.25f, {100, 200, 100, 50}},
                      FillCase{"QuarterFromRight", FillMethod::Horizontal, FillOrigin::End, 0.25f, {400, 200, 100, 50}},
                      FillCase{"HalfFromBottom", FillMethod::Vertical, FillOrigin::Start, 0.5f, {100, 200, 400, 25}},
                      FillCase{"HalfFromTop", FillMethod::Vertical, FillOrigin::End, 0.5f, {100, 225, 400, 25}},
                      FillCase{"NoFillShowsAll", FillMethod::None, FillOrigin::Start, 0.3f, {100, 200, 400, 50}},
                      FillCase{"OverfullIsFull", FillMethod::Horizontal, FillOrigin::Start, 1.5f, {100, 200, 400, 50}},
                      FillCase{"NegativeIsEmpty", FillMethod::Horizontal, FillOrigin::End, -1.0f, {500, 200, 0, 50}}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return info.param.name; });

TEST_P(ImageFill, FilledRectIsThePartShown) {
  const FillCase& c = GetParam();
  enginetest::HeadlessApp h;
  GameObject& o = h.scene().CreateObject("Bar");
  auto& image = o.AddComponent<Image>();
  image.fillMethod = c.method;
  image.fillOrigin = c.origin;
  image.fillAmount = c.amount;
  ScreenRect r = image.FilledRect({100, 200, 400, 50});
  EXPECT_FLOAT_EQ(r.x, c.expected.x);
  EXPECT_FLOAT_EQ(r.y, c.expected.y);
  EXPECT_FLOAT_EQ(r.width, c.expected.width);
  EXPECT_FLOAT_EQ(r.height, c.expected.height);
}

TEST(ImageSprite, SetNativeSizeUsesSpritePixelsAndPixelsPerUnit) {
  enginetest::ScratchFolder assets;
  // 64 × 32 pixels at 50 pixels per unit make a sprite of 1.28 × 0.64 units. The field below names
  // it by its path under the root, without the .json ending.
  assets.Write("sprites/Coin.json",
               R"({"size": [64, 32], "pixelsPerUnit": 50, "layers": [{"shape": "disc", "color": "#FFCC00"}]})");
  enginetest::HeadlessApp h;
  engine::Resources::Of(*h.app).SetRoot(assets.path());
  Canvas& canvas = uitest::MakeCanvas(h.scene());
  GameObject& icon = uitest::MakeBox(canvas.gameObject(), "Icon", {0, 0}, {10, 10});
  auto& image = icon.AddComponent<Image>();

  EXPECT_FALSE(image.SetNativeSize());  // no sprite yet
  image.sprite = "sprites/Coin";
  ASSERT_TRUE(image.SetNativeSize());
  // 100 canvas units per sprite unit against 50 pixels per unit: each pixel is 2 units.
  EXPECT_EQ(icon.GetComponent<RectTransform>()->Size(), (Vector2{128, 64}));

  // The scaler is read again on the next call: 64 / 50 * 50 = 64 and 32 / 50 * 50 = 32, with no
  // frame in between.
  canvas.GetComponent<CanvasScaler>()->referencePixelsPerUnit = 50.0f;
  ASSERT_TRUE(image.SetNativeSize());
  EXPECT_EQ(icon.GetComponent<RectTransform>()->Size(), (Vector2{64, 32}));

  image.sprite = "sprites/Missing";
  LogCapture log;
  // A sprite that can't be loaded reports false and keeps the last good size instead of collapsing
  // the box.
  EXPECT_FALSE(image.SetNativeSize());
  EXPECT_EQ(icon.GetComponent<RectTransform>()->Size(), (Vector2{64, 32}));
}

// Copies the pixel's four bytes in memory order, where alpha is the last, so the result doesn't
// depend on the machine's byte order. Pixels lie row after row; x and y must be inside the image,
// as nothing checks them here.
uint8_t AlphaAt(const SpriteLibrary::Image& image, int x, int y) {
  unsigned char bytes[4];
  std::memcpy(bytes, &image.pixels[static_cast<std::size_t>(y) * image.width + x], 4);
  return bytes[3];
}

TEST(ImageSprite, RoundedBoxSpriteHasRoundCornersAtItsOwnSize) {
  std::string error;
  auto box = SpriteLibrary::Rasterize(Image::RoundedBoxDescription(200, 80, 20), error);
  ASSERT_TRUE(box.has_value()) << error;
  EXPECT_EQ(box->width, 200);
  EXPECT_EQ(box->height, 80);
  EXPECT_EQ(AlphaAt(*box, 0, 0), 0);        // the corner is cut away
  EXPECT_EQ(AlphaAt(*box, 199, 79), 0);
  EXPECT_EQ(AlphaAt(*box, 100, 0), 255);    // the middle of an edge is not
  EXPECT_EQ(AlphaAt(*box, 0, 40), 255);
  // The corner's circle is centred at (20, 20) with radius 20. The middle of pixel (6, 6) is 13.5
  // * 1.414 = 19.1 away, just inside; that of (2, 2) is 17.5 * 1.414 = 24.7 away, outside.
  EXPECT_EQ(AlphaAt(*box, 6, 6), 255);      // inside the corner's curve
  EXPECT_EQ(AlphaAt(*box, 2, 2), 0);        // outside it

  // A radius beyond half the short side makes a pill, not a broken shape.
  auto pill = SpriteLibrary::Rasterize(Image::RoundedBoxDescription(200, 80, 500), error);
  ASSERT_TRUE(pill.has_value()) << error;
  EXPECT_EQ(AlphaAt(*pill, 100, 40), 255);
  // With the radius held to 80 / 2 = 40, the middle of pixel (10, 10) is 29.5 * 1.414 = 41.7 from
  // (40, 40), so it is just cut away.
  EXPECT_EQ(AlphaAt(*pill, 10, 10), 0);
  EXPECT_EQ(AlphaAt(*pill, 40, 40), 255);
}

TEST(ImageSprite, FieldsReadFromData) {
  enginetest::HeadlessApp h;
  ComponentRegistry registry;
  // The loader looks component types up by name, so they must be registered before the document is
  // instantiated.
  RegisterUiComponents(registry);
  nlohmann::json doc = {{"name", "Bar"},
                        {"components",
                         {{{"type", "Image"},
                           {"color", "#FF000080"},
                           {"sprite", "sprites/Bar"},
                           {"cornerRadius", 12},
                           {"preserveAspect", true},
                           {"fillMethod", "Vertical"},
                           {"fillOrigin", "End"},
                           {"fillAmount", 0.4},
                           {"raycastTarget", false}}}}};
  // Capturing starts before the load, so that a warning raised while the fields are read is
  // counted.
  LogCapture log;
  GameObject* bar = InstantiateFromJson(registry, doc, nullptr, h.scene());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(log.Count(LogLevel::Warning), 0);
  auto* image = bar->GetComponent<Image>();
  // The last two hex digits are the alpha: 0x80 is 128 of 255.
  EXPECT_FLOAT_EQ(image->color.a, 128.0f / 255.0f);
  EXPECT_EQ(image->sprite, "sprites/Bar");
  EXPECT_FLOAT_EQ(image->cornerRadius, 12.0f);
  EXPECT_TRUE(image->preserveAspect);
  EXPECT_EQ(image->fillMethod, FillMethod::Vertical);
  EXPECT_EQ(image->fillOrigin, FillOrigin::End);
  EXPECT_FLOAT_EQ(image->fillAmount, 0.4f);
  EXPECT_FALSE(image->raycastTarget);
}

}  // namespace
}  // namespace engine
