/*
 * Runs a two-page flag picker and builds its scene templates. Show lends the view a flag
 * collection and fades it in; a region click swaps the pages and rebuilds the rows from that
 * collection; a row click passes its flag through the row's own event on to FlagSelected. Choosing
 * a flag or closing only raises an event, so the view stays up until Hide is called. Both
 * templates must be registered before the view and its rows can be instantiated from them.
 */
#include "menus/profile/change_flag_view.h"

#include "shell/text/localization.h"
#include "app/ui/templates/dark_buttons.h"
#include "app/ui/templates/fixed_labels.h"
#include "app/ui/templates/view_template.h"
#include "platform/scene/templates.h"
#include "platform/tween/tween_shortcuts.h"

namespace cv {

// Can be called again on the same row: the listener is added once and reads flag_ at the click, so
// a later call changes the flag that is raised without adding a second listener.
void FlagButton::Setup(const FlagData& flag) {
  flag_ = flag;
  if (button && !token_) token_ = button->onClick.AddListener([this] { OnClick.Raise(flag_); });
  if (flagImage) flagImage->SetSprite(flag.Sprite());
  if (name) name->SetText(flag.CountryName());
}

void FlagButton::OnDestroy() {
  if (button && token_) button->onClick.RemoveListener(token_);
  token_ = 0;
}

const char* ChangeFlagView::ContinentNameKey(Continent continent) {
  switch (continent) {
    case Continent::Europe: return "regionEurope";
    case Continent::AfricaMiddleEastAndIndia: return "regionAfricaMiddleEastAndIndia";
    case Continent::LatinAmericaAndTheCaribbean: return "regionLatinAmericaAndCaribbean";
    case Continent::AsiaPacific: return "regionAsiaPacific";
    case Continent::UnitedStatesCanadaAndPuertoRico: return "regionUsaCanadaAndPuertoRico";
    default: return "regionOther";
  }
}

// The collection is borrowed and read again at each region click, so it must outlive that use.
// Without a canvas group the view appears with no fade.
void ChangeFlagView::Show(FlagCollection& flags) {
  flagCollection = &flags;
  if (popupTitle) popupTitle->SetText(LocalizationService::Localize(ChooseContinent, LocalizationPreprocess::AllUpperCase));
  if (!canvasGroup) return;
  canvasGroup->SetAlpha(0.0f);
  DOFade(canvasGroup.Get(), 1.0f, FadeSeconds);
}

void ChangeFlagView::Hide(std::function<void()> onCompletion) {
  if (!canvasGroup) {
    gameObject()->SetActive(false);
    if (onCompletion) onCompletion();
    return;
  }
  // The fade ends half a second later, when the object may be gone. The lambda therefore tests a
  // Ref instead of capturing this, and the completion runs in either case.
  Ref<GameObject> self(gameObject());
  DOFade(canvasGroup.Get(), 0.0f, FadeSeconds).OnComplete([self, onCompletion] {
    if (self) self->SetActive(false);
    if (onCompletion) onCompletion();
  });
}

void ChangeFlagView::HandleContinentClick(Continent continent) {
  if (popupTitle) popupTitle->SetText(LocalizationService::Localize(ChooseCountry, LocalizationPreprocess::AllUpperCase));
  if (continentsList) continentsList->SetActive(false);
  if (flagsList) flagsList->SetActive(true);
  if (continentName) continentName->SetText(LocalizationService::Localize(ContinentNameKey(continent)));
  // With no collection set, the empty list gives a content height of 0 and no rows.
  const std::vector<const FlagData*> flags =
      flagCollection ? flagCollection->OfContinent(continent) : std::vector<const FlagData*>{};
  if (!flagsItemsContainer) return;
  // Each row takes 100 plus 15 of spacing by default, so three flags make the content 345 high.
  flagsItemsContainer->SetSizeDelta(
      {flagsItemsContainer->sizeDelta().x, static_cast<float>(flags.size()) * (flagItemHeight + flagItemSpacing)});
  // Back to the top, or a new region would open at the scroll position left by the last one.
  if (scrollRect) scrollRect->SetVerticalNormalizedPosition(1.0f);
  // Destroyed at the end of the frame; hidden now, so the list shows only the new rows.
  Transform* container = flagsItemsContainer->transform();
  // This loop takes every child of the container, so it must run before the new rows are made.
  // Counting down keeps the indexes still to visit valid if a child leaves the container.
  for (int i = container->childCount() - 1; i >= 0; --i) {
    GameObject* old = container->GetChild(i)->gameObject();
    old->SetActive(false);
    cv::Destroy(old);
  }
  for (std::size_t i = 0; i < flags.size(); ++i) {
    auto* row = Templates::Instantiate<FlagButton>(flagItemTemplate, container);
    // A row that fails leaves its slot empty, because positions follow the index and not the
    // number of rows made.
    if (!row) continue;
    row->gameObject()->SetName(flags[i]->CountryCode());
    // Offsets run from the middle of the content, with the first row half a row below its top
    // edge. Three flags in 345 stand at 122.5, 7.5 and -107.5.
    if (auto* rect = row->GetComponent<RectTransform>())
      rect->SetAnchoredPosition({0.0f, flagsItemsContainer->sizeDelta().y / 2.0f - flagItemHeight / 2.0f -
                                           static_cast<float>(i) * (flagItemHeight + flagItemSpacing)});
    row->Setup(*flags[i]);
    row->OnClick.Add([this](const FlagData& flag) { FlagButtonClicked(flag); });
  }
}

// The rows of the last region stay in the hidden page until the next region click replaces them.
void ChangeFlagView::BackToContinents() {
  if (popupTitle) popupTitle->SetText(LocalizationService::Localize(ChooseContinent, LocalizationPreprocess::AllUpperCase));
  if (continentsList) continentsList->SetActive(true);
  if (flagsList) flagsList->SetActive(false);
}

// Each listener is stored with its button, so that OnDisable removes exactly what was added here.
// Buttons that are not set are skipped.
void ChangeFlagView::OnEnable() {
  RegularView::OnEnable();
  auto on = [this](const Ref<Button>& button, void (ChangeFlagView::*handler)()) {
    if (button) tokens_.push_back({button.Get(), button->onClick.AddListener([this, handler] { (this->*handler)(); })});
  };
  on(closeButton, &ChangeFlagView::HandleCloseClicked);
  on(backdrop, &ChangeFlagView::HandleCloseClicked);
  on(europe, &ChangeFlagView::HandleEuropeClick);
  on(africaMiddleEastIndia, &ChangeFlagView::HandleAfricaMiddleEastIndiaClick);
  on(latinAmericaCaribbean, &ChangeFlagView::HandleLatinAmericaCaribbeanClick);
  on(asiaPacific, &ChangeFlagView::HandleAsiaPacificClick);
  on(unitedStatesCanadaPuertoRico, &ChangeFlagView::HandleUnitedStatesCanadaPuertoRicoClick);
  on(other, &ChangeFlagView::HandleOtherClick);
  on(backButton, &ChangeFlagView::BackToContinents);
}

void ChangeFlagView::OnDisable() {
  RegularView::OnDisable();
  for (auto& [button, token] : tokens_) button->onClick.RemoveListener(token);
  tokens_.clear();
}

// The row's name must match the view's flagItemTemplate, and its root must carry a FlagButton, the
// type HandleContinentClick instantiates.
void RegisterChangeFlagViewTemplate() {
  Templates::Register("ChangeFlagRow", [](GameObject& root) {
    auto* rect = root.AddComponent<RectTransform>();
    // The height equals the default flagItemHeight. Rows are placed by that field and not by this
    // size, so the two must change together.
    rect->SetSizeDelta({600.0f, 100.0f});
    auto* row = root.AddComponent<FlagButton>();
    row->button = ViewTemplate::AddButton("Button", root.transform(), "", {0, 0}, {600, 100});
    DarkButtons::Dress(*row->button);
    row->flagImage = ViewTemplate::AddImage("Flag", row->button->transform(), {-230, 0}, {120, 80});
    row->name = ViewTemplate::AddText("Name", row->button->transform(), "", {60, 0}, {440, 80});
  });
  RegisterViewTemplate<ChangeFlagView>("ChangeFlagView", [](GameObject& root, ChangeFlagView& view) {
    Transform* t = root.transform();
    view.backdrop = ViewTemplate::AddBackdrop("Backdrop", t);
    RectTransform* panel = ViewTemplate::Node("Panel", t, {0.0f, 0.0f}, {900.0f, 640.0f});
    // The group sits on the panel, beside the backdrop and not above it, so the fades leave the
    // backdrop alone.
    view.canvasGroup = panel->gameObject()->AddComponent<CanvasGroup>();
    Transform* p = panel->transform();
    // Dark, as the popups over the hub are; its words are light.
    ViewTemplate::AddImage("Background", p, {0, 0}, {900, 640})->SetColor(Color(0.11f, 0.14f, 0.19f, 0.98f));
    view.popupTitle = ViewTemplate::AddText("Title", p, "", {0, 270}, {700, 70});
    view.closeButton = DarkButtons::AddClose("CloseButton", p, {410, 280}, {60, 60});
    RectTransform* regions = ViewTemplate::Node("Regions", p, {0, -30}, {900, 540});
    view.continentsList = regions->gameObject();
    Transform* r = regions->transform();
    // Each region's button is named in the words of its flag list's title.
    FixedLabels& labels = root.AddComponent<FixedLabelsOnEnable>()->labels;
    const auto region = [&labels, r](const char* name, Continent continent, Vector2 position) {
      Text* label = nullptr;
      Button* button = ViewTemplate::AddButton(name, r, "", position, {400, 100}, &label);
      labels.Add(label, ChangeFlagView::ContinentNameKey(continent));
      DarkButtons::Dress(*button);
      return button;
    };
    // Buttons 400 wide centred at -220 and 220 leave a gap of 40 between the columns; rows 130
    // apart leave 30 between buttons 100 high.
    view.europe = region("Europe", Continent::Europe, {-220, 150});
    view.africaMiddleEastIndia = region("AfricaMiddleEastIndia", Continent::AfricaMiddleEastAndIndia, {220, 150});
    view.latinAmericaCaribbean = region("LatinAmericaCaribbean", Continent::LatinAmericaAndTheCaribbean, {-220, 20});
    view.asiaPacific = region("AsiaPacific", Continent::AsiaPacific, {220, 20});
    view.unitedStatesCanadaPuertoRico =
        region("UnitedStatesCanadaPuertoRico", Continent::UnitedStatesCanadaAndPuertoRico, {-220, -110});
    view.other = region("Other", Continent::Other, {220, -110});
    RectTransform* flags = ViewTemplate::Node("Flags", p, {0, -30}, {900, 540});
    view.flagsList = flags->gameObject();
    Transform* f = flags->transform();
    view.backButton = DarkButtons::AddArrow("BackButton", f, {-400, 240}, {80, 60});
    view.continentName = ViewTemplate::AddText("ContinentName", f, "", {0, 240}, {600, 60});
    RectTransform* viewport = ViewTemplate::Node("Scroll", f, {0, -40}, {700, 440});
    auto* scroll = viewport->gameObject()->AddComponent<ScrollRect>();
    // Starts at the viewport's size and is resized at each region click. By default three flags
    // need 345 and fit in 440, while four need 460 and scroll.
    RectTransform* content = ViewTemplate::Node("Content", viewport->transform(), {0, 0}, {700, 440});
    scroll->content = content;
    view.scrollRect = scroll;
    view.flagsItemsContainer = content;
    // The view opens on the regions page; the region and back buttons then keep one of the two
    // pages active.
    flags->gameObject()->SetActive(false);
  });
}

}  // namespace cv
