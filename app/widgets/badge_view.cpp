/*
 * Shows a badge as a count, as "!" or not at all, and keeps the view registered with the badge
 * system from Start to OnDestroy.
 */
#include "app/widgets/badge_view.h"

#include "app/badges/badge_system.h"
#include "shell/text/format_utils.h"
#include "platform/scene/game_object.h"

namespace cv {

namespace {
bool ShowsCount(BadgeType type) {
  return type == BadgeType::TotalUnseenChatMessages || type == BadgeType::GlobalUnseenChatMessages ||
         type == BadgeType::RegionalUnseenChatMessages || type == BadgeType::ClanUnseenChatMessages;
}
}  // namespace

void BadgeView::SetBadgeNumber(std::int32_t amount) {
  if (amount <= 0) {
    gameObject()->SetActive(false);
    return;
  }
  // A message type shows an amount of 5 as a formatted 5, other types show it as "!".
  // BadgeAttention is a marker, not a count, so it gives "!" here on either kind.
  SetText(ShowsCount(type) && amount != BadgeAttention ? FormatUtils::FormatInteger(amount) : "!");
}

std::string BadgeView::BadgeName() const { return gameObject()->name(); }

void BadgeView::SetText(const std::string& text) {
  if (label) label->SetText(text);
  gameObject()->SetActive(true);
}

void BadgeView::Start() { BadgeSystem::Register(this); }

void BadgeView::OnDestroy() { BadgeSystem::Deregister(this); }

}  // namespace cv
