#pragma once
// The engine's console: three channels, written from any thread. By default
// lines go to stderr; tests and tools install a sink of their own.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cv {

enum class ConsoleChannel { Information, Warning, Error };

class Console {
 public:
  using Sink = std::function<void(ConsoleChannel, std::string_view)>;

  static void Log(std::string_view line) { Write(ConsoleChannel::Information, line); }
  static void LogWarning(std::string_view line) { Write(ConsoleChannel::Warning, line); }
  static void LogError(std::string_view line) { Write(ConsoleChannel::Error, line); }
  static void Write(ConsoleChannel channel, std::string_view line);

  // Replaces the sink; an empty function restores the default stderr sink.
  // Returns the previous sink so a scope can put it back.
  static Sink SetSink(Sink sink);
};

// Installs a capturing sink for a scope (tests).
class ScopedConsoleCapture {
 public:
  struct Line {
    ConsoleChannel channel;
    std::string text;
  };
  ScopedConsoleCapture();
  ~ScopedConsoleCapture();
  const std::vector<Line>& Lines() const { return lines_; }
  bool Contains(std::string_view fragment) const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<Line> lines_;
  Console::Sink previous_;
};

}  // namespace cv
