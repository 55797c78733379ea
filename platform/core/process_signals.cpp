#include "platform/core/process_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace cv {
namespace {

int g_pipe[2] = {-1, -1};

void OnSignal(int signal) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  // Nothing else is async-signal-safe here; a full pipe drops the repeat.
  [[maybe_unused]] ssize_t n = write(g_pipe[1], &byte, 1);
  errno = saved;
}

struct Watchers {
  std::mutex mutex;
  std::condition_variable handlerDone;
  std::map<int, std::pair<int, ProcessSignals::Handler>> handlers;  // by token
  std::set<int> installed;
  int nextToken = 1;
  int runningToken = 0;  // the handler being called on the watcher thread
  std::thread::id watcher;
  bool started = false;

  static Watchers& Get() {
    // Never destroyed: the watcher thread outlives static destruction.
    static Watchers* watchers = new Watchers;
    return *watchers;
  }

  void StartLocked() {
    if (started) return;
    if (pipe(g_pipe) != 0) return;
    // The handler must never wait: while a handler is busy, a flood of
    // signals fills the pipe and the repeats are dropped.
    fcntl(g_pipe[1], F_SETFL, fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);
    started = true;
    std::thread thread([this] {
      for (;;) {
        unsigned char byte = 0;
        ssize_t n = read(g_pipe[0], &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        Dispatch(byte);
      }
    });
    watcher = thread.get_id();
    thread.detach();
  }

  // Handlers run one at a time, outside the lock (they may Watch or Unwatch);
  // Unwatch waits for its own handler to return, so a handler never runs on
  // after its owner has gone.
  void Dispatch(int signal) {
    std::vector<int> tokens;
    {
      std::lock_guard lock(mutex);
      for (auto& [token, entry] : handlers)
        if (entry.first == signal) tokens.push_back(token);
    }
    for (int token : tokens) {
      ProcessSignals::Handler handler;
      {
        std::lock_guard lock(mutex);
        auto it = handlers.find(token);
        if (it == handlers.end()) continue;  // unwatched meanwhile
        handler = it->second.second;
        runningToken = token;
      }
      handler(signal);
      {
        std::lock_guard lock(mutex);
        runningToken = 0;
      }
      handlerDone.notify_all();
    }
  }
};

}  // namespace

int ProcessSignals::Watch(int signal, Handler handler) {
  Watchers& w = Watchers::Get();
  std::lock_guard lock(w.mutex);
  w.StartLocked();
  if (w.installed.insert(signal).second) {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
  }
  int token = w.nextToken++;
  w.handlers[token] = {signal, std::move(handler)};
  return token;
}

void ProcessSignals::Unwatch(int token) {
  Watchers& w = Watchers::Get();
  std::unique_lock lock(w.mutex);
  w.handlers.erase(token);
  // A handler that unwatches itself must not wait for itself.
  if (std::this_thread::get_id() == w.watcher) return;
  w.handlerDone.wait(lock, [&] { return w.runningToken != token; });
}

void ProcessSignals::Raise(int signal) {
  Watchers& w = Watchers::Get();
  {
    std::lock_guard lock(w.mutex);
    w.StartLocked();
  }
  OnSignal(signal);
}

}  // namespace cv
