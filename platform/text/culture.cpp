/*
 * Turns culture names into ICU locales, keeps one process-wide current name behind a mutex, and
 * changes the case of UTF-8 text by the rules of a culture. A name goes through IsInvariant first
 * and then through ICU's language tag parser; whatever fails to give a known language falls back
 * to the root locale. Exists makes the same checks as LocaleFor but reports the outcome instead of
 * falling back.
 */
#include "platform/text/culture.h"

#include <mutex>

#include <unicode/uloc.h>
#include <unicode/unistr.h>

#include "platform/text/icu_locale.h"

namespace cv {

namespace {

std::mutex& CurrentMutex() {
  static std::mutex m;
  return m;
}

// Built on first use, as the mutex is, so static initialisers elsewhere can call it in any order;
// hold CurrentMutex while using the reference.
std::string& CurrentName() {
  static std::string name;
  return name;
}

// A well-formed tag parses even when no such language exists, so the language is looked up among
// ICU's locales; the region is not compared.
bool LanguageKnown(const icu::Locale& locale) {
  const char* language = locale.getLanguage();
  if (language == nullptr || *language == '\0') return false;
  int32_t count = 0;
  const icu::Locale* available = icu::Locale::getAvailableLocales(count);
  for (int32_t i = 0; i < count; ++i) {
    if (std::string_view(available[i].getLanguage()) == language) return true;
  }
  return false;
}

std::string ConvertCase(std::string_view text, std::string_view culture, bool upper) {
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  icu::Locale locale = icu_bridge::LocaleFor(culture);
  if (upper) s.toUpper(locale);
  else s.toLower(locale);
  std::string out;
  s.toUTF8String(out);
  return out;
}

}  // namespace

namespace icu_bridge {

bool IsInvariant(std::string_view culture) {
  return culture.empty() || culture == "iv" || culture == "invariant";
}

icu::Locale LocaleFor(std::string_view culture) {
  if (IsInvariant(culture)) return icu::Locale::getRoot();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(
      icu::StringPiece(culture.data(), static_cast<int32_t>(culture.size())), status);
  if (U_FAILURE(status) || locale.isBogus() || !LanguageKnown(locale)) return icu::Locale::getRoot();
  return locale;
}

}  // namespace icu_bridge

void Culture::SetCurrent(std::string_view name) {
  std::lock_guard lock(CurrentMutex());
  CurrentName() = std::string(name);
}

std::string Culture::Current() {
  std::lock_guard lock(CurrentMutex());
  return CurrentName();
}

bool Culture::Exists(std::string_view name) {
  if (icu_bridge::IsInvariant(name)) return true;
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale =
      icu::Locale::forLanguageTag(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())), status);
  return U_SUCCESS(status) && !locale.isBogus() && LanguageKnown(locale);
}

std::string ToUpper(std::string_view text, std::string_view culture) { return ConvertCase(text, culture, true); }
std::string ToLower(std::string_view text, std::string_view culture) { return ConvertCase(text, culture, false); }

}  // namespace cv
