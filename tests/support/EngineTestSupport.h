/*
 * Runs an engine application on a headless backend, frame by frame under a test's control, and
 * records which hooks its components receive. Frames drives Step, and a Recorder appends to a
 * journal the caller supplies, so recorders sharing one journal show their calls in a single
 * order.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/loop/Application.h"
#include "engine/loop/HeadlessBackend.h"
#include "engine/object/Component.h"
#include "engine/object/Scene.h"
#include "engine/object/SceneManager.h"

namespace enginetest {

// A headless application whose backend the test can still reach for scripted events.
struct HeadlessApp {
  explicit HeadlessApp(uint64_t seed = 1) {
    auto owned = std::make_unique<engine::HeadlessBackend>();
    // Taken before the move below, which leaves `owned` null; the application receives ownership,
    // so this pointer must never be deleted here.
    backend = owned.get();
    app = std::make_unique<engine::Application>(std::move(owned), seed);
  }
  engine::Scene& scene() { return engine::SceneManager::Of(*app).Active(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) app->Step();
  }

  engine::HeadlessBackend* backend;
  std::unique_ptr<engine::Application> app;
};

// Writes "name.Hook" into a shared journal for every hook the engine calls.
class Recorder : public engine::Component {
  ENGINE_COMPONENT(Recorder)

 public:
  Recorder(std::vector<std::string>* journal, std::string label) : journal_(journal), label_(std::move(label)) {}

  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override {
    Note("Update");
    // Runs after the note, so whatever the callback journals follows "label.Update"; an empty
    // callback is skipped.
    if (onUpdate) onUpdate(*this);
  }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationFocus(bool focused) override { Note(focused ? "Focus" : "Unfocus"); }
  void OnApplicationQuit() override { Note("Quit"); }

  std::function<void(Recorder&)> onUpdate;

 private:
  void Note(const char* hook) { journal_->push_back(label_ + "." + hook); }
  // Not owned: the journal must outlive every hook call.
  std::vector<std::string>* journal_;
  std::string label_;
};

}  // namespace enginetest
