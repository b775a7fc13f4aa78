/*
 * Keeps two scenes side by side, a persistent one and an active one, and passes the frame phases
 * on to both, the persistent scene first. LoadScene only records a build index; EndFrame empties
 * the destroy queues and then carries out the load, so a requested load does not replace a scene
 * whose phase is still running. A load swaps out the active scene alone, which is why objects
 * moved into the persistent scene survive it.
 */
#include "engine/object/SceneManager.h"

#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/object/Component.h"

namespace engine {

SceneManager& SceneManager::Of(Application& app) {
  // The cast gives null both when the application has no world and when its world is of another
  // type; either way a new manager takes that place.
  if (auto* scenes = dynamic_cast<SceneManager*>(app.GetWorld())) return *scenes;
  auto scenes = std::make_unique<SceneManager>(app);
  SceneManager& ref = *scenes;
  app.SetWorld(std::move(scenes));
  return ref;
}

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
  // A later request in the same frame replaces an earlier one: LoadScene(1) followed by
  // LoadScene(2) loads only 2.
  pending_ = buildIndex;
  return true;
}

bool SceneManager::LoadSceneNow(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= SceneCountInBuild()) {
    Log::Error("Scene with build index {} is not in the build list ({} scenes)", buildIndex, SceneCountInBuild());
    return false;
  }
  // Cleared before the old scene's hooks run, so a LoadScene called from one of them stays queued
  // for the next ProcessPendingLoad.
  pending_.reset();
  // The old scene is gone, hooks and all, before anything of the new one exists; its hooks still
  // find it as the active scene while they run.
  active_->DestroyAllImmediate();
  active_.reset();
  const BuildEntry& entry = buildList_[static_cast<std::size_t>(buildIndex)];
  active_ = std::make_unique<Scene>(app_, entry.name, buildIndex);
  bool ok = true;
  {
    // Closes with this block, so the new objects wake even when the builder returned false.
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


// The active scene goes first, so its hooks can still reach the surviving objects.
void SceneManager::TearDown() {
  active_->DestroyAllImmediate();
  persistent_->DestroyAllImmediate();
}

void SceneManager::RunPendingStarts() {
  ForEachScene([](Scene& s) { s.RunPendingStarts(); });
}

void SceneManager::RunFixedUpdate() {
  ForEachScene([](Scene& s) { s.RunFixedUpdate(); });
}

void SceneManager::RunUpdate() {
  ForEachScene([](Scene& s) { s.RunUpdate(); });
}

void SceneManager::RunLateUpdate() {
  ForEachScene([](Scene& s) { s.RunLateUpdate(); });
}

void SceneManager::EndFrame(double time) {
  ForEachScene([time](Scene& s) { s.ProcessDestroyQueue(time); });
  ProcessPendingLoad();
}

void SceneManager::ApplicationFocus(bool focused) {
  ForEachScene([focused](Scene& s) { s.Broadcast([focused](Component& c) { c.OnApplicationFocus(focused); }); });
}

void SceneManager::ApplicationQuit() {
  ForEachScene([](Scene& s) { s.Broadcast([](Component& c) { c.OnApplicationQuit(); }); });
}

}  // namespace engine
