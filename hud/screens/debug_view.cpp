/*
 * Prints a list of named numbers into text labels that are made on demand and reused. Presenting
 * starts a routine on the view which, once a frame, looks into a cell shared with the controller
 * and, if the container is active and a list is there, rewrites the labels. A list set later
 * therefore shows on the next pass, and dismissing stops the routine.
 */
#include "hud/screens/debug_view.h"

#include "app/ui/templates/view_template.h"
#include "platform/ui/layout_group.h"
#include "platform/text/format.h"

namespace cv {

void DebugView::SetVisible(bool visible) {
  if (GameObject* container = viewContainer.Get()) container->SetActive(visible);
}

void DebugView::UpdateValues(const std::vector<DebugValue>& debugValues) {
  for (std::size_t i = 0; i < debugValues.size(); ++i) {
    // One label is added a pass, so labels[i] exists below. Giving up here skips no hiding, as the
    // list is already longer than the labels.
    if (i >= labels.size()) {
      Text* copy = originalLabel ? Instantiate(originalLabel.Get(), verticalLayoutContainer.Get()) : nullptr;
      if (!copy) return;
      labels.emplace_back(copy);
    }
    Text* label = labels[i].Get();
    if (!label) continue;
    label->gameObject()->SetActive(true);
    label->SetText(Format("{0} = {1:0.00}", debugValues[i].Title(), debugValues[i].Value()));
  }
  // With five labels and three values this hides labels 3 and 4, which stay ready for a longer
  // list.
  for (std::size_t i = debugValues.size(); i < labels.size(); ++i)
    if (Text* label = labels[i].Get()) label->gameObject()->SetActive(false);
}

namespace {

// The outer pointer is the controller's cell and the inner one its current list, so a replaced
// list is seen without restarting the routine.
Routine UpdateEveryFrame(Ref<DebugView> view, std::shared_ptr<std::shared_ptr<std::vector<DebugValue>>> values) {
  for (;;) {
    DebugView* v = view.Get();
    if (!v) co_return;
    if (v->IsVisible() && *values) v->UpdateValues(**values);
    co_await NextFrame();
  }
}

}  // namespace

void DebugViewController::Present() {
  DebugView* view = TView();
  if (!view) return;
  view->labels.clear();
  view->StartRoutine(UpdateEveryFrame(Ref<DebugView>(view), values_));
}

void DebugViewController::Dismiss() {
  if (DebugView* view = TView()) view->StopAllRoutines();
}

void RegisterDebugViewTemplate() {
  RegisterViewTemplate<DebugView>("DebugView", [](GameObject& root, DebugView& view) {
    RectTransform* container = ViewTemplate::Node("ViewContainer", root.transform(), {0, 0}, {360, 400});
    container->SetAnchors({0, 1}, {0, 1});
    container->SetPivot({0, 1});
    container->SetAnchoredPosition({16, -120});
    view.viewContainer = container->gameObject();
    RectTransform* list = ViewTemplate::Stretch("Values", container->transform());
    auto* layout = list->gameObject()->AddComponent<VerticalLayoutGroup>();
    layout->spacing = 2.0f;
    layout->childControlWidth = false;
    layout->childControlHeight = false;
    view.verticalLayoutContainer = list->transform();
    // Placed beside the list, not in it, so that the inactive template is no part of the column.
    Text* label = ViewTemplate::AddText("OriginalLabel", container->transform(), "", {0, 0}, {360, 24});
    label->SetFontSize(16);
    label->alignment = TextAnchor::MiddleLeft;
    label->gameObject()->SetActive(false);
    view.originalLabel = label;
  }, {.sortingOrder = 0, .fades = false});
}

}  // namespace cv
