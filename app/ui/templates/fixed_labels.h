#pragma once
// The fixed words of a screen's template (tab titles, captions, button
// labels): made empty with the template and written in the player's
// language each time the screen sets up, so a change of language shows.
#include <string>
#include <vector>

#include "platform/scene/component.h"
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

// The fixed words of a template whose view keeps no list of its own: on the
// template's root, they are written each time the screen is shown.
class FixedLabelsOnEnable final : public Component {
 public:
  FixedLabels labels;

 protected:
  void OnEnable() override { labels.Localize(); }
};

}  // namespace cv
