#pragma once
// A child process of a test: a server or a helper program, started with its
// output in a log file and stopped by its process id.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace cv::cluster_testing {

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess() { Stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // argv[0] is looked up in PATH. stdout and stderr are appended to logPath.
  // The child is killed when the thread that started it ends, so a crashed
  // test leaves no server behind.
  bool Start(const std::vector<std::string>& argv, const std::string& logPath, std::string* error);
  bool Running();
  pid_t Pid() const { return pid_; }
  const std::string& LogPath() const { return logPath_; }
  std::string Log() const;

  // SIGTERM, then SIGKILL when the process has not ended after `grace`.
  void Stop(std::chrono::milliseconds grace = std::chrono::seconds(5));
  // SIGKILL at once: the process gets no chance to clean up.
  void Kill();

 private:
  bool WaitExit(std::chrono::milliseconds timeout);

  pid_t pid_ = -1;
  std::string logPath_;
};

// A fresh folder under TMPDIR (or /tmp), removed with everything in it.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace cv::cluster_testing
