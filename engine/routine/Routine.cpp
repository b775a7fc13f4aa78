/*
 * Runs coroutines on the frame clock. A Wait object writes its condition into the coroutine's
 * promise on suspending, and the two passes read it there to decide whom to resume. Stopping or
 * finishing only marks an entry dead; Cleanup destroys the frame once no routine is running and no
 * pass is under way.
 */
#include "engine/routine/Routine.h"

#include <algorithm>
#include <exception>

#include "engine/log/Log.h"

namespace engine {

// Returning normally takes the coroutine to its final suspend point, so Resume finds it done and
// retires it.
void Routine::promise_type::unhandled_exception() {
  // A failing routine ends alone; the game goes on.
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error("Routine ended by an exception: {}", e.what());
  } catch (...) {
    Log::Error("Routine ended by an unknown exception");
  }
}

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = other.handle_;
    other.handle_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

namespace Wait {

void Seconds::await_suspend(Routine::Handle h) const {
  auto& p = h.promise();
  const RoutineClock& t = p.scheduler->time();
  p.wait = RoutineWait::Seconds;
  p.until = t.time + seconds;
  // The pass asks for a later frame than this one, so even a wait of 0 seconds does not resume in
  // the same frame.
  p.frame = t.frameCount;
}

void RealSeconds::await_suspend(Routine::Handle h) const {
  auto& p = h.promise();
  const RoutineClock& t = p.scheduler->time();
  p.wait = RoutineWait::RealSeconds;
  p.until = t.realtimeSinceStartup + seconds;
  p.frame = t.frameCount;
}

void NextFrame::await_suspend(Routine::Handle h) const {
  auto& p = h.promise();
  p.wait = RoutineWait::NextFrame;
  p.frame = p.scheduler->time().frameCount + 1;
}

void EndOfFrame::await_suspend(Routine::Handle h) const {
  auto& p = h.promise();
  p.wait = RoutineWait::EndOfFrame;
  // Asked for in frame 10, this resumes at the end of frame 10, but from within that pass only in
  // frame 11.
  p.frame = p.scheduler->time().frameCount + (p.scheduler->InEndOfFramePass() ? 1 : 0);
}

void Until::await_suspend(Routine::Handle h) {
  auto& p = h.promise();
  p.wait = RoutineWait::Until;
  // The scheduler polls the predicate through the promise, so it moves there.
  p.predicate = std::move(predicate);
}

}  // namespace Wait

RoutineScheduler::~RoutineScheduler() {
  for (auto& e : entries_) e.handle.destroy();
}

// Gives an empty handle when the routine already finished in its first run.
RoutineHandle RoutineScheduler::Start(const Component& owner, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return {};
  uint64_t id = nextId_++;
  h.promise().scheduler = this;
  h.promise().id = id;
  entries_.push_back({id, &owner, h, false});
  Resume(entries_.size() - 1);
  Cleanup();
  return IsRunning({id}) ? RoutineHandle{id} : RoutineHandle{};
}

// A routine may stop itself: it runs on to its next wait and is not resumed again. An empty handle
// matches nothing, as ids start at 1.
void RoutineScheduler::Stop(RoutineHandle handle) {
  for (auto& e : entries_) {
    if (e.id == handle.id && !e.dead) {
      e.dead = true;
      needsCleanup_ = true;
    }
  }
  Cleanup();
}

void RoutineScheduler::StopAll(const Component& owner) {
  if (entries_.empty()) return;
  for (auto& e : entries_) {
    if (e.owner == &owner && !e.dead) {
      e.dead = true;
      needsCleanup_ = true;
    }
  }
  Cleanup();
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return e.id == handle.id && !e.dead && !e.handle.done(); });
}

std::size_t RoutineScheduler::Count() const {
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.dead && !e.handle.done(); }));
}

void RoutineScheduler::Wake(uint64_t id) {
  for (auto& e : entries_) {
    if (e.id == id && !e.dead) e.handle.promise().woken = true;
  }
}

void RoutineScheduler::Resume(std::size_t index) {
  Entry& e = entries_[index];
  // Routines can start others, so resumes nest; the outer id is put back afterwards.
  uint64_t outer = running_;
  running_ = e.id;
  // Copied, because `e` may dangle once the routine has started another.
  Routine::Handle h = e.handle;
  h.promise().wait = RoutineWait::None;
  h.promise().woken = false;
  h.resume();
  running_ = outer;
  // The vector may have grown during the resume; look the entry up again.
  if (h.done()) {
    for (auto& x : entries_) {
      if (x.handle == h) x.dead = true;
    }
    needsCleanup_ = true;
  }
}

void RoutineScheduler::ResumeFramePass() {
  ++passDepth_;
  // Routines started during the pass have already run to their first wait and are left for the
  // next pass.
  std::size_t n = entries_.size();
  for (std::size_t i = 0; i < n && i < entries_.size(); ++i) {
    if (entries_[i].dead) continue;
    auto& p = entries_[i].handle.promise();
    bool ready = false;
    switch (p.wait) {
      case RoutineWait::Seconds:
        // The small tolerance absorbs rounding in the summed clock.
        ready = time_.frameCount > p.frame && time_.time + 1e-9 >= p.until;
        break;
      case RoutineWait::RealSeconds:
        ready = time_.frameCount > p.frame && time_.realtimeSinceStartup + 1e-9 >= p.until;
        break;
      case RoutineWait::NextFrame:
        ready = time_.frameCount >= p.frame;
        break;
      case RoutineWait::Until:
        ready = p.predicate && p.predicate();
        break;
      case RoutineWait::External:
        ready = p.woken;
        break;
      case RoutineWait::EndOfFrame:
      case RoutineWait::None:
        break;
    }
    // The predicate may have stopped this very routine.
    if (ready && !entries_[i].dead) Resume(i);
  }
  --passDepth_;
  Cleanup();
}

void RoutineScheduler::ResumeEndOfFramePass() {
  inEndPass_ = true;
  ++passDepth_;
  std::size_t n = entries_.size();
  for (std::size_t i = 0; i < n && i < entries_.size(); ++i) {
    if (entries_[i].dead) continue;
    auto& p = entries_[i].handle.promise();
    if (p.wait == RoutineWait::EndOfFrame && time_.frameCount >= p.frame) Resume(i);
  }
  inEndPass_ = false;
  --passDepth_;
  Cleanup();
}

void RoutineScheduler::Cleanup() {
  // Entries are only erased outside passes and resumes, so indices stay valid there.
  if (!needsCleanup_ || running_ != 0 || passDepth_ != 0) return;
  // Reset before any frame is destroyed: a destructor that stops another routine sets it again and
  // runs a nested Cleanup on the already shortened list.
  needsCleanup_ = false;
  // Destroying a frame runs its locals' destructors, which may stop further routines; collect
  // first, then destroy.
  std::vector<Routine::Handle> doomed;
  auto it = std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
    if (!e.dead) return false;
    doomed.push_back(e.handle);
    return true;
  });
  entries_.erase(it, entries_.end());
  for (auto h : doomed) h.destroy();
}

}  // namespace engine
