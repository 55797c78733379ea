/*
 * Sends each line to the installed sink, or to stderr with a short prefix for warnings and errors
 * when there is none. One mutex is held while a sink runs and while it is replaced, so a sink must
 * not call back into Console. A scoped capture stores lines through its own sink and reinstates
 * the previous one when destroyed.
 */
#include "platform/core/console.h"

#include <cstdio>
#include <mutex>

namespace cv {

namespace {
std::mutex& SinkMutex() {
  static std::mutex m;
  return m;
}
Console::Sink& CurrentSink() {
  static Console::Sink sink;
  return sink;
}
}  // namespace

void Console::Write(ConsoleChannel channel, std::string_view line) {
  std::lock_guard lock(SinkMutex());
  auto& sink = CurrentSink();
  if (sink) {
    sink(channel, line);
    return;
  }
  const char* tag = channel == ConsoleChannel::Error ? "E " : channel == ConsoleChannel::Warning ? "W " : "";
  // A string_view need not be null-terminated, so its length is passed as the precision.
  std::fprintf(stderr, "%s%.*s\n", tag, static_cast<int>(line.size()), line.data());
}

Console::Sink Console::SetSink(Sink sink) {
  std::lock_guard lock(SinkMutex());
  auto previous = std::move(CurrentSink());
  CurrentSink() = std::move(sink);
  return previous;
}

ScopedConsoleCapture::ScopedConsoleCapture() {
  previous_ = Console::SetSink([this](ConsoleChannel c, std::string_view text) {
    lines_.push_back({c, std::string(text)});
  });
}

ScopedConsoleCapture::~ScopedConsoleCapture() { Console::SetSink(std::move(previous_)); }

bool ScopedConsoleCapture::Contains(std::string_view fragment) const {
  for (auto& l : lines_)
    if (l.text.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace cv
