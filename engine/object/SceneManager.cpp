#include "engine/object/SceneManager.h"

#include "engine/log/Log.h"

namespace engine {

SceneManager::SceneManager(Application& app)
    : app_(app),
      persistent_(std::make_unique<Scene>(app, "DontDestroyOnLoad", -1)),
      active_(std::make_unique<Scene>(app, "Untitled", -1)) {}

SceneManager::~SceneManager() {
  active_.reset();
  persistent_.reset();
}

bool SceneManager::LoadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= SceneCountInBuild()) {
    Log::Error("Scene with build index {} is not in the build list ({} scenes)", buildIndex, SceneCountInBuild());
    return false;
  }
  pending_ = buildIndex;
  return true;
}

bool SceneManager::LoadSceneNow(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= SceneCountInBuild()) {
    Log::Error("Scene with build index {} is not in the build list ({} scenes)", buildIndex, SceneCountInBuild());
    return false;
  }
  pending_.reset();
  // The old scene is gone, hooks and all, before anything of the new one exists.
  active_->DestroyAllImmediate();
  active_.reset();
  const BuildEntry& entry = buildList_[static_cast<std::size_t>(buildIndex)];
  active_ = std::make_unique<Scene>(app_, entry.name, buildIndex);
  bool ok = true;
  {
    Scene::ConstructionBatch batch(*active_);
    ok = entry.build ? entry.build(*active_) : true;
  }
  if (!ok) Log::Error("Scene '{}' (build index {}) failed to load", entry.name, buildIndex);
  return ok;
}

void SceneManager::ProcessPendingLoad() {
  if (!pending_) return;
  int index = *pending_;
  LoadSceneNow(index);
}

void SceneManager::DontDestroyOnLoad(GameObject& object) {
  GameObject* root = &object;
  if (object.ParentObject() != nullptr) {
    Log::Warning("DontDestroyOnLoad only works for root objects; keeping the root of '{}'", object.Name());
    root = &object.transform().Root().gameObject();
  }
  if (&root->scene() == persistent_.get()) return;
  root->scene().MoveSubtree(*root, *persistent_);
}

}  // namespace engine
