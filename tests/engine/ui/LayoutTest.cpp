/*
 * Checks how VerticalLayoutGroup places rows and how ScrollRect moves them under a window. The
 * stack cases call Rebuild directly and compare rectangles, while the fit tests let frames or the
 * canvas layout do the arranging. The scroll fixture joins both parts: a content object grows to
 * the height of its rows, and the window scrolls by whatever doesn't fit. Pointer and wheel events
 * are pushed and then handled by running a frame, so positions are read after that frame. Canvas y
 * grows upwards, which is why later rows have smaller y values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace engine {
namespace {

// One group setting and where its three visible rows should land. As name ends up in the test's
// name, it must be unique and hold no spaces or punctuation other than underscores.
struct StackCase {
  std::string name;
  // The order is left, right, top, bottom: {10, 20, 30, 40} leaves a row 600 - 10 - 20 = 570 wide
  // and puts its top at 1460 - 30 = 1430.
  RectOffset padding;
  float spacing;
  Alignment alignment;
  // When true, rows take the group's inner width, so the 100, 200 and 300 wide rows become 570;
  // when false, they keep their own and the alignment places them across.
  bool controlWidth;
  std::vector<UIRect> expected;  // one per row, canvas units
};

// Has to stay in the namespace of StackCase for GoogleTest to find it; a failing case is then
// shown by name.
void PrintTo(const StackCase& c, std::ostream* os) { *os << c.name; }

// A group pinned at the canvas centre, 600 × 1000: (240, 460) to (840, 1460), with rows 100,
// 200 and 50 tall and 100, 200 and 300 wide, pivots all different.
class LayoutStack : public ::testing::TestWithParam<StackCase> {};

// The block of rows is placed as a whole. CentredBlock is 100 + 200 + 50 + 2 * 10 = 370 tall, so
// its top is 960 + 185 = 1145 and the first row's y is 1145 - 100 = 1045. SittingOnTheBottom is
// 350 tall, so it starts from 460 + 350 = 810 and its last row rests on 460.
INSTANTIATE_TEST_SUITE_P(
    LayoutCases, LayoutStack,
    ::testing::Values(
        StackCase{"PaddedSpacedFullWidth",
                  {10, 20, 30, 40},
                  5,
                  Alignment::UpperLeft,
                  true,
                  {{250, 1330, 570, 100}, {250, 1125, 570, 200}, {250, 1070, 570, 50}}},
        StackCase{"OwnWidthsToTheRight",
                  {},
                  0,
                  Alignment::UpperRight,
                  false,
                  {{740, 1360, 100, 100}, {640, 1160, 200, 200}, {540, 1110, 300, 50}}},
        StackCase{"CentredBlock",
                  {},
                  10,
                  Alignment::MiddleCenter,
                  false,
                  {{490, 1045, 100, 100}, {440, 835, 200, 200}, {390, 775, 300, 50}}},
        StackCase{"SittingOnTheBottom",
                  {},
                  0,
                  Alignment::LowerLeft,
                  false,
                  {{240, 710, 100, 100}, {240, 510, 200, 200}, {240, 460, 300, 50}}}),
    [](const ::testing::TestParamInfo<StackCase>& info) { return info.param.name; });

TEST_P(LayoutStack, RowsGoTopToBottom) {
  const StackCase& c = GetParam();
  enginetest::HeadlessApp h;
  Canvas& canvas = uitest::MakeCanvas(h.scene());
  GameObject& list = h.scene().CreateObject("List", &canvas.transform());
  list.AddComponent<RectTransform>().Pin({0.5f, 0.5f}, {600, 1000});
  auto& group = list.AddComponent<VerticalLayoutGroup>();
  group.padding = c.padding;
  group.spacing = c.spacing;
  group.childAlignment = c.alignment;
  group.childControlWidth = c.controlWidth;
  const Vector2 sizes[] = {{100, 100}, {200, 200}, {300, 50}};
  // Differing pivots show that the group corrects for them: the expected rectangles don't depend
  // on where a row's pivot lies.
  const Vector2 pivots[] = {{0, 0}, {1, 1}, {0.5f, 0.5f}};
  std::vector<RectTransform*> rows;
  for (int i = 0; i < 3; ++i) {
    GameObject& row = h.scene().CreateObject("Row" + std::to_string(i), &list.transform());
    auto& rt = row.AddComponent<RectTransform>();
    rt.sizeDelta = sizes[i];
    rt.pivot = pivots[i];
    rt.anchoredPosition = {123, 456};  // wherever it was, the group decides
    rows.push_back(&rt);
  }
  // A hidden row takes no room.
  h.scene().CreateObject("Hidden", &list.transform()).AddComponent<RectTransform>().sizeDelta = {10, 500};
  // Index 3, because the three visible rows were created first. Were its 500 units counted, the
  // centred and bottom cases would shift.
  list.transform().Child(3).gameObject().SetActive(false);

  // Called directly, so the result doesn't depend on a frame having run.
  group.Rebuild();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    UIRect r = rows[i]->Rect();
    EXPECT_FLOAT_EQ(r.x, c.expected[i].x);
    EXPECT_FLOAT_EQ(r.y, c.expected[i].y);
    EXPECT_FLOAT_EQ(r.width, c.expected[i].width);
    EXPECT_FLOAT_EQ(r.height, c.expected[i].height);
  }
}

TEST(LayoutFit, GroupGrowsWithItsRowsAndFollowsEveryFrame) {
  enginetest::HeadlessApp h;
  Canvas& canvas = uitest::MakeCanvas(h.scene());
  GameObject& list = h.scene().CreateObject("List", &canvas.transform());
  auto& rt = list.AddComponent<RectTransform>();
  // Anchored to the canvas's top edge with the pivot at its own top, so a growing height extends
  // downwards and the first row stays in place.
  rt.anchorMin = {0, 1};
  rt.anchorMax = {1, 1};
  rt.pivot = {0.5f, 1};
  rt.sizeDelta = {0, 0};
  auto& group = list.AddComponent<VerticalLayoutGroup>();
  group.padding = {0, 0, 20, 30};
  group.spacing = 10;
  group.fitContentHeight = true;
  for (int i = 0; i < 4; ++i) {
    h.scene().CreateObject("Row", &list.transform()).AddComponent<RectTransform>().sizeDelta = {0, 150};
  }
  h.Frames(1);
  // Top padding, four rows, the three gaps between them and bottom padding: 680 in total. Spacing
  // goes between rows, not after the last.
  EXPECT_FLOAT_EQ(group.PreferredHeight(), 20 + 4 * 150 + 3 * 10 + 30);
  EXPECT_EQ(rt.Rect(), (UIRect{0, 1920 - 680, 1080, 680}));
  // Three rows with their gaps lie above this one, 3 * (150 + 10) = 480. Its y of 1270 is the
  // bottom padding of 30 above the list's lower edge at 1240.
  EXPECT_EQ(list.transform().Child(3).gameObject().GetComponent<RectTransform>()->Rect(),
            (UIRect{0, 1920 - 20 - 3 * 160 - 150, 1080, 150}));

  list.transform().Child(0).gameObject().SetActive(false);
  // Hiding a row changes nothing by itself here; the next frame shrinks the list to 520 and moves
  // the second row up to the top padding, 1920 - 20 = 1900.
  h.Frames(1);
  EXPECT_FLOAT_EQ(rt.Rect().height, 20 + 3 * 150 + 2 * 10 + 30);
  EXPECT_FLOAT_EQ(list.transform().Child(1).gameObject().GetComponent<RectTransform>()->Rect().YMax(), 1900.0f);
}

TEST(LayoutFit, ListsThatJoinACanvasAlreadyLaidOutAreArrangedByItsNextLayout) {
  enginetest::HeadlessApp h;
  Canvas& canvas = uitest::MakeCanvas(h.scene());
  // Builds a pinned list with one row at a deliberately wrong position and returns the row; the
  // list itself is reached as its parent.
  auto makeList = [&](const std::string& name, Transform* parent) -> RectTransform& {
    GameObject& list = h.scene().CreateObject(name, parent);
    list.AddComponent<RectTransform>().Pin({0.5f, 0.5f}, {600, 1000});
    list.AddComponent<VerticalLayoutGroup>();
    auto& row = h.scene().CreateObject("Row", &list.transform()).AddComponent<RectTransform>();
    row.sizeDelta = {100, 100};
    row.anchoredPosition = {123, 456};
    return row;
  };
  GameObject& panel = h.scene().CreateObject("Panel", &canvas.transform());
  panel.AddComponent<RectTransform>();
  panel.SetActive(false);
  // One list sits under an inactive panel and the other outside the canvas, so neither belongs to
  // the first layout.
  RectTransform& hiddenRow = makeList("Hidden", &panel.transform());
  RectTransform& outsideRow = makeList("Outside", nullptr);
  // Laid out as a touch or a drawing lays it out, without the frames' own updates.
  canvas.UpdateLayout();
  ASSERT_EQ(hiddenRow.anchoredPosition, (Vector2{123, 456})) << "an inactive list is left alone";

  panel.SetActive(true);
  // Passing false keeps the list's local values instead of its place in the world.
  outsideRow.gameObject().transform().Parent()->SetParent(&canvas.transform(), false);
  canvas.UpdateLayout();
  for (RectTransform* row : {&hiddenRow, &outsideRow}) {
    SCOPED_TRACE(row->gameObject().transform().Parent()->gameObject().Name());
    // Measured from the list's top-left corner: 600 / 2 across and 100 / 2 down. A layout that
    // remembered just the lists it met the first time would leave (123, 456) here.
    EXPECT_EQ(row->anchoredPosition, (Vector2{300, -50})) << "the first row sits at the top, centred";
  }
}

// A shop list: a 600 × 1000 window at the centre, (240, 460)-(840, 1460), holding ten rows
// of 200 with a button each; the content is 2000 tall, so it scrolls by 1000.
class LayoutScroll : public ::testing::Test {
 protected:
  LayoutScroll() {
    Canvas& canvas = uitest::MakeCanvas(h.scene());
    GameObject& window = h.scene().CreateObject("Shop", &canvas.transform());
    window.AddComponent<RectTransform>().Pin({0.5f, 0.5f}, {600, 1000});
    window.AddComponent<Image>().color = Color{0, 0, 0, 0.01f};  // catches drags between rows
    scroll = &window.AddComponent<ScrollRect>();
    GameObject& content = h.scene().CreateObject("Content", &window.transform());
    auto& contentRt = content.AddComponent<RectTransform>();
    contentRt.anchorMin = {0, 1};
    contentRt.anchorMax = {1, 1};
    contentRt.pivot = {0.5f, 1};
    contentRt.sizeDelta = {0, 0};
    // The height comes from the rows, 10 * 200 = 2000; with the pivot at the top, the content
    // hangs down from the window's upper edge.
    content.AddComponent<VerticalLayoutGroup>().fitContentHeight = true;
    scroll->content = &contentRt;
    // Sized before the listeners are added, because each one indexes this vector by its row
    // number.
    clicks.assign(10, 0);
    for (int i = 0; i < 10; ++i) {
      GameObject& row = h.scene().CreateObject("Item" + std::to_string(i), &content.transform());
      row.AddComponent<RectTransform>().sizeDelta = {0, 200};
      row.AddComponent<Image>();
      row.AddComponent<Button>().AddListener([this, i] { ++clicks[i]; });
    }
    // Gives the content its height and the rows their places, which the tests rely on from their
    // first event.
    h.Frames(1);
  }

  // A finger that first creeps (under the drag threshold) and then moves.
  void Drag(float fromY, float toY) {
    // The creep goes in the direction of the drag by 4. The last move and the release share a
    // frame, so the list has to take in that move before the drag ends.
    uitest::Push(h, AppEventType::PointerDown, 540, fromY);
    h.Frames(1);
    uitest::Push(h, AppEventType::PointerMove, 540, fromY + (toY > fromY ? 4.0f : -4.0f));
    h.Frames(1);
    uitest::Push(h, AppEventType::PointerMove, 540, fromY + (toY - fromY) * 0.5f);
    h.Frames(1);
    uitest::Push(h, AppEventType::PointerMove, 540, toY);
    uitest::Push(h, AppEventType::PointerUp, 540, toY);
    h.Frames(1);
  }

  enginetest::HeadlessApp h;
  ScrollRect* scroll = nullptr;
  std::vector<int> clicks;
};

TEST_F(LayoutScroll, DragMovesTheListAndDoesNotClick) {
  EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 1.0f);
  EXPECT_FLOAT_EQ(scroll->content->Rect().height, 2000.0f);
  // Item 2 spans 1460 - 600 = 860 to 1060, so the press at y = 1000 lands on it.
  Button* grabbed = h.scene().Find("Canvas/Shop/Content/Item2")->GetComponent<Button>();
  uitest::Push(h, AppEventType::PointerDown, 540, 1000);
  h.Frames(1);
  EXPECT_TRUE(grabbed->IsPressed());
  uitest::Push(h, AppEventType::PointerMove, 540, 1004);  // creeping: still a press
  h.Frames(1);
  EXPECT_TRUE(grabbed->IsPressed());
  EXPECT_FALSE(scroll->IsDragging());
  uitest::Push(h, AppEventType::PointerMove, 540, 1150);  // now a drag, and the press lets go
  h.Frames(1);
  EXPECT_TRUE(scroll->IsDragging());
  EXPECT_FALSE(grabbed->IsPressed());
  // The scroll view takes the pointer over from the button, which is why the release further down
  // doesn't count as a click.
  EXPECT_TRUE(UIEventSystem::Of(*h.app).IsPointerCaptured(0));
  uitest::Push(h, AppEventType::PointerMove, 540, 1300);
  uitest::Push(h, AppEventType::PointerUp, 540, 1300);
  h.Frames(1);
  // The list follows the finger over the full 300 units, including the creep: 1 - 300 / 1000 =
  // 0.7, and the content's top goes from 1460 to 1760.
  EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 0.7f, 1e-4f);
  EXPECT_FLOAT_EQ(scroll->content->Rect().YMax(), 1760.0f);
  EXPECT_FALSE(scroll->IsDragging());
  EXPECT_EQ(clicks, std::vector<int>(10, 0));
  // Item 3 now sits where item 1.5 did: a tap at the top of the window reaches item 1.
  uitest::Tap(h, 540, 1450);
  EXPECT_EQ(clicks[1], 1);
}

TEST_F(LayoutScroll, ContentStopsAtBothEnds) {
  // One drag covers 950 of the 1000 units, so a second is needed to reach the end and push against
  // it.
  Drag(500, 1450);
  Drag(500, 1450);
  EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 0.0f);
  EXPECT_FLOAT_EQ(scroll->content->Rect().y, 460.0f);  // the last row rests on the bottom
  // Back down by 980 a time: the second drag has 20 units left to give and the rest is held off.
  Drag(1450, 470);
  Drag(1450, 470);
  EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 1.0f);
  EXPECT_FLOAT_EQ(scroll->content->Rect().YMax(), 1460.0f);
}

TEST_F(LayoutScroll, SmallMovesStillClickAndHiddenRowsTakeNoTouches) {
  uitest::Push(h, AppEventType::PointerDown, 540, 1350);
  uitest::Push(h, AppEventType::PointerMove, 540, 1355);  // under the drag threshold
  uitest::Push(h, AppEventType::PointerUp, 540, 1355);
  h.Frames(1);
  EXPECT_EQ(clicks[0], 1);
  EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 1.0f);
  // Item 5 lies just below the window: outside it, nothing of the list answers.
  EXPECT_TRUE(UIEventSystem::Of(*h.app).RaycastAll({540, 400}).empty());
  scroll->SetVerticalNormalizedPosition(0.0f);
  // Scrolled to the end, item 9 spans 460 to 660 and is within reach.
  uitest::Tap(h, 540, 500);
  EXPECT_EQ(clicks[9], 1);
}

TEST_F(LayoutScroll, TheMouseWheelScrollsTheListUnderThePointerWithinItsEnds) {
  auto wheel = [&](float x, float y, float notches) {
    AppEvent e(AppEventType::Wheel);
    e.x = x;
    e.y = y;
    e.wheelY = notches;
    h.backend->Push(e);
    h.Frames(1);
  };
  // Read from the component, so the checks follow a changed step. It has to stay between about 10
  // and 1000: a single notch must not hit the end, and a hundred must reach it.
  float step = scroll->wheelStep;
  wheel(540, 960, -1.0f);  // towards the user: later rows come up
  EXPECT_FLOAT_EQ(scroll->content->Rect().YMax(), 1460.0f + step);
  wheel(540, 960, 0.5f);  // a touchpad's half notch
  EXPECT_FLOAT_EQ(scroll->content->Rect().YMax(), 1460.0f + step * 0.5f);
  // x = 100 is left of the window, which begins at 240.
  wheel(100, 960, -3.0f);  // beside the list: nothing moves
  EXPECT_FLOAT_EQ(scroll->content->Rect().YMax(), 1460.0f + step * 0.5f);
  wheel(540, 960, -100.0f);
  EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 0.0f) << "no further than the last row";
  wheel(540, 960, 100.0f);
  EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 1.0f) << "no further than the first row";
  EXPECT_EQ(clicks, std::vector<int>(10, 0)) << "a wheel never clicks";
}

TEST_F(LayoutScroll, ShrinkingContentComesBackIntoPlace) {
  // Starting from the far end puts the content's top at 2460, where the shrunken list would be out
  // of sight if nothing moved it.
  scroll->SetVerticalNormalizedPosition(0.0f);
  RectTransform* content = scroll->content.Get();
  // Two rows remain, 2 * 200 = 400, less than the window's 1000. With nothing left to scroll, the
  // content goes back to the window's top edge at 1460.
  for (int i = 2; i < 10; ++i) content->transform().Child(i).gameObject().SetActive(false);
  h.Frames(1);
  EXPECT_FLOAT_EQ(content->Rect().height, 400.0f);
  EXPECT_FLOAT_EQ(content->Rect().YMax(), 1460.0f);
}

}  // namespace
}  // namespace engine
