/*
 * Tests the frame stack through spy frames that write each Pause, Resume and Dismiss into a shared
 * list. The fixture points the resource root at test templates, registers the spy component and
 * puts a StackUI in the scene, in that order, before a test shows anything. Tests then compare the
 * list to see which frames were called and when. A dismissed frame is destroyed later, so tests
 * run one frame before they expect its Ref to be empty.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/log/Log.h"
#include "game/frames/StackUI.h"
#include "support/GameTestSupport.h"

namespace {

// A global, because the stack creates the frames from templates and a test has no chance to hand
// them a list.
std::vector<std::string>* g_calls = nullptr;

// A frame that reports the stack's calls into it.
class SpyFrame : public MonoFrame {
  ENGINE_COMPONENT(SpyFrame)

 public:
  void Pause() override {
    // Noted before the base method runs, so that whatever that method sets off in other frames
    // comes later in the list.
    Note("Pause");
    MonoFrame::Pause();
  }
  void Resume() override {
    Note("Resume");
    MonoFrame::Resume();
  }
  void Dismiss() override {
    Note("Dismiss");
    MonoFrame::Dismiss();
  }

 private:
  void Note(const char* what) {
    // Gives entries such as FrameA.Pause. With no list set the call is dropped, which lets frames
    // outlive the test body.
    if (g_calls != nullptr) g_calls->push_back(gameObject().Name() + "." + what);
  }
};

class StackUITest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls = &calls;
    // Two steps up from this source file's folder entry lead to tests/game, so the templates come
    // from tests/game/data whatever the working directory.
    engine::Resources::Of(*g.app).SetRoot(std::filesystem::path(__FILE__).parent_path().parent_path() / "data");
    // Registered before the first Show, since a template can only be built from components the
    // registry knows.
    engine::ComponentRegistry::Of(*g.app).Register<SpyFrame>();
    stack = &g.scene().CreateObject("Canvas").AddComponent<StackUI>();
  }
  // The app is still alive here and is destroyed later; its frames must not write through the
  // pointer from then on.
  void TearDown() override { g_calls = nullptr; }

  // By default the current frame is kept and paused, so a plain Show stacks a frame over a hidden
  // one.
  MonoFrame* Show(const char* name, bool dismissCurrent = false, bool pauseCurrent = true) {
    return stack->Show(name, {}, dismissCurrent, pauseCurrent);
  }
  static bool Visible(const engine::Ref<MonoFrame>& f) { return f && f->gameObject().ActiveSelf(); }

  // Declared before the app, so the list is destroyed after it.
  std::vector<std::string> calls;
  gametest::GameApp g;
  StackUI* stack = nullptr;
};

TEST_F(StackUITest, FramesComeFromTheirTemplatesUnderTheStack) {
  // A Ref turns false once its object is destroyed, which lets later tests ask whether a frame is
  // gone; a raw pointer could not tell.
  engine::Ref<MonoFrame> a = Show("FrameA");
  ASSERT_TRUE(a);
  EXPECT_EQ(&a->transform().Parent()->gameObject(), &stack->gameObject());
  EXPECT_EQ(stack->Current(), a.Get());
  EXPECT_EQ(a->Listener(), stack);
  EXPECT_EQ(StackUI::Instance(), stack);

  // The type name picks the template, so no string is needed. The path repeats the name as folder
  // and file.
  SpyFrame* typed = stack->Show<SpyFrame>();
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->gameObject().Name(), "SpyFrame");
  EXPECT_EQ(StackUI::TemplatePath("MenuPopup"), "MenuPopup/MenuPopup");
}

TEST_F(StackUITest, PausingHidesTheFrameBelowUntilTheTopCloses) {
  engine::Ref<MonoFrame> a = Show("FrameA");
  engine::Ref<MonoFrame> b = Show("FrameB");
  EXPECT_FALSE(Visible(a));
  EXPECT_TRUE(Visible(b));
  EXPECT_EQ(stack->GetFrames().size(), 2u);

  b->OnCloseButtonClicked();
  EXPECT_TRUE(Visible(a));
  EXPECT_EQ(stack->Current(), a.Get());
  // Closing resumes A at once, but B's object stays until the frame has run.
  g.Frames(1);
  EXPECT_FALSE(b);
  EXPECT_EQ(calls, (std::vector<std::string>{"FrameA.Pause", "FrameB.Dismiss", "FrameA.Resume"}));
}

TEST_F(StackUITest, WithoutPausingTheFrameBelowStaysVisibleAndClosingChangesNothingThere) {
  engine::Ref<MonoFrame> a = Show("FrameA");
  engine::Ref<MonoFrame> b = Show("FrameB", false, false);
  EXPECT_TRUE(Visible(a));
  EXPECT_TRUE(Visible(b));
  stack->Pop();
  EXPECT_TRUE(Visible(a));
  // Resume reaches the frame, which being active does nothing and reports nothing.
  EXPECT_EQ(calls, (std::vector<std::string>{"FrameB.Dismiss", "FrameA.Resume"}));
}

TEST_F(StackUITest, DismissingTheCurrentFrameDestroysItAndLaterResumesNothingOlder) {
  engine::Ref<MonoFrame> a = Show("FrameA");
  engine::Ref<MonoFrame> b = Show("FrameB");  // pauses A
  // Dismissing takes the place of pausing: B gets no Pause, although the pauseCurrent default is
  // true. A stays paused because it is not yet the frame on top.
  engine::Ref<MonoFrame> c = Show("FrameC", true);
  EXPECT_EQ(calls, (std::vector<std::string>{"FrameA.Pause", "FrameB.Dismiss"})) << "nothing resumed by B";
  EXPECT_FALSE(Visible(a));
  g.Frames(1);
  EXPECT_FALSE(b);
  EXPECT_EQ(stack->GetFrames().size(), 2u);
  calls.clear();
  c->OnCloseButtonClicked();
  // C closes and the stack resumes A, the frame now below; B's dismissal resumed nothing.
  EXPECT_EQ(calls, (std::vector<std::string>{"FrameC.Dismiss", "FrameA.Resume"}));
  EXPECT_TRUE(Visible(a));
}

TEST_F(StackUITest, AFrameThatClosesBelowTheTopLeavesAStaleEntryThatIsPassedOver) {
  engine::Ref<MonoFrame> a = Show("FrameA");
  engine::Ref<MonoFrame> b = Show("FrameB", false, false);
  engine::Ref<MonoFrame> c = Show("FrameC", false, false);
  b->OnCloseButtonClicked();
  EXPECT_EQ(stack->GetFrames().size(), 3u) << "its entry stays";
  EXPECT_EQ(stack->Current(), c.Get());
  g.Frames(1);
  EXPECT_FALSE(b);

  calls.clear();
  // C is removed, B's dead entry beneath it is dropped as well, and A is resumed, so three entries
  // become one in a single close.
  c->OnCloseButtonClicked();
  EXPECT_EQ(calls, (std::vector<std::string>{"FrameC.Dismiss", "FrameA.Resume"}));
  EXPECT_EQ(stack->Current(), a.Get());
  EXPECT_EQ(stack->GetFrames().size(), 1u);
}

TEST_F(StackUITest, DismissAllClosesEveryFrameAndResumesNone) {
  engine::Ref<MonoFrame> a = Show("FrameA");
  engine::Ref<MonoFrame> b = Show("FrameB");
  engine::Ref<MonoFrame> c = Show("FrameC");
  calls.clear();
  stack->DismissAllFrames();
  // Closing runs from the top down, and no Resume appears between the entries although each frame
  // in turn has another below it.
  EXPECT_EQ(calls, (std::vector<std::string>{"FrameC.Dismiss", "FrameB.Dismiss", "FrameA.Dismiss"}));
  EXPECT_EQ(stack->Current(), nullptr);
  g.Frames(1);
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
  EXPECT_FALSE(c);
  stack->Pop();  // empty: nothing happens
  stack->DismissAllFrames();
  // The count is still three, so neither call on the empty stack reached a frame.
  EXPECT_EQ(calls.size(), 3u);
}

TEST_F(StackUITest, AMissingTemplateIsReportedAndLeavesTheStackAlone) {
  engine::Ref<MonoFrame> a = Show("FrameA");
  engine::LogCapture capture;
  EXPECT_EQ(Show("MenuPopup"), nullptr);
  EXPECT_EQ(Show("NoFrame"), nullptr);
  EXPECT_EQ(capture.Count(engine::LogLevel::Error, "MenuPopup/MenuPopup not found!"), 1);
  EXPECT_EQ(capture.Count(engine::LogLevel::Error, "NoFrame/NoFrame not found!"), 1);
  // A failed Show must not have paused or dismissed A, which is why its entry, visibility and the
  // empty call list are all checked.
  EXPECT_EQ(stack->GetFrames().size(), 1u);
  EXPECT_TRUE(Visible(a));
  EXPECT_TRUE(calls.empty());
  // Gives the rejected object time to be destroyed before the children are counted.
  g.Frames(1);
  EXPECT_EQ(stack->gameObject().ChildCount(), 1u) << "the frame without a frame component is not kept";
}

TEST_F(StackUITest, AnExistingFrameReplacesTheCurrentOneByDefault) {
  engine::Ref<MonoFrame> a = Show("FrameA");
  auto& extra = g.scene().CreateObject("Extra", &stack->transform());
  // Inactive at first, so the later check proves that Show itself activates the frame.
  extra.SetActive(false);
  auto& frame = extra.AddComponent<SpyFrame>();
  // Unlike the helper above, this overload is called with its own defaults, which dismiss the
  // current frame instead of pausing it.
  stack->Show(frame);
  EXPECT_TRUE(extra.ActiveSelf());
  g.Frames(1);
  EXPECT_FALSE(a);
  EXPECT_EQ(stack->Current(), &frame);
}

}  // namespace
