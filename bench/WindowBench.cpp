// What a windowed frame costs: one seeded autopilot match drawn into a real window, frames back
// to back on a virtual 60 Hz clock (the game plays as paced, nothing sleeps), or with --paced on
// the wall clock at 60 frames a second, as the game runs. Prints the CPU time
// per frame of the whole process and of the main thread over the match, the time from the
// program's start (exec) to the first presented frame, and the peak resident memory.
//
//   build/bench/window_bench [--mode M] [--difficulty D] [--matches N] [--seed S] [--frames N] [--paced]
//                        [--renderer auto|software|accelerated]
#include <SDL.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/airhockey/AutoPilot.h"
#include "app/airhockey/CommandNames.h"
#include "app/airhockey/ScenarioRunner.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/loop/SdlBackend.h"
#include "engine/object/SceneManager.h"
#include "engine/render/Renderer2D.h"
#include "game/GameSetup.h"

namespace {

// Set by the program for its own second start, so the time to the first frame counts from exec.
constexpr const char* kExecEnv = "AIRHOCKEY_WINDOW_BENCH_EXEC_NS";

int64_t Nanoseconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// A window whose clock moves one frame at each wait instead of sleeping, so frames run back to
// back while the game sees the 60 Hz steps it is paced to; paced, it is the window's own clock.
class BenchWindow final : public engine::Backend {
 public:
  BenchWindow(bool paced, engine::WindowSettings settings) : window_(std::move(settings)), paced_(paced) {}
  bool IsHeadless() const override { return false; }
  bool Initialize() override { return window_.Initialize(); }
  void PollEvents(std::vector<engine::AppEvent>& out) override { window_.PollEvents(out); }
  double Now() override { return paced_ ? window_.Now() : clock_; }
  void WaitUntil(double time) override {
    if (paced_) {
      window_.WaitUntil(time);
    } else if (time > clock_) {
      clock_ = time;
    }
  }
  void BeginFrame() override { window_.BeginFrame(); }
  void LeaveClearingToRenderer() override { window_.LeaveClearingToRenderer(); }
  void Present() override {
    window_.Present();
    if (firstPresentNs_ == 0) {
      firstPresentNs_ = Nanoseconds(CLOCK_MONOTONIC);
      firstFrameProcessCpuNs_ = Nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
      firstFrameThreadCpuNs_ = Nanoseconds(CLOCK_THREAD_CPUTIME_ID);
    }
  }
  int Width() const override { return window_.Width(); }
  int Height() const override { return window_.Height(); }
  SDL_Renderer* Renderer() const override { return window_.Renderer(); }

  int64_t firstPresentNs_ = 0;
  int64_t firstFrameProcessCpuNs_ = 0;
  int64_t firstFrameThreadCpuNs_ = 0;

