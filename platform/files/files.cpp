/*
 * Finds the app data and asset folders and reads and writes files in them, whole or as JSON. Names
 * pass through AppDataFile or AssetFile, which refuse unsafe ones with a log line before a path is
 * built; the calls that take a full path go directly to the file functions. Asynchronous reads run
 * on one worker thread and deliver their result through MainThreadQueue. The two folder paths are
 * shared state behind one mutex.
 */
#include "platform/files/files.h"

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "platform/core/console.h"
#include "platform/core/main_thread_queue.h"
#include "platform/files/atomic_file.h"
#include "platform/files/file_names.h"
#include "platform/text/format.h"

namespace cv {

namespace {

// An empty path means not chosen yet; the getters then fill in the default.
struct Paths {
  std::mutex mutex;
  std::filesystem::path appData;
  std::filesystem::path assets;
};

Paths& GetPaths() {
  static Paths p;
  return p;
}

// A variable that is set but empty counts as unset, so the search goes on to the next choice and
// ends at the system's temporary folder.
std::filesystem::path DefaultAppData() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "corvantis";
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local" / "share" / "corvantis";
  }
  return std::filesystem::temp_directory_path() / "corvantis";
}

// Tries the environment variable, then the folder of the running program, found through Linux's
// /proc link, and last a path relative to the working directory.
std::filesystem::path DefaultAssets() {
  if (const char* env = std::getenv("CORVANTIS_ASSETS"); env && *env) return env;
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return exe.parent_path() / "assets";
  return "assets";
}

// One background thread for asset reads, joined at exit.
class AssetReader {
 public:
  static AssetReader& Instance() {
    static AssetReader reader;
    return reader;
  }
  void Post(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      // The thread starts with the first job, so a program that never reads in the background has
      // none. Holding the lock keeps two first callers from starting two.
      if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
      jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
  }
  // A job already running is finished before the join returns; jobs still queued are dropped
  // without running.
  ~AssetReader() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (stop_) return;
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      // Unlocked while the job runs, so that Post can add more jobs during a slow read.
      lock.unlock();
      job();
      lock.lock();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::thread thread_;
  bool stop_ = false;
};

void Refuse(std::string_view kind, std::string_view name) {
  Console::LogError(Format("[Files] Refused unsafe {0} name \"{1}\"", kind, name));
}

}  // namespace

void Files::SetAppDataPath(std::filesystem::path path) {
  auto& p = GetPaths();
  std::lock_guard lock(p.mutex);
  p.appData = std::move(path);
}

// The default is worked out on first use and kept, so later changes to the environment have no
// effect; setting an empty path brings the default back. The result is a copy, since another
// thread may replace the path once the lock is released.
std::filesystem::path Files::AppDataPath() {
  auto& p = GetPaths();
  std::lock_guard lock(p.mutex);
  if (p.appData.empty()) p.appData = DefaultAppData();
  return p.appData;
}

void Files::SetAssetsPath(std::filesystem::path path) {
  auto& p = GetPaths();
  std::lock_guard lock(p.mutex);
  p.assets = std::move(path);
}

std::filesystem::path Files::AssetsPath() {
  auto& p = GetPaths();
  std::lock_guard lock(p.mutex);
  if (p.assets.empty()) p.assets = DefaultAssets();
  return p.assets;
}

std::optional<std::filesystem::path> Files::AppDataFile(std::string_view name) {
  if (!IsSafeFileName(name)) {
    Refuse("file", name);
    return std::nullopt;
  }
  return AppDataPath() / std::string(name);
}

std::optional<std::string> Files::ReadAppData(std::string_view name) {
  auto file = AppDataFile(name);
  if (!file) return std::nullopt;
  // No error text is asked for, so an absent file and an unreadable one look the same to the
  // caller and nothing is logged here.
  return ReadWholeFile(*file);
}

