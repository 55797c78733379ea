/*
 * Builds the loading overlay, the generic popup and the two option popups, and registers each
 * builder under its template name. For a view, RegisterViewTemplate first prepares the root and
 * adds the view; the builder here then creates the nodes and stores them in the view's fields. The
 * popups share PopupPanel for their fade group, backdrop, panel and close button. Option rows are
 * templates of their own, which the option popups fetch by name.
 */
#include "app/ui/templates/framework_templates.h"

#include "app/ui/loading/loading_view.h"
#include "app/ui/popups/generic_popup.h"
#include "app/ui/popups/option_popups.h"
#include "app/ui/templates/dark_buttons.h"
#include "app/ui/templates/view_template.h"
#include "platform/render/sprite.h"
#include "platform/ui/layout_group.h"

namespace cv {
namespace {

// Children are placed from the panel's centre, so they have -450 to 450 across and -300 to 300 up.
constexpr Vector2 kPanelSize{900.0f, 600.0f};

// The panel of a popup with its own 0.5 s fade; the regular fade is off.
Transform* PopupPanel(GameObject& root, Ref<CanvasGroup>& canvasGroup, Ref<Button>& backdrop,
                      Ref<Button>& closeButton) {
  // The popups are registered with fades off, so MakeRoot adds no canvas group and this is the
  // only one put on the root.
  canvasGroup = root.AddComponent<CanvasGroup>();
  // The backdrop must lie under the panel, or it would cover the panel and take its touches.
  backdrop = ViewTemplate::AddBackdrop("Backdrop", root.transform());
  RectTransform* panel = ViewTemplate::Node("Panel", root.transform(), Vector2::zero(), kPanelSize);
  // Dark, as the texts on it are light: on a white panel they vanished.
  panel->gameObject()->AddComponent<Image>()->SetColor(Color(0.11f, 0.14f, 0.19f, 0.98f));
  // The centre comes to (400, 250); with a side of 80 the button ends at 440 and 290, 10 units
  // inside the panel's corner.
  closeButton = DarkButtons::AddClose("CloseButton", panel->transform(),
                                      {kPanelSize.x * 0.5f - 50.0f, kPanelSize.y * 0.5f - 50.0f}, {80.0f, 80.0f});
  return panel->transform();
}

// Looks the name up before creating anything, so templates that ask for the same name share one
// registered sprite, and art registered earlier under that name is kept.
SpritePtr ButtonSprite(const char* name) {
  if (SpritePtr found = SpriteRegistry::Find(name)) return found;
  SpritePtr sprite = Sprite::Create(name);
  SpriteRegistry::Register(sprite);
  return sprite;
}

void BuildLoadingView(GameObject& root, LoadingView& view) {
  // Opaque and stretched over the root, so nothing below shows through; the text is added after it
  // and so draws on top.
  Image* background = ViewTemplate::Stretch("Background", root.transform())->gameObject()->AddComponent<Image>();
  background->SetColor(Color(0.05f, 0.07f, 0.1f, 1.0f));
  view.loadingText = ViewTemplate::AddText("LoadingText", root.transform(), "Loading...", {0.0f, -300.0f},
                                           {1200.0f, 80.0f});
}

void BuildGenericPopup(GameObject& root, GenericPopupView& view) {
  // The regular fade gets no group to work on; this popup's fade group is canvasGroup, filled by
  // PopupPanel.
  view.group = nullptr;
  view.buttonColors = {ButtonSprite("popup_button_original"), ButtonSprite("popup_button_white"),
                       ButtonSprite("popup_button_green"), ButtonSprite("popup_button_yellow"),
                       ButtonSprite("popup_button_red")};
  Transform* panel = PopupPanel(root, view.canvasGroup, view.backdrop, view.closeButton);
  RectTransform* title = ViewTemplate::Node("TitleContainer", panel, {0.0f, 220.0f}, {700.0f, 90.0f});
  view.titleContainer = title->gameObject();
  view.titleText = ViewTemplate::AddText("Title", title->transform(), "", Vector2::zero(), {700.0f, 90.0f});
  view.messageText = ViewTemplate::AddText("Message", panel, "", {0.0f, 40.0f}, {780.0f, 240.0f});

  // Both button rows sit at the same place, so only one of them may be active at a time.
  RectTransform* one = ViewTemplate::Node("OneButton", panel, {0.0f, -210.0f}, {780.0f, 110.0f});
  view.oneButtonContainer = one->gameObject();
  // AddButton hands the label back through a plain pointer, while the view holds a reference, so a
  // local carries it across.
  Text* oneLabel = nullptr;
  view.oneButtonComponent = ViewTemplate::AddButton("Button", one->transform(), "", Vector2::zero(),
                                                    {360.0f, 100.0f}, &oneLabel);
  view.oneButtonText = oneLabel;

  RectTransform* two = ViewTemplate::Node("TwoButtons", panel, {0.0f, -210.0f}, {780.0f, 110.0f});
  view.twoButtonContainer = two->gameObject();
  Text* leftLabel = nullptr;
  Text* rightLabel = nullptr;
  // Centres 200 to each side with a width of 360 put the buttons at -380 to -20 and 20 to 380: a
  // gap of 40 inside the row of 780.
  view.leftButtonComponent = ViewTemplate::AddButton("LeftButton", two->transform(), "", {-200.0f, 0.0f},
                                                     {360.0f, 100.0f}, &leftLabel);
  view.rightButtonComponent = ViewTemplate::AddButton("RightButton", two->transform(), "", {200.0f, 0.0f},
                                                      {360.0f, 100.0f}, &rightLabel);
  view.leftButtonText = leftLabel;
  view.rightButtonText = rightLabel;
  // A fresh copy starts with the single button; whoever wants two must switch both containers.
  two->gameObject()->SetActive(false);
}

// Registered straight with Templates and not as a view, so a row gets no canvas of its own and is
// not switched off at the end.
void BuildButtonOptionItem(GameObject& root) {
  auto* rect = root.AddComponent<RectTransform>();
  rect->SetSizeDelta({700.0f, 90.0f});
  auto* item = root.AddComponent<ButtonOptionPopup::OptionItem>();
  item->background = root.AddComponent<Image>();
  item->button = root.AddComponent<Button>();
  // The button and the sprite changes work on the same image, which covers the whole row; the
  // title lets touches through to it.
  item->button->targetGraphic = item->background;
  item->titleText = ViewTemplate::AddText("Title", root.transform(), "", Vector2::zero(), {700.0f, 90.0f});
  item->normalBg = ButtonSprite("option_normal");
  item->selectedBg = ButtonSprite("option_selected");
  item->redBg = ButtonSprite("option_red");
  // Light words on the red button: red words on it could not be read.
  item->redTextColor = Color{1.0f, 0.9f, 0.88f, 1.0f};
  item->background->SetSprite(item->normalBg);
}

void BuildToggleOptionItem(GameObject& root) {
  auto* rect = root.AddComponent<RectTransform>();
  rect->SetSizeDelta({700.0f, 90.0f});
  auto* item = root.AddComponent<ToggleOptionPopup::OptionItem>();
  auto* background = root.AddComponent<Image>();
  item->toggle = root.AddComponent<Toggle>();
  item->toggle->targetGraphic = background;
  // From -330 to -290, just inside the row's left edge at -350.
  Image* check = ViewTemplate::AddImage("Checkmark", root.transform(), {-310.0f, 0.0f}, {40.0f, 40.0f});
  check->raycastTarget = false;
  // The toggle shows and hides this image with its state, so the mark needs no code of its own.
  item->toggle->graphic = check;
  item->titleText = ViewTemplate::AddText("Title", root.transform(), "", Vector2::zero(), {700.0f, 90.0f});
}

// Rows stack from the top of the list node.
Transform* OptionList(Transform* panel) {
  // The list runs from -260 to 180 and the title above it starts at 200. Four rows of 90 with 10
  // between them take 390 of the 440.
  RectTransform* list = ViewTemplate::Node("Options", panel, {0.0f, -40.0f}, {720.0f, 440.0f});
  auto* layout = list->gameObject()->AddComponent<VerticalLayoutGroup>();
  layout->spacing = 10.0f;
  // Otherwise a short list would be spread over the whole height instead of staying together at
  // the top.
  layout->childForceExpandHeight = false;
  return list->transform();
}

}  // namespace

void RegisterFrameworkViewTemplates() {
  RegisterViewTemplate<LoadingView>("LoadingView", BuildLoadingView, {kLoadingViewSortingOrder, true});
  RegisterViewTemplate<GenericPopupView>("GenericPopupView", BuildGenericPopup, {0, false});

  // Registered ahead of the popup, whose builder asks for the row by this name.
  Templates::Register("ButtonOptionPopupItem", BuildButtonOptionItem);
  RegisterViewTemplate<ButtonOptionPopupView>(
      "ButtonOptionPopupView",
      [](GameObject& root, ButtonOptionPopupView& view) {
        Transform* panel = PopupPanel(root, view.canvasGroup, view.backdrop, view.closeButton);
        view.titleText = ViewTemplate::AddText("Title", panel, "", {0.0f, 240.0f}, {700.0f, 80.0f});
        view.optionItemParent = OptionList(panel);
        view.optionItemTemplate = Templates::Get<ButtonOptionPopup::OptionItem>("ButtonOptionPopupItem");
      },
      {0, false});

  Templates::Register("ToggleOptionPopupItem", BuildToggleOptionItem);
  RegisterViewTemplate<ToggleOptionPopupView>(
      "ToggleOptionPopupView",
      [](GameObject& root, ToggleOptionPopupView& view) {
        Transform* panel = PopupPanel(root, view.canvasGroup, view.backdrop, view.closeButton);
        view.titleText = ViewTemplate::AddText("Title", panel, "", {0.0f, 240.0f}, {700.0f, 80.0f});
        view.optionItemParent = OptionList(panel);
        // The group sits on the node that holds the rows; the row template itself names no group,
        // so the view keeps this one for its rows.
        view.toggleGroup = view.optionItemParent->gameObject()->AddComponent<ToggleGroup>();
        view.optionItemTemplate = Templates::Get<ToggleOptionPopup::OptionItem>("ToggleOptionPopupItem");
      },
      {0, false});
}

}  // namespace cv
