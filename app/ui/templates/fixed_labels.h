#pragma once
// The fixed words of a screen's template (tab titles, captions, button
// labels): made empty with the template and written in the player's
// language each time the screen sets up, so a change of language shows.
#include <string>
#include <vector>

#include "platform/scene/object.h"
#include "platform/ui/text.h"
#include "shell/text/localization.h"

namespace cv {

class FixedLabels {
 public:
  // A null text is kept out (a template may lack the label).
  void Add(Text* text, std::string key, LocalizationPreprocess preprocess = LocalizationPreprocess::None);
  void Localize() const;

 private:
  struct Label {
    Ref<Text> text;
    std::string key;
    LocalizationPreprocess preprocess;
  };
  std::vector<Label> labels_;
};

}  // namespace cv
