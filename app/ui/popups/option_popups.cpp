/*
 * Fills the two list popups and turns a tap on a row into a choice. A controller's SetupView
 * stores the caller's callback and passes the title and options to its view, which takes its rows
 * from a pool. A row raises its own event when clicked or switched; the view looks up that row's
 * position in the pool and raises the choice with that index. The shared controller base in the
 * header listens for it from presentation on, fades the view out and then calls the stored
 * callback.
 */
#include "app/ui/popups/option_popups.h"

#include <algorithm>

#include "app/ui/popups/popup_fade.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/rect_transform.h"

namespace cv {

namespace {
// The row's position in the pool's list, or -1.
template <typename Item>
int IndexOf(const std::vector<Ref<Item>>& items, const Item* item) {
  // Compares addresses, not titles, so two options with the same text keep different indices. The
  // position equals the option's index because SetOptionTitles fills the rows in list order.
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].Get() == item) return static_cast<int>(i);
  return -1;
}

// Either control may be missing. The listeners keep a reference to the event, so the event must
// live as long as the buttons can be clicked.
void SubscribeClose(Button* backdrop, Button* closeButton, Event<>& onClose) {
  for (Button* control : {backdrop, closeButton})
    if (control) control->onClick.AddListener([&onClose] { onClose.Raise(); });
}
}  // namespace

// ---- button-option popup ----

namespace ButtonOptionPopup {

void OptionItem::Awake() {
  if (button) button->onClick.AddListener([this] { OnSelect.Raise(this); });
}

void OptionItem::SetSelected(bool isSelected) {
  if (background) background->SetSprite(isSelected ? selectedBg : normalBg);
}

void OptionItem::HighlightInRed() {
  if (background) background->SetSprite(redBg);
  if (titleText) titleText->SetColor(redTextColor);
}

}  // namespace ButtonOptionPopup

void ButtonOptionPopupView::Awake() {
  RegularView::Awake();
  SubscribeClose(backdrop.Get(), closeButton.Get(), OnClose);
}

void ButtonOptionPopupView::Show() {
  // The layout counts only active rows: the popup is active from here.
  StackRows();
  // The tween is kept because Hide hands it to the fade-out.
  fade_ = PopupFadeIn(canvasGroup.Get());
}

// The controller dismisses the popup from onCompletion, and the caller hears of a choice only
// after that, so a completion that never ran would leave the popup up and the choice unreported.
void ButtonOptionPopupView::Hide(std::function<void()> onCompletion) {
  PopupFadeOutAndHide(gameObject(), canvasGroup.Get(), fade_, std::move(onCompletion));
}

void ButtonOptionPopupView::SetTitle(const std::string& title) {
  if (titleText) titleText->SetText(title);
}

// Built on first use rather than in Awake, so the options can be set whether or not Awake has run.
// The template and the parent must be assigned by then.
UIObjectPool<ButtonOptionPopup::OptionItem>& ButtonOptionPopupView::Pool() {
  if (!optionItemPool_)
    optionItemPool_ = std::make_shared<UIObjectPool<ButtonOptionPopup::OptionItem>>(
        optionItemTemplate.Get(), optionItemParent.Get(), [this](ButtonOptionPopup::OptionItem* item) {
          // Must be added once per row: a second subscription would handle the same click twice.
          item->OnSelect.Add([this](ButtonOptionPopup::OptionItem* selected) { HandleOptionSelected(selected); });
        });
  return *optionItemPool_;
}

const std::vector<Ref<ButtonOptionPopup::OptionItem>>& ButtonOptionPopupView::OptionItems() {
  return Pool().GetComponents();
}

// Red options are matched by their text, not by index: with titles A, B, A and red option A, both
// the first and third rows turn red. A selected index of -1 matches no row.
void ButtonOptionPopupView::SetOptionTitles(const std::vector<std::string>& optionTitles, int selectedOptionIndex,
                                            const std::vector<std::string>& redOptions) {
  auto& pool = Pool();
  const int n = static_cast<int>(optionTitles.size());
  pool.SetNumberOfActiveComponents(n);
  const auto& items = pool.GetComponents();
  // Stops at the shorter of the titles and the rows, so neither is read past its end.
  for (int i = 0; i < n && i < static_cast<int>(items.size()); ++i) {
    auto* item = items[static_cast<std::size_t>(i)].Get();
    if (!item) continue;
    const std::string& title = optionTitles[static_cast<std::size_t>(i)];
    item->SetTitle(title);
    item->SetSelected(i == selectedOptionIndex);
    // After the selection, so a selected red option shows red.
    if (std::find(redOptions.begin(), redOptions.end(), title) != redOptions.end()) item->HighlightInRed();
  }
  // Show also stacks the rows, but it does not run again when the list changes while the popup is
  // up.
  StackRows();
}

void ButtonOptionPopupView::StackRows() {
  // Nothing lays a list out later: unstacked, every row would sit on the first one's place.
  if (auto* list = optionItemParent ? optionItemParent->gameObject()->GetComponent<RectTransform>() : nullptr)
    LayoutRebuilder::ForceRebuildLayoutImmediate(list);
}

