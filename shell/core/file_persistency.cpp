/*
 * Turns JSON values into text files and back, handing failures to the caller as text in the
 * result. Reading and writing both start at Resolve, which yields a path or refuses the name
 * before the disk is touched. The text form comes from the serializer given at construction, or
 * from a JsonSerializer when none is given.
 */
#include "shell/core/file_persistency.h"

#include <filesystem>
#include <system_error>

#include "platform/files/atomic_file.h"
#include "platform/files/file_names.h"

namespace cv {

std::string JsonSerializer::SerializeObject(const Json& object) { return object.dump(settings_.indent); }

Json JsonSerializer::DeserializeObject(std::string_view text) { return Json::parse(text); }

FilePersistency::FilePersistency(std::string filepath, std::shared_ptr<ISerializer> serializer)
    : filepath_(std::move(filepath)),
      serializer_(serializer ? std::move(serializer) : std::make_shared<JsonSerializer>()) {}

FilePersistency::FilePersistency(std::string filepath, std::shared_ptr<ISerializer> serializer, unsigned fileMode)
    : FilePersistency(std::move(filepath), std::move(serializer)) {
  // Assigned in the body because a delegating constructor cannot also initialise members.
  fileMode_ = fileMode;
}

bool FilePersistency::IsValidFileName(std::string_view name) {
  // The extra test refuses ".." anywhere in the name, so "a..b" is turned down as well.
  return IsSafeFileName(name) && name.find("..") == std::string_view::npos;
}

std::optional<std::string> FilePersistency::Resolve(std::string_view name) const {
  if (name.empty()) return filepath_;
  if (!IsValidFileName(name)) return std::nullopt;
  return filepath_ + "/" + std::string(name);
}

ReadResult<Json> FilePersistency::ReadJson(std::string_view name) {
  auto path = Resolve(name);
  if (!path) return {std::nullopt, "[FilePersistency] Refused file name: " + std::string(name)};
  std::error_code ec;
  // The error_code form does not throw. If the check itself fails it yields false, and the caller
  // gets the same answer as for a missing file: Ok() with no value.
  if (!std::filesystem::exists(*path, ec)) return {std::nullopt, {}};
  std::string error;
  auto text = ReadWholeFile(*path, &error);
  if (!text) return {std::nullopt, "[FilePersistency] Cannot read " + *path + ": " + error};
  // The parser's own message quotes the text it stopped at, which may be a
  // secret (the credentials file); only the position is reported.
  try {
    return {serializer_->DeserializeObject(*text), {}};
  } catch (const Json::parse_error& e) {
    return {std::nullopt, "[FilePersistency] Cannot parse " + *path + ": not JSON at byte " + std::to_string(e.byte)};
  } catch (const std::exception&) {
    return {std::nullopt, "[FilePersistency] Cannot parse " + *path + ": not JSON"};
  }
}

WriteResult FilePersistency::WriteJson(std::string_view name, const Json& object) {
  auto path = Resolve(name);
  if (!path) return {"[FilePersistency] Refused file name: " + std::string(name)};
  std::string text;
  try {
    // The whole text is built before the file is opened, so a serializer that throws leaves the
    // stored file as it was.
    text = serializer_->SerializeObject(object);
  } catch (const std::exception& e) {
    return {std::string("[FilePersistency] Cannot serialise: ") + e.what()};
  }
  std::string error;
  if (!WriteFileAtomic(*path, text, &error, fileMode_)) return {"[FilePersistency] Cannot write " + *path + ": " + error};
  return {};
}

}  // namespace cv
