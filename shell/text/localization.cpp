/*
 * Routes a request for a localised text to the one installed service and holds the table-backed
 * service with the casing step. A lookup runs from Localize to the service, which finds the text,
 * fills in the arguments and only then applies the casing. Wherever a text can't be produced, the
 * key comes back exactly as given.
 */
#include "shell/text/localization.h"

#include "shell/log/logger.h"
#include "platform/text/culture.h"

namespace cv {
namespace {
// The pointer is created at first use, so it exists however early Install or Instance is called.
std::shared_ptr<ILocalization>& Installed() {
  static std::shared_ptr<ILocalization> instance;
  return instance;
}

// Byte length of the UTF-8 sequence that starts with `lead`.
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // The lead byte's high bits give the length: 0xC3 >> 5 is 6, so two bytes.
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  // A stray continuation byte counts as a sequence of its own.
  return 1;
}

std::string UpperFirst(std::string_view text) {
  if (text.empty()) return {};
  // The bound covers a sequence cut short at the end of the text; without it substr(n) could start
  // past the end and throw.
  const std::size_t n = std::min(SequenceLength(static_cast<unsigned char>(text[0])), text.size());
  return ToUpper(text.substr(0, n)) + std::string(text.substr(n));
}
}  // namespace

// The pointer is borrowed: the slot owns the service, and a later Install may destroy it.
ILocalization* LocalizationService::Instance() { return Installed().get(); }
void LocalizationService::Install(std::shared_ptr<ILocalization> localization) {
  Installed() = std::move(localization);
}

std::string LocalizationService::Localize(std::string_view key, LocalizationPreprocess preprocess,
                                          std::span<const FormatArg> args) {
  if (auto* service = Instance()) return service->GetLocalizedStringWithPreprocessing(key, preprocess, args);
  return std::string(key);
}

std::string ApplyLocalizationPreprocess(std::string_view text, LocalizationPreprocess preprocess) {
  switch (preprocess) {
    case LocalizationPreprocess::None: return std::string(text);
    case LocalizationPreprocess::AllUpperCase: return ToUpper(text);
    case LocalizationPreprocess::AllLowerCase: return ToLower(text);
    case LocalizationPreprocess::FirstUpperCase: {
      // Lowering comes first, so capitals inside the text do not survive: "BUY JET" becomes "Buy
      // jet".
      const std::string lower = ToLower(text);
      return UpperFirst(lower);
    }
    case LocalizationPreprocess::CamelCase: {
      const std::string lower = ToLower(text);
      std::string out;
      std::size_t start = 0;
      // Takes one word per pass: "buy jet?" gives "Buy" up to the blank at 3, then "Jet?" from 4.
      // Doubled blanks yield empty words, which keeps the spacing.
      while (start <= lower.size()) {
        const std::size_t space = lower.find(' ', start);
        const std::size_t end = space == std::string::npos ? lower.size() : space;
        out += UpperFirst(std::string_view(lower).substr(start, end - start));
        if (space == std::string::npos) break;
        out += ' ';
        start = space + 1;
      }
      return out;
    }
  }
  // Reached only by a value outside the enumeration.
  return std::string(text);
}

std::string TableLocalization::GetLocalizedStringWithPreprocessing(std::string_view key,
                                                                   LocalizationPreprocess preprocess,
                                                                   std::span<const FormatArg> args) {
  // Recorded before the lookup, so unknown keys are listed too, and repeats appear again.
  requested_.emplace_back(key);
  auto it = texts_.find(key);
  if (it == texts_.end()) return std::string(key);
  std::string text;
  try {
    text = FormatComposite(it->second, args);
  } catch (const FormatError& e) {
    Logger::Error("[Localization] Format exception: {0}", e.what());
    return std::string(key);
  }
  // Casing comes after formatting, so it covers the arguments as well: "buy {0}?" with "jet"
  // becomes "BUY JET?".
  return ApplyLocalizationPreprocess(text, preprocess);
}

}  // namespace cv
