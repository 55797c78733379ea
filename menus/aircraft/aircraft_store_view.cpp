/*
 * Turns one aircraft and its ownership, equip and lock flags into the store's detail area, and
 * builds the template the view is made from. The controller decides the flags; SetupWithAircraft
 * only maps them to buttons and texts and can be repeated for each change of focus. Clicks travel
 * the other way: OnEnable hooks the equip and purchase buttons to handlers that raise the view's
 * events, and OnDisable unhooks them with the stored tokens.
 */
#include "menus/aircraft/aircraft_store_view.h"

#include <array>

#include "shell/log/logger.h"
#include "shell/text/format_utils.h"
#include "shell/text/localization.h"
#include "shell/text/text_utils.h"
#include "app/ui/templates/view_template.h"
#include "platform/render/sprite.h"
#include "platform/scene/game_object.h"
#include "platform/text/format.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"

namespace cv {
namespace {

// A missing button is accepted, so a template may leave one out.
void Show(const Ref<Button>& button, bool shown) {
  if (button) button->gameObject()->SetActive(shown);
}

}  // namespace

void AircraftStoreView::SetupWithAircraft(const Aircraft& aircraft, const Rank* unlockedByRank,
                                          const AircraftAttributes& aircraftMaxValues,
                                          const AircraftAttributes& maxValues, bool isOwned, bool isEquipped,
                                          bool isLocked) {
  if (statsPanel) statsPanel->Setup(aircraft, maxValues, AircraftAttributes{}, AircraftAttributes{}, aircraftMaxValues);
  // Ownership outweighs the lock: an owned aircraft above the unlocked tier still gets its equip
  // or equipped button. An unowned one within the tier shows equip and purchase together, as their
  // two conditions do not exclude each other.
  const bool lockedAndNotOwned = isLocked && !isOwned;
  Show(selectAircraftButton, !isEquipped && !lockedAndNotOwned);
  Show(selectedAircraftButton, isEquipped && !lockedAndNotOwned);
  Show(lockedAircraftButton, lockedAndNotOwned);
  Show(purchaseAircraftButton, !isOwned && !isLocked);
  // The text starts empty and is written even when no rank is given or the format fails, so the
  // line of the previous aircraft does not linger.
  if (lockedAircraftLabel) {
    std::string text;
    if (unlockedByRank) {
      // Upper case for the words, not for the icon: its markup names the
      // sprite, and an upper-cased tag shows no icon at all.
      const std::array<FormatArg, 2> placeholders{FormatArg("{0}"), FormatArg("{1}")};
      // The placeholders are named so that the upper-cased line still holds them for Format: {0}
      // takes the icon and {1} the rank's name, which gets its own upper-casing.
      const std::string line =
          LocalizationService::Localize("unlocksAtRankBreakLine", LocalizationPreprocess::AllUpperCase, placeholders);
      // The translated line is data and may hold bad placeholders; the error is logged and the
      // label ends up empty.
      try {
        text = Format(line, TextUtils::GetIconMesh(unlockedByRank->Abbreviation, false),
                      ApplyLocalizationPreprocess(unlockedByRank->AbbreviationDisplayNoGrade(),
                                                  LocalizationPreprocess::AllUpperCase));
      } catch (const FormatError& e) {
        Logger::Error("[AircraftStoreView] The text of unlocksAtRankBreakLine is malformed: {0}", e.what());
      }
    }
    lockedAircraftLabel->SetText(text);
  }
  if (purchaseAircraftValueLabel) {
    // The amount the purchase requestor charges, in its currency.
    const PurchaseInfo charged = aircraft.PurchaseInfo.Charged();
    purchaseAircraftValueLabel->SetText(TextUtils::GetCurrencyIcon(charged.Type()) + " " +
                                        FormatUtils::FormatInteger(charged.Cost()));
  }
}

AircraftItem* AircraftStoreView::AddCard() {
  return AircraftItem::AddToStrip(AircraftsListView(), cardTemplate.Get(), cards_);
}

// The click handlers capture this, so they are kept only between OnEnable and OnDisable.
void AircraftStoreView::OnEnable() {
  TopBarView::OnEnable();
  if (selectAircraftButton)
    equipToken_ = selectAircraftButton->onClick.AddListener([this] { HandleEquipAircraftClick(); });
  if (purchaseAircraftButton)
    purchaseToken_ = purchaseAircraftButton->onClick.AddListener([this] { HandlePurchaseAircraftClick(); });
}

void AircraftStoreView::OnDisable() {
  TopBarView::OnDisable();
  if (selectAircraftButton) selectAircraftButton->onClick.RemoveListener(equipToken_);
  if (purchaseAircraftButton) purchaseAircraftButton->onClick.RemoveListener(purchaseToken_);
  equipToken_ = purchaseToken_ = 0;
}

void RegisterAircraftStoreViewTemplate() {
  RegisterViewTemplate<AircraftStoreView>("AircraftStoreView", [](GameObject& root, AircraftStoreView& view) {
    Transform* t = root.transform();
    view.topBar = AddTopBar("TopBar", t);
    view.statsPanel = AircraftAttributesPanel::AddPanel("StatsPanel", t, {-420.0f, 60.0f});
    const Vector2 buttonSize{260.0f, 80.0f};
    const Vector2 detail{420.0f, 60.0f};
    // Each state on the game's panel of its meaning: equip blue, equipped and
    // locked dark, the purchase green; light labels on all.
    const auto dress = [](Button* button, const char* art) {
      button->GetComponent<Image>()->SetSprite(ViewTemplate::SlicedArt(art));
      for (Text* label : button->GetComponentsInChildren<Text>()) {
        label->SetColor(Color(0.96f, 0.97f, 0.99f, 1.0f));
        label->SetFontSize(24);
        label->fontStyle = FontStyle::Bold;
      }
      return button;
    };
    view.selectAircraftButton = ViewTemplate::AddButton("EquipButton", t, "EQUIP", detail, buttonSize);
    view.selectedAircraftButton = ViewTemplate::AddButton("EquippedButton", t, "EQUIPPED", detail, buttonSize);
    view.lockedAircraftButton = ViewTemplate::AddButton("LockedButton", t, "", detail, buttonSize);
    view.lockedAircraftLabel =
        ViewTemplate::AddText("Label", view.lockedAircraftButton->transform(), "", Vector2::zero(), buttonSize);
    // Placed 100 below the shared spot, at y = 60 - 100 = -40, because it can be visible together
    // with the equip button; with buttons 80 high that leaves a gap of 20.
    view.purchaseAircraftButton =
        ViewTemplate::AddButton("PurchaseButton", t, "", {detail.x, detail.y - 100.0f}, buttonSize);
    view.purchaseAircraftValueLabel =
        ViewTemplate::AddText("Value", view.purchaseAircraftButton->transform(), "", Vector2::zero(), buttonSize);
    // dress finds the labels among a button's children, so the lock text and the price have to be
    // added before these calls.
    dress(view.selectAircraftButton.Get(), "tab_panel_selected");
    dress(view.selectedAircraftButton.Get(), "hub_panel");
    dress(view.lockedAircraftButton.Get(), "hub_panel");
    dress(view.purchaseAircraftButton.Get(), "CustomizationButtonPrice");
    // The state buttons share a place: none shows until an aircraft does.
    for (Button* button : {view.selectAircraftButton.Get(), view.selectedAircraftButton.Get(),
                           view.lockedAircraftButton.Get(), view.purchaseAircraftButton.Get()})
      button->gameObject()->SetActive(false);

    const Vector2 card{200.0f, 180.0f};
    view.aircraftScrollView = AircraftItem::AddCardStrip("Strip", t, card);

    // The template hangs under the root and not in the strip, which keeps it out of the strip's
    // content.
    AircraftItem* cardTemplate = AircraftItem::AddCard("Card", t, Vector2::zero(), card);
    cardTemplate->gameObject()->SetActive(false);
    view.cardTemplate = cardTemplate;
  });
}

}  // namespace cv
