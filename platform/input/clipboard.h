#pragma once
// The system clipboard. Without a window the text stays in this process;
// the drawing back end installs the real one while its window is open.
#include <functional>
#include <string>

namespace cv {

class Clipboard {
 public:
  static void SetText(const std::string& text);
  static std::string GetText();

  struct Backend {
    std::function<void(const std::string&)> set;
    std::function<std::string()> get;
  };
  // Empty functions put back the in-process clipboard.
  static void SetBackend(Backend backend);
};

}  // namespace cv
