/*
 * Compiles one ICU pattern in the constructor and runs replace, test and find-all with it on UTF-8
 * text. Each operation converts its input to ICU's UTF-16 string, makes its own matcher from the
 * compiled pattern and converts any resulting text back. ICU failures are reported through status
 * codes: a failed compile leaves pattern_ null, and the operations then return the input, false or
 * an empty list.
 */
#include "platform/text/unicode_regex.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace cv {

// Holds the ICU object so that the header needs no ICU includes.
struct UnicodeRegex::Pattern {
  std::unique_ptr<icu::RegexPattern> compiled;
};

UnicodeRegex::UnicodeRegex(std::string_view pattern) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError parse{};
  std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
      icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))), 0, parse,
      status));
  // Returning here keeps pattern_ null, which is what Valid() tests; error_ keeps ICU's error name
  // and the offset.
  if (U_FAILURE(status) || !compiled) {
    error_ = std::string("pattern does not compile: ") + u_errorName(status) + " at offset " +
             std::to_string(parse.offset);
    return;
  }
  pattern_ = std::make_unique<Pattern>(Pattern{std::move(compiled)});
}

// Defined here, where Pattern is complete, because unique_ptr must see the full type to delete it.
UnicodeRegex::~UnicodeRegex() = default;

std::string UnicodeRegex::ReplaceAll(std::string_view input, std::string_view replacement) const {
  if (!pattern_) return std::string(input);
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(input.data(), static_cast<int32_t>(input.size())));
  // The matcher refers to text without copying it, so text must outlive the matcher.
  std::unique_ptr<icu::RegexMatcher> matcher(pattern_->compiled->matcher(text, status));
  if (U_FAILURE(status) || !matcher) return std::string(input);
  // Quoted, so that "$" and "\" in the replacement stay literal.
  icu::UnicodeString literal;
  const icu::UnicodeString raw =
      icu::UnicodeString::fromUTF8(icu::StringPiece(replacement.data(), static_cast<int32_t>(replacement.size())));
  for (int32_t i = 0; i < raw.length(); ++i) {
    const char16_t c = raw.charAt(i);
    if (c == u'$' || c == u'\\') literal.append(u'\\');
    literal.append(c);
  }
  const icu::UnicodeString replaced = matcher->replaceAll(literal, status);
  if (U_FAILURE(status)) return std::string(input);
  std::string out;
  replaced.toUTF8String(out);
  return out;
}

bool UnicodeRegex::IsMatch(std::string_view input) const {
  if (!pattern_) return false;
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(input.data(), static_cast<int32_t>(input.size())));
  std::unique_ptr<icu::RegexMatcher> matcher(pattern_->compiled->matcher(text, status));
  if (U_FAILURE(status) || !matcher) return false;
  // Looks for a match anywhere in the input, not for one that spans it all.
  const bool found = matcher->find(status);
  return U_SUCCESS(status) && found;
}

std::vector<std::string> UnicodeRegex::Matches(std::string_view input) const {
  std::vector<std::string> found;
  if (!pattern_) return found;
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(input.data(), static_cast<int32_t>(input.size())));
  std::unique_ptr<icu::RegexMatcher> matcher(pattern_->compiled->matcher(text, status));
  if (U_FAILURE(status) || !matcher) return found;
  // Each find resumes after the previous match. A failure ends the loop and keeps the matches
  // collected so far.
  while (matcher->find(status) && U_SUCCESS(status)) {
    std::string match;
    matcher->group(status).toUTF8String(match);
    if (U_FAILURE(status)) break;
    found.push_back(std::move(match));
  }
  return found;
}

}  // namespace cv
