#pragma once
// A text element bound to a localisation key: it writes the looked-up text
// (with its case transform and arguments) into the label beside it when it
// is enabled, when it starts and when the manager's notices reach it. It
// does not follow the tables on its own.
#include <string>
#include <vector>

#include "shell/text/localization.h"
#include "platform/scene/component.h"

namespace cv {

class LocalizedText final : public Component {
 public:
  LocalizedText() = default;
  explicit LocalizedText(std::string key, LocalizationPreprocess preprocess = LocalizationPreprocess::None,
                         std::vector<std::string> parameters = {})
      : key(std::move(key)), preprocess(preprocess), parameters(std::move(parameters)) {}

  std::string key;
  LocalizationPreprocess preprocess = LocalizationPreprocess::None;
  std::vector<std::string> parameters;
  // The language at the last refresh; the lookup does not use it.
  std::string _previewLanguage;

  void OnLocalizationManagerStringsLoaded();
  void OnLocalizationManagerLanguageChanged();
  // Appends to the arguments already there, then refreshes.
  void SetParameters(const std::vector<std::string>& values);

 protected:
  void OnEnable() override;
  void Start() override;

 private:
  void RefreshPreviewAndText();
  void Refresh();
};

}  // namespace cv
