#pragma once

// Scenes and templates authored as JSON documents.
//
// An object:
//
//   {
//     "name": "Paddle",                 required
//     "tag": "Player",                  default "Untagged"
//     "layer": 0,                       default 0
//     "active": true,                   default true
//     "position": [x, y, z],            local, default [0, 0, 0]; [x, y] means z = 0
//     "rotation": [x, y, z],            local Euler degrees, default [0, 0, 0]
//     "scale": [x, y, z],               local, default [1, 1, 1]
//     "components": [
//       {"type": "TypeName", "enabled": true, ...fields}
//     ],
//     "children": [ ...objects... ]
//   }
//
// A component entry names a registered type (ComponentRegistry); its other members are the
// fields the type declares in Reflect. "enabled" is optional and defaults to true. Transform
// is part of every object and is set through position, rotation and scale.
//
// A scene file (assets/scenes/<Name>.json):  {"name": "Game", "objects": [ ...root objects... ]}
// A template file: one root object.
//
// References (Ref fields) are object paths: names separated by "/" from the document's root.
// In a scene the first name is a root object's ("Game/Score"); in a template the path is
// relative to the template's root ("Barrel/Muzzle"), with "." for the root itself. A field that
// refers to a component gets the first component of the field's type on that object. null or ""
// leaves the field empty, in every document, as the write mode puts it. References are resolved once the whole document is built and before any Awake,
// so Awake already sees them; each Instantiate builds a fresh copy, and its references point
// into that copy.
//
// Nothing in a document throws or stops the build: unknown members and wrongly typed values
// are warnings (the field keeps its default); an unknown component type, a reference that leads
// nowhere or a malformed object is an error naming the document, and the rest is still built. A
// document nested deeper than kMaxJsonDepth (JsonText.h) is refused whole.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/object/SceneManager.h"

namespace engine {

class Application;

// A fresh copy of the template `templateName` (see Resources for how names are found), under
// `parent` or at the root of `scene`. Its hooks run once the whole copy exists. nullptr, with an
// error, when the template is missing or is not an object.
GameObject* Instantiate(Resources& resources, const ComponentRegistry& registry, std::string_view templateName,
                        Transform* parent, Scene& scene);
// The usual form: the application's own resources and registry, in the parent's scene or else
// the active one.
GameObject* Instantiate(Application& app, std::string_view templateName, Transform* parent = nullptr);
// The same from a document already in memory; `documentName` only names it in messages.
GameObject* InstantiateFromJson(const ComponentRegistry& registry, const nlohmann::json& document, Transform* parent,
                                Scene& scene, std::string_view documentName = "inline template");

// Builds the objects of scenes/<sceneName>.json into `scene`. False when the document is
// missing or not a scene; problems inside it are logged and the rest is built.
bool BuildScene(Resources& resources, const ComponentRegistry& registry, std::string_view sceneName, Scene& scene);
bool BuildSceneFromJson(const ComponentRegistry& registry, const nlohmann::json& document, Scene& scene,
                        std::string_view documentName);

// What SceneManager calls to fill the scene `sceneName`. `resources` and `registry` must
// outlive the build list the builder goes into.
SceneManager::SceneBuilder MakeSceneBuilder(Resources& resources, const ComponentRegistry& registry,
                                            std::string sceneName);

// The scene names in settings.json's "scenes" list; the position is the build index. Empty,
// with an error, when the list is missing, empty or holds anything but names.
std::vector<std::string> ReadBuildList(Resources& resources);
// Gives `scenes` one builder per name in settings.json. False (the list left as it was) when
// there are none.
bool LoadBuildList(SceneManager& scenes, Resources& resources, const ComponentRegistry& registry);

}  // namespace engine