// A row that is not in the pool is ignored. The reported title is read back from the row's label,
// so it is empty if the row has no label.
void ButtonOptionPopupView::HandleOptionSelected(ButtonOptionPopup::OptionItem* item) {
  const int index = IndexOf(Pool().GetComponents(), item);
  if (index < 0) return;
  OnChooseOption.Raise(ButtonOptionPopup::ChooseOptionInfo{index, item->Title()});
}

void ButtonOptionPopupViewController::SetupView(const ButtonOptionPopupData& data) {
  // This is the controller's callback, not the view's event of the same name. The base copies it
  // when a choice is made, so it must be set before the player can tap.
  OnChooseOption = data.OnChooseOption;
  auto* view = TView();
  if (!view) return;
  view->SetTitle(data.PopupTitle);
  view->SetOptionTitles(data.OptionTitles, data.SelectedOptionIndex, data.RedOptions);
}

// ---- toggle-option popup ----

namespace ToggleOptionPopup {

// Fires for switching on and for switching off. The new state is dropped here; the view asks the
// row for it.
void OptionItem::Awake() {
  if (toggle) toggle->onValueChanged.AddListener([this](bool) { OnSelect.Raise(this); });
}

}  // namespace ToggleOptionPopup

void ToggleOptionPopupView::Awake() {
  RegularView::Awake();
  SubscribeClose(backdrop.Get(), closeButton.Get(), OnClose);
}

void ToggleOptionPopupView::Show() { fade_ = PopupFadeIn(canvasGroup.Get()); }

void ToggleOptionPopupView::Hide(std::function<void()> onCompletion) {
  PopupFadeOutAndHide(gameObject(), canvasGroup.Get(), fade_, std::move(onCompletion));
}

void ToggleOptionPopupView::SetTitle(const std::string& title) {
  if (titleText) titleText->SetText(title);
}

UIObjectPool<ToggleOptionPopup::OptionItem>& ToggleOptionPopupView::Pool() {
  if (!optionItemPool_)
    optionItemPool_ = std::make_shared<UIObjectPool<ToggleOptionPopup::OptionItem>>(
        optionItemTemplate.Get(), optionItemParent.Get(), [this](ToggleOptionPopup::OptionItem* item) {
          item->OnSelect.Add([this](ToggleOptionPopup::OptionItem* selected) { HandleOptionSelected(selected); });
          // Joining the group is what makes the rows exclusive: switching one on switches the
          // other off.
          item->SetToggleGroup(toggleGroup.Get());
        });
  return *optionItemPool_;
}

const std::vector<Ref<ToggleOptionPopup::OptionItem>>& ToggleOptionPopupView::OptionItems() {
  return Pool().GetComponents();
}

// Call it before presenting. Marking a row changes its toggle and so can raise the same event as a
// tap; until the controller listens, that is not taken for a choice. With three titles, index 1
// keeps one toggle on at all times, while -1 or 3 lets all of them be off.
void ToggleOptionPopupView::SetOptionTitles(const std::vector<std::string>& optionTitles, int selectedOptionIndex) {
  auto& pool = Pool();
  const int n = static_cast<int>(optionTitles.size());
  pool.SetNumberOfActiveComponents(n);
  // With no option marked, a group that needs one toggle on would switch the
  // first row on by itself once shown, and that would close the popup as if
  // the player had chosen it.
  if (toggleGroup) toggleGroup->allowSwitchOff = selectedOptionIndex < 0 || selectedOptionIndex >= n;
  const auto& items = pool.GetComponents();
  for (int i = 0; i < n && i < static_cast<int>(items.size()); ++i) {
    auto* item = items[static_cast<std::size_t>(i)].Get();
    if (!item) continue;
    item->SetTitle(optionTitles[static_cast<std::size_t>(i)]);
    item->SetIsOn(i == selectedOptionIndex);
  }
}

// Going from option 0 to option 2 brings two calls: row 0 is now off and returns early, row 2 is
// on and raises index 2.
void ToggleOptionPopupView::HandleOptionSelected(ToggleOptionPopup::OptionItem* item) {
  // A switch from one option to another also changes the option switched
  // off; only the option switched on is the player's choice.
  if (!item->IsOn()) return;
  const int index = IndexOf(Pool().GetComponents(), item);
  if (index < 0) return;
  OnChooseOption.Raise(ToggleOptionPopup::ChooseOptionInfo{index});
}

// As in the button popup, the callback is stored even if there is no view to fill.
void ToggleOptionPopupViewController::SetupView(const ToggleOptionPopupData& data) {
  OnChooseOption = data.OnChooseOption;
  auto* view = TView();
  if (!view) return;
  view->SetTitle(data.PopupTitle);
  view->SetOptionTitles(data.OptionTitles, data.SelectedOptionIndex);
}

}  // namespace cv
