#pragma once
// Termination signals (SIGTERM, SIGINT) turned into calls on a watcher
// thread, where ordinary code may run: the signal handler itself only writes
// the signal number to a pipe. Several handlers may watch one signal; each
// is called for every delivery, in the order they were added.
#include <functional>

namespace cv {

class ProcessSignals {
 public:
  using Handler = std::function<void(int signal)>;

  // Installs the process's handler for `signal` on first use and starts the
  // watcher thread. Returns a token for Unwatch.
  static int Watch(int signal, Handler handler);
  static void Unwatch(int token);

  // Runs the handlers of `signal` on the watcher thread as if it had been
  // delivered (tests, and callers that relay a request).
  static void Raise(int signal);
};

}  // namespace cv
