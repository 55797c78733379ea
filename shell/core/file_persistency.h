#pragma once
// One object kept as a JSON text file. The relative forms take a bare file
// name inside the folder `filepath`; names with separators or ".." are
// refused. Writes go through a temporary file and a rename, so a crash leaves
// the old file or the new one, never a torn one. Failures (unreadable file,
// text that does not parse, a stored object of another shape) come back as
// an error in the result, never as an exception.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/json.h"

namespace cv {

class ISerializer {
 public:
  virtual ~ISerializer() = default;
  virtual std::string SerializeObject(const Json& object) = 0;
  // Throws Json::exception for text that is not JSON.
  virtual Json DeserializeObject(std::string_view text) = 0;
};

class JsonSerializer final : public ISerializer {
 public:
  struct SerializerSettings {
    int indent = -1;  // -1: compact, the library's plain default
  };
  JsonSerializer() = default;
  explicit JsonSerializer(SerializerSettings settings) : settings_(settings) {}
  std::string SerializeObject(const Json& object) override;
  Json DeserializeObject(std::string_view text) override;

 private:
  SerializerSettings settings_;
};

template <typename T>
struct ReadResult {
  std::optional<T> value;  // none when the file does not exist
  std::string error;       // empty on success
  bool Ok() const { return error.empty(); }
};

struct WriteResult {
  std::string error;
  bool Ok() const { return error.empty(); }
};

class IFilePersistency {
 public:
  virtual ~IFilePersistency() = default;
  // An empty name means `filepath` itself.
  virtual ReadResult<Json> ReadJson(std::string_view name) = 0;
  virtual WriteResult WriteJson(std::string_view name, const Json& object) = 0;

  template <typename T>
  ReadResult<T> Read() {
    return Convert<T>(ReadJson({}));
  }
  template <typename T>
  ReadResult<T> Read(std::string_view name) {
    if (name.empty()) return {std::nullopt, "[FilePersistency] Empty file name"};
    return Convert<T>(ReadJson(name));
  }
  template <typename T>
  WriteResult Write(const T& object) {
    return WriteJson({}, Json(object));
  }
  template <typename T>
  WriteResult Write(std::string_view name, const T& object) {
    if (name.empty()) return {"[FilePersistency] Empty file name"};
    return WriteJson(name, Json(object));
  }

 private:
  template <typename T>
  static ReadResult<T> Convert(ReadResult<Json> raw) {
    if (!raw.Ok() || !raw.value) return {std::nullopt, std::move(raw.error)};
    try {
      return {raw.value->template get<T>(), {}};
    } catch (const Json::exception& e) {
      return {std::nullopt, std::string("[FilePersistency] Stored object has another shape: ") + e.what()};
    }
  }
};

class FilePersistency final : public IFilePersistency {
 public:
  explicit FilePersistency(std::string filepath, std::shared_ptr<ISerializer> serializer = nullptr);
  // Files written with `fileMode` (0600 for secrets only the player's account may read).
  FilePersistency(std::string filepath, std::shared_ptr<ISerializer> serializer, unsigned fileMode);
  ReadResult<Json> ReadJson(std::string_view name) override;
  WriteResult WriteJson(std::string_view name, const Json& object) override;
  const std::string& Path() const { return filepath_; }

  // A bare file name: not empty, not "." or "..", no "/" or "\\", no NUL.
  static bool IsValidFileName(std::string_view name);

 private:
  // filepath, or filepath + "/" + name; none for a refused name.
  std::optional<std::string> Resolve(std::string_view name) const;

  std::string filepath_;
  std::shared_ptr<ISerializer> serializer_;
  unsigned fileMode_ = 0644;
};

}  // namespace cv
