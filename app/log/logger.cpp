/*
 * Keeps the process-wide logger in one atomic slot and writes levelled lines to the console. A
 * console line passes the level check first, so a dropped one costs no formatting; then its
 * placeholders are renumbered, its arguments filled in and the logger's serialized fields
 * appended.
 */
#include "app/log/logger.h"

#include <cxxabi.h>

#include <typeinfo>

#include "platform/core/console.h"

namespace cv {

namespace {

// The slot starts with a NullLogger and Install swaps null for another, so Get has a logger to
// return at any time. A caller keeps its own shared reference, so a logger replaced meanwhile
// lives until that call ends.
std::atomic<std::shared_ptr<ILogger>>& Slot() {
  static std::atomic<std::shared_ptr<ILogger>> slot{std::make_shared<NullLogger>()};
  return slot;
}

// A log call never throws: a text whose placeholders do not match its
// arguments is written as it stands, with a note, instead of failing the
// caller (which may be a worker thread).
std::string FormatLine(std::string_view message, LogArgs args) {
  std::string sanitized = Sanitizer::Sanitize(message);
  try {
    return FormatComposite(sanitized, args);
  } catch (const FormatError& e) {
    return std::string(message) + " [unformatted: " + e.what() + "]";
  }
}

}  // namespace

std::shared_ptr<ILogger> Logger::Get() { return Slot().load(); }

void Logger::Install(std::shared_ptr<ILogger> logger) {
  Slot().store(logger ? std::move(logger) : std::make_shared<NullLogger>());
}

// Placeholders are numbered by position and their content is dropped: "{user} has {count}" becomes
// "{0} has {1}", and "{0} {0}" becomes "{0} {1}", which needs two arguments. A brace not closed on
// its line is copied unchanged.
std::string Sanitizer::Sanitize(std::string_view text) {
  // The shortest run between "{" and "}" that holds no line break.
  std::string out;
  out.reserve(text.size());
  std::size_t n = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    out += text[i];
    if (text[i] != '{') {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < text.size() && text[j] != '}' && text[j] != '\n' && text[j] != '\r') ++j;
    if (j < text.size() && text[j] == '}') {
      out += std::to_string(n++);
      out += '}';
      i = j + 1;
    } else {
      ++i;
    }
  }
  return out;
}

std::string ExceptionText(const std::exception& e) {
  int status = 0;
  const char* mangled = typeid(e).name();
  // The demangled name is a malloc'd buffer, or null on failure, when the mangled name is used
  // instead. It is copied into type before being freed.
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string type = status == 0 && demangled ? demangled : mangled;
  std::free(demangled);
  return type + ": " + e.what();
}

void ConsoleLogger::LogDebug(std::string_view message, LogArgs args) {
  if (level_.load() > LogLevel::Debug) return;
  Console::Write(ConsoleChannel::Information, FormatLine(message, args) + "\n Fields: " + serializedFields_);
}

void ConsoleLogger::LogWarning(std::string_view message, LogArgs args) {
  if (level_.load() > LogLevel::Warning) return;
  Console::Write(ConsoleChannel::Warning, FormatLine(message, args) + "\n Fields: " + serializedFields_);
}

void ConsoleLogger::LogError(std::string_view message, LogArgs args) {
  if (level_.load() > LogLevel::Error) return;
  Console::Write(ConsoleChannel::Error, FormatLine(message, args) + "\n Fields: " + serializedFields_);
}

void ConsoleLogger::LogError(const std::exception& exception, std::string_view message, LogArgs args) {
  if (level_.load() > LogLevel::Error) return;
  const FormatArg parts[] = {FormatLine(message, args), ExceptionText(exception), serializedFields_};
  Console::Write(ConsoleChannel::Error, FormatComposite("{0}. Exception: {1}\n Fields {2}", parts));
}

}  // namespace cv
