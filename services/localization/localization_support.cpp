/*
 * Prepares text of a right-to-left language for a renderer that draws left to right, leaving
 * markup readable. A language is looked up in one list and its position picks the processor from a
 * second, parallel list; a language not found there gets its text back unchanged. Otherwise the
 * text is cut into lines, each line is cut around its markup, the plain pieces go through the
 * processor, and everything is joined again with the separators in place.
 */
#include "services/localization/localization_support.h"

#include <algorithm>

#include "platform/text/arabic_shaping.h"
#include "platform/text/unicode_regex.h"

namespace cv {

namespace {

// Bracketed and braced text (placeholders), bold tags and colour tags.
constexpr const char* kMarkupPattern = R"(\[.*?\]|\{.*?\}|<b>|</b>|<color=[^>]*>|</color>)";
constexpr const char* kSeparatorPattern = R"((\n|\r|\r\n)|\|)";

// The text cut at every occurrence of any of the pieces, tried in order at
// each position; empty cuts are kept.
std::vector<std::string> SplitAt(std::string_view text, const std::vector<std::string>& pieces) {
  std::vector<std::string> out;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto hit = std::find_if(pieces.begin(), pieces.end(), [&](const std::string& piece) {
      // An empty piece would match everywhere without moving i forward, and the loop would never
      // end.
      return !piece.empty() && text.substr(i, piece.size()) == piece;
    });
    if (hit == pieces.end()) {
      ++i;
      continue;
    }
    out.emplace_back(text.substr(start, i - start));
    i += hit->size();
    start = i;
  }
  // The tail is added even when empty, so n cuts give n + 1 parts: "a||b" cut at "|" gives "a", ""
  // and "b".
  out.emplace_back(text.substr(start));
  return out;
}

}  // namespace

// The order matters: entry i here is served by entry i of LocalizationProcessors, so a new
// language needs its processor at the same position.
const std::vector<Language>& LocalizationSupport::SupportedLanguages() {
  static const std::vector<Language> languages{Language::Arabic};
  return languages;
}

const std::vector<LocalizationSupport::ProcessorFunction>& LocalizationSupport::LocalizationProcessors() {
  static const std::vector<ProcessorFunction> processors{
      [](std::string_view text) { return ShapeArabicForDisplay(text); }};
  return processors;
}

bool LocalizationSupport::NeedsSupport(Language language) {
  const auto& languages = SupportedLanguages();
  return std::find(languages.begin(), languages.end(), language) != languages.end();
}

std::string LocalizationSupport::ApplyLanguageSupport(std::string_view text, Language language) {
  const auto& languages = SupportedLanguages();
  const auto it = std::find(languages.begin(), languages.end(), language);
  const auto index = static_cast<std::size_t>(it - languages.begin());
  if (it == languages.end() || index >= LocalizationProcessors().size() || !LocalizationProcessors()[index])
    return std::string(text);
  return ProcessWithSpecialCharacters(text, LocalizationProcessors()[index]);
}

std::string LocalizationSupport::ProcessWithSpecialCharacters(std::string_view str,
                                                              const ProcessorFunction& localizationProcessor) {
  static const UnicodeRegex separatorRegex(kSeparatorPattern);
  static const UnicodeRegex markupRegex(kMarkupPattern);
  const std::vector<std::string> lines = SplitAt(str, {"\n", "|"});
  std::vector<std::string> separators = separatorRegex.Matches(str);
  // Pairs the last line with an empty separator: "a|b" has two lines but one "|".
  separators.emplace_back();

  std::string result;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const std::string& line = lines[l];
    const std::vector<std::string> tokens = markupRegex.Matches(line);
    std::string output;
    if (tokens.empty()) {
      output = localizationProcessor(line);
    } else {
      std::vector<std::string> pieces = SplitAt(line, tokens);
      for (auto& piece : pieces) piece = localizationProcessor(piece);
      // The pieces swap order while the tokens keep theirs, so an opening tag still comes before
      // its closing one: "x<b>y</b>z" becomes z<b>y</b>x, with each letter standing for its
      // processed piece.
      std::reverse(pieces.begin(), pieces.end());
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        output += pieces[i];
        if (i < tokens.size()) output += tokens[i];
      }
    }
    result += output;
    if (l < separators.size()) result += separators[l];
  }
  return result;
}

}  // namespace cv
