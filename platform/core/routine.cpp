/*
 * Steps coroutines from a frame loop. Start takes over a routine's handle and runs it to its first
 * wait; the co_await leaves a wait in the promise, and RunFrame and RunEndOfFrame test these waits
 * to choose what to Resume. Stopping a routine only marks its entry as finished. Compact destroys
 * the marked frames, and Start, the stop calls and the passes hold it back while depth_ is above
 * zero, so a routine can stop itself or others in the middle of a step.
 */
#include "platform/core/routine.h"

#include <algorithm>

#include "platform/core/console.h"

namespace cv {
namespace {
// Set by Resume only while a coroutine runs, which lets a promise find the scheduler that is
// stepping it.
thread_local RoutineScheduler* tScheduler = nullptr;
}

std::suspend_always Routine::promise_type::await_transform(Routine child) {
  RoutineScheduler* scheduler = tScheduler;
  RoutineId childId = 0;
  if (scheduler && scheduler->current_) {
    auto* self = scheduler->current_;
    childId = scheduler->Start(self->host, self->hostName, std::move(child), scheduler->time_, scheduler->realtime_);
  }
  if (childId == 0) {
    // Ended at once (or no scheduler): go on next frame.
    wait = {detail::RoutineWait::Kind::Frame, 0.0, 0.0, {}};
  } else {
    // Ids are never reused, so asking by id stays valid after the child's entry is gone. A stopped
    // child counts as ended too and lets the parent go on.
    wait = {detail::RoutineWait::Kind::Until, 0.0, 0.0,
            [scheduler, childId] { return !scheduler->IsRunning(childId); }};
  }
  return {};
}

RoutineScheduler::~RoutineScheduler() { Clear(); }

RoutineId RoutineScheduler::Start(const void* host, std::string hostName, Routine routine, double time,
                                  double realtime) {
  if (!routine.handle_) return 0;
  auto entry = std::make_unique<Entry>();
  entry->id = ++lastId_;
  entry->host = host;
  entry->hostName = std::move(hostName);
  // Empties the Routine so that its destructor does not destroy the frame now owned by the entry.
  entry->handle = std::exchange(routine.handle_, {});
  Entry& e = *entry;
  entries_.push_back(std::move(entry));
  RoutineId id = e.id;
  Resume(e, time, realtime);
  if (depth_ == 0) Compact();
  return IsRunning(id) ? id : 0;
}

void RoutineScheduler::Resume(Entry& e, double time, double realtime) {
  if (e.finished) return;
  auto& promise = e.handle.promise();
  promise.wait = {};
  time_ = time;
  realtime_ = realtime;
  // Saved and restored because a routine that starts another gets here again before its own step
  // is over.
  RoutineScheduler* prevScheduler = std::exchange(tScheduler, this);
  Entry* prevCurrent = std::exchange(current_, &e);
  ++depth_;
  e.running = true;
  e.handle.resume();
  e.running = false;
  --depth_;
  current_ = prevCurrent;
  tScheduler = prevScheduler;
  if (promise.error) {
    try {
      std::rethrow_exception(promise.error);
    } catch (const std::exception& ex) {
      Console::LogError("[Routine] Exception in a routine of '" + e.hostName + "': " + ex.what());
    } catch (...) {
      Console::LogError("[Routine] Exception in a routine of '" + e.hostName + "'");
    }
    promise.error = nullptr;
    e.finished = true;
    return;
  }
  if (e.handle.done()) {
    e.finished = true;
    return;
  }
  auto& w = promise.wait;
  // Deadlines count from the time of this step: a 0.5 s wait begun at 1.2 ends in the first pass
  // at 1.7 or later.
  if (w.kind == detail::RoutineWait::Kind::Seconds) w.deadline = time + w.seconds;
  if (w.kind == detail::RoutineWait::Kind::Realtime) w.deadline = realtime + w.seconds;
  if (w.kind == detail::RoutineWait::Kind::Frame) w.frame = frame_;
}

void RoutineScheduler::Stop(RoutineId id) {
  if (Entry* e = Find(id)) e->finished = true;
  if (depth_ == 0) Compact();
}

void RoutineScheduler::StopAll(const void* host) {
  for (auto& e : entries_)
    if (e->host == host) e->finished = true;
  if (depth_ == 0) Compact();
}

bool RoutineScheduler::IsRunning(RoutineId id) const {
  Entry* e = Find(id);
  return e && !e->finished;
}

std::size_t RoutineScheduler::Count() const {
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [](auto& e) { return !e->finished; }));
}

