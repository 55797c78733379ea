#include "shell/log/logger.h"

#include <typeinfo>
#include <vector>

#include "platform/core/console.h"
#include "platform/core/type_names.h"

namespace cv {

namespace {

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

std::string Sanitizer::Sanitize(std::string_view text) {
  // Every match of (?<={).*?(?=}): a run that starts right after a "{" and
  // ends at the first "}" with no line break ("\n") in between. Matches are
  // found left to right; the scan goes on at the "}" that ended a match, so a
  // match that ends in "{" ("{{}") is followed by an empty one, and after an
  // empty match the scan steps one position on.
  const std::size_t size = text.size();
  // stop[i]: index of the first "}" or "\n" at or after i (size when none).
  std::vector<std::size_t> stop(size + 1, size);
  for (std::size_t i = size; i-- > 0;)
    stop[i] = (text[i] == '}' || text[i] == '\n') ? i : stop[i + 1];

  std::string out;
  out.reserve(size + 8);
  std::size_t copied = 0;
  std::size_t n = 0;
  std::size_t pos = 1;
  while (pos <= size) {
    if (text[pos - 1] == '{') {
      const std::size_t end = stop[pos];
      if (end < size && text[end] == '}') {
        out.append(text.substr(copied, pos - copied));
        out += std::to_string(n++);
        copied = end;
        pos = end == pos ? end + 1 : end;
        continue;
      }
    }
    ++pos;
  }
  out.append(text.substr(copied));
  return out;
}

std::string ExceptionText(const std::exception& e) {
  return DemangledTypeName(typeid(e)) + ": " + e.what();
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

std::string QuotedForLog(std::string_view text, std::size_t maxBytes) {
  static const char* hex = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size() && i < maxBytes; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  out += '"';
  if (text.size() > maxBytes) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

}  // namespace cv
