/*
 * Turns war scores, dates, names and settings into the chest counts and texts shown to the player.
 * The functions keep no state of their own. A countdown is made in two steps: Until measures the
 * distance from the current time and Countdown formats it, so a ticking label has to repeat both.
 */
#include "clans/wars/clan_wars_texts.h"

#include "app/time/app_date_time.h"
#include "shell/text/clan_utils.h"
#include "shell/text/color_utils.h"
#include "shell/text/format_utils.h"
#include "shell/text/localization.h"
#include "shell/text/text_utils.h"
#include "platform/text/format.h"

namespace cv {

std::int32_t ClanWarsTexts::ChestCount(std::int64_t score, std::int64_t opponentScore) {
  // The tests run from the best case down, so their order matters. With 1250 to 980, 1250 is not
  // above 1960 but is at least 980: 2 chests. With 0 to 0 the result is also 2.
  if (score > 2 * opponentScore) return 3;
  if (score >= opponentScore) return 2;
  // Doubling the score avoids integer division: 1 against 3 gives 2 >= 3, so no chest, whereas 3 /
  // 2 would round down to 1 and grant one.
  if (2 * score >= opponentScore) return 1;
  return 0;
}

std::string ClanWarsTexts::ChestWord(std::int32_t count) {
  return LocalizationService::Localize(count < 2 ? "chest" : "chests");
}

std::string ClanWarsTexts::Countdown(TimeSpan span, const Color& clockColor) {
  if (span < TimeSpan::Zero()) span = TimeSpan::Zero();
  return TextUtils::GetIconMeshWithColor(TextUtils::IconClock, clockColor) + " " + FormatUtils::TimeSpanShort(span);
}

TimeSpan ClanWarsTexts::Until(DateTime date) { return date - AppDateTime::UtcNow(); }

std::string ClanWarsTexts::OpponentName(const std::string& name, const std::string& tag, const Color& tagColor) {
  return TextUtils::Literal(name) + " <color=#" + Hex(tagColor) + ">" + TextUtils::Literal(ClanUtils::FormatTag(tag)) +
         "</color>";
}

bool ClanWarsTexts::Ineligible(const MetagameClan& clan, const ClanWarState& war) {
  // The comparison is strict, so eligibility ending at the very moment the war starts still
  // counts.
  return clan.EligibleUntil < war.NextEventDate;
}

std::string ClanWarsTexts::IneligibleText(const ClanWarsData* config) {
  const FormatArg args[] = {config ? config->Eligibility().MinActiveMembers : 0,
                            config ? config->Eligibility().MembersLastLoginDays : 0, config ? config->Penalty() : 0};
  return LocalizationService::Localize("clanWarsIneligible", LocalizationPreprocess::None, args);
}

std::string ClanWarsTexts::Hex(const Color& color) { return ColorUtils::ToHex(color); }

}  // namespace cv
