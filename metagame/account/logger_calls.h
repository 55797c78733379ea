#pragma once
// Formatted log lines to a given logger (the account code is handed its
// logger rather than reaching for the installed one).
#include <string_view>
#include <utility>

#include "shell/log/logger.h"

namespace cv {

template <typename... A>
void LogErrorTo(ILogger& logger, std::string_view message, A&&... args) {
  const FormatArg list[] = {FormatArg(std::forward<A>(args))..., FormatArg()};
  logger.LogError(message, LogArgs(list, sizeof...(A)));
}

template <typename... A>
void LogDebugTo(ILogger& logger, std::string_view message, A&&... args) {
  const FormatArg list[] = {FormatArg(std::forward<A>(args))..., FormatArg()};
  logger.LogDebug(message, LogArgs(list, sizeof...(A)));
}

}  // namespace cv
