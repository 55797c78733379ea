#pragma once
// The per-frame dispatcher's queue: one lock guards the pending list, held
// only to append or to swap the list into the batch that the main thread then
// runs. Work dispatched while a batch runs waits for the next frame.
#include <functional>
#include <mutex>
#include <vector>

namespace cv {

class DispatchQueue {
 public:
  using Action = std::function<void()>;

  // Any thread. A missing action adds nothing.
  void Push(Action action);
  // Main thread: runs everything pushed before the call, each through
  // SafeInvoke. Returns how many ran.
  std::size_t RunBatch();
  std::size_t Pending() const;

  // An action that throws is reported on the console and the batch goes on.
  static void SafeInvoke(const Action& action);

  // Main thread. Delayed actions count scaled game time from the moment they
  // are scheduled; they run outside SafeInvoke, after the frame's batch, in
  // the first frame whose time reaches their due time and at the earliest in
  // the frame after the one that scheduled them.
  void Schedule(float seconds, Action action);
  // One frame: time moves on by deltaTime, the batch runs, then due timers.
  void Tick(double deltaTime);
  std::size_t Scheduled() const { return timers_.size(); }

 private:
  mutable std::mutex lock_;
  std::vector<Action> actions_;
  std::vector<Action> actionsCopy_;  // only the main thread touches it

  struct Timer {
    double due;
    Action action;
  };
  double time_ = 0;
  std::vector<Timer> timers_;
  std::vector<Timer> starting_;  // scheduled during this frame
};

}  // namespace cv
