/*
 * Fills a decal card with its bonus and keeps its remaining time current. A setup or refresh
 * stores the expiry and restarts the countdown, which FixedUpdate then redraws for as long as the
 * time region is switched on. Reaching the expiry sets a flag that ends the redrawing until the
 * next setup or refresh clears it.
 */
#include "menus/customisation/decal_item.h"

#include <charconv>

#include "shell/text/format_utils.h"
#include "shell/text/localization.h"
#include "shell/text/text_utils.h"
#include "app/time/app_date_time.h"
#include "app/ui/templates/view_template.h"
#include "platform/scene/game_object.h"
#include "platform/ui/rect_transform.h"

namespace cv {
namespace {

// The shortest text that reads back as the same single-precision number.
std::string FloatText(float value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars writes no terminating zero, so the string is cut at end. 5.0f gives "5" and 12.5f
  // gives "12.5", with no trailing zeros; a failed conversion gives an empty string.
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace

void DecalItem::SetupDecalItem(const std::string& id, const std::string& itemName, const UpgradeIncrement& bonus,
                               bool isSelected, bool showBadge, DateTime expiration, bool isApplied, bool isOwned,
                               SpritePtr sprite) {
  SetupCustomizationItem(id, itemName, isSelected, showBadge, isApplied, isOwned, std::move(sprite));
  // Stored before ShowRemainingTime, which draws the time at once for an owned decal and would
  // otherwise use the previous expiry.
  expirationTime = expiration;
  ShowRemainingTime(isOwned);
  if (bonusLabelText) bonusLabelText->SetText(BuildBonusLabel(bonus));
}

void DecalItem::RefreshDecalItem(bool isLocked, bool isSelected, bool isOwned, bool isApplied, bool showBadge,
                                 DateTime expiration) {
  SetupWithFlags(isLocked, isSelected, isApplied, showBadge);
  // Comes after SetupWithFlags to have the last word on the lock panel: it is hidden even when
  // isLocked is true.
  SetLockPanelVisibility(false);
  expirationTime = expiration;
  ShowRemainingTime(isOwned);
}

void DecalItem::ShowRemainingTime(bool owned) {
  // Without this reset, a card that had already run out would ignore a new, later expiry and stay
  // at zero.
  countdownEnded_ = false;
  if (remainingTimeRegion) remainingTimeRegion->SetActive(owned);
  if (owned) UpdateRemainingTime();
}

void DecalItem::UpdateRemainingTime() {
  if (!remainingTimeText || countdownEnded_) return;
  TimeSpan left = expirationTime - AppDateTime::UtcNow();
  // The flag is set before the text is written, so zero is still drawn once. With an expiry of
  // 12:00:00 and a clock at 12:00:03, the -3 seconds become zero, are shown, and the next call
  // returns early.
  if (left <= TimeSpan::Zero()) {
    left = TimeSpan::Zero();
    countdownEnded_ = true;
  }
  remainingTimeText->SetText(TextUtils::GetIconMeshWithColor("icon-clock", clockColor) + " " +
                             FormatUtils::TimeSpanShort(left));
}

void DecalItem::FixedUpdate() {
  if (remainingTimeRegion && remainingTimeRegion->activeSelf()) UpdateRemainingTime();
}

std::string DecalItem::BuildBonusLabel(const UpgradeIncrement& bonus) {
  const std::pair<float, const char*> increases[] = {{bonus.AttackIncrease, "aircraftAttributeFirepower"},
                                                     {bonus.SpeedIncrease, "aircraftAttributeSpeed"},
                                                     {bonus.ManeuverabilityIncrease, "aircraftAttributeManeuverability"},
                                                     {bonus.DurabilityIncrease, "aircraftAttributeDurability"}};
  // The array order is the priority, and the increases are fractions. An attack of 0 and a speed
  // of 0.125 give "12.5% " and the speed text, whatever the later two hold; negative values are
  // passed over like zero.
  for (const auto& [increase, key] : increases)
    if (increase > 0.0f) return FloatText(increase * 100.0f) + "% " + LocalizationService::Localize(key);
  return {};
}

DecalItem* DecalItem::AddDecalCard(const std::string& name, Transform* parent, Vector2 position, Vector2 size) {
  RectTransform* node = ViewTemplate::Node(name, parent, position, size);
  auto* card = node->gameObject()->AddComponent<DecalItem>();
  AuthorCard(card, size);
  Transform* t = node->transform();
  card->bonusLabelText = ViewTemplate::AddText("Bonus", t, "", {0.0f, -size.y * 0.42f}, {size.x, 26.0f});
  RectTransform* remaining = ViewTemplate::Node("RemainingTimeRegion", t, {0.0f, size.y * 0.38f}, {size.x, 26.0f});
  card->remainingTimeText =
      ViewTemplate::AddText("RemainingTime", remaining->transform(), "", Vector2::zero(), {size.x, 26.0f});
  card->bonusLabelText->SetColor(CardInk);
  card->remainingTimeText->SetColor(CardInk);
  // Off until a setup finds the decal owned, which also keeps FixedUpdate idle on a new card.
  remaining->gameObject()->SetActive(false);
  card->remainingTimeRegion = remaining->gameObject();
  return card;
}

}  // namespace cv
