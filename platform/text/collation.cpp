/*
 * Orders UTF-8 strings by a culture's rules through ICU, giving -1, 0 or 1. The constructor builds
 * the collator once; Compare uses it, and turns to a case-folded comparison when there is no
 * collator or ICU reports an error.
 */
#include "platform/text/collation.h"

#include <unicode/coll.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include "platform/text/icu_locale.h"

namespace cv {

struct TextCollator::Impl {
  std::unique_ptr<icu::Collator> collator;
};

TextCollator::TextCollator(std::string_view culture) : impl_(std::make_unique<Impl>()) {
  UErrorCode status = U_ZERO_ERROR;
  impl_->collator.reset(icu::Collator::createInstance(icu_bridge::LocaleFor(culture), status));
  if (U_FAILURE(status)) {
    // A null collator is the mark Compare tests for. ICU warnings, such as falling back to a
    // default locale, are not failures and keep the collator.
    impl_->collator.reset();
    return;
  }
  // Secondary strength: accents count, case does not.
  impl_->collator->setStrength(icu::Collator::SECONDARY);
}

TextCollator::~TextCollator() = default;

namespace {

// Without a collator the order is by code point, but still ignoring case as
// the class promises.
int CaseFoldedCompare(std::string_view a, std::string_view b) {
  const icu::UnicodeString x = icu::UnicodeString::fromUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())));
  const icu::UnicodeString y = icu::UnicodeString::fromUTF8(icu::StringPiece(b.data(), static_cast<int32_t>(b.size())));
  // Code point order differs from plain UTF-16 order above the surrogates: U+FF5E sorts before
  // U+10000 here, though the latter's first unit, 0xD800, is smaller.
  const int8_t result = x.caseCompare(y, U_FOLD_CASE_DEFAULT | U_COMPARE_CODE_POINT_ORDER);
  return result < 0 ? -1 : result > 0 ? 1 : 0;
}

}  // namespace

int TextCollator::Compare(std::string_view a, std::string_view b) const {
  if (!impl_->collator) return CaseFoldedCompare(a, b);
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult result =
      impl_->collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                   icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
  // The status is fresh for each call, so one failed comparison does not affect the next.
  if (U_FAILURE(status)) return CaseFoldedCompare(a, b);
  return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

}  // namespace cv
