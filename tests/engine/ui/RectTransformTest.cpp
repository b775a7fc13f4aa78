/*
 * Checks how RectTransform turns anchors, pivot, size and position into a rectangle in canvas
 * units, and how that becomes a rectangle on screen. The table cases run through one body against
 * a fixed parent, and the nesting tests change objects further up the chain and read their
 * descendants again. No test here runs a frame: the rectangles are worked out when asked for, so a
 * change is visible in the next read. Rect covers layout alone, while ScreenBounds adds canvas
 * scale and the transforms' own scale, position and permitted half turns.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/object/Transform.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace engine {
namespace {

// One combination of layout fields and the rectangle it should give in the common parent. The name
// serves as the test's suffix, so it has to be a unique run of letters, digits or underscores.
struct RectCase {
  std::string name;
  Vector2 anchorMin;
  Vector2 anchorMax;
  Vector2 pivot;
  // Added to the span between the anchors: a plain size where they meet, a difference where they
  // are apart. In a 400 × 200 parent, {-20, -40} on full stretch gives 380 × 160.
  Vector2 sizeDelta;
  // Moves the pivot away from its reference point, which lies between the anchors at the pivot's
  // own fraction.
  Vector2 anchoredPosition;
  UIRect expected;  // canvas units
};

// Found through the namespace of RectCase, so it must stay beside it; failures then name the case
// instead of dumping its bytes.
void PrintTo(const RectCase& c, std::ostream* os) { *os << c.name; }

// Every case sits in a parent pinned at the canvas centre, 400 × 200: (340, 860) to (740, 1060).
class RectTransformLayout : public ::testing::TestWithParam<RectCase> {};

// StretchedGrowsPastParent uses everything at once: the size is 400 + 40 by 200 + 20, and the
// pivot {0.5, 1} refers to (540, 1060), moved by -5 to (540, 1055). The lower left corner is then
// 540 - 220 = 320 and 1055 - 220 = 835.
INSTANTIATE_TEST_SUITE_P(
    RectTransformCases, RectTransformLayout,
    ::testing::Values(
        RectCase{"CentredFixedSize", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}, {490, 935, 100, 50}},
        RectCase{"StretchedFills", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {340, 860, 400, 200}},
        RectCase{"StretchedWithInsets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -40}, {0, 0}, {350, 880, 380, 160}},
        RectCase{"TopLeftCorner", {0, 1}, {0, 1}, {0, 1}, {100, 50}, {10, -10}, {350, 1000, 100, 50}},
        RectCase{"BottomRightCorner", {1, 0}, {1, 0}, {1, 0}, {80, 40}, {-5, 5}, {655, 865, 80, 40}},
        RectCase{"HorizontalBand", {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 60}, {0, 20}, {340, 950, 400, 60}},
        RectCase{"StretchedPivotAtCornerMoves", {0, 0}, {1, 1}, {0, 0}, {0, 0}, {10, 10}, {350, 870, 400, 200}},
        RectCase{"MiddleHalfColumn", {0.25f, 0}, {0.75f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {440, 860, 200, 200}},
        RectCase{"PivotTopRightAtCentre", {0.5f, 0.5f}, {0.5f, 0.5f}, {1, 1}, {100, 100}, {0, 0}, {440, 860, 100, 100}},
        RectCase{"StretchedGrowsPastParent", {0, 0}, {1, 1}, {0.5f, 1}, {40, 20}, {0, -5}, {320, 835, 440, 220}}),
    [](const ::testing::TestParamInfo<RectCase>& info) { return info.param.name; });

TEST_P(RectTransformLayout, RectFollowsAnchorsPivotAndSize) {
  const RectCase& c = GetParam();
  enginetest::HeadlessApp h;
  Canvas& canvas = uitest::MakeCanvas(h.scene());
  GameObject& parent = h.scene().CreateObject("Parent", &canvas.transform());
  parent.AddComponent<RectTransform>().Pin({0.5f, 0.5f}, {400, 200});
  GameObject& child = h.scene().CreateObject("Child", &parent.transform());
  auto& rt = child.AddComponent<RectTransform>();
  rt.anchorMin = c.anchorMin;
  rt.anchorMax = c.anchorMax;
  rt.pivot = c.pivot;
  rt.sizeDelta = c.sizeDelta;
  rt.anchoredPosition = c.anchoredPosition;

  UIRect r = rt.Rect();
  EXPECT_FLOAT_EQ(r.x, c.expected.x);
  EXPECT_FLOAT_EQ(r.y, c.expected.y);
  EXPECT_FLOAT_EQ(r.width, c.expected.width);
  EXPECT_FLOAT_EQ(r.height, c.expected.height);
  // An object without a RectTransform under it simply takes its rectangle.
  GameObject& plain = h.scene().CreateObject("Plain", &child.transform());
  // This lets plain grouping objects stand between UI objects without shifting what is under them.
  EXPECT_EQ(FrameOf(plain).rect, r);
}

TEST(RectTransformNesting, ChangesUpTheChainAreSeenAtOnce) {
  enginetest::HeadlessApp h;
  Canvas& canvas = uitest::MakeCanvas(h.scene());
  GameObject& panel = h.scene().CreateObject("Panel", &canvas.transform());
  auto& panelRt = panel.AddComponent<RectTransform>();
  panelRt.Pin({0, 0}, {600, 400}, {300, 200});  // centre pivot: (0, 0) to (600, 400)
  GameObject& row = h.scene().CreateObject("Row", &panel.transform());
  auto& rowRt = row.AddComponent<RectTransform>();
  rowRt.anchorMin = {0, 1};
  rowRt.anchorMax = {1, 1};
  rowRt.pivot = {0.5f, 1};
  rowRt.sizeDelta = {-20, 100};  // 10 in from each side, 100 tall, hanging from the top
  GameObject& icon = h.scene().CreateObject("Icon", &row.transform());
  auto& iconRt = icon.AddComponent<RectTransform>();
  iconRt.anchorMin = {0, 0};
  iconRt.anchorMax = {0, 1};
  iconRt.pivot = {0, 0.5f};
  iconRt.sizeDelta = {80, 0};

  // The row is 600 - 20 = 580 wide with its top on the panel's 400. The icon takes its height from
  // the row, since its anchors span it vertically and its own size adds 0.
  EXPECT_EQ(rowRt.Rect(), (UIRect{10, 300, 580, 100}));
  EXPECT_EQ(iconRt.Rect(), (UIRect{10, 300, 80, 100}));

  // Only the panel is touched, yet row and icon must both follow: the row's left is -100 + 10 =
  // -90, its width 800 - 20 = 780 and its y 500 - 100 = 400.
  panelRt.sizeDelta = {800, 600};  // grows about its centre: (-100, -100) to (700, 500)
  EXPECT_EQ(rowRt.Rect(), (UIRect{-90, 400, 780, 100}));
  EXPECT_EQ(iconRt.Rect(), (UIRect{-90, 400, 80, 100}));

  rowRt.anchoredPosition = {0, -50};
  EXPECT_EQ(iconRt.Rect(), (UIRect{-90, 350, 80, 100}));

  // Reparenting straight under the canvas takes the canvas as the new reference.
  icon.transform().SetParent(&canvas.transform(), false);
  EXPECT_EQ(iconRt.Rect(), (UIRect{0, 0, 80, 1920}));
}

TEST(RectTransformNesting, ScreenBoundsApplyCanvasScaleAndTransformAnimation) {
  enginetest::HeadlessApp h;
  // Set before the canvas is made, so that the scaler works from this size.
  h.backend->SetSize(540, 960);  // half the reference: 0.5 pixels per unit
  Canvas& canvas = uitest::MakeCanvas(h.scene());
  GameObject& popup = h.scene().CreateObject("Popup", &canvas.transform());
  popup.AddComponent<RectTransform>().Pin({0.5f, 0.5f}, {400, 200});  // (340, 860) to (740, 1060)
  GameObject& button = uitest::MakeBox(popup, "Button", {0, 0}, {100, 50});
  auto* buttonRt = button.GetComponent<RectTransform>();

  // The button's corner coincides with the popup's at (340, 860); times 0.5 pixels per unit that
  // gives (170, 430), and 100 × 50 units become 50 × 25 pixels.
  ScreenRect before = buttonRt->ScreenBounds();
  EXPECT_FLOAT_EQ(before.x, 170.0f);
  EXPECT_FLOAT_EQ(before.y, 430.0f);
  EXPECT_FLOAT_EQ(before.width, 50.0f);
  EXPECT_FLOAT_EQ(before.height, 25.0f);

  // Scaling the popup about its centre pivot (540, 960) halves it and its children on screen,
  // while their layout stays put.
  popup.transform().SetLocalScale({0.5f, 0.5f, 1});
  ScreenRect half = buttonRt->ScreenBounds();
  // Two factors apply in order: the popup's scale about its pivot moves 340 to 440 in canvas
  // units, then the canvas scale makes that 220 pixels.
  EXPECT_FLOAT_EQ(half.x, (540.0f + (340.0f - 540.0f) * 0.5f) * 0.5f);
  EXPECT_FLOAT_EQ(half.y, (960.0f + (860.0f - 960.0f) * 0.5f) * 0.5f);
  EXPECT_FLOAT_EQ(half.width, 25.0f);
  EXPECT_FLOAT_EQ(half.height, 12.5f);
  EXPECT_EQ(buttonRt->Rect(), (UIRect{340, 860, 100, 50}));

  // The transform's position shifts it, in canvas units.
  popup.transform().SetLocalScale({1, 1, 1});
  popup.transform().SetLocalPosition({100, -20, 0});
  ScreenRect moved = buttonRt->ScreenBounds();
  EXPECT_FLOAT_EQ(moved.x, 220.0f);
  EXPECT_FLOAT_EQ(moved.y, 420.0f);
}

TEST(RectTransformNesting, AHalfTurnOfAPanelThatAsksCarriesItsChildrenRoundItsPivot) {
  enginetest::HeadlessApp h;
  Canvas& canvas = uitest::MakeCanvas(h.scene());  // 1080 x 1920, one pixel per unit
  GameObject& panel = h.scene().CreateObject("Panel", &canvas.transform());
  RectTransform& panelRt = panel.AddComponent<RectTransform>();
  panelRt.Stretch();
  GameObject& label = uitest::MakeBox(panel, "Label", {0, 0}, {100, 50});  // top-left corner
  auto* labelRt = label.GetComponent<RectTransform>();
  // A copy taken before the turn; the later checks compare with it.
  const ScreenRect upright = labelRt->ScreenBounds();

  panel.transform().SetLocalEulerAngles({0, 0, 180});
  EXPECT_FLOAT_EQ(labelRt->ScreenBounds().x, upright.x) << "by default a turn moves nothing";
  // Turning the layout has to be asked for per panel, so a rotation used for other purposes
  // doesn't move the children.
  panelRt.turnsLayout = true;
  ScreenRect turned = labelRt->ScreenBounds();
  // A half turn about the centre (540, 960) sends x to 1080 - x. The box's far edge becomes its
  // near one, hence the width is subtracted as well.
  EXPECT_FLOAT_EQ(turned.x, 1080.0f - upright.x - upright.width);
  EXPECT_FLOAT_EQ(turned.y, 1920.0f - upright.y - upright.height);
  EXPECT_FLOAT_EQ(turned.width, upright.width);
  EXPECT_EQ(labelRt->Rect(), (UIRect{upright.x, upright.y, 100, 50})) << "the layout itself stays";

  auto& text = label.AddComponent<Text>();
  EXPECT_NEAR(text.Turn(), 0.0f, 0.01f) << "its texts stay readable";

  panel.transform().SetLocalEulerAngles({0, 0, -180});
  EXPECT_FLOAT_EQ(labelRt->ScreenBounds().x, turned.x);
  // A quarter turn leaves the children where they were even with turnsLayout set, and a full turn
  // of 360 counts as none.
  panel.transform().SetLocalEulerAngles({0, 0, 90});
  EXPECT_FLOAT_EQ(labelRt->ScreenBounds().x, upright.x);
  panel.transform().SetLocalEulerAngles({0, 0, 360});
  EXPECT_FLOAT_EQ(labelRt->ScreenBounds().x, upright.x);
}

TEST(RectTransformNesting, SetSizeAccountsForStretchedAnchors) {
  enginetest::HeadlessApp h;
  Canvas& canvas = uitest::MakeCanvas(h.scene());
  GameObject& bar = h.scene().CreateObject("Bar", &canvas.transform());
  auto& rt = bar.AddComponent<RectTransform>();
  rt.anchorMin = {0.25f, 0};
  rt.anchorMax = {0.75f, 0};
  // Size is the anchor span plus sizeDelta, so SetSize has to take the span off: (0.75 - 0.25) *
  // 1080 = 540 across, leaving 60. Vertically the anchors meet, so 80 is stored as it is.
  rt.SetSize({600, 80});
  EXPECT_FLOAT_EQ(rt.sizeDelta.x, 600.0f - 540.0f);
  EXPECT_FLOAT_EQ(rt.sizeDelta.y, 80.0f);
  EXPECT_EQ(rt.Size(), (Vector2{600, 80}));
}

}  // namespace
}  // namespace engine
