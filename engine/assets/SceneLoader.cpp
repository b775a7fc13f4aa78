/*
 * Turns parsed JSON documents into live objects, for templates and for whole scenes. A document is
 * loaded by name, checked for shape and depth, then walked recursively, creating each object with
 * its components before its children. References met on the way are gathered and resolved after
 * the walk, while a construction batch still holds back the hooks. Scenes and templates share the
 * builder and differ in how a reference path finds its first object. The last functions turn the
 * settings document into a list of builders that load their scene when called.
 */
#include "engine/assets/SceneLoader.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/JsonText.h"
#include "engine/assets/Reflect.h"
#include "engine/assets/Resources.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/object/Scene.h"
#include "engine/object/SceneManager.h"
#include "engine/object/Transform.h"

namespace engine {

namespace {

// The object members besides name, components and children, read like any component's fields
// so that they get the same warnings.
struct ObjectHeader {
  std::string tag = "Untagged";
  int layer = 0;
  bool active = true;
  Vector3 position = Vector3::Zero();
  Vector3 rotation = Vector3::Zero();
  Vector3 scale = Vector3::One();

  void Reflect(Reflector& r) {
    r.Field("tag", tag);
    r.Field("layer", layer);
    r.Field("active", active);
    r.Field("position", position);
    r.Field("rotation", rotation);
    r.Field("scale", scale);
  }
};

// Read so that a document's own name can be compared with the name of the scene being filled.
struct SceneHeader {
  std::string name;
  void Reflect(Reflector& r) { r.Field("name", name); }
};

// Builds the objects of one document and collects the references between them.
class DocumentBuilder {
 public:
  DocumentBuilder(const ComponentRegistry& registry, std::string_view document)
      : registry_(registry), document_(document) {}

  // Creates the object for one node, then recurses into its children. The result is null just when
  // the node is not a JSON object; a bad child or component is skipped without affecting its
  // parent. `parentPath` is empty for a root and serves messages: "Muzzle" below "Tank/Barrel" is
  // reported as "Tank/Barrel/Muzzle".
  GameObject* Build(const nlohmann::json& node, Transform* parent, Scene& scene, const std::string& parentPath) {
    std::string_view where = parentPath.empty() ? std::string_view("the top level") : std::string_view(parentPath);
    if (!node.is_object()) {
      Log::Error("{}: an object at {} is a {}, not an object; skipped", document_, where, node.type_name());
      return nullptr;
    }
    std::string name = "GameObject";
    auto n = node.find("name");
    if (n != node.end() && n->is_string()) {
      name = n->get<std::string>();
    } else {
      Log::Error("{}: an object at {} has no name; calling it '{}'", document_, where, name);
    }
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;

    ObjectHeader header;
    // The three listed members are handled by this method itself, so they are named here to keep
    // them from being reported as unknown fields.
    ReadFields(header, node, "object '" + path + "'", document_, refs_, {"name", "components", "children"});
    // The object has to exist before the steps below: components are attached to it, and children
    // need its transform as their parent.
    GameObject& object = scene.CreateObject(name, parent);
    object.SetTag(header.tag);
    object.SetLayer(header.layer);
    object.transform().SetLocalPosition(header.position);
    object.transform().SetLocalEulerAngles(header.rotation);
    object.transform().SetLocalScale(header.scale);
    if (!header.active) object.SetActive(false);

    if (const nlohmann::json* list = List(node, "components", path)) {
      for (const nlohmann::json& entry : *list) AddComponent(entry, object, path);
    }
    if (const nlohmann::json* list = List(node, "children", path)) {
      for (const nlohmann::json& child : *list) Build(child, &object.transform(), scene, path);
    }
    return &object;
  }

  // Call once all roots are built, since a reference may point to an object that comes later in
  // the document.
  int Resolve(const std::function<GameObject*(std::string_view)>& find) { return ResolveRefs(refs_, find, document_); }

 private:
  // The array under `member`, or null when there is nothing to walk. A missing member is normal
  // and silent; one of another type is logged. The pointer leads into `node`, so it is valid as
  // long as the document is.
  const nlohmann::json* List(const nlohmann::json& node, const char* member, const std::string& path) {
    auto it = node.find(member);
    if (it == node.end()) return nullptr;
    if (!it->is_array()) {
      Log::Error("{}: '{}' of '{}' should be a list, got a {}; ignored", document_, member, path, it->type_name());
      return nullptr;
    }
    return &*it;
  }

