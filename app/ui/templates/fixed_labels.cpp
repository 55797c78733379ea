#include "app/ui/templates/fixed_labels.h"

#include <utility>

namespace cv {

void FixedLabels::Add(Text* text, std::string key, LocalizationPreprocess preprocess) {
  if (text) labels_.push_back({text, std::move(key), preprocess});
}

void FixedLabels::Localize() const {
  // A label destroyed with its part of the screen is passed over.
  for (const Label& label : labels_)
    if (label.text) label.text->SetText(LocalizationService::Localize(label.key, label.preprocess));
}

}  // namespace cv