std::size_t RoutineScheduler::CountFor(const void* host) const {
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(),
                                                [host](auto& e) { return !e->finished && e->host == host; }));
}

RoutineScheduler::Entry* RoutineScheduler::Find(RoutineId id) const {
  for (auto& e : entries_)
    if (e->id == id) return e.get();
  return nullptr;
}

void RoutineScheduler::BeginFrame() {
  ++frame_;
  frameBegun_ = true;
}

void RoutineScheduler::RunFrame(double time, double realtime) {
  using Kind = detail::RoutineWait::Kind;
  if (!frameBegun_) ++frame_;
  frameBegun_ = false;
  ++depth_;
  // Routines started during this pass lie beyond count and are first tested in the next one.
  // Indexing is needed since such a start may reallocate the list.
  std::size_t count = entries_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Entry& e = *entries_[i];
    if (e.finished || e.running) continue;
    auto& w = e.handle.promise().wait;
    bool ready = false;
    switch (w.kind) {
      // If BeginFrame has raised frame_ to 5, a wait begun in that Update stores 5, and 5 < 5
      // holds it back; the next frame's 6 lets it go.
      case Kind::Frame: ready = w.frame < frame_; break;
      case Kind::Seconds: ready = time >= w.deadline; break;
      case Kind::Realtime: ready = realtime >= w.deadline; break;
      case Kind::Until:
      case Kind::Child:
        try {
          ready = w.predicate && w.predicate();
        } catch (const std::exception& ex) {
          Console::LogError("[Routine] Exception in a routine of '" + e.hostName + "': " + ex.what());
          e.finished = true;
        }
        break;
      case Kind::EndOfFrame:
      case Kind::None: break;
    }
    // The predicate may have stopped its own routine, hence the second look at finished.
    if (ready && !e.finished) Resume(e, time, realtime);
  }
  --depth_;
  if (depth_ == 0) Compact();
}

void RoutineScheduler::RunEndOfFrame(double time, double realtime) {
  ++depth_;
  std::size_t count = entries_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Entry& e = *entries_[i];
    if (e.finished || e.running) continue;
    if (e.handle.promise().wait.kind == detail::RoutineWait::Kind::EndOfFrame) Resume(e, time, realtime);
  }
  --depth_;
  if (depth_ == 0) Compact();
}

void RoutineScheduler::Compact() {
  // Frames are destroyed after the list is settled: a destructor of a local
  // inside a routine may start or stop routines.
  std::vector<std::unique_ptr<Entry>> dead;
  // A finished routine that is still running must stay, as only a suspended coroutine may be
  // destroyed.
  auto it = std::stable_partition(entries_.begin(), entries_.end(),
                                  [](const auto& e) { return !e->finished || e->running; });
  for (auto d = it; d != entries_.end(); ++d) dead.push_back(std::move(*d));
  entries_.erase(it, entries_.end());
  // Keeps Stop or Start, when called from those destructors, from entering Compact again.
  ++depth_;
  for (auto& e : dead) e->handle.destroy();
  --depth_;
}

void RoutineScheduler::Clear() {
  for (auto& e : entries_) e->finished = true;
  // Destructors may start new routines, so each round marks and destroys those as well.
  while (!entries_.empty()) {
    std::size_t before = entries_.size();
    Compact();
    for (auto& e : entries_) e->finished = true;
    if (entries_.size() == before) break;  // a running routine cleared us; it goes when it yields
  }
}

}  // namespace cv
