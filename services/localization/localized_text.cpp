/*
 * Looks a key up in the localization manager and writes the result into the Text on the same
 * object. Every trigger, from enabling to new parameters, ends in Refresh, which reads the key,
 * transform and arguments afresh; the preview language is only recorded on the way.
 */
#include "services/localization/localized_text.h"

#include "platform/scene/game_object.h"
#include "platform/text/format.h"
#include "platform/ui/text.h"
#include "services/localization/localization_manager.h"

namespace cv {

namespace {

bool IsBlank(const std::string& text) {
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') return false;
  return true;
}

}  // namespace

void LocalizedText::OnEnable() { RefreshPreviewAndText(); }
void LocalizedText::Start() { RefreshPreviewAndText(); }
void LocalizedText::OnLocalizationManagerStringsLoaded() { RefreshPreviewAndText(); }

void LocalizedText::OnLocalizationManagerLanguageChanged() {
  // Overwrites the recorded language, which RefreshPreviewAndText fills in only while it is empty.
  if (auto* manager = LocalizationManager::Instance()) _previewLanguage = manager->SelectedLanguage();
  Refresh();
}

void LocalizedText::SetParameters(const std::vector<std::string>& values) {
  parameters.insert(parameters.end(), values.begin(), values.end());
  Refresh();
}

void LocalizedText::RefreshPreviewAndText() {
  if (_previewLanguage.empty())
    if (auto* manager = LocalizationManager::Instance()) _previewLanguage = manager->SelectedLanguage();
  Refresh();
}

void LocalizedText::Refresh() {
  // A blank key leaves the label's text alone, while a missing manager falls through with an empty
  // string and clears the label.
  if (IsBlank(key)) return;
  std::string text;
  if (auto* manager = LocalizationManager::Instance()) {
    std::vector<FormatArg> args(parameters.begin(), parameters.end());
    text = manager->GetLocalizedStringWithPreprocessing(key, preprocess, args);
  }
  if (auto* label = gameObject()->GetComponent<Text>()) label->SetText(std::move(text));
}

}  // namespace cv
