/*
 * Checks how local and world poses follow from each other through a chain of parents. Small
 * hierarchies are built in a headless scene, changed at one level and read at another, with
 * expected values that can be worked out by hand. Kept world values, reparenting and path lookup
 * each have a test, and rotations are compared by what they do to a vector.
 */
#include <gtest/gtest.h>

#include <functional>

#include "support/EngineTestSupport.h"

using engine::Vector3;

namespace {

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Transform, WorldPoseComposesParentTranslationRotationAndScale) {
  enginetest::HeadlessApp h;
  auto& parent = h.scene().CreateObject("parent").transform();
  auto& child = h.scene().CreateObject("child", &parent).transform();
  parent.SetLocalPosition({1, 2, 0});
  parent.SetLocalEulerAngles({0, 0, 90});
  parent.SetLocalScale({2, 2, 1});
  child.SetLocalPosition({1, 0, 0});

  // Scale first, then rotation, then translation: (1, 0) doubles to (2, 0), turns to (0, 2) and
  // moves by (1, 2) to (1, 4).
  ExpectNear(child.Position(), {1, 4, 0});
  ExpectNear(child.EulerAngles(), {0, 0, 90});
  ExpectNear(child.LossyScale(), {2, 2, 1});

  // The same steps undone: (-1, 2) minus (1, 2) is (-2, 0), turned back by 90 degrees it is (0,
  // 2), and halved it is (0, 1).
  child.SetPosition({-1, 2, 0});
  ExpectNear(child.LocalPosition(), {0, 1, 0});
}

// World values are kept between reads: every kind of change above a transform that was read
// must still reach it, however far up the chain it is made.
TEST(Transform, AChangeAnywhereAboveReachesAWorldValueAlreadyRead) {
  enginetest::HeadlessApp h;
  auto& root = h.scene().CreateObject("root").transform();
  auto& middle = h.scene().CreateObject("middle", &root).transform();
  auto& leaf = h.scene().CreateObject("leaf", &middle).transform();
  auto& other = h.scene().CreateObject("other").transform();
  leaf.SetLocalPosition({1, 0, 0});
  other.SetLocalPosition({0, 10, 0});
  struct Step {
    const char* name;
    std::function<void()> change;
    Vector3 position;
    float angle;
  };
  // The steps add up, so their order matters. After the scaling, the root at x 2 turned by 90 puts
  // the leaf at (2, 3); turning the root back gives (5, 0). The last step keeps the middle's local
  // x of -2 under the new parent, hence -2 + 3.
  const Step steps[] = {
      {"root moved", [&] { root.SetLocalPosition({2, 0, 0}); }, {3, 0, 0}, 0},
      {"root turned", [&] { root.SetLocalEulerAngles({0, 0, 90}); }, {2, 1, 0}, 90},
      {"middle scaled", [&] { middle.SetLocalScale({3, 3, 1}); }, {2, 3, 0}, 90},
      {"root turned through its world rotation", [&] { root.SetEulerAngles({0, 0, 0}); }, {5, 0, 0}, 0},
      {"middle placed in the world", [&] { middle.SetPosition({0, 0, 0}); }, {3, 0, 0}, 0},
      {"middle moved under another parent", [&] { middle.SetParent(&other, false); }, {-2 + 3, 10, 0}, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    (void)leaf.Position();
    (void)leaf.Rotation();
    // Taken after the two reads, so the world values are already worked out when the change comes.
    uint64_t stamp = leaf.WorldStamp();
    step.change();
    EXPECT_GT(leaf.WorldStamp(), stamp) << "the stamp moved";
    ExpectNear(leaf.Position(), step.position);
    EXPECT_NEAR(leaf.EulerAngles().z, step.angle, 1e-3);
  }
}

TEST(Transform, EulerAnglesRoundTrip) {
  const Vector3 cases[] = {{0, 0, 0}, {0, 0, 45}, {0, 0, 270}, {30, 40, 50}, {10, 200, 350}};
  // Different triples of angles can describe one rotation, so the angles are not compared; both
  // quaternions must turn a vector the same way.
  for (Vector3 e : cases) {
    engine::Quaternion q = engine::Quaternion::Euler(e);
    engine::Quaternion back = engine::Quaternion::Euler(q.EulerAngles());
    Vector3 v{0.3f, -0.7f, 0.2f};
    ExpectNear(q * v, back * v);
  }
}

TEST(Transform, ReparentingKeepsTheWorldPoseUnlessAskedNot) {
  enginetest::HeadlessApp h;
  auto& a = h.scene().CreateObject("a").transform();
  auto& b = h.scene().CreateObject("b").transform();
  auto& item = h.scene().CreateObject("item").transform();
  a.SetLocalPosition({5, 0, 0});
  b.SetLocalPosition({0, 3, 0});
  b.SetLocalEulerAngles({0, 0, 180});
  item.SetLocalPosition({1, 1, 0});

  // The world pose is kept, so the local one is recomputed: (1, 1) minus (0, 3) is (1, -2), and
  // turned by 180 degrees it is (-1, 2).
  item.SetParent(&b);
  ExpectNear(item.Position(), {1, 1, 0});
  ExpectNear(item.LocalPosition(), {-1, 2, 0});

  // With false the local position is kept instead, and the item jumps to (5 - 1, 2).
  item.SetParent(&a, false);
  ExpectNear(item.LocalPosition(), {-1, 2, 0});
  ExpectNear(item.Position(), {4, 2, 0});

  // A cycle is refused.
  a.SetParent(&item);
  // The item is a child of a by now, so putting a under it would close a loop; a stays a root.
  EXPECT_EQ(a.Parent(), nullptr);
}

TEST(Transform, FindsDescendantsByPath) {
  enginetest::HeadlessApp h;
  auto& board = h.scene().CreateObject("Board").transform();
  auto& goals = h.scene().CreateObject("Goals", &board).transform();
  auto& top = h.scene().CreateObject("Top", &goals).transform();
  // A path starts below the transform it is asked of, while the scene's path below starts with the
  // root's own name.
  EXPECT_EQ(board.Find("Goals/Top"), &top);
  EXPECT_EQ(board.Find(""), &board);
  EXPECT_EQ(board.Find("Goals/Bottom"), nullptr);
  EXPECT_EQ(h.scene().Find("Board/Goals/Top"), &top.gameObject());
  // The search begins at the object itself, so it finds its own transform before the parent's.
  EXPECT_EQ(top.gameObject().GetComponentInParent<engine::Transform>(), &top);
}

}  // namespace
