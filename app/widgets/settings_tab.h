#pragma once
// A tab button of a tabbed screen; the owning screen selects one tab by
// setting IsSelected on all of them.
#include <string>

#include "platform/core/event.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class SettingsTab : public Component {
 public:
  Ref<GameObject> selectedBg;
  Ref<GameObject> unselectedBg;
  std::string tabId;
  Ref<Button> button;
  Ref<Text> title;  // optional
  Event<SettingsTab*> OnClick;

  const std::string& TabId() const { return tabId; }
  bool IsSelected() const;
  void SetSelected(bool selected);
  bool IsEnabled() const;
  void SetEnabled(bool enabled);
  void SetTitle(const std::string& text);
  // Bound to the tab's button.
  void ClickHandler();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  EventToken clickToken_ = 0;
};

}  // namespace cv