bool Files::WriteAppData(std::string_view name, std::string_view content) {
  auto file = AppDataFile(name);
  if (!file) return false;
  std::string error;
  if (!WriteFileAtomic(*file, content, &error)) {
    Console::LogError(Format("[Files] Write failed: {0}", error));
    return false;
  }
  return true;
}

bool Files::DeleteAppData(std::string_view name) {
  auto file = AppDataFile(name);
  if (!file) return false;
  std::error_code ec;
  // False also when there was no such file, so it does not by itself mean that the deletion
  // failed.
  return std::filesystem::remove(*file, ec);
}

bool Files::AppDataExists(std::string_view name) {
  auto file = AppDataFile(name);
  std::error_code ec;
  // A refused name gives false before the disk is asked, and so does a folder of that name.
  return file && std::filesystem::is_regular_file(*file, ec);
}

std::optional<std::filesystem::path> Files::AssetFile(std::string_view relativePath) {
  if (!IsSafeRelativePath(relativePath)) {
    Refuse("asset", relativePath);
    return std::nullopt;
  }
  return AssetsPath() / std::string(relativePath);
}

std::optional<std::string> Files::ReadAsset(std::string_view relativePath) {
  auto file = AssetFile(relativePath);
  if (!file) return std::nullopt;
  return ReadWholeFile(*file);
}

void Files::ReadAssetAsync(std::string_view relativePath, std::function<void(std::optional<std::string>)> done) {
  auto file = AssetFile(relativePath);
  if (!file) {
    // A refusal is queued as well, so done does not run inside this call and callers see the same
    // order of events as for a real read.
    MainThreadQueue::Instance().Post([done = std::move(done)] {
      if (done) done(std::nullopt);
    });
    return;
  }
  // The full path is fixed here, so a later SetAssetsPath does not redirect a read that is already
  // queued. The lambdas are mutable so that the callback and the content can be moved on instead
  // of copied.
  AssetReader::Instance().Post([path = *file, done = std::move(done)]() mutable {
    auto content = ReadWholeFile(path);
    MainThreadQueue::Instance().Post([done = std::move(done), content = std::move(content)]() mutable {
      if (done) done(std::move(content));
    });
  });
}

void Files::ReadFileAsync(const std::filesystem::path& file,
                          std::function<void(std::optional<std::string> content, std::string error)> done) {
  AssetReader::Instance().Post([file, done = std::move(done)]() mutable {
    std::string error;
    auto content = ReadWholeFile(file, &error);
    // Keeps the rule that missing content comes with a non-empty error, so callers may test either
    // one.
    if (!content && error.empty()) error = "cannot read " + file.string();
    MainThreadQueue::Instance().Post(
        [done = std::move(done), content = std::move(content), error = std::move(error)]() mutable {
          if (done) done(std::move(content), std::move(error));
        });
  });
}

// Parse errors end here: the exception becomes a log line naming the source, and the caller gets
// nullopt.
std::optional<nlohmann::json> Files::ParseJson(std::string_view text, std::string_view source) {
  try {
    return nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& e) {
    Console::LogError(Format("[Files] Invalid JSON in {0}: {1}", source, e.what()));
    return std::nullopt;
  }
}

std::optional<nlohmann::json> Files::ReadJson(const std::filesystem::path& file) {
  auto text = ReadWholeFile(file);
  if (!text) return std::nullopt;
  return ParseJson(*text, file.string());
}

// The text is complete in memory before the file is touched, and the atomic write keeps the old
// file if it fails. A negative indent gives compact JSON on one line.
bool Files::WriteJson(const std::filesystem::path& file, const nlohmann::json& value, int indent) {
  // Invalid UTF-8 in a string is replaced rather than throwing halfway.
  std::string text = value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string error;
  if (!WriteFileAtomic(file, text, &error)) {
    Console::LogError(Format("[Files] Write failed: {0}", error));
    return false;
  }
  return true;
}

}  // namespace cv
