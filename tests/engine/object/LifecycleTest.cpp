/*
 * Pins down the order in which components hear their hooks while objects are created, switched,
 * destroyed and carried between scenes. Recorders write each hook as a "label.Hook" line into one
 * shared journal, and a test clears it, does one thing or runs frames, and compares the whole
 * list. Ref handles show whether an object is still there, since a plain pointer to a destroyed
 * one could not be asked. Scene loading builds on the same fixture with a build list of two small
 * scenes.
 */
#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "engine/object/SceneManager.h"
#include "support/EngineTestSupport.h"

using engine::Destroy;
using engine::GameObject;
using engine::Ref;
using enginetest::HeadlessApp;
using enginetest::Recorder;

namespace {

// Drops the lines that contain the given text and keeps the order of the rest. Tests pass "Fixed"
// so that their expected list does not depend on how many fixed steps a frame ran.
std::vector<std::string> Without(const std::vector<std::string>& journal, std::string_view hook) {
  std::vector<std::string> out;
  for (const auto& line : journal) {
    if (line.find(hook) == std::string::npos) out.push_back(line);
  }
  return out;
}

using Lines = std::vector<std::string>;

class LifecycleTest : public ::testing::Test {
 protected:
  Lines journal;  // outlives the app, whose teardown still calls hooks
  HeadlessApp h;

