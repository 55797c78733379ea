/*
 * Reads whole files and replaces them in one step, using POSIX calls. A write fills a temporary
 * next to the target, flushes and closes it, and only then renames it; a failure on the way
 * removes the temporary and leaves the target alone. The temporary's name carries the writer's
 * process id, which RemoveStaleTemporaries later uses to tell leftovers from writes in progress.
 */
#include "platform/files/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <cstdlib>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace cv {

namespace {

// Reads errno, so call it right after the failed call, before another one can change it.
std::string ErrnoText(const char* what, const std::filesystem::path& p) {
  return std::string(what) + " " + p.string() + ": " + std::strerror(errno);
}

// write may take fewer bytes than offered: if 4 of 10 go out, the loop offers the remaining 6. A
// signal before any byte was written just means another try.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

}  // namespace

bool WriteFileAtomic(const std::filesystem::path& file, std::string_view content, std::string* error,
                     unsigned mode) {
  static std::atomic<unsigned> counter{0};
  std::filesystem::path dir = file.parent_path();
  if (dir.empty()) dir = ".";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    Fail(error, "cannot create " + dir.string() + ": " + ec.message());
    return false;
  }
  // Unique per process and call, so two writers never share a temporary.
  std::filesystem::path temp = file;
  // Gives names such as save.json.tmp-4321-0. Staying in the target's folder keeps the rename
  // within one file system, where it is atomic.
  temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) {
    Fail(error, ErrnoText("cannot create", temp));
    return false;
  }
  bool ok = WriteAll(fd, content);
  if (!ok) Fail(error, ErrnoText("cannot write", temp));
  // The data must be on the disk before the rename, or a crash could leave the new name on an
  // incomplete file.
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    Fail(error, ErrnoText("cannot flush", temp));
  }
  // close stands first in the condition so that it runs after a failed write too, while the first
  // error text is kept.
  if (::close(fd) != 0 && ok) {
    ok = false;
    Fail(error, ErrnoText("cannot close", temp));
  }
  if (ok && ::rename(temp.c_str(), file.c_str()) != 0) {
    ok = false;
    Fail(error, ErrnoText("cannot replace", file));
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // The rename itself is durable once the folder is flushed.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

int RemoveStaleTemporaries(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::path dir = file.parent_path().empty() ? "." : file.parent_path();
  std::string prefix = file.filename().string() + ".tmp-";
  int removed = 0;
  for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    // strtol stops at the dash before the counter. Zero and negative numbers are skipped because
    // kill would take them as process groups.
    long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
    if (pid <= 0) continue;
    // Signal 0 sends nothing and just asks whether the process exists. ESRCH alone means it is
    // gone; EPERM, for example, means it lives under another user.
    if (pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    std::error_code removeError;
    if (std::filesystem::remove(it->path(), removeError)) ++removed;
  }
  return removed;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::string* error) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Fail(error, ErrnoText("cannot open", file));
    return std::nullopt;
  }
  std::string out;
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(error, ErrnoText("cannot read", file));
      ::close(fd);
      return std::nullopt;
    }
    // Zero bytes means the end of the file, so an empty file gives an empty string, not nullopt.
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

}  // namespace cv