 private:
  engine::SdlBackend window_;
  bool paced_;
  double clock_ = 0.0;
};

void Usage(FILE* to) {
  std::fprintf(to,
               "usage: window_bench [options]\n"
               "  --mode M         %s (default one-player)\n"
               "  --difficulty D   %s (default hard)\n"
               "  --matches N      matches to play (default 1)\n"
               "  --seed S         seed of the random generator (default 1)\n"
               "  --frames N       stop after N frames even when the matches go on\n"
               "  --paced          keep to 60 frames a second of the wall clock, as the game does\n"
               "  --renderer R     auto, software or accelerated, as the game's flag (default auto)\n"
               "  --help           show this text\n"
               "When SDL_VIDEODRIVER or SDL_AUDIODRIVER is unset, it is set to offscreen or dummy, so the\n"
               "window opens on a machine without a display. The saved state stays in memory.\n",
               Choices(kModeNames).c_str(), Choices(kDifficultyNames).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // Start again through exec, with the moment of that exec passed on, so what the dynamic
  // loader and the libraries' start-up cost counts towards the first frame as in the game.
  // The CPU time spent before it (the first start's loading) is passed on too, to leave it out.
  const char* execNs = std::getenv(kExecEnv);
  if (execNs == nullptr) {
    std::string now = std::to_string(Nanoseconds(CLOCK_MONOTONIC)) + " " + std::to_string(Nanoseconds(CLOCK_PROCESS_CPUTIME_ID));
    setenv(kExecEnv, now.c_str(), 1);
    execv("/proc/self/exe", argv);
    std::perror("window_bench: could not start again");
    return 1;
  }
  char* rest = nullptr;
  const int64_t execAt = std::strtoll(execNs, &rest, 10);
  const int64_t cpuBeforeExec = std::strtoll(rest, nullptr, 10);
  unsetenv(kExecEnv);

  ScenarioRunner::Plan plan;
  plan.mode = Settings::GameMode::OnePlayer;
  plan.difficulty = Settings::Difficulty::Hard;
  uint64_t seed = 1;
  int64_t maxFrames = -1;
  bool paced = false;
  engine::WindowSettings settings;
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    bool hasValue = i + 1 < argc;
    if (flag == "--help" || flag == "-h") {
      Usage(stdout);
      return 0;
    } else if (flag == "--mode" && hasValue) {
      auto mode = FromName(kModeNames, argv[++i]);
      if (!mode) {
        Usage(stderr);
        return 2;
      }
      plan.mode = *mode;
    } else if (flag == "--difficulty" && hasValue) {
      auto difficulty = FromName(kDifficultyNames, argv[++i]);
      if (!difficulty) {
        Usage(stderr);
        return 2;
      }
      plan.difficulty = *difficulty;
    } else if (flag == "--matches" && hasValue) {
      plan.matches = std::max(1, std::atoi(argv[++i]));
    } else if (flag == "--seed" && hasValue) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (flag == "--renderer" && hasValue) {
      auto request = engine::RendererRequestFromName(argv[++i]);
      if (!request) {
        Usage(stderr);
        return 2;
      }
      settings.renderer = *request;
    } else if (flag == "--paced") {
      paced = true;
    } else if (flag == "--frames" && hasValue) {
      maxFrames = std::atoll(argv[++i]);
    } else {
      Usage(stderr);
      return 2;
    }
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  engine::Log::SetMinimumLevel(engine::LogLevel::Warning);

  auto backend = std::make_unique<BenchWindow>(paced, settings);
  BenchWindow& window = *backend;
  if (!window.Initialize()) {
    std::fprintf(stderr, "window_bench: no window could be opened\n");
    return 1;
  }
  engine::Application app(std::move(backend), seed);
  InstallGame(app);
  if (auto root = engine::Resources::FindAssetsRoot()) engine::Resources::Of(app).SetRoot(*root);
  engine::Renderer2D::Of(app);
  app.AddSystem(std::make_unique<AutoPilot>());
  int played = 0;
  ScenarioRunner& runner = app.AddSystem(std::make_unique<ScenarioRunner>(plan));
  runner.onResult = [&](const ScenarioRunner::Result&) { ++played; };
  if (!engine::LoadBuildList(engine::SceneManager::Of(app), engine::Resources::Of(app), engine::ComponentRegistry::Of(app)) ||
      !engine::SceneManager::Of(app).LoadSceneNow(0)) {
    return 1;
  }

  app.Step();  // the first frame, presented: the menu's start-up, then the match begins
  const int64_t firstFrame = app.time().frameCount;
  while (app.IsRunning() && (maxFrames < 0 || app.time().frameCount < maxFrames)) app.Step();
  const int64_t frames = app.time().frameCount - firstFrame;
  const int64_t processCpu = Nanoseconds(CLOCK_PROCESS_CPUTIME_ID) - window.firstFrameProcessCpuNs_;
  const int64_t threadCpu = Nanoseconds(CLOCK_THREAD_CPUTIME_ID) - window.firstFrameThreadCpuNs_;

  SDL_RendererInfo info{};
  const char* rendererName = SDL_GetRendererInfo(window.Renderer(), &info) == 0 ? info.name : "?";
  std::printf("window_bench: %s %s, seed %llu, %d of %d matches, %lld frames, renderer %s, window %dx%d%s\n",
              NameOf(kModeNames, plan.mode).c_str(), NameOf(kDifficultyNames, plan.difficulty).c_str(),
              static_cast<unsigned long long>(seed), played, plan.matches, static_cast<long long>(frames), rendererName,
              window.Width(), window.Height(), paced ? ", paced" : ", back to back");
  auto perFrame = [&](int64_t ns) { return frames > 0 ? static_cast<double>(ns) / 1000.0 / static_cast<double>(frames) : 0.0; };
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("| process CPU us per frame | main thread CPU us per frame | first frame ms after exec | start-up CPU ms | peak RSS MB |\n");
  std::printf("|---|---|---|---|---|\n");
  std::printf("| %.0f | %.0f | %.1f | %.1f | %.1f |\n", perFrame(processCpu), perFrame(threadCpu),
              static_cast<double>(window.firstPresentNs_ - execAt) / 1e6, static_cast<double>(window.firstFrameProcessCpuNs_ - cpuBeforeExec) / 1e6,
              usage.ru_maxrss / 1024.0);
  std::fflush(stdout);
  app.Shutdown();
  return 0;
}
