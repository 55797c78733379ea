/*
 * Worker threads share one State, whose single mutex guards the queue, the stop flag and the count
 * of live threads. Post queues work and wakes one thread, which takes the front item and runs it
 * unlocked. Stop makes later posts fail, wakes the threads to drain the queue, and waits for the
 * count to reach zero or the deadline to pass before joining or detaching them.
 */
#include "platform/cluster/worker_pool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace cv::velmora {

struct WorkerPool::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  std::deque<Work> queue;
  std::vector<std::thread> threads;
  std::size_t running = 0;  // threads not yet ended
  bool stopping = false;
};

WorkerPool::WorkerPool(std::size_t threads) : state_(std::make_shared<State>()) {
  if (threads == 0) threads = 1;
  state_->running = threads;
  for (std::size_t i = 0; i < threads; ++i) {
    state_->threads.emplace_back([state = state_] {
      std::unique_lock lock(state->mutex);
      for (;;) {
        state->wake.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
        if (state->queue.empty()) break;  // stopping and drained
        Work work = std::move(state->queue.front());
        state->queue.pop_front();
        lock.unlock();
        try {
          work();
        } catch (...) {
          // Work reports its own failures; a stray exception must not end the thread.
        }
        // Destroys the captures while unlocked, so a captured object whose destructor calls Post
        // does not deadlock.
        work = nullptr;
        lock.lock();
      }
      --state->running;
      state->idle.notify_all();
    });
  }
}

// With a zero deadline, threads that have not ended yet are detached instead of holding up
// destruction.
WorkerPool::~WorkerPool() { Stop(std::chrono::milliseconds(0)); }

bool WorkerPool::Post(Work work) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) return false;
    state_->queue.push_back(std::move(work));
  }
  state_->wake.notify_one();
  return true;
}

bool WorkerPool::Stop(std::chrono::milliseconds deadline) {
  std::vector<std::thread> threads;
  bool done;
  {
    std::unique_lock lock(state_->mutex);
    state_->stopping = true;
    state_->wake.notify_all();
    done = state_->idle.wait_for(lock, deadline, [&] { return state_->running == 0; });
    // Emptying the shared list means a second Stop has no threads to join or detach again.
    threads.swap(state_->threads);
  }
  for (auto& thread : threads) {
    if (thread.get_id() == std::this_thread::get_id()) {
      thread.detach();  // stopped from one of its own tasks
    } else if (done) {
      thread.join();
    } else {
      thread.detach();
    }
  }
  return done;
}

}  // namespace cv::velmora
