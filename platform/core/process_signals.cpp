#include "platform/core/process_signals.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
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
  std::map<int, std::pair<int, ProcessSignals::Handler>> handlers;  // by token
  std::set<int> installed;
  int nextToken = 1;
  bool started = false;

  static Watchers& Get() {
    // Never destroyed: the watcher thread outlives static destruction.
    static Watchers* watchers = new Watchers;
    return *watchers;
  }

  void StartLocked() {
    if (started) return;
    if (pipe(g_pipe) != 0) return;
    started = true;
    std::thread([this] {
      for (;;) {
        unsigned char byte = 0;
        ssize_t n = read(g_pipe[0], &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        Dispatch(byte);
      }
    }).detach();
  }

  void Dispatch(int signal) {
    std::vector<ProcessSignals::Handler> run;
    {
      std::lock_guard lock(mutex);
      for (auto& [token, entry] : handlers)
        if (entry.first == signal) run.push_back(entry.second);
    }
    for (auto& handler : run) handler(signal);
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
  std::lock_guard lock(w.mutex);
  w.handlers.erase(token);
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
