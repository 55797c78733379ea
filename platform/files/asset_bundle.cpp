/*
 * Reads bundle files on one worker thread and finishes each request through the main thread's
 * queue. LoadFromFileAsync turns the name into a path and posts the request; the worker picks a
 * job, reads it and queues Complete, and a refused name goes straight to a queued Complete. The
 * job list is shared under a mutex, and progress and priority are atomic. The done flag, bytes and
 * callbacks have no lock, so they must be touched on the main thread alone.
 */
#include "platform/files/asset_bundle.h"

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/core/console.h"
#include "platform/core/main_thread_queue.h"
#include "platform/files/files.h"

namespace cv {

// One worker reads the queued requests, the highest priority first (start
// order among equals).
class AssetBundleReader {
 public:
  static AssetBundleReader& Instance() {
    static AssetBundleReader reader;
    return reader;
  }

  void Post(AssetBundleRequestPtr request, std::filesystem::path file) {
    {
      std::lock_guard lock(mutex_);
      // Started by the first Post, under the lock, so two callers cannot both start a thread.
      if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
      queue_.push_back({std::move(request), std::move(file)});
    }
    wake_.notify_one();
  }

  ~AssetBundleReader() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

 private:
  struct Job {
    AssetBundleRequestPtr request;
    std::filesystem::path file;
  };

  void Run() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      // Priorities are compared at the moment of picking, so SetPriority still counts while a
      // request waits. max_element returns the first of equal maxima: with 0, 5, 5 the earlier 5
      // goes first.
      auto next = std::max_element(queue_.begin(), queue_.end(), [](const Job& a, const Job& b) {
        return a.request->priority() < b.request->priority();
      });
      Job job = std::move(*next);
      queue_.erase(next);
      // The file is read without the lock, so Post does not wait for the disk.
      lock.unlock();
      Read(job);
      lock.lock();
    }
  }

  static void Read(const Job& job) {
    constexpr std::size_t kChunk = 64 * 1024;
    std::ifstream in(job.file, std::ios::binary);
    std::error_code ec;
    auto size = std::filesystem::file_size(job.file, ec);
    bool ok = in.good() && !ec;
    std::string bytes;
    if (ok) {
      bytes.reserve(size);
      std::vector<char> buffer(kChunk);
      while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        bytes.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
        // Held at 0.99 until Complete stores 1: a 256 KiB file shows 0.25, 0.5, 0.75, 0.99. An
        // empty file skips the division.
        if (size > 0) job.request->progress_.store(std::min(0.99f, static_cast<float>(bytes.size()) / size));
      }
      // Reaching the end of the file also sets the fail bit, so eof tells a full read from a
      // broken one.
      ok = in.eof();
    }
    if (!ok) Console::LogError("[AssetBundle] Could not read " + job.request->path());
    MainThreadQueue::Instance().Post(
        [request = job.request, ok, bytes = std::move(bytes)]() mutable { request->Complete(ok, std::move(bytes)); });
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Job> queue_;
  std::thread thread_;
  bool stop_ = false;
};

AssetBundleRequestPtr AssetBundleRequest::LoadFromFileAsync(std::string_view relativePath, int priority) {
  auto request = std::make_shared<AssetBundleRequest>(std::string(relativePath), priority);
  auto file = Files::AssetFile(relativePath);
  if (!file) {
    // Refused names (logged by Files) still complete, on the main thread.
    MainThreadQueue::Instance().Post([request] { request->Complete(false, {}); });
    return request;
  }
  AssetBundleReader::Instance().Post(request, *file);
  return request;
}

void AssetBundleRequest::OnCompleted(std::function<void(AssetBundleRequest&)> callback) {
  if (!callback) return;
  if (done_) {
    callback(*this);
    return;
  }
  callbacks_.push_back(std::move(callback));
}

void AssetBundleRequest::Complete(bool ok, std::string bytes) {
  if (done_) return;
  ok_ = ok;
  bytes_ = std::move(bytes);
  progress_.store(1.0f);
  done_ = true;
  // The list is moved out before the loop; a callback that calls OnCompleted finds done_ set and
  // runs the new one at once, leaving the loop's list unchanged.
  auto callbacks = std::move(callbacks_);
  callbacks_.clear();
  for (auto& callback : callbacks) callback(*this);
}

}  // namespace cv