  void AddComponent(const nlohmann::json& entry, GameObject& object, const std::string& path) {
    auto type = entry.is_object() ? entry.find("type") : entry.end();
    // The tests run left to right, so `type` is dereferenced only when the entry is an object that
    // has the member.
    if (!entry.is_object() || type == entry.end() || !type->is_string()) {
      Log::Error("{}: a component of '{}' has no \"type\"; skipped", document_, path);
      return;
    }
    const std::string& typeName = type->get_ref<const std::string&>();
    // Caught before the registry is asked, because adding a second Transform would conflict with
    // the one the object was created with.
    if (typeName == Transform::kTypeName) {
      Log::Warning("{}: '{}' lists a Transform; every object has one, set position, rotation and scale instead",
                   document_, path);
      return;
    }
    std::unique_ptr<Component> component = registry_.Create(typeName);
    if (!component) {
      Log::Error("{}: unknown component type '{}' on '{}'; skipped", document_, typeName, path);
      return;
    }
    // The object takes ownership first and the fields are read into the attached component, so
    // references are recorded against the instance that stays.
    Component& added = object.AddComponent(std::move(component));
    ReadComponent(added, entry, document_, refs_);
  }

  const ComponentRegistry& registry_;
  std::string document_;
  std::vector<PendingRef> refs_;
};

// How messages name a document: its file under the assets folder.
std::string DocumentLabel(const Resources& resources, std::string_view name) {
  std::optional<std::filesystem::path> file = resources.Locate(name);
  if (!file) return std::string(name);
  return file->lexically_relative(resources.Root()).generic_string();
}

}  // namespace

GameObject* Instantiate(Resources& resources, const ComponentRegistry& registry, std::string_view templateName,
                        Transform* parent, Scene& scene) {
  // Holding this pointer keeps the JSON alive for the whole build, even if the cache is cleared
  // meanwhile.
  std::shared_ptr<const nlohmann::json> document = resources.LoadJson(templateName);
  if (!document) return nullptr;
  return InstantiateFromJson(registry, *document, parent, scene, DocumentLabel(resources, templateName));
}

GameObject* Instantiate(Application& app, std::string_view templateName, Transform* parent) {
  return Instantiate(Resources::Of(app), ComponentRegistry::Of(app), templateName, parent, SceneManager::Of(app).Active());
}

GameObject* InstantiateFromJson(const ComponentRegistry& registry, const nlohmann::json& document, Transform* parent,
                                Scene& scene, std::string_view documentName) {
  if (!document.is_object()) {
    Log::Error("{}: a template is one object, got a {}; nothing instantiated", documentName, document.type_name());
    return nullptr;
  }
  // Objects are built by recursion; a document made in code has not been through the parser's limit.
  if (NestsDeeperThan(document)) {
    Log::Error("{}: nested deeper than {} levels; nothing instantiated", documentName, kMaxJsonDepth);
    return nullptr;
  }
  // A parent decides the scene, and hooks must be held back in that scene.
  Scene& home = parent != nullptr ? parent->gameObject().scene() : scene;
  GameObject* root = nullptr;
  {
    // Must stay open until Resolve has run. Locals are destroyed in reverse order, so the builder
    // goes first and the batch then ends at the closing brace; closing it earlier would let Awake
    // see unset references.
    Scene::ConstructionBatch batch(home);
    DocumentBuilder builder(registry, documentName);
    root = builder.Build(document, parent, home, "");
    if (root != nullptr) {
      // The search starts at this copy's root, so several copies under one parent do not pick up
      // each other's objects. When the root was refused there is nothing to resolve.
      builder.Resolve([root](std::string_view path) -> GameObject* {
        Transform* found = root->transform().Find(path);
        return found != nullptr ? &found->gameObject() : nullptr;
      });
    }
  }  // Awake and OnEnable for the whole copy, references already set
  return root;
}

// The checks that return false all come before the first object is created, so a refused document
// adds nothing to the scene. True means the document was usable as a whole: single objects may
// still have been skipped, and a document without "objects" gives true with nothing built.
bool BuildSceneFromJson(const ComponentRegistry& registry, const nlohmann::json& document, Scene& scene,
                        std::string_view documentName) {
  if (!document.is_object()) {
    Log::Error("{}: a scene is an object with \"objects\", got a {}", documentName, document.type_name());
    return false;
  }
  if (NestsDeeperThan(document)) {
    Log::Error("{}: nested deeper than {} levels; nothing built", documentName, kMaxJsonDepth);
    return false;
  }
  std::vector<PendingRef> none;  // a scene header holds no references
  SceneHeader header;
  ReadFields(header, document, "scene", documentName, none, {"objects"});
  // A mismatch is only reported; the scene keeps the name it was loaded under.
  if (!header.name.empty() && header.name != scene.Name()) {
    Log::Warning("{}: calls itself '{}' but is loaded as '{}'", documentName, header.name, scene.Name());
  }
  // Stands in for a missing "objects" member so that the loop below needs no special case. It has
  // to outlive `objects`, which may point to it.
  const nlohmann::json empty = nlohmann::json::array();
  const nlohmann::json* objects = &empty;
  if (auto it = document.find("objects"); it != document.end()) {
    if (!it->is_array()) {
      Log::Error("{}: \"objects\" should be a list of objects, got a {}", documentName, it->type_name());
      return false;
    }
    objects = &*it;
  }

  Scene::ConstructionBatch batch(scene);
  DocumentBuilder builder(registry, documentName);
  // Reference paths start from the roots built here, so objects already in the scene are not
  // candidates.
  std::vector<GameObject*> roots;
  for (const nlohmann::json& node : *objects) {
    if (GameObject* root = builder.Build(node, nullptr, scene, "")) roots.push_back(root);
  }
  // Splits off the first name to choose a root and leaves the rest to that root's transform.
  // "/Game/Score" loses its leading slash, then gives "Game" and "Score"; "Game" alone gives an
  // empty rest.
  builder.Resolve([&roots](std::string_view path) -> GameObject* {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    std::size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // Same names are allowed; the first root that has the rest of the path wins.
    for (GameObject* root : roots) {
      if (root->Name() != first) continue;
      if (Transform* found = root->transform().Find(rest)) return &found->gameObject();
    }
    return nullptr;
  });
  return true;
}

bool BuildScene(Resources& resources, const ComponentRegistry& registry, std::string_view sceneName, Scene& scene) {
  // Scenes only come from scenes/, so a template of the same name is never taken for one.
  std::string name = "scenes/" + std::string(sceneName);
  std::shared_ptr<const nlohmann::json> document = resources.LoadJson(name);
  if (!document) return false;
  return BuildSceneFromJson(registry, *document, scene, DocumentLabel(resources, name));
}

// Nothing is loaded here; the document is looked up when the builder is called. The name is moved
// into the closure, while `resources` and `registry` are held by reference.
SceneManager::SceneBuilder MakeSceneBuilder(Resources& resources, const ComponentRegistry& registry,
                                            std::string sceneName) {
  return [&resources, &registry, sceneName = std::move(sceneName)](Scene& scene) {
    return BuildScene(resources, registry, sceneName, scene);
  };
}

std::vector<std::string> ReadBuildList(Resources& resources) {
  std::shared_ptr<const nlohmann::json> settings = resources.LoadJson("settings");
  if (!settings) return {};
  auto scenes = settings->is_object() ? settings->find("scenes") : settings->end();
  if (!settings->is_object() || scenes == settings->end() || !scenes->is_array()) {
    Log::Error("settings.json: \"scenes\" should be a list of scene names");
    return {};
  }
  std::vector<std::string> names;
  for (const nlohmann::json& entry : *scenes) {
    // A skipped entry would shift every later build index, so one bad entry spoils the list.
    if (!entry.is_string() || entry.get_ref<const std::string&>().empty()) {
      // Earlier entries were all accepted, so the number of names so far is the index of the bad
      // one: in ["Menu", 7] it reports entry 1.
      Log::Error("settings.json: \"scenes\" entry {} is not a scene name: {}", names.size(), DescribeJson(entry));
      return {};
    }
    names.push_back(entry.get<std::string>());
  }
  if (names.empty()) Log::Error("settings.json: \"scenes\" lists no scenes");
  return names;
}

bool LoadBuildList(SceneManager& scenes, Resources& resources, const ComponentRegistry& registry) {
  std::vector<std::string> names = ReadBuildList(resources);
  if (names.empty()) return false;  // already reported
  std::vector<SceneManager::BuildEntry> entries;
  for (std::string& name : names) {
    // The builder takes its own copy of the name, so this has to come before the next line moves
    // the name away.
    SceneManager::SceneBuilder builder = MakeSceneBuilder(resources, registry, name);
    entries.push_back({std::move(name), std::move(builder)});
  }
  // Handed over in one call after all entries are ready, so an unusable settings document leaves
  // the previous list in place.
  scenes.SetBuildList(std::move(entries));
  return true;
}

}  // namespace engine
