/*
 * Checks which UI elements lie under a point and in what order, on one shared layout of three
 * canvases. Each test builds its own copy of that layout, then either asks the event system about
 * a point directly or pushes pointer events and steps frames so that a pointer id has a position.
 * The point table covers stacking order and the reasons an element is passed over. The later tests
 * cover when answers change: as pointers move or lift, as an element fades, and as canvases are
 * switched off or moved.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/tween/TweenSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace engine {
namespace {

using uitest::MakeBox;

// One screen of overlapping, nested and excluded elements, 1080 × 1920 at scale 1.
class HitTestScene {
 public:
  // `first` runs before anything is built, so systems it adds run before the event system.
  explicit HitTestScene(const std::function<void(Application&)>& first = {}) {
    // The app already exists here, as members are built before the constructor body. The callback
    // is used only during construction, so the reference to it need not outlive this call.
    if (first) first(*h.app);
    Canvas& canvas = uitest::MakeCanvas(h.scene());
    GameObject& root = canvas.gameObject();
    // Back ends at y = 1700, which leaves a strip up to 1920 where a point can miss the main
    // canvas altogether. The cases at y = 1800 and 1850 depend on that gap.
    Image(MakeBox(root, "Back", {0, 0}, {1080, 1700}));
    GameObject& panel = Image(MakeBox(root, "Panel", {100, 100}, {500, 500}));
    Image(MakeBox(panel, "Inner", {100, 100}, {100, 100}));  // (200, 200) to (300, 300)
    Image(MakeBox(root, "A", {700, 100}, {200, 200}));
    // A spans (700, 100) to (900, 300) and B spans (800, 200) to (1000, 400). They share (800,
    // 200) to (900, 300), and each keeps an area of its own, so one pair serves three cases.
    Image(MakeBox(root, "B", {800, 200}, {200, 200}));  // later sibling, over A
    Image(MakeBox(root, "Hidden", {100, 1000}, {200, 200})).SetActive(false);
    Image(MakeBox(root, "Clear", {400, 1000}, {200, 200})).GetComponent<engine::Image>()->color.a = 0.0f;
    Image(MakeBox(root, "Ghost", {700, 1000}, {200, 200})).GetComponent<engine::Image>()->raycastTarget = false;
    Image(MakeBox(root, "Off", {100, 1400}, {200, 200})).GetComponent<engine::Image>()->SetEnabled(false);
    // The group object has no image itself. The image inside it fills the same area, so a touch
    // there shows whether the flag reaches the children.
    GameObject& group = MakeBox(root, "Group", {400, 1400}, {200, 200});
    group.AddComponent<CanvasGroup>().blocksRaycasts = false;
    Image(uitest::MakeFill(group, "InGroup"));
    MakeBox(root, "Label", {700, 1400}, {200, 200}).AddComponent<engine::Text>().text = "label";
    // A list whose second row lies below its window: clipped away for touches.
    GameObject& list = MakeBox(root, "List", {900, 1000}, {100, 100});
    // Row1 covers (900, 900) to (1000, 1000), just outside the window that starts at y = 1000.
    // Only clipping keeps it from being hit at (950, 950).
    list.AddComponent<ScrollRect>();
    Image(MakeBox(list, "Row0", {0, 0}, {100, 100}));
    Image(MakeBox(list, "Row1", {0, -100}, {100, 100}));

    // Built after the main canvas but ordered by number: 1 puts Over in front, and -1 puts Under
    // behind although it is created last.
    Canvas& over = uitest::MakeCanvas(h.scene(), "Over", 1);
    Image(MakeBox(over.gameObject(), "Top", {0, 0}, {100, 100}));
    Canvas& under = uitest::MakeCanvas(h.scene(), "Under", -1);
    Image(MakeBox(under.gameObject(), "Beneath", {0, 1750}, {100, 100}));
    Image(MakeBox(under.gameObject(), "Floor", {0, 0}, {100, 100}));
  }

  // Adds an image and hands the same object back, so calls can be nested or chained. Inside this
  // class the method's name hides the component type, which is why the type is written
  // engine::Image here.
  GameObject& Image(GameObject& o) {
    o.AddComponent<engine::Image>();
    return o;
  }

  enginetest::HeadlessApp h;
};

// The name also becomes the test's suffix, so it must be unique and use only letters, digits and
// underscores. An empty expected list means that nothing is hit.
struct HitCase {
  std::string name;
  Vector2 point;
  std::vector<std::string> expected;  // topmost first
};

void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }

class HitTestPoints : public ::testing::TestWithParam<HitCase> {};

INSTANTIATE_TEST_SUITE_P(
    HitTestCases, HitTestPoints,
    ::testing::Values(HitCase{"NestedChildAboveParent", {250, 250}, {"Inner", "Panel", "Back"}},
                      HitCase{"ParentOutsideChild", {150, 150}, {"Panel", "Back"}},
                      HitCase{"LaterSiblingOnTop", {850, 250}, {"B", "A", "Back"}},
                      HitCase{"OnlyEarlierSibling", {750, 150}, {"A", "Back"}},
                      HitCase{"OnlyLaterSibling", {950, 350}, {"B", "Back"}},
                      HitCase{"InactiveObjectIgnored", {200, 1100}, {"Back"}},
                      HitCase{"TransparentIgnored", {500, 1100}, {"Back"}},
                      HitCase{"NotARaycastTarget", {800, 1100}, {"Back"}},
                      HitCase{"DisabledElementIgnored", {200, 1500}, {"Back"}},
                      HitCase{"GroupLetsTouchesThrough", {500, 1500}, {"Back"}},
                      HitCase{"LabelsDoNotTakeTouches", {800, 1500}, {"Back"}},
                      HitCase{"VisibleRowOfList", {950, 1050}, {"Row0", "Back"}},
                      HitCase{"RowClippedByItsList", {950, 950}, {"Back"}},
                      HitCase{"HigherCanvasFirstLowerCanvasLast", {50, 50}, {"Top", "Back", "Floor"}},
                      HitCase{"LowerCanvasAlone", {50, 1800}, {"Beneath"}},
                      HitCase{"Nothing", {540, 1850}, {}}),
    [](const ::testing::TestParamInfo<HitCase>& info) { return info.param.name; });

// No frame is stepped before the query, so it has to work on a scene that was only just built.
// Comparing whole lists checks the order as well as the members.
TEST_P(HitTestPoints, RaycastAllListsTopmostFirst) {
  HitTestScene s;
  const HitCase& c = GetParam();
  UIEventSystem& events = UIEventSystem::Of(*s.h.app);
  EXPECT_EQ(uitest::Names(events.RaycastAll(c.point)), c.expected);
}

TEST(HitTestPointer, IsPointerOverUIFollowsTheLatestPosition) {
  HitTestScene s;
  UIEventSystem& events = UIEventSystem::Of(*s.h.app);
  EXPECT_FALSE(events.IsPointerOverUI(0));  // never seen

  uitest::Push(s.h, AppEventType::PointerMove, 540, 1850);
  s.h.Frames(1);
  EXPECT_FALSE(events.IsPointerOverUI(0));
  uitest::Push(s.h, AppEventType::PointerMove, 150, 150);
  s.h.Frames(1);
  EXPECT_TRUE(events.IsPointerOverUI(0));

  // A finger counts while down and in the frame it lifts, not after.
  uitest::Push(s.h, AppEventType::PointerDown, 150, 150, 7);
  s.h.Frames(1);
  EXPECT_TRUE(events.IsPointerOverUI(7));
  uitest::Push(s.h, AppEventType::PointerMove, 540, 1850, 7);
  s.h.Frames(1);
  EXPECT_FALSE(events.IsPointerOverUI(7));
  // Move and lift are queued together so that one frame sees both. The finger ends on Inner and
  // still counts for that frame; the next frame drops it.
  uitest::Push(s.h, AppEventType::PointerMove, 250, 250, 7);
  uitest::Push(s.h, AppEventType::PointerUp, 250, 250, 7);
  s.h.Frames(1);
  EXPECT_TRUE(events.IsPointerOverUI(7));
  s.h.Frames(1);
  EXPECT_FALSE(events.IsPointerOverUI(7));
  EXPECT_TRUE(events.IsPointerOverUI(0));  // the mouse stays where it was
}

// Asks at the very start of the frame, before the event system has read the frame's events.
class EarlyAsker : public FrameSystem {
 public:
  // Each frame adds one answer about pointer 3, so the position in the list is the frame's number.
  void OnFrameStart(Application& app) override { answers.push_back(UIEventSystem::Of(app).IsPointerOverUI(3)); }
  std::vector<bool> answers;
};

TEST(HitTestPointer, PositionsAreSeenBeforeTheEventSystemRuns) {
  EarlyAsker* asker = nullptr;
  // The app takes ownership of the system; the plain pointer is only for reading the answers while
  // the scene is alive.
  HitTestScene s([&](Application& app) { asker = &app.AddSystem(std::make_unique<EarlyAsker>()); });
  ASSERT_NE(asker, nullptr);
  uitest::Push(s.h, AppEventType::PointerDown, 850, 250, 3);
  s.h.Frames(1);
  uitest::Push(s.h, AppEventType::PointerMove, 540, 1850, 3);
  s.h.Frames(1);
  // The press at (850, 250) is on B, and the move to (540, 1850) is above Back. An answer taken
  // from the previous frame's position would give false, then true.
  EXPECT_EQ(asker->answers, (std::vector<bool>{true, false}));
}

TEST(HitTestPointer, FadedOutElementsStopTakingTouches) {
  HitTestScene s;
  UIEventSystem& events = UIEventSystem::Of(*s.h.app);
  GameObject* a = s.h.scene().Find("Canvas/A");
  ASSERT_NE(a, nullptr);
  // The two checks need a frame step short enough that 2 frames end inside the 0.25 second fade
  // and 32 frames end after it. Until alpha reaches zero the element still takes touches.
  engine::TweenSystem::Of(*s.h.app).Fade(*a->GetComponent<engine::Image>(), 0.0f, 0.25f);
  s.h.Frames(2);
  EXPECT_EQ(uitest::Names(events.RaycastAll({750, 150})), (std::vector<std::string>{"A", "Back"}));
  s.h.Frames(30);
  EXPECT_FLOAT_EQ(a->GetComponent<engine::Image>()->color.a, 0.0f);
  EXPECT_EQ(uitest::Names(events.RaycastAll({750, 150})), (std::vector<std::string>{"Back"}));
}

TEST(HitTestPointer, InactiveOrDisabledCanvasTakesNothing) {
  HitTestScene s;
  UIEventSystem& events = UIEventSystem::Of(*s.h.app);
  // Switching off the component and deactivating the object are separate routes to the same
  // result. Each removes one canvas from the list and leaves the order of the rest alone.
  s.h.scene().Find("Over")->GetComponent<Canvas>()->SetEnabled(false);
  EXPECT_EQ(uitest::Names(events.RaycastAll({50, 50})), (std::vector<std::string>{"Back", "Floor"}));
  s.h.scene().Find("Canvas")->SetActive(false);
  EXPECT_EQ(uitest::Names(events.RaycastAll({50, 50})), (std::vector<std::string>{"Floor"}));
}

TEST(HitTestPointer, AnAnswerKeptForTheFrameGivesWayToAnyChangeOfTheScenes) {
  HitTestScene s;
  UIEventSystem& events = UIEventSystem::Of(*s.h.app);
  const Vector2 onBeneath{50, 1800};  // the lower canvas alone
  GameObject* under = s.h.scene().Find("Under");
  ASSERT_NE(under, nullptr);
  // This first query gives the event system an answer it could keep. The checks that follow reuse
  // the same point without stepping a frame, so a stale answer would fail them.
  ASSERT_TRUE(events.IsOverUI(onBeneath));
  under->GetComponent<Canvas>()->SetEnabled(false);
  EXPECT_FALSE(events.IsOverUI(onBeneath)) << "its canvas switched off in the same frame";
  under->GetComponent<Canvas>()->SetEnabled(true);
  EXPECT_TRUE(events.IsOverUI(onBeneath)) << "switched on again in the same frame";
  under->SetActive(false);
  EXPECT_FALSE(events.IsOverUI(onBeneath)) << "its canvas hidden in the same frame";
  under->SetActive(true);
  ASSERT_TRUE(events.IsOverUI(onBeneath));

  // A move is no change of structure: it is seen from the next frame on.
  s.h.scene().Find("Under/Beneath")->GetComponent<RectTransform>()->anchoredPosition.x += 500;
  s.h.Frames(1);
  EXPECT_FALSE(events.IsOverUI(onBeneath));
}

}  // namespace
}  // namespace engine
