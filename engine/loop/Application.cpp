#include "engine/loop/Application.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/log/Log.h"

namespace engine {

int NextTypeSlot() {
  static std::atomic<int> next{0};
  return next++;
}

Application::Application(std::unique_ptr<Backend> backend, uint64_t seed)
    : backend_(std::move(backend)),
      random_(seed),
      prefs_(std::make_unique<PrefsStore>()),
      routines_(std::make_unique<RoutineScheduler>()),
      mainQueue_(std::make_shared<MainThreadQueue>()) {
  time_.fixedDeltaTime = static_cast<float>(fixedStep_);
  live_.push_back(this);
  current_ = this;  // what is set up next belongs to it
}

Application::~Application() {
  // The closing scenes' hooks reach this application's state, whichever one ran last.
  Application* previous = current_;
  current_ = this;
  // Our own workers finish first; the scenes then close with their hooks, and outside work
  // that completes later finds no queue to land in.
  workers_.reset();
  // Before the services: closing scenes still kill their tweens and bodies.
  if (world_) world_->TearDown();
  world_.reset();
  prefs_.reset();  // saves what the closing scenes wrote
  // Answers handed over below may still write a value; it goes to memory and nowhere else.
  prefs_ = std::make_unique<PrefsStore>();
  // What the closing scenes left waiting on outside work goes on until it is done or told that
  // it never will be: answers already queued are handed over while the services still stand,
  // and the services, closing, fail what they still had in hand into the same queue. Nothing is
  // left suspended for good, and nothing posted later finds a queue to land in.
  DrainQueue();
  systems_.clear();
  services_.clear();
  DrainQueue();
  mainQueue_.reset();
  routines_.reset();
  for (auto& callback : destroyedCallbacks_) callback();
  live_.erase(std::find(live_.begin(), live_.end(), this));
  // The one that ran before takes over again; when that was this one, the latest still alive.
  current_ = previous != this ? previous : live_.empty() ? nullptr : live_.back();
}

void Application::DrainQueue() {
  // Bounded: an action that keeps reposting itself must not hold the exit up.
  for (int round = 0; round < 100 && mainQueue_->Pending() != 0; ++round) mainQueue_->Drain();
}

WorkerPool& Application::Workers() {
  if (!workers_) workers_ = std::make_unique<WorkerPool>(2);
  return *workers_;
}

void Application::SetFixedDeltaTime(double seconds) {
  if (seconds <= 0.0) return;
  fixedStep_ = seconds;
  time_.fixedDeltaTime = static_cast<float>(seconds);
}

double Application::FrameDuration() const {
  if (targetFrameRate_ > 0) return 1.0 / targetFrameRate_;
  return backend_->IsHeadless() ? 1.0 / 60.0 : 0.0;
}

void Application::HandleEvents() {
  events_.clear();
  backend_->PollEvents(events_);
  for (AppEvent& e : injected_) events_.push_back(std::move(e));
  injected_.clear();
  for (const AppEvent& e : events_) {
    switch (e.type) {
      case AppEventType::Quit:
        if (!quitRequestHandler_ || quitRequestHandler_()) quitRequested_ = true;
        break;
      case AppEventType::FocusGained:
        if (world_) world_->ApplicationFocus(true);
        break;
      case AppEventType::FocusLost:
        if (world_) world_->ApplicationFocus(false);
        break;
      default:
        break;  // input and size changes are read by the systems
    }
  }
}

void Application::AdvanceClock() {
  frameStart_ = backend_->Now();
  double unscaled;
  if (backend_->IsHeadless()) {
    // Exactly one frame of the target rate, so headless runs repeat bit for bit.
    unscaled = FrameDuration();
  } else if (lastFrameStart_ < 0.0) {
    unscaled = FrameDuration() > 0.0 ? FrameDuration() : 1.0 / 60.0;
  } else {
    unscaled = frameStart_ - lastFrameStart_;
  }
  lastFrameStart_ = frameStart_;
  unscaled = std::clamp(unscaled, 0.0, static_cast<double>(time_.maximumDeltaTime));
  double scaled = unscaled * time_.timeScale;

  ++time_.frameCount;
  time_.unscaledDeltaTime = static_cast<float>(unscaled);
  time_.deltaTime = static_cast<float>(scaled);
  time_.unscaledTime += unscaled;
  time_.time += scaled;
  time_.realtimeSinceStartup = frameStart_;
  accumulator_ += scaled;
  routines_->SetClock({time_.frameCount, time_.time, time_.realtimeSinceStartup});
}

void Application::FixedSteps() {
  time_.stepsThisFrame = 0;
  const double epsilon = 1e-9;
  while (accumulator_ + epsilon >= fixedStep_) {
    if (time_.stepsThisFrame >= time_.maxStepsPerFrame) {
      // Behind by more than the cap: let the game slow down rather than spiral.
      accumulator_ = std::fmod(accumulator_, fixedStep_);
      break;
    }
    accumulator_ -= fixedStep_;
    if (accumulator_ < 0.0) accumulator_ = 0.0;
    ++time_.stepsThisFrame;
    time_.inFixedStep = true;
    float frameDelta = time_.deltaTime;
    time_.deltaTime = static_cast<float>(fixedStep_);
    if (world_) world_->RunFixedUpdate();
    ForEachSystem([this](FrameSystem& system) { system.OnFixedStep(*this); });
    time_.fixedTime += fixedStep_;
    time_.deltaTime = frameDelta;
    time_.inFixedStep = false;
  }
  time_.interpolation = static_cast<float>(std::clamp(accumulator_ / fixedStep_, 0.0, 1.0));
}

void Application::Step() {
  if (quitDone_) return;
  current_ = this;
  HandleEvents();
  AdvanceClock();
  mainQueue_->Drain();
  ForEachSystem([this](FrameSystem& system) { system.OnFrameStart(*this); });

  if (world_) world_->RunPendingStarts();
  FixedSteps();
  if (world_) {
    world_->RunPendingStarts();
    world_->RunUpdate();
  }
  routines_->ResumeFramePass();
  ForEachSystem([this](FrameSystem& system) { system.OnAnimate(*this); });
  ForEachSystem([this](FrameSystem& system) { system.OnUpdate(*this); });
  if (world_) world_->RunLateUpdate();

  backend_->BeginFrame();
  ForEachSystem([this](FrameSystem& system) { system.OnRender(*this); });
  backend_->Present();

  routines_->ResumeEndOfFramePass();
  if (world_) world_->EndFrame(time_.time);
  ForEachSystem([this](FrameSystem& system) { system.OnFrameEnd(*this); });

  if (quitRequested_) {
    if (world_) world_->ApplicationQuit();
    quitDone_ = true;
    return;
  }
  double duration = FrameDuration();
  if (duration > 0.0) {
    // Frames keep to a fixed schedule of slots: a wake-up a little early or late does not move
    // the next slot, so one coarse sleep holds the pace. A frame that started a whole slot late
    // starts the schedule again from itself.
    double slot = frameSlot_ >= 0.0 ? frameSlot_ : frameStart_;
    double next = slot + duration;
    if (next <= frameStart_) next = frameStart_ + duration;
    frameSlot_ = next;
    backend_->WaitUntil(next);
  }
}

void Application::Shutdown() {
  if (quitDone_) return;
  current_ = this;
  if (world_) world_->ApplicationQuit();
  quitDone_ = true;
}

void Application::Run(int64_t maxFrames) {
  for (int64_t frame = 0; !quitDone_ && (maxFrames < 0 || frame < maxFrames); ++frame) Step();
}

}  // namespace engine
