#pragma once
// Whole-file reads that do not block the main thread, as frame-stepped
// routines.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/routine.h"

namespace cv {

class FileUtils {
 public:
  // The path as a file URL: unchanged when it starts with "file://" or
  // "jar:", else "file://" in front.
  static std::string AppendFileProtocol(std::string_view path);
  // Reads the whole file off the main thread; `onComplete(text, error)` runs
  // once on the main thread when the read ends: no error on success, the
  // system's reason when it failed (text is then empty).
  static Routine LoadAsync(std::string path,
                           std::function<void(const std::string& text, const std::optional<std::string>& error)>
                               onComplete);

 private:
  // What the background read hands back; touched on the main thread only.
  struct Fetch {
    bool done = false;
    std::string text;
    std::optional<std::string> error;
  };
};

}  // namespace cv
