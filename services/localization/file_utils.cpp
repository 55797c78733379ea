/*
 * Turns a callback-style background read into a routine that looks once per frame whether the
 * result has arrived, then reports text or error.
 */
#include "services/localization/file_utils.h"

#include <memory>

#include "platform/files/files.h"

namespace cv {

std::string FileUtils::AppendFileProtocol(std::string_view path) {
  if (path.starts_with("file://") || path.starts_with("jar:")) return std::string(path);
  return "file://" + std::string(path);
}

Routine FileUtils::LoadAsync(std::string path,
                             std::function<void(const std::string& text, const std::optional<std::string>& error)>
                                 onComplete) {
  // Shared by the read's callback and this routine, so whichever finishes last still has valid
  // storage.
  auto fetch = std::make_shared<Fetch>();
  const std::string url = AppendFileProtocol(path);
  if (url.starts_with("file://")) {
    Files::ReadFileAsync(url.substr(7), [fetch](std::optional<std::string> content, std::string error) {
      if (content) fetch->text = std::move(*content);
      else fetch->error = std::move(error);
      fetch->done = true;
    });
  } else {
    // Files inside an application package: this platform ships none.
    fetch->error = "Cannot read " + url + " on this platform";
    fetch->done = true;
  }
  const std::function<bool()> done = [fetch] { return fetch->done; };
  co_await WaitUntil(done);
  if (onComplete) onComplete(fetch->text, fetch->error);
}

}  // namespace cv
