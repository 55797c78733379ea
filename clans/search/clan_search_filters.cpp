/*
 * Wraps a button and a dropdown as filter widgets that work with their references unset: setters
 * then do nothing and getters return an empty string.
 */
#include "clans/search/clan_search_filters.h"

#include <cstddef>

namespace cv {

std::string PrivacyFilter::Title() const { return titleText ? titleText->text() : std::string(); }

void PrivacyFilter::SetTitle(const std::string& title) {
  if (titleText) titleText->SetText(title);
}

void PrivacyFilter::OnEnable() {
  if (button) clickToken_ = button->onClick.AddListener([this] { OnClick.Raise(); });
}

void PrivacyFilter::OnDisable() {
  // Pairs with OnEnable, so a disabled filter raises no clicks.
  if (button) button->onClick.RemoveListener(clickToken_);
  clickToken_ = 0;
}

void LanguageFilter::SetLanguages(const std::vector<std::string>& languages) {
  if (!dropdown) return;
  dropdown->ClearOptions();
  dropdown->AddOptions(languages);
}

void LanguageFilter::SetSelectedLanguageIndex(int index) {
  if (dropdown) dropdown->SetValue(index);
}

std::string LanguageFilter::SelectedLanguage() const {
  if (!dropdown) return {};
  const int index = dropdown->value();
  // The negative test comes first because -1 cast to size_t would become a huge index.
  if (index < 0 || static_cast<std::size_t>(index) >= dropdown->options.size()) return {};
  return dropdown->options[static_cast<std::size_t>(index)].text;
}

}  // namespace cv