  Recorder& Add(GameObject& o, const std::string& label) { return o.AddComponent<Recorder>(&journal, label); }
};

TEST_F(LifecycleTest, CreationWakesAtOnceAndStartsBeforeTheFirstUpdate) {
  GameObject& root = h.scene().CreateObject("root");
  GameObject& child = h.scene().CreateObject("child", &root.transform());
  Add(root, "A");
  Add(child, "B");
  // Both hooks ran inside AddComponent; no frame has passed yet.
  EXPECT_EQ(journal, (Lines{"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable"}));

  journal.clear();
  h.Frames(1);
  // The phases go across all objects: both Starts come before the first FixedUpdate, and both
  // Updates before the first LateUpdate.
  EXPECT_EQ(journal, (Lines{"A.Start", "B.Start", "A.FixedUpdate", "B.FixedUpdate", "A.Update", "B.Update",
                            "A.LateUpdate", "B.LateUpdate"}));

  journal.clear();
  h.Frames(1);
  EXPECT_EQ(Without(journal, "Fixed"), (Lines{"A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"}));
}

TEST_F(LifecycleTest, ActivationTogglesReachTheWholeSubtreeAndStartRunsOnce) {
  GameObject& root = h.scene().CreateObject("root");
  GameObject& child = h.scene().CreateObject("child", &root.transform());
  Add(root, "A");
  Add(child, "B");
  h.Frames(1);

  journal.clear();
  root.SetActive(false);
  EXPECT_EQ(journal, (Lines{"A.OnDisable", "B.OnDisable"}));
  // The two flags part here: the child is inactive because of its parent, while its own switch is
  // still on. That switch is what brings it back later.
  EXPECT_FALSE(child.ActiveInHierarchy());
  EXPECT_TRUE(child.ActiveSelf());

  journal.clear();
  h.Frames(1);
  EXPECT_TRUE(journal.empty()) << "inactive objects get no frame hooks";

  // A child switched off on its own stays off when the parent comes back.
  child.SetActive(false);
  root.SetActive(true);
  EXPECT_EQ(journal, (Lines{"A.OnEnable"}));
  journal.clear();
  child.SetActive(true);
  EXPECT_EQ(journal, (Lines{"B.OnEnable"}));
  journal.clear();
  h.Frames(1);
  EXPECT_EQ(Without(journal, "Fixed"), (Lines{"A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"}));
}

TEST_F(LifecycleTest, ObjectCreatedInactiveWakesWhenFirstActivated) {
  GameObject& o = h.scene().CreateObject("sleeper");
  o.SetActive(false);
  // Adding to an inactive object defers even Awake, so the journal stays empty through the two
  // frames that follow.
  Recorder& r = Add(o, "A");
  h.Frames(2);
  EXPECT_TRUE(journal.empty());
  EXPECT_FALSE(r.IsAwake());

  o.SetActive(true);
  EXPECT_EQ(journal, (Lines{"A.Awake", "A.OnEnable"}));
  journal.clear();
  h.Frames(1);
  EXPECT_EQ(Without(journal, "Fixed"), (Lines{"A.Start", "A.Update", "A.LateUpdate"}));
}

TEST_F(LifecycleTest, DisabledComponentIsAwakeButNotStartedUntilEnabled) {
  GameObject& o = h.scene().CreateObject("o");
  o.SetActive(false);
  Recorder& r = Add(o, "A");
  // Disabled while the object is still inactive, so activation finds it disabled. Awake depends on
  // the object being active; OnEnable and Start also need the component enabled.
  r.SetEnabled(false);
  o.SetActive(true);
  EXPECT_EQ(journal, (Lines{"A.Awake"}));
  h.Frames(1);
  EXPECT_FALSE(r.IsStarted());

  journal.clear();
  r.SetEnabled(true);
  h.Frames(1);
  EXPECT_EQ(Without(journal, "Fixed"), (Lines{"A.OnEnable", "A.Start", "A.Update", "A.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyDuringUpdateTakesEffectAtTheEndOfTheFrameChildrenIncluded) {
  GameObject& first = h.scene().CreateObject("first");
  GameObject& doomed = h.scene().CreateObject("doomed");
  GameObject& doomedChild = h.scene().CreateObject("doomedChild", &doomed.transform());
  Recorder& a = Add(first, "A");
  Ref<Recorder> b = Add(doomed, "B");
  Ref<Recorder> c = Add(doomedChild, "C");
  // The handles on the object and on both components must all turn false together once the frame
  // has ended.
  Ref<GameObject> doomedRef = doomed;
  h.Frames(1);

  bool stillThereInFrame = false;
  // Set after the first frame, so all three have already started and their missing Update below is
  // due to the destruction alone.
  a.onUpdate = [&](Recorder&) {
    if (!doomedRef) return;
    Destroy(*doomedRef);
    stillThereInFrame = static_cast<bool>(doomedRef) && doomedRef->IsPendingDestroy();
  };
  journal.clear();
  h.Frames(1);

  EXPECT_TRUE(stillThereInFrame) << "destruction is deferred";
  // B and C skip this frame's Update; at the end all disable, then all are destroyed.
  EXPECT_EQ(Without(journal, "Fixed"),
            (Lines{"A.Update", "A.LateUpdate", "B.OnDisable", "C.OnDisable", "B.OnDestroy", "C.OnDestroy"}));
  EXPECT_FALSE(doomedRef);
  EXPECT_FALSE(b);
  EXPECT_FALSE(c);
  // Three objects were created; the doomed one took its child with it.
  EXPECT_EQ(h.scene().ObjectCount(), 1u);
}

TEST_F(LifecycleTest, DestroyingAComponentLeavesItsObject) {
  GameObject& o = h.scene().CreateObject("o");
  Ref<Recorder> a = Add(o, "A");
  Add(o, "B");
  h.Frames(1);
  journal.clear();
  Destroy(*a);
  // The lookup still has to give a Recorder here, with one of the two already marked for
  // destruction.
  EXPECT_EQ(o.GetComponent<Recorder>()->TypeName(), "Recorder");
  h.Frames(1);
  EXPECT_FALSE(a);
  // A gets no Update or LateUpdate after being marked, and its last two hooks come after B's
  // LateUpdate, at the end of the frame.
  EXPECT_EQ(Without(journal, "Fixed"), (Lines{"B.Update", "B.LateUpdate", "A.OnDisable", "A.OnDestroy"}));
  EXPECT_EQ(o.GetComponents<Recorder>().size(), 1u);
}

TEST_F(LifecycleTest, TimedDestroyWaitsScaledSeconds) {
  GameObject& o = h.scene().CreateObject("effect");
  Ref<GameObject> ref = o;
  Destroy(o, 0.5f);
  // Half a second is 30 frames at 60 per second. 29 frames are 0.483 s and 31 are 0.517 s, so the
  // checks stand one frame clear of the limit on each side.
  h.Frames(29);
  EXPECT_TRUE(ref);
  h.Frames(2);
  EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, ObjectsCreatedDuringUpdateStartNextFrame) {
  GameObject& spawner = h.scene().CreateObject("spawner");
  Recorder& a = Add(spawner, "A");
  h.Frames(1);
  a.onUpdate = [&](Recorder& self) {
    self.onUpdate = nullptr;
    Add(h.scene().CreateObject("spawned"), "S");
  };
  journal.clear();
  h.Frames(2);
  // S wakes inside A's Update but has no Update or LateUpdate in that frame. Its Start opens the
  // next one, ahead of A's Update.
  EXPECT_EQ(Without(journal, "Fixed"), (Lines{"A.Update", "S.Awake", "S.OnEnable", "A.LateUpdate", "S.Start",
                                               "A.Update", "S.Update", "A.LateUpdate", "S.LateUpdate"}));
}

TEST_F(LifecycleTest, FindObjectOfTypeSkipsInactiveAndDestroyed) {
  GameObject& hidden = h.scene().CreateObject("hidden");
  Add(hidden, "H");
  hidden.SetActive(false);
  GameObject& dying = h.scene().CreateObject("dying");
  Add(dying, "D");
  GameObject& live = h.scene().CreateObject("live");
  Recorder& l = Add(live, "L");
  // No frame runs after this, so the searches must skip an object that is marked but not yet
  // removed.
  Destroy(dying);

  EXPECT_EQ(h.scene().FindObjectOfType<Recorder>(), &l);
  // Passing true includes inactive objects, and the hidden one was created first, so it is the one
  // returned.
  EXPECT_EQ(h.scene().FindObjectOfType<Recorder>(true), hidden.GetComponent<Recorder>());
  EXPECT_EQ(h.scene().FindObjectsOfType<Recorder>().size(), 1u);
  EXPECT_EQ(engine::SceneManager::Of(*h.app).FindObjectOfType<Recorder>(), &l);
}

// The lists of found components are kept between calls: each kind of change after a call must
// show in the next one, in creation order.
TEST_F(LifecycleTest, FindObjectsOfTypeSeesEveryChangeSinceTheLastCall) {
  GameObject& a = h.scene().CreateObject("a");
  Recorder& ra = Add(a, "A");
  // Repeats the same search after each change; a kept list that missed the change would give the
  // earlier answer.
  auto found = [&](bool all = false) { return h.scene().FindObjectsOfType<Recorder>(all); };
  EXPECT_EQ(found(), (std::vector<Recorder*>{&ra}));

  GameObject& b = h.scene().CreateObject("b");
  EXPECT_EQ(found(), (std::vector<Recorder*>{&ra})) << "a new object without one";
  Recorder& rb = Add(b, "B");
  EXPECT_EQ(found(), (std::vector<Recorder*>{&ra, &rb})) << "a component added";

  GameObject& parent = h.scene().CreateObject("parent");
  GameObject& c = h.scene().CreateObject("c", &parent.transform());
  Recorder& rc = Add(c, "C");
  EXPECT_EQ(found().size(), 3u);
  parent.SetActive(false);
  EXPECT_EQ(found(), (std::vector<Recorder*>{&ra, &rb})) << "a parent deactivated";
  EXPECT_EQ(found(true), (std::vector<Recorder*>{&ra, &rb, &rc})) << "still there for the inactive search";
  // The object's own switch was never turned off, so leaving the inactive parent is enough to make
  // it active again.
  c.transform().SetParent(nullptr);
  EXPECT_EQ(found(), (std::vector<Recorder*>{&ra, &rb, &rc})) << "moved out from under it";

  Destroy(rb);
  EXPECT_EQ(found(), (std::vector<Recorder*>{&ra, &rc})) << "a component destroyed";
  Destroy(a);
  EXPECT_EQ(found(), (std::vector<Recorder*>{&rc})) << "an object destroyed";
  // The two were already left out when they were marked; their real removal must not disturb the
  // list or leave dead pointers in it.
  h.Frames(1);
  EXPECT_EQ(found(), (std::vector<Recorder*>{&rc})) << "after the frame removed them";
}

// Adds a build list to the fixture: index 0 is Menu with recorder M, index 1 is Game with recorder
// G. The builders use the fixture's journal, so the hooks of both scenes land in one list.
class SceneLoadTest : public LifecycleTest {
 protected:
  void SetUp() override {
    engine::SceneManager::Of(*h.app).SetBuildList({
        {"Menu", [this](engine::Scene& s) {
           Add(s.CreateObject("menu"), "M");
           return true;
         }},
        {"Game", [this](engine::Scene& s) {
           Add(s.CreateObject("game"), "G");
           return true;
         }},
    });
  }
};

TEST_F(SceneLoadTest, LoadTearsTheOldSceneDownFirstAndKeepsSurvivors) {
  ASSERT_TRUE(engine::SceneManager::Of(*h.app).LoadSceneNow(0));
  GameObject& keeper = h.scene().CreateObject("keeper");
  Ref<Recorder> k = Add(keeper, "K");
  // Moves the object out of the scene about to be torn down; without it K would disable and be
  // destroyed along with M.
  engine::SceneManager::Of(*h.app).DontDestroyOnLoad(keeper);
  h.Frames(1);

  journal.clear();
  // LoadScene asks for the load and returns, unlike LoadSceneNow above, so the old scene still
  // gets a full frame first.
  ASSERT_TRUE(engine::SceneManager::Of(*h.app).LoadScene(1));
  h.Frames(1);  // the load happens at the end of this frame
  Lines expected{"M.Update", "K.Update", "M.LateUpdate", "K.LateUpdate", "M.OnDisable", "M.OnDestroy", "G.Awake",
                 "G.OnEnable"};
  // Survivors run first; the rest of the order is the frame's.
  Lines got = Without(journal, "Fixed");
  // Sorting the first four lines of both lists leaves the order of M and K within the frame open.
  // The four after them, teardown before the new Awake, are compared as they stand.
  std::sort(expected.begin(), expected.begin() + 4);
  std::sort(got.begin(), got.begin() + 4);
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(k);
  EXPECT_EQ(h.scene().Name(), "Game");
  EXPECT_EQ(h.scene().BuildIndex(), 1);
  EXPECT_NE(h.scene().Find("game"), nullptr);
  EXPECT_EQ(h.scene().Find("menu"), nullptr);
}

TEST_F(SceneLoadTest, ReloadRebuildsTheSameSceneWithFreshObjects) {
  ASSERT_TRUE(engine::SceneManager::Of(*h.app).LoadSceneNow(1));
  // The rebuilt scene has an object of the same name, so the handle is what tells the old one from
  // the new.
  Ref<GameObject> before = h.scene().Find("game");
  h.Frames(1);
  ASSERT_TRUE(engine::SceneManager::Of(*h.app).ReloadActive());
  h.Frames(1);
  EXPECT_FALSE(before);
  ASSERT_NE(h.scene().Find("game"), nullptr);
  EXPECT_EQ(h.scene().BuildIndex(), 1);
}

TEST_F(SceneLoadTest, UnknownBuildIndexIsRefusedAndLogged) {
  engine::LogCapture capture;
  // The build list has just indices 0 and 1. The refusal comes straight from the call, without
  // waiting for a frame.
  EXPECT_FALSE(engine::SceneManager::Of(*h.app).LoadScene(7));
  EXPECT_EQ(capture.Count(engine::LogLevel::Error, "build index 7"), 1);
}

}  // namespace
