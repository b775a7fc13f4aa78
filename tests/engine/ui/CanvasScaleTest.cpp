/*
 * Checks how a canvas's scale and root rectangle follow the screen size. The parameterized cases
 * set a screen, build a canvas with a given match and compare it with expected numbers stored
 * beside the inputs. The remaining tests cover a canvas without a scaler, a constant pixel size, a
 * resize after the canvas is built and scaler fields read from JSON. Scales are asked for right
 * after each change, with no frame stepped in between, so they have to be current on demand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/EngineComponents.h"
#include "engine/assets/SceneLoader.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace engine {
namespace {

// For 1080 × 2400 at match 0.5 the log ratios are 0 for the width and about 0.32 for the height,
// so the scale is 2^0.16, about 1.118.
struct ScaleCase {
  int width;
  int height;
  float match;
  float scale;  // expected pixels per canvas unit
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of ScaleCase.
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.width << "x" << c.height << " match " << c.match; }

class CanvasScale : public ::testing::TestWithParam<ScaleCase> {};

// Worked out by hand from 2^lerp(log2(W/1080), log2(H/1920), match).
INSTANTIATE_TEST_SUITE_P(CanvasScreens, CanvasScale,
                         ::testing::Values(ScaleCase{1080, 1920, 0.0f, 1.0f}, ScaleCase{1080, 1920, 1.0f, 1.0f},
                                           ScaleCase{720, 1280, 0.0f, 2.0f / 3.0f}, ScaleCase{720, 1280, 1.0f, 2.0f / 3.0f},
                                           ScaleCase{1080, 2400, 0.0f, 1.0f}, ScaleCase{1080, 2400, 1.0f, 1.25f},
                                           ScaleCase{1080, 2400, 0.5f, 1.118034f}, ScaleCase{1440, 2560, 0.5f, 4.0f / 3.0f},
                                           ScaleCase{2048, 1536, 0.0f, 1.896296f}, ScaleCase{2048, 1536, 1.0f, 0.8f},
                                           ScaleCase{2048, 1536, 0.5f, 1.231681f},
                                           // Twice as wide and half as tall balances out halfway.
                                           ScaleCase{2160, 960, 0.5f, 1.0f}, ScaleCase{750, 1334, 0.25f, 0.694531f}),
                         [](const auto& info) {
                           // 1080x1920Match0, 1080x2400Match0_5...
                           std::string match = std::to_string(info.param.match);
                           // std::to_string writes six decimals, while a test name may hold only
                           // letters, digits and underscores. "0.250000" is cut to "0.25" and
                           // becomes "0_25"; "0.000000" is cut to "0." and then loses its point to
                           // give "0".
                           match.erase(match.find_last_not_of('0') + 1);
                           if (!match.empty() && match.back() == '.') match.pop_back();
                           std::replace(match.begin(), match.end(), '.', '_');
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "Match" + match;
                         });

TEST_P(CanvasScale, ScaleFactorAndRootRectFollowTheScreen) {
  const ScaleCase& c = GetParam();
  enginetest::HeadlessApp h;
  h.backend->SetSize(c.width, c.height);
  Canvas& canvas = uitest::MakeCanvas(h.scene(), "Canvas", 0, c.match);

  EXPECT_NEAR(canvas.ScaleFactor(), c.scale, 1e-4f);
  UIRect root = canvas.RootRect();
  EXPECT_FLOAT_EQ(root.x, 0.0f);
  EXPECT_FLOAT_EQ(root.y, 0.0f);
  // Canvas units are pixels divided by the scale: 2048 × 1536 at match 1 gives 2560 × 1920. The
  // tolerance leaves room for the rounded scales in the table.
  EXPECT_NEAR(root.width, c.width / c.scale, 0.05f);
  EXPECT_NEAR(root.height, c.height / c.scale, 0.05f);
  // The canvas object spans the canvas, whatever its own fields say.
  auto* rt = canvas.GetComponent<RectTransform>();
  rt->sizeDelta = {3.0f, 7.0f};
  rt->anchoredPosition = {50.0f, 50.0f};
  EXPECT_EQ(rt->Rect(), root);
  // Back in pixels the scale cancels out, so the bounds equal the screen size in every case.
  ScreenRect screen = rt->ScreenBounds();
  EXPECT_NEAR(screen.width, static_cast<float>(c.width), 0.05f);
  EXPECT_NEAR(screen.height, static_cast<float>(c.height), 0.05f);
}

TEST(CanvasScaleModes, WithoutScalerOrAtConstantSizeUnitsArePixels) {
  enginetest::HeadlessApp h;
  h.backend->SetSize(720, 1280);
  GameObject& plain = h.scene().CreateObject("Plain");
  Canvas& bare = plain.AddComponent<Canvas>();
  EXPECT_FLOAT_EQ(bare.ScaleFactor(), 1.0f);
  EXPECT_EQ(bare.RootRect(), (UIRect{0, 0, 720, 1280}));

  Canvas& fixed = uitest::MakeCanvas(h.scene(), "Fixed");
  auto* scaler = fixed.GetComponent<CanvasScaler>();
  scaler->uiScaleMode = ScaleMode::ConstantPixelSize;
  scaler->scaleFactor = 2.0f;
  EXPECT_FLOAT_EQ(fixed.ScaleFactor(), 2.0f);
  // 720 × 1280 pixels at 2 pixels per unit leave 360 × 640 units.
  EXPECT_EQ(fixed.RootRect(), (UIRect{0, 0, 360, 640}));
  // A disabled scaler leaves the canvas unscaled.
  scaler->SetEnabled(false);
  EXPECT_FLOAT_EQ(fixed.ScaleFactor(), 1.0f);
}

TEST(CanvasScaleModes, ResizingTheScreenIsSeenAtOnce) {
  enginetest::HeadlessApp h;
  Canvas& canvas = uitest::MakeCanvas(h.scene());
  GameObject& box = uitest::MakeBox(canvas.gameObject(), "Box", {540, 960}, {100, 100});
  EXPECT_FLOAT_EQ(box.GetComponent<RectTransform>()->ScreenBounds().x, 540.0f);
  h.backend->SetSize(540, 960);
  EXPECT_FLOAT_EQ(canvas.ScaleFactor(), 0.5f);
  // Both ratios are now one half, so 540 units land on pixel 270 and 100 units cover 50 pixels.
  ScreenRect r = box.GetComponent<RectTransform>()->ScreenBounds();
  EXPECT_FLOAT_EQ(r.x, 270.0f);
  EXPECT_FLOAT_EQ(r.width, 50.0f);
}

TEST(CanvasScaleModes, ScalerFieldsReadFromData) {
  enginetest::HeadlessApp h;
  ComponentRegistry registry;
  RegisterEngineComponents(registry);
  // A braced list becomes a JSON object only if each element is a pair starting with a string,
  // otherwise an array. The extra braces around the components keep them an array of objects.
  nlohmann::json doc = {
      {"name", "Hud"},
      {"components",
       {{{"type", "Canvas"}, {"sortingOrder", 4}},
        {{"type", "CanvasScaler"}, {"referenceResolution", {720, 1280}}, {"matchWidthOrHeight", 1.0}}}}};
  GameObject* hud = InstantiateFromJson(registry, doc, nullptr, h.scene());
  ASSERT_NE(hud, nullptr);
  Canvas* canvas = hud->GetComponent<Canvas>();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->SortingOrder(), 4);
  // 1920 pixels tall against 1280 reference pixels, matched on height.
  EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 1.5f);
}

}  // namespace
}  // namespace engine
