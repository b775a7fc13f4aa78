#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/loop/World.h"
#include "engine/object/Scene.h"

namespace engine {

class Application;

// The loaded scenes: one active scene (by build index) and the scene of objects that survive
// loads. Loads requested during a frame happen at its end; the old scene is torn down first.
// It is the world the application's frame loop drives.
class SceneManager : public World {
 public:
  // The application's scenes, made (empty, with no build list) on first use.
  static SceneManager& Of(Application& app);

  // Fills a freshly created scene; false when the scene could not be built (it stays empty).
  using SceneBuilder = std::function<bool(Scene&)>;
  struct BuildEntry {
    std::string name;
    SceneBuilder build;
  };

  explicit SceneManager(Application& app);
  ~SceneManager() override;

  void SetBuildList(std::vector<BuildEntry> scenes) { buildList_ = std::move(scenes); }
  int SceneCountInBuild() const { return static_cast<int>(buildList_.size()); }

  Scene& Active() { return *active_; }
  Scene& Persistent() { return *persistent_; }

  // Queued for the end of the frame; false for an index outside the build list.
  bool LoadScene(int buildIndex);
  bool ReloadActive() { return LoadScene(active_->BuildIndex()); }
  // Loads at once; for start-up and tests, never from inside a hook.
  bool LoadSceneNow(int buildIndex);
  bool HasPendingLoad() const { return pending_.has_value(); }
  void ProcessPendingLoad();

  // Keeps a root object (and its subtree) alive across scene loads.
  void DontDestroyOnLoad(GameObject& object);

  // Both loaded scenes, surviving objects first.
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    if (T* found = persistent_->FindObjectOfType<T>(includeInactive)) return found;
    return active_->FindObjectOfType<T>(includeInactive);
  }
  template <class F>
  void ForEachScene(F&& f) {
    f(*persistent_);
    f(*active_);
  }

  void RunPendingStarts() override;
  void RunFixedUpdate() override;
  void RunUpdate() override;
  void RunLateUpdate() override;
  void EndFrame(double time) override;
  void ApplicationFocus(bool focused) override;
  void ApplicationQuit() override;
  void TearDown() override;

 private:
  Application& app_;
  std::vector<BuildEntry> buildList_;
  std::unique_ptr<Scene> persistent_;
  std::unique_ptr<Scene> active_;
  std::optional<int> pending_;
};

}  // namespace engine
