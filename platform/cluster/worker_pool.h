#pragma once
// A fixed set of threads running queued work in order of arrival. Stopping
// waits for queued and running work up to a deadline; threads still busy
// after it are left to finish on their own (their state outlives the pool).
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace cv::velmora {

class WorkerPool {
 public:
  using Work = std::function<void()>;

  explicit WorkerPool(std::size_t threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // False once stopping has begun; the work is then not run.
  bool Post(Work work);
  // True when every thread ended within the deadline.
  bool Stop(std::chrono::milliseconds deadline);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace cv::velmora
