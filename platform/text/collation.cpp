#include "platform/text/collation.h"

#include <unicode/coll.h>
#include <unicode/stringpiece.h>

#include "platform/text/icu_locale.h"

namespace cv {

struct TextCollator::Impl {
  std::unique_ptr<icu::Collator> collator;
};

TextCollator::TextCollator(std::string_view culture) : impl_(std::make_unique<Impl>()) {
  UErrorCode status = U_ZERO_ERROR;
  impl_->collator.reset(icu::Collator::createInstance(icu_bridge::LocaleFor(culture), status));
  if (U_FAILURE(status)) {
    impl_->collator.reset();
    return;
  }
  // Secondary strength: accents count, case does not.
  impl_->collator->setStrength(icu::Collator::SECONDARY);
}

TextCollator::~TextCollator() = default;

int TextCollator::Compare(std::string_view a, std::string_view b) const {
  if (!impl_->collator) return a.compare(b);
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult result =
      impl_->collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                   icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
  if (U_FAILURE(status)) return a.compare(b);
  return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

}  // namespace cv
