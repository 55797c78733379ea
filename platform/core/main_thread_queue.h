#pragma once
// Work handed to the main thread from any thread. The runtime drains the queue
// once per frame, at a frame boundary, running a copied batch so that work
// posted while draining runs next frame. Until a runtime drains it, posted
// work waits in the queue.
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace cv {

class MainThreadQueue {
 public:
  using Work = std::function<void()>;

  // The process-wide queue the runtime drains.
  static MainThreadQueue& Instance();
  MainThreadQueue();

  void Post(Work work);
  // Runs every item posted before the call; returns how many ran. An item that
  // throws is reported through the handler and the rest still run.
  std::size_t Drain();
  std::size_t Pending() const;

  // The thread that drains is the main thread.
  void SetMainThread(std::thread::id id);
  bool IsMainThread() const;

  using ErrorHandler = std::function<void(const std::exception&)>;
  void SetErrorHandler(ErrorHandler handler);

 private:
  mutable std::mutex mutex_;
  std::vector<Work> pending_;
  std::vector<Work> running_;
  std::thread::id mainThread_;
  ErrorHandler onError_;
};

}  // namespace cv
