/*
 * Steps an index through a list of titles. Setup redraws the title and both arrows from idx and
 * data, so it must follow any change to them. The two handlers then also report the new index
 * through OnChooseOption, while SetupWithData and SetSelectedIndex don't call it.
 */
#include "app/widgets/options_widget.h"

namespace cv {

void OptionsWidget::SetupWithData(OptionsWidgetData widgetData, std::int32_t selectedIdx) {
  idx = selectedIdx;
  data = std::move(widgetData);
  Setup();
}

void OptionsWidget::SetSelectedIndex(std::int32_t index) {
  if (index > LastIndex()) return;
  idx = index;
  Setup();
}

void OptionsWidget::Setup() {
  const std::int32_t last = LastIndex();
  // An index outside the titles (no titles, or a negative one) shows nothing rather than reading past the list.
  if (titleText) titleText->SetText(idx >= 0 && idx <= last ? data.OptionTitles[static_cast<std::size_t>(idx)] : "");
  if (nextButton) nextButton->SetInteractable(data.IsCyclic || idx < last);
  if (previousButton) previousButton->SetInteractable(data.IsCyclic || idx > 0);
}

void OptionsWidget::HandlePrevious() {
  // Wraps at the first option: with 3 titles, 0 goes to 2. IsCyclic isn't checked here; in a
  // non-cyclic list it is the disabled arrow that stops a click at the end.
  idx = idx <= 0 ? LastIndex() : idx - 1;
  Setup();
  if (data.OnChooseOption) data.OnChooseOption(idx);
}

void OptionsWidget::HandleNext() {
  idx = idx >= LastIndex() ? 0 : idx + 1;
  Setup();
  if (data.OnChooseOption) data.OnChooseOption(idx);
}

void OptionsWidget::OnEnable() {
  if (previousButton) previousToken_ = previousButton->onClick.AddListener([this] { HandlePrevious(); });
  if (nextButton) nextToken_ = nextButton->onClick.AddListener([this] { HandleNext(); });
}

void OptionsWidget::OnDisable() {
  if (previousButton) previousButton->onClick.RemoveListener(previousToken_);
  if (nextButton) nextButton->onClick.RemoveListener(nextToken_);
  previousToken_ = nextToken_ = 0;
}

}  // namespace cv
