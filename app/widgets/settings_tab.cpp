/*
 * Raises a click on the inner button again as OnClick, with the tab itself as argument, and shows
 * selection by switching two backgrounds. A click alone doesn't select the tab; that takes a
 * SetSelected call.
 */
#include "app/widgets/settings_tab.h"

#include "platform/scene/game_object.h"

namespace cv {

// Selection is read from the background, not from a flag, so a tab under an inactive parent
// reports false.
bool SettingsTab::IsSelected() const { return selectedBg && selectedBg->activeInHierarchy(); }

void SettingsTab::SetSelected(bool selected) {
  if (selectedBg) selectedBg->SetActive(selected);
  if (unselectedBg) unselectedBg->SetActive(!selected);
}

bool SettingsTab::IsEnabled() const { return button && button->enabled(); }

void SettingsTab::SetEnabled(bool enabled) {
  if (button) button->SetEnabled(enabled);
}

void SettingsTab::SetTitle(const std::string& text) {
  if (title) title->SetText(text);
}

void SettingsTab::ClickHandler() { OnClick.Raise(this); }

void SettingsTab::OnEnable() {
  if (button) clickToken_ = button->onClick.AddListener([this] { ClickHandler(); });
}

void SettingsTab::OnDisable() {
  if (button) button->onClick.RemoveListener(clickToken_);
  clickToken_ = 0;
}

}  // namespace cv
