/*
 * Draws the clan war summary from the clan and clan wars caches and keeps it current while it is
 * active. The four-argument Setup stores its sources and hands over to the one-argument Setup,
 * which picks the hidden, before-war or active form. Activating the object leads to OnEnable,
 * which subscribes to both caches and so can call Setup again from within; OnDisable undoes those
 * subscriptions. Update rewrites the countdown text alone, because time passes without a cache
 * change.
 */
#include "hangar/menu/clan_wars_widget.h"

#include <utility>

#include "shell/text/clan_utils.h"
#include "shell/text/color_utils.h"
#include "shell/text/format_utils.h"
#include "shell/text/localization.h"
#include "shell/text/text_utils.h"
#include "platform/scene/game_object.h"

namespace cv {
namespace {
// The parts are optional references, so an unassigned one is skipped.
void SetPartShown(const Ref<GameObject>& object, bool shown) {
  if (object) object->SetActive(shown);
}
}  // namespace

void ClanWarsWidget::Setup(std::shared_ptr<IMetagameClanWarsCache> warsCache, std::shared_ptr<IMetagameClanCache> clans,
                           const ClanBadgeCollection* badges, const ClanWarsData* clanWarsConfig) {
  // The sources are stored before drawing because the draw can activate the object, and OnEnable
  // then reads these members.
  cache = std::move(warsCache);
  clanCache = std::move(clans);
  badgeCollection = badges;
  config = clanWarsConfig;
  if (cache) Setup(*cache);
}

void ClanWarsWidget::Setup(const IMetagameClanWarsCache& warsCache) {
  // Checked before the war status: without a clan the widget stays hidden even if the cache holds
  // a running war.
  if (!clanCache || !clanCache->HasClan()) {
    gameObject()->SetActive(false);
    return;
  }
  // Fills the player's badge in both containers, so it is already right whichever form is chosen
  // below.
  SetPlayerBadges(*clanCache);
  const ClanWarState& war = warsCache.War();
  switch (war.Status) {
    case ClanWarStatus::None:
      if (!CountdownDue(warsCache)) {
        gameObject()->SetActive(false);
        return;
      }
      gameObject()->SetActive(true);
      ShowBeforeWar(warsCache, false);
      return;
    case ClanWarStatus::Waiting:
      gameObject()->SetActive(true);
      ShowBeforeWar(warsCache, true);
      return;
    // Ongoing, Processing and the finished states such as Victory share the active form and differ
    // in the bottom text.
    default:
      break;
  }
  gameObject()->SetActive(true);
  SetPartShown(activeContainer, true);
  SetPartShown(inactiveContainer, false);
  // Tags are players' text: shown as typed, never as markup.
  if (clanTag1) clanTag1->SetText(TextUtils::Literal(clanCache->Tag()));
  // The opponent's tag is stored bare and gets its brackets here, "FOE" becoming "[FOE]"; the
  // player's own tag is used as the cache gives it.
  if (clanTag2) clanTag2->SetText(TextUtils::Literal(ClanUtils::FormatTag(war.OpponentTag)));
  if (clanBadgeActive2) clanBadgeActive2->Setup(war.OpponentId, war.OpponentBadge, badgeCollection);
  if (scoreProgressBar) scoreProgressBar->SetProgressRatio(ScoreProgressBar::ScoreRatio(war.Score, war.OpponentScore));
  if (!bottomText) return;
  if (war.Status == ClanWarStatus::Ongoing)
    bottomText->SetText(GetCountdownText(warsCache.TimeLeft()));
  else if (war.Status == ClanWarStatus::Processing)
    bottomText->SetText(GetFixedText("processing"));
  else
    bottomText->SetText(GetFixedText("seeResults"));
}

void ClanWarsWidget::ShowBeforeWar(const IMetagameClanWarsCache& warsCache, bool opponentDrawn) {
  SetPartShown(activeContainer, false);
  SetPartShown(inactiveContainer, true);
  if (timerText) timerText->SetText(GetCountdownText(warsCache.NextEventTimeLeft()));
  if (clanBadgeInactive2) {
    clanBadgeInactive2->gameObject()->SetActive(opponentDrawn);
    if (opponentDrawn) clanBadgeInactive2->Setup(warsCache.War().OpponentId, warsCache.War().OpponentBadge, badgeCollection);
  }
  // The placeholder and the opponent's badge exclude each other.
  SetPartShown(clanBadgeUnknown, !opponentDrawn);
}

void ClanWarsWidget::HandleClanChanged(const IMetagameClanCache& clans) {
  if (!clans.HasClan()) {
    // Hiding an active widget runs OnDisable, which removes this very callback while it is being
    // called.
    gameObject()->SetActive(false);
    return;
  }
  SetPlayerBadges(clans);
}

void ClanWarsWidget::SetPlayerBadges(const IMetagameClanCache& clans) {
  const MetagameClan* clan = clans.PlayerClan();
  // The clan's details can be absent although a clan id exists; a default badge is then drawn for
  // that id.
  const ClanBadgeInfo badge = clan ? clan->Badge : ClanBadgeInfo{};
  if (clanBadgeActive1) clanBadgeActive1->Setup(clans.ClanId(), badge, badgeCollection);
  if (clanBadgeInactive1) clanBadgeInactive1->Setup(clans.ClanId(), badge, badgeCollection);
}

std::string ClanWarsWidget::GetCountdownText(TimeSpan timeSpan) const {
  return TextUtils::GetIconMeshWithColor(TextUtils::IconClock, progressColor) + " " + FormatUtils::TimeSpanShort(timeSpan);
}

std::string ClanWarsWidget::GetFixedText(const std::string& localizationKey) const {
  return "<color=#" + ColorUtils::ToHex(progressColor) + ">" +
         LocalizationService::Localize(localizationKey, LocalizationPreprocess::AllUpperCase) + "</color>";
}

bool ClanWarsWidget::CountdownDue(const IMetagameClanWarsCache& warsCache) const {
  // The limit is inclusive: with 60 configured, 60 minutes left shows the countdown and 61 does
  // not. Without a config the limit is zero, so the event must be due or past.
  const double minutes = config ? config->MinutesBeforeToShowCountdown() : 0;
  return warsCache.NextEventTimeLeft() <= TimeSpan::FromMinutes(minutes);
}

void ClanWarsWidget::OnEnable() {
  // Keyed: the immediate first call may hide the widget before a token
  // returns. Hidden there, OnDisable has already run: add nothing more, or
  // the hidden widget would keep following the clan cache and its button.
  if (cache)
    cache->AddCacheObserverCallback(EventKey{this, "Setup"},
                                    [this](const IMetagameClanWarsCache& c) { Setup(c); });
  if (!isActiveAndEnabled()) return;
  if (clanCache)
    clanCache->AddCacheObserverCallback(EventKey{this, "HandleClanChanged"},
                                        [this](const IMetagameClanCache& c) { HandleClanChanged(c); });
  if (!isActiveAndEnabled()) return;
  if (button) clickToken_ = button->onClick.AddListener([this] { OnClick.Raise(); });
}

// The keys must match those in OnEnable exactly. A zero token means OnEnable returned before it
// reached the button, so there is no listener to remove.
void ClanWarsWidget::OnDisable() {
  if (cache) cache->RemoveObserverCallback(EventKey{this, "Setup"});
  if (clanCache) clanCache->RemoveObserverCallback(EventKey{this, "HandleClanChanged"});
  if (button && clickToken_ != 0) button->onClick.RemoveListener(clickToken_);
  clickToken_ = 0;
}

void ClanWarsWidget::Update() {
  if (!cache) return;
  const ClanWarStatus status = cache->Status();
  // With no war, the time is checked against the limit again, so the text is left alone when the
  // next event is too far off.
  if (timerText && (status == ClanWarStatus::Waiting || (status == ClanWarStatus::None && CountdownDue(*cache))))
    timerText->SetText(GetCountdownText(cache->NextEventTimeLeft()));
  else if (bottomText && status == ClanWarStatus::Ongoing)
    bottomText->SetText(GetCountdownText(cache->TimeLeft()));
}

}  // namespace cv
