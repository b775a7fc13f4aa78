/*
 * Tests how a JSON description becomes a tree of live game objects: references are filled in
 * before Awake runs, faulty parts are logged while the rest is built, and an unusable document
 * builds nothing. Turret and Gun refer to each other and copy what they see in Awake into plain
 * fields, which the tests inspect afterwards. The fixture supplies a headless application, a
 * registry that knows both types, and a data folder. Templates come from that folder through
 * Instantiate, while inline documents go through FromJson.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Reflect.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/loop/HeadlessBackend.h"
#include "engine/object/Scene.h"
#include "engine/object/SceneManager.h"

namespace engine {
namespace {

using nlohmann::json;

// Derived from __FILE__, so the data folder must stay beside this source, and that path must still
// be valid when the test runs.
std::filesystem::path DataRoot() { return std::filesystem::path(__FILE__).parent_path() / "data"; }

// Gun and Turret hold references to each other, so one of them has to be declared ahead.
class Turret;

class Gun : public Component {
  ENGINE_COMPONENT(Gun)

 public:
  int damage = 1;
  Ref<Turret> owner;
  // What owner pointed at while Awake ran. Null here would mean the hook came before the
  // references were filled in.
  Turret* ownerAtAwake = nullptr;
  int awakes = 0;
  int enables = 0;

  void Reflect(Reflector& r) override;
  void Awake() override {
    ++awakes;
    ownerAtAwake = owner.Get();
  }
  void OnEnable() override { ++enables; }
};

class Turret : public Component {
  ENGINE_COMPONENT(Turret)

 public:
  Ref<GameObject> barrel;
  Ref<Gun> gun;
  Ref<Transform> self;
  int awakes = 0;
  GameObject* barrelAtAwake = nullptr;
  Gun* gunAtAwake = nullptr;
  Transform* selfAtAwake = nullptr;
  // True only if the root's Awake could already find the grandchild and its Gun, which means the
  // whole tree stood before that hook ran.
  bool muzzleBuiltAtAwake = false;

  void Reflect(Reflector& r) override {
    r.Field("barrel", barrel);
    r.Field("gun", gun);
    r.Field("self", self);
  }
  void Awake() override {
    ++awakes;
    barrelAtAwake = barrel.Get();
    gunAtAwake = gun.Get();
    selfAtAwake = self.Get();
    // Goes through the hierarchy and not through a Ref, so tree building is checked apart from
    // reference resolution.
    Transform* muzzle = transform().Find("Barrel/Muzzle");
    muzzleBuiltAtAwake = muzzle != nullptr && muzzle->gameObject().GetComponent<Gun>() != nullptr;
  }
};

// Placed after Turret, so that class is complete by the time the reference to it is handed to the
// reflector.
void Gun::Reflect(Reflector& r) {
  r.Field("damage", damage);
  r.Field("owner", owner);
}

// GoogleTest makes a new fixture for each test, so checks for an object count of 0 start from a
// new application and not from what another test left.
class InstantiateTest : public ::testing::Test {
 protected:
  InstantiateTest() {
    registry.Register<Turret>();
    registry.Register<Gun>();
  }
  Scene& scene() { return engine::SceneManager::Of(app).Active(); }
  // Bypasses Resources. The text must be valid JSON, because json::parse throws otherwise; the
  // name is the label that log messages carry.
  GameObject* FromJson(const std::string& text, std::string_view name = "inline.json") {
    return InstantiateFromJson(registry, json::parse(text), nullptr, scene(), name);
  }

  Application app{std::make_unique<HeadlessBackend>()};
  ComponentRegistry registry;
  Resources resources{DataRoot()};
};

// Paths start below root, so its own name is left out: the muzzle is Barrel/Muzzle, not
// Turret/Barrel/Muzzle.
GameObject& Child(GameObject& root, std::string_view path) {
  Transform* found = root.transform().Find(path);
  EXPECT_NE(found, nullptr) << path;
  return found->gameObject();
}

// Builds one template twice and checks that the references in a copy lead to objects of that same
// copy. Both trees use the same names, so a lookup by name across the scene could send the second
// copy's references into the first.
TEST_F(InstantiateTest, EachCopyRefersIntoItselfBeforeAwake) {
  LogCapture capture;
  GameObject* first = Instantiate(resources, registry, "Turret", nullptr, scene());
  GameObject* second = Instantiate(resources, registry, "Turret", nullptr, scene());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(first, second);
  EXPECT_EQ(capture.Lines().size(), 0u);

  for (GameObject* copy : {first, second}) {
    SCOPED_TRACE(copy == first ? "first copy" : "second copy");
    auto* turret = copy->GetComponent<Turret>();
    ASSERT_NE(turret, nullptr);
    GameObject& barrel = Child(*copy, "Barrel");
    Gun* muzzleGun = Child(*copy, "Barrel/Muzzle").GetComponent<Gun>();
    ASSERT_NE(muzzleGun, nullptr);

    EXPECT_EQ(turret->barrel.Get(), &barrel);
    EXPECT_EQ(turret->gun.Get(), muzzleGun);
    EXPECT_EQ(turret->self.Get(), &copy->transform());
    EXPECT_EQ(muzzleGun->owner.Get(), turret);

    // Holding the hooks back until the tree is complete must not make them run twice, hence
    // exactly one Awake.
    EXPECT_EQ(turret->awakes, 1);
    EXPECT_TRUE(turret->muzzleBuiltAtAwake);
    EXPECT_EQ(turret->barrelAtAwake, &barrel);
    EXPECT_EQ(turret->gunAtAwake, muzzleGun);
    EXPECT_EQ(turret->selfAtAwake, &copy->transform());
    EXPECT_EQ(muzzleGun->awakes, 1);
    EXPECT_EQ(muzzleGun->enables, 1);
    EXPECT_EQ(muzzleGun->ownerAtAwake, turret);
  }
  EXPECT_NE(first->GetComponent<Turret>()->barrel.Get(), second->GetComponent<Turret>()->barrel.Get());
  EXPECT_NE(first->GetComponent<Turret>()->gun.Get(), second->GetComponent<Turret>()->gun.Get());
}

TEST_F(InstantiateTest, AppliesObjectMembers) {
  GameObject* turret = Instantiate(resources, registry, "Turret", nullptr, scene());
  ASSERT_NE(turret, nullptr);

  EXPECT_EQ(turret->Name(), "Turret");
  EXPECT_EQ(turret->Tag(), "Enemy");
  EXPECT_EQ(turret->Layer(), 3);
  EXPECT_EQ(turret->transform().LocalPosition(), Vector3(1, 2, 0));
  GameObject& barrel = Child(*turret, "Barrel");
  // The parent's Enemy tag is not passed down to its child.
  EXPECT_EQ(barrel.Tag(), "Untagged");
  EXPECT_EQ(barrel.transform().LocalEulerAngles(), Vector3(0, 0, 90));
  EXPECT_EQ(barrel.transform().LocalScale(), Vector3(2, 2, 1));
  EXPECT_EQ(Child(*turret, "Barrel/Muzzle").GetComponent<Gun>()->damage, 5);

  GameObject& spare = Child(*turret, "Spare");
  EXPECT_FALSE(spare.ActiveSelf());
  Gun* spareGun = spare.GetComponent<Gun>();
  ASSERT_NE(spareGun, nullptr);
  // 1 is the default of Gun::damage, against 5 on the muzzle, so one gun's values must not leak
  // into another.
  EXPECT_EQ(spareGun->damage, 1);
  EXPECT_EQ(spareGun->awakes, 0);  // inactive objects wake when activated
  spare.SetActive(true);
  EXPECT_EQ(spareGun->awakes, 1);
}

TEST_F(InstantiateTest, UnderAParentInAnotherScene) {
  GameObject& keeper = engine::SceneManager::Of(app).Persistent().CreateObject("Keeper");
  keeper.transform().SetLocalPosition({10, 0, 0});

  // The scene argument is the active scene, but the parent lives in the persistent one. The parent
  // wins, which is why the active scene ends up with no objects.
  GameObject* turret = Instantiate(resources, registry, "Turret", &keeper.transform(), scene());

  ASSERT_NE(turret, nullptr);
  EXPECT_EQ(&turret->scene(), &engine::SceneManager::Of(app).Persistent());
  EXPECT_EQ(turret->ParentObject(), &keeper);
  // The parent at (10, 0, 0) plus the template's (1, 2, 0) gives (11, 2, 0): the template's
  // position is read as local to the parent.
  EXPECT_EQ(turret->transform().Position(), Vector3(11, 2, 0));
  // Hooks are held back in the parent's scene too.
  EXPECT_EQ(turret->GetComponent<Turret>()->barrelAtAwake, &Child(*turret, "Barrel"));
  EXPECT_EQ(scene().ObjectCount(), 0u);
}

TEST_F(InstantiateTest, MissingOrUnreadableTemplateBuildsNothing) {
  struct Case {
    const char* name;
    const char* message;
  };
  // The first name has no file, the second has one that does not parse. Each must log a single
  // error that names the culprit.
  const Case cases[] = {
      {"Ghost", "'Ghost' not found"},
      {"Broken", "Broken.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture capture;
    EXPECT_EQ(Instantiate(resources, registry, c.name, nullptr, scene()), nullptr);
    EXPECT_EQ(capture.Count(LogLevel::Error, c.message), 1);
    EXPECT_EQ(scene().ObjectCount(), 0u);
  }
  LogCapture capture;
  // This is valid JSON, but its top level is a list, so the refusal comes from InstantiateFromJson
  // and not from the parser.
  EXPECT_EQ(FromJson("[1, 2]", "list.json"), nullptr);
  EXPECT_EQ(capture.Count(LogLevel::Error, "list.json"), 1);
  EXPECT_EQ(scene().ObjectCount(), 0u);
}

TEST_F(InstantiateTest, BrokenReferencesAreReportedAndLeftEmpty) {
  LogCapture capture;
  // barrel names a path that does not exist, and gun uses '.', which leads to Root itself, where
  // there is no Gun. self is valid and comes last, so it shows that a failed reference does not
  // stop the others.
  GameObject* root = FromJson(R"({
    "name": "Root",
    "components": [{"type": "Turret", "barrel": "Nowhere/Else", "gun": ".", "self": "Child"}],
    "children": [{"name": "Child"}]
  })",
                              "broken-refs.json");

  ASSERT_NE(root, nullptr);
  auto* turret = root->GetComponent<Turret>();
  ASSERT_NE(turret, nullptr);
  EXPECT_EQ(capture.Count(LogLevel::Error), 2);
  EXPECT_EQ(capture.Count(LogLevel::Error, "broken-refs.json: Turret.barrel: no object at 'Nowhere/Else'"), 1);
  EXPECT_EQ(capture.Count(LogLevel::Error, "broken-refs.json: Turret.gun: '.' has no Gun"), 1);
  EXPECT_FALSE(turret->barrel);
  EXPECT_FALSE(turret->gun);
  EXPECT_EQ(turret->self.Get(), &Child(*root, "Child").transform());
  // Awake still runs once, with the two failed references empty.
  EXPECT_EQ(turret->awakes, 1);
}

TEST_F(InstantiateTest, UnknownComponentTypeStillBuildsTheObject) {
  LogCapture capture;
  // Only the Spaceship entry is dropped. The Gun after it in the list and the child object are
  // still built.
  GameObject* root = FromJson(R"({
    "name": "Ship",
    "components": [{"type": "Spaceship", "speed": 3}, {"type": "Gun", "damage": 2}],
    "children": [{"name": "Wing"}]
  })",
                              "ship.json");

  ASSERT_NE(root, nullptr);
  // One error covers the whole entry; its speed member brings no second message.
  EXPECT_EQ(capture.Count(LogLevel::Error), 1);
  EXPECT_EQ(capture.Count(LogLevel::Error, "ship.json: unknown component type 'Spaceship' on 'Ship'"), 1);
  ASSERT_NE(root->GetComponent<Gun>(), nullptr);
  EXPECT_EQ(root->GetComponent<Gun>()->damage, 2);
  EXPECT_EQ(root->ComponentCount(), 2u);  // Transform and Gun
  EXPECT_NE(root->transform().Find("Wing"), nullptr);
}

TEST_F(InstantiateTest, ADocumentNestedTooDeepBuildsNothing) {
  // Made in code, so it never met the parser's limit: a chain of children 50000 objects deep.
  json doc = json::object({{"name", "Leaf"}});
  // Works from the leaf outward, wrapping the chain so far in a new parent. The moves matter:
  // copying doc would duplicate the whole growing chain on each pass.
  for (int i = 0; i < 50000; ++i) {
    json parent = json::object({{"name", "Link"}, {"children", json::array()}});
    parent["children"].push_back(std::move(doc));
    doc = std::move(parent);
  }
  LogCapture capture;
  EXPECT_EQ(InstantiateFromJson(registry, doc, nullptr, scene(), "chain.json"), nullptr);
  EXPECT_EQ(capture.Count(LogLevel::Error, "chain.json: nested deeper than 64 levels"), 1);
  // The outermost object is itself a Link, so finding none means that not even the top of the
  // chain was kept.
  EXPECT_EQ(scene().Find("Link"), nullptr);
}

TEST_F(InstantiateTest, MalformedPartsAreReportedAndTheRestBuilt) {
  struct Case {
    const char* document;
    LogLevel level;
    const char* message;
  };
  const Case cases[] = {
      {R"({"components": [{"type": "Gun"}]})", LogLevel::Error, "has no name"},
      {R"({"name": "X", "components": {"type": "Gun"}})", LogLevel::Error, "'components' of 'X' should be a list"},
      {R"({"name": "X", "children": [5, {"name": "Y"}]})", LogLevel::Error, "an object at X is a number"},
      {R"({"name": "X", "components": [{"damage": 1}]})", LogLevel::Error, "a component of 'X' has no \"type\""},
      {R"({"name": "X", "components": [{"type": "Transform"}]})", LogLevel::Warning, "lists a Transform"},
      {R"({"name": "X", "layer": "top"})", LogLevel::Warning, "object 'X'.layer"},
      {R"({"name": "X", "colour": "red"})", LogLevel::Warning, "object 'X' has no field 'colour'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    LogCapture capture;
    GameObject* root = FromJson(c.document, "parts.json");
    ASSERT_NE(root, nullptr);
    // One bad part costs exactly one message, so a fault must not be reported again by a later
    // step.
    EXPECT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Count(c.level, c.message), 1);
    EXPECT_EQ(capture.Count(c.level, "parts.json"), 1);
    // The only layer in the table is the text "top", which is refused, so the default of 0 holds
    // in each case.
    EXPECT_EQ(root->Layer(), 0);
    // The Transform every object has makes 1, and a Gun makes 2. A Transform listed in the
    // document must not raise the count.
    EXPECT_EQ(root->ComponentCount(), root->GetComponent<Gun>() != nullptr ? 2u : 1u);
  }
}

}  // namespace
}  // namespace engine
