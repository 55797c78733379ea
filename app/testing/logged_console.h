#pragma once
// Installs the console logger and captures the console for a scope.
#include <memory>

#include "shell/log/logger.h"
#include "platform/core/console.h"

namespace cv {

struct LoggedConsole {
  LoggedConsole() { Logger::Install(std::make_shared<ConsoleLogger>()); }
  ~LoggedConsole() { Logger::Install(nullptr); }
  bool Contains(std::string_view fragment) const { return capture.Contains(fragment); }
  ScopedConsoleCapture capture;
};

}  // namespace cv
