#pragma once
// The main thread of a chat test: stands in for the per-frame dispatcher
// with a manual clock. Work dispatched from any thread waits for the next
// RunFrame; delayed work waits until Advance has moved the clock past it.
// RunFrame also drains the platform's main-thread queue (HTTP completions).
#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include "shell/core/thread_dispatcher.h"

namespace cv::chat_testing {

class TestMainThread final : public IThreadDispatcher {
 public:
  using IThreadDispatcher::Dispatch;
  TestMainThread();
  ~TestMainThread() override;

  void Dispatch(Action action) override;
  void DispatchAfter(float seconds, Action action) override;

  // Runs what is due now (work posted meanwhile waits for the next frame).
  void RunFrame();
  // Moves the clock on, then runs a frame.
  void Advance(double seconds);
  double Now() const;
  // Frames with the clock moving `stepSeconds` each, until `done` holds or
  // the (real-time) bound is up.
  bool PumpUntil(const std::function<bool()>& done, double stepSeconds = 0.5,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20));

 private:
  struct Delayed {
    double due;
    Action action;
  };
  mutable std::mutex mutex_;
  std::vector<Action> pending_;
  std::vector<Delayed> delayed_;
  double now_ = 0;
};

}  // namespace cv::chat_testing
