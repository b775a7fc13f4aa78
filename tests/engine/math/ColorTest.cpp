/*
 * Converts a table of known colours from RGB to HSV and back and compares within a small
 * tolerance, then checks hues outside one turn and values above one. Both directions use the same
 * rows, so an error that cancels out in a round trip still shows.
 */
#include <gtest/gtest.h>

#include "engine/math/Color.h"

namespace {

using engine::Color;

// Hue is in turns, not degrees: green, a third of the way round, is 2/6.
struct HsvCase {
  const char* name;
  Color rgb;
  float h, s, v;
};

// Corners of the colour wheel, greys, a colour between sectors and an over-bright one.
const HsvCase kCases[] = {
    {"red", {1, 0, 0}, 0.0f, 1, 1},
    {"yellow", {1, 1, 0}, 1.0f / 6, 1, 1},
    {"green", {0, 1, 0}, 2.0f / 6, 1, 1},
    {"cyan", {0, 1, 1}, 3.0f / 6, 1, 1},
    {"blue", {0, 0, 1}, 4.0f / 6, 1, 1},
    {"magenta", {1, 0, 1}, 5.0f / 6, 1, 1},
    {"rose", {1, 0, 0.5f}, 11.0f / 12, 1, 1},
    {"dim orange", {0.5f, 0.25f, 0.0f}, 1.0f / 12, 1, 0.5f},
    {"pale teal", {0.6f, 1.0f, 0.8f}, 5.0f / 12, 0.4f, 1},
    {"white", {1, 1, 1}, 0, 0, 1},
    {"grey", {0.5f, 0.5f, 0.5f}, 0, 0, 0.5f},
    {"black", {0, 0, 0}, 0, 0, 0},
    {"over-bright red", {2, 0, 0}, 0, 1, 2},
};

TEST(ColorHsv, KnownColoursConvertBothWays) {
  for (const HsvCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Color::Hsv hsv = c.rgb.ToHsv();
    EXPECT_NEAR(hsv.h, c.h, 1e-5f);
    EXPECT_NEAR(hsv.s, c.s, 1e-5f);
    EXPECT_NEAR(hsv.v, c.v, 1e-5f);
    Color back = Color::FromHsv(c.h, c.s, c.v);
    EXPECT_NEAR(back.r, c.rgb.r, 1e-5f);
    EXPECT_NEAR(back.g, c.rgb.g, 1e-5f);
    EXPECT_NEAR(back.b, c.rgb.b, 1e-5f);
    // HSV carries no alpha, so the way back has to supply an opaque one.
    EXPECT_EQ(back.a, 1.0f);
  }
}

TEST(ColorHsv, HueWrapsAndOnlyTheLowRangeFormClamps) {
  // 4/3 of a turn wraps to 1/3, which is green.
  Color wrapped = Color::FromHsv(1.0f + 1.0f / 3, 1, 1);
  EXPECT_NEAR(wrapped.g, 1.0f, 1e-5f);
  EXPECT_NEAR(wrapped.r, 0.0f, 1e-5f);
  Color below = Color::FromHsv(-1.0f / 6, 1, 1);  // magenta, from the other side of red
  EXPECT_NEAR(below.r, 1.0f, 1e-5f);
  EXPECT_NEAR(below.b, 1.0f, 1e-5f);
  EXPECT_NEAR(below.g, 0.0f, 1e-5f);

  // With saturation 0.5 and value 3, red is 3 and the other two are 3 * (1 - 0.5) = 1.5. The
  // default form keeps these; passing false cuts each to 1.
  EXPECT_NEAR(Color::FromHsv(0, 0.5f, 3.0f).r, 3.0f, 1e-5f);
  Color clamped = Color::FromHsv(0, 0.5f, 3.0f, false);
  EXPECT_EQ(clamped.r, 1.0f);
  EXPECT_EQ(clamped.g, 1.0f) << "1.5 before clamping";
}

}  // namespace
