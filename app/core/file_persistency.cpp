/*
 * Keeps JSON objects in files under one base path. A name is first resolved to a path, or refused
 * if it contains a separator or ".."; the serializer then converts between object and text, and a
 * write reaches its target through a temporary file and a rename. Serializer exceptions and failed
 * system calls come back as messages in the result.
 */
#include "app/core/file_persistency.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace cv {

namespace {

// Reads the global errno, so it has to run before any clean-up call that could overwrite it.
std::string Errno(const std::string& what, const std::string& path) {
  return "[FilePersistency] " + what + " " + path + ": " + std::strerror(errno);
}

// Writes the whole text to a temporary file beside `path`, flushes it to the
// disk and renames it over `path`.
std::string WriteAtomically(const std::string& path, const std::string& text) {
  static std::atomic<unsigned> counter{0};
  // The process id and the counter keep concurrent writers of one path on separate temporaries.
  // Staying in the same directory matters because rename cannot cross file systems.
  const std::string temp = path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
  // Only the owner may read or write the file, and the rename carries that mode over to `path`.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return Errno("Cannot create", temp);
  std::size_t written = 0;
  while (written < text.size()) {
    // A write may take only part of the text, so the next round resumes at `written`; a call
    // interrupted by a signal is simply repeated.
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::string error = Errno("Cannot write", temp);
      ::close(fd);
      ::unlink(temp.c_str());
      return error;
    }
    written += static_cast<std::size_t>(n);
  }
  // Flushing comes before the rename, since otherwise a crash could leave `path` naming a file
  // whose text never reached the disk.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    std::string error = Errno("Cannot flush", temp);
    ::unlink(temp.c_str());
    return error;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    std::string error = Errno("Cannot replace", path);
    ::unlink(temp.c_str());
    return error;
  }
  // An empty message means success.
  return {};
}

}  // namespace

std::string JsonSerializer::SerializeObject(const Json& object) { return object.dump(settings_.indent); }

Json JsonSerializer::DeserializeObject(std::string_view text) { return Json::parse(text); }

FilePersistency::FilePersistency(std::string filepath, std::shared_ptr<ISerializer> serializer)
    : filepath_(std::move(filepath)),
      serializer_(serializer ? std::move(serializer) : std::make_shared<JsonSerializer>()) {}

bool FilePersistency::IsValidFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find("..") != std::string_view::npos) return false;
  // The explicit length 3 keeps the NUL character in the set; without it the view would end before
  // the NUL.
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::optional<std::string> FilePersistency::Resolve(std::string_view name) const {
  // An empty name stands for the base path itself, used as a single file.
  if (name.empty()) return filepath_;
  if (!IsValidFileName(name)) return std::nullopt;
  return filepath_ + "/" + std::string(name);
}

ReadResult<Json> FilePersistency::ReadJson(std::string_view name) {
  auto path = Resolve(name);
  if (!path) return {std::nullopt, "[FilePersistency] Refused file name: " + std::string(name)};
  std::error_code ec;
  // An absent file gives neither value nor error, which sets it apart from a failed read.
  if (!std::filesystem::exists(*path, ec)) return {std::nullopt, {}};
  std::ifstream in(*path, std::ios::binary);
  if (!in) return {std::nullopt, Errno("Cannot open", *path)};
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return {std::nullopt, Errno("Cannot read", *path)};
  try {
    return {serializer_->DeserializeObject(text.str()), {}};
  } catch (const std::exception& e) {
    return {std::nullopt, "[FilePersistency] Cannot parse " + *path + ": " + e.what()};
  }
}

WriteResult FilePersistency::WriteJson(std::string_view name, const Json& object) {
  auto path = Resolve(name);
  if (!path) return {"[FilePersistency] Refused file name: " + std::string(name)};
  std::string text;
  try {
    text = serializer_->SerializeObject(object);
  } catch (const std::exception& e) {
    return {std::string("[FilePersistency] Cannot serialise: ") + e.what()};
  }
  return {WriteAtomically(*path, text)};
}

}  // namespace cv
