/*
 * Fills and refreshes the clan wars screen from the cached war state, and registers the templates
 * that build its widgets. Setup picks the panels for the war's status and hands over to the
 * waiting or finished part and to the shared opponent and score parts, then reloads the ranking
 * list. The list calls back into the view for its rows, which are read from the same cache.
 * Between setups Update rewrites just the countdowns, so a change of status needs another Setup to
 * change the panels.
 */
#include "clans/wars/clan_wars_view.h"

#include <algorithm>

#include "app/ui/templates/dark_buttons.h"
#include "app/ui/templates/view_template.h"
#include "app/ui/topbar/top_bar.h"
#include "clans/wars/clan_wars_texts.h"
#include "shell/log/logger.h"
#include "shell/text/clan_utils.h"
#include "shell/text/format_utils.h"
#include "shell/text/localization.h"
#include "shell/text/text_utils.h"
#include "platform/render/sprite.h"
#include "platform/scene/game_object.h"
#include "platform/scene/templates.h"
#include "platform/text/format.h"
#include "platform/ui/canvas.h"
#include "platform/ui/scroll_rect.h"

namespace cv {

namespace {
// A part that was never assigned is skipped, so a layout may leave out pieces without breaking the
// setup.
void ShowWarPart(const Ref<GameObject>& object, bool shown) {
  if (object) object->SetActive(shown);
}
template <typename T>
void ShowWarWidget(const Ref<T>& widget, bool shown) {
  if (widget) widget->gameObject()->SetActive(shown);
}
// Looks at the whole hierarchy, so a text inside a hidden area counts as hidden even if its own
// object is active. Update depends on this to tell the two waiting timers apart.
bool WarWidgetShown(const Ref<Text>& text) { return text && text->gameObject()->activeInHierarchy(); }
std::string HonorIcon() { return TextUtils::GetIconMesh(TextUtils::IconHonor); }
std::string MembersIcon() { return TextUtils::GetIconMesh(TextUtils::IconMembers); }
}  // namespace

// Fills one ranking row. Colour follows the clan and the highlight follows the player, so clan
// mates share a colour while just the local player's row is highlighted. Each part is written on
// every call, so a row can be filled again for another player.
void ClanWarsRankingItem::Setup(std::int32_t position, const std::string& clanId, const std::string& clanTag,
                                const ClanBadgeInfo& clanBadge, const ClanBadgeCollection* badgeCollection,
                                const std::string& playerName, std::int64_t score, bool isLocalClan,
                                bool isLocalPlayer) {
  const Color rowColor = isLocalClan ? localClanColor : opponentColor;
  if (positionText) {
    positionText->SetText(Format("{0}.", position));
    positionText->SetColor(rowColor);
  }
  if (clanBadgeView) clanBadgeView->Setup(clanId, clanBadge, badgeCollection);
  // The tag and the player name have different colours in a single label, so the colours are
  // written as markup. Both strings go through Literal on their own, which leaves the surrounding
  // colour tags as markup.
  if (clanPlayerText)
    clanPlayerText->SetText("<color=#" + ClanWarsTexts::Hex(clanTagColor) + ">" + TextUtils::Literal(clanTag) +
                            "</color> <color=#" + ClanWarsTexts::Hex(rowColor) + ">" + TextUtils::Literal(playerName) +
                            "</color>");
  if (scoreText) {
    // A player who has not flown yet has a negative score.
    if (score < 0) {
      scoreText->SetText(LocalizationService::Localize("clanWarsWaitingNext"));
      scoreText->SetColor(inactiveColor);
    } else {
      scoreText->SetText(FormatUtils::FormatInteger(score));
      scoreText->SetColor(rowColor);
    }
  }
  // Set for both outcomes, because a row filled earlier for the local player would otherwise keep
  // its highlight when it is given to someone else.
  ShowWarPart(highlight, isLocalPlayer);
}

// Sets up the whole screen for the current war. The badge collection is kept as a plain pointer
// and used again when rows are filled, so it must outlive its use by the list. The config and
// lootbox collection are needed just during this call.
void ClanWarsView::Setup(std::shared_ptr<IMetagameClanWarsCache> warsCache, const IMetagameClanCache& clanCache,
                         const ClanWarsData* config, const ClanBadgeCollection* badgeCollection,
                         const LootboxCollection* lootboxCollection, const std::string& localPlayerId) {
  war_ = std::move(warsCache);
  badgeCollection_ = badgeCollection;
  localPlayerId_ = localPlayerId;
  const MetagameClan* playerClan = clanCache.PlayerClan();
  // Without a cache, a clan or a player clan the widgets stay as they were. The cache pointer is
  // already stored by then, so Update can still run when it is just the clan that is missing.
  if (!war_ || !clanCache.HasClan() || !playerClan) return;
  // The clan is kept for later, since SetCellView compares each contribution's clan id with it to
  // decide which side a row belongs to.
  clan_ = *playerClan;
  const ClanWarState& war = war_->War();

  if (clanName1) clanName1->SetText(clan_.NameAndTag());
  if (clanHonor1) clanHonor1->SetText(HonorIcon() + " " + FormatUtils::FormatInteger(clan_.Score));
  if (clanMembers1) clanMembers1->SetText(MembersIcon() + " " + FormatUtils::FormatInteger(clan_.MembershipCount));
  if (clanBadge1) clanBadge1->Setup(clan_.Id, clan_.Badge, badgeCollection);

  const ClanWarStatus status = war.Status;
  const bool before = status == ClanWarStatus::None || status == ClanWarStatus::Waiting;
  const bool running = status == ClanWarStatus::Ongoing || status == ClanWarStatus::Processing;
  const bool finished = status == ClanWarStatus::Victory || status == ClanWarStatus::Defeat;
  // The panels are switched by status group before any are filled. The ranking shows both during
  // and after a war, the bottom area with its buttons just while it runs, and the result texts and
  // honor change just once it is decided.
  ShowWarPart(ranking, !before);
  ShowWarPart(finishTexts, finished);
  ShowWarWidget(honorDeltaArea, finished);
  ShowWarPart(bottomArea, running);
  ShowWarPart(waitingArea, before);

  if (before) {
    SetupWaiting(war, clan_, config);
  } else if (finished) {
    // This must come after the general clan texts above, because it replaces the current honor
    // written there with the honor at the start of the war.
    SetupFinished(war, clan_);
    SetupOpponent(war);
    SetupScores(war, lootboxCollection);
  } else {
    const bool processing = status == ClanWarStatus::Processing;
    // The two notices share the top of the bottom area, so exactly one is shown. While the war is
    // processing there is no time left to count, and the timer is not written.
    ShowWarPart(ongoingInfo, !processing);
    ShowWarPart(processingInfo, processing);
    if (!processing) {
      if (ongoingText) ongoingText->SetText(LocalizationService::Localize("timeLeft"));
      ShowWarWidget(ongoingTimer, true);
      if (ongoingTimer) ongoingTimer->SetText(CountdownText(war.EndDate));
    }
    SetupOpponent(war);
    SetupScores(war, lootboxCollection);
  }

  if (rankingScroller) {
    // The list is reloaded last: SetupScores has by then enabled the ranking, and the row count
    // would be 0 without that.
    rankingScroller->SetDataSource(this);
    rankingScroller->ReloadData();
  }
}

// Prepares the screen before a war. A Waiting war already has an opponent to show, while None has
// not, so there the name becomes a placeholder and the unknown badge replaces the real one.
void ClanWarsView::SetupWaiting(const ClanWarState& war, const MetagameClan& clan, const ClanWarsData* config) {
  if (war.Status == ClanWarStatus::Waiting) {
    SetupOpponent(war);
  } else {
    if (clanName2) clanName2->SetText(LocalizationService::Localize("waiting", LocalizationPreprocess::AllUpperCase));
    ShowWarWidget(clanBadge2, false);
    ShowWarPart(clanBadgeUnknown, true);
  }
  // No scores yet: an empty, dimmed bar.
  if (progressBarFill) progressBarFill->SetAnchorMax({0.0f, progressBarFill->anchorMax().y});
  if (progressBarBg) progressBarBg->SetColor(semiTransparent);
  for (const Ref<Image>& marker : markers)
    if (marker) marker->SetColor(semiTransparent);
  for (const Ref<Image>& chest : chests)
    if (chest) chest->SetColor(semiTransparent);
  chestCount_ = 0;

  // The clan's eligibility is compared with the start of the next war, not with the current time.
  // Both areas count down to that same start, and the ineligible one adds the reason.
  const bool ineligible = ClanWarsTexts::Ineligible(clan, war);
  ShowWarPart(eligibleArea, !ineligible);
  ShowWarPart(ineligibleArea, ineligible);
  if (ineligible) {
    if (ineligibleTimer) ineligibleTimer->SetText(CountdownText(war.NextEventDate));
    if (ineligibleText) ineligibleText->SetText(ClanWarsTexts::IneligibleText(config));
  } else if (eligibleTimer) {
    eligibleTimer->SetText(CountdownText(war.NextEventDate));
  }
}

// Shows the outcome, the honor change and, if there is a reward, the claim button. Scores and
// chests are not handled here; Setup fills them afterwards.
void ClanWarsView::SetupFinished(const ClanWarState& war, const MetagameClan& clan) {
  const bool victory = war.Status == ClanWarStatus::Victory;
  if (finishTitle) {
    finishTitle->SetColor(victory ? progressColor : opponentColor);
    finishTitle->SetText(
        LocalizationService::Localize(victory ? "congratulations" : "clanWarsFailed", LocalizationPreprocess::AllUpperCase));
  }
  if (finishDescription) {
    std::string text = LocalizationService::Localize(victory ? "clanWarsVictoryDesc" : "clanWarsFailedDesc");
    // The extra sentence needs both a victory and at least one reward, so a victory with a reward
    // count of 0 reads without it.
    if (victory && war.RewardCount > 0) text += " " + LocalizationService::Localize("clanWarsVictoryDesc2");
    finishDescription->SetText(text);
  }
  if (honorDeltaArea) honorDeltaArea->SetColor(victory ? victoryColor : defeatColor);
  if (honorDeltaText)
    honorDeltaText->SetText(Format(victory ? "{0} +{1}" : "{0} {1}", HonorIcon(), clan.Score - war.StartingHonor));
  // The honor from before the war is shown here, so that together with the change beside it the
  // two add up to the clan's current score.
  if (clanHonor1) clanHonor1->SetText(HonorIcon() + " " + FormatUtils::FormatInteger(war.StartingHonor));
  if (war.RewardCount > 0) {
    ShowWarWidget(claimRewardButton, true);
    // The count is known to be positive here, so the cast cannot wrap. It is capped by the glows
    // that exist: 5 rewards with 3 glows light 3.
    const std::size_t glows = std::min(static_cast<std::size_t>(war.RewardCount), chestGlows.size());
    for (std::size_t i = 0; i < glows; ++i) ShowWarWidget(chestGlows[i], true);
  }
}

// Fills the right-hand clan. Numbers stand before their icons here, the reverse of the left side,
// so the two columns mirror each other.
void ClanWarsView::SetupOpponent(const ClanWarState& war) {
  if (clanName2) clanName2->SetText(ClanWarsTexts::OpponentName(war.OpponentName, war.OpponentTag, progressColor));
  if (clanHonor2) clanHonor2->SetText(FormatUtils::FormatInteger(war.OpponentHonor) + " " + HonorIcon());
  if (clanMembers2) clanMembers2->SetText(FormatUtils::FormatInteger(war.OpponentMembers) + " " + MembersIcon());
  if (clanBadge2) {
    // Undoes what SetupWaiting does when there is no opponent: the real badge returns and the
    // unknown one is hidden.
    clanBadge2->gameObject()->SetActive(true);
    clanBadge2->Setup(war.OpponentId, war.OpponentBadge, badgeCollection_);
  }
  ShowWarPart(clanBadgeUnknown, false);
}

// Shared by running and finished wars. It switches the ranking on, moves the bar, and colours
// markers and chests. It also restores the bar colour that SetupWaiting dims.
void ClanWarsView::SetupScores(const ClanWarState& war, const LootboxCollection* lootboxCollection) {
  rankingEnabled_ = true;
  if (clanScore1) clanScore1->SetText(FormatUtils::FormatInteger(war.Score));
  if (clanScore2) clanScore2->SetText(FormatUtils::FormatInteger(war.OpponentScore));
  ratio_ = ScoreProgressBar::ScoreRatio(war.Score, war.OpponentScore);
  if (progressBarBg) progressBarBg->SetColor(progressBarBgColor);
  if (progressBarFill) progressBarFill->SetAnchorMax({ratio_, progressBarFill->anchorMax().y});
  for (const Ref<Image>& marker : markers) {
    if (!marker) continue;
    auto* rect = marker->GetComponent<RectTransform>();
    // A marker's own left anchor is its threshold. At a ratio of 0.56 the markers at one third and
    // one half take the progress colour, and the one at two thirds keeps the opponent's.
    marker->SetColor(ratio_ >= (rect ? rect->anchorMin().x : 0.0f) ? progressColor : opponentColor);
  }
  const bool running = war.Status == ClanWarStatus::Ongoing || war.Status == ClanWarStatus::Processing;
  // While the war runs, the chests are a forecast worked out from the scores so far. Once it is
  // finished, the count recorded in the war state is used instead.
  SetupChests(running ? ClanWarsTexts::ChestCount(war.Score, war.OpponentScore) : war.RewardCount, war,
              lootboxCollection);
}

void ClanWarsView::SetupChests(std::int32_t count, const ClanWarState& war,
                               const LootboxCollection* lootboxCollection) {
  chestCount_ = count;
  // The box stays null if either the reward level or the collection is absent. The chests then
  // keep the sprite they already have.
  const Lootbox* box = war.RewardLevel && lootboxCollection ? lootboxCollection->GetById(war.RewardLevel->Id()) : nullptr;
  // The flag limits the message to one per view, since Setup can run many times for the same war.
  if (!war.RewardLevel && !loggedNoRewardLevel_) {
    Logger::Error("[ClanWarsView] The war names no reward level: its chests show no icon");
    loggedNoRewardLevel_ = true;
  }
  for (std::size_t i = 0; i < chests.size(); ++i) {
    const Ref<Image>& chest = chests[i];
    if (!chest) continue;
    // Without a reward level a chest has no icon to show.
    chest->gameObject()->SetActive(war.RewardLevel != nullptr);
    if (box && box->icon) chest->SetSprite(box->icon);
    // Chests fill from the left: with a count of 2, indices 0 and 1 get the full colour and index
    // 2 is dimmed. A count of 0 dims them all.
    chest->SetColor(static_cast<std::int32_t>(i) < count ? chestColor : semiTransparent);
  }
}

std::string ClanWarsView::CountdownText(DateTime date) const {
  return ClanWarsTexts::Countdown(ClanWarsTexts::Until(date), progressColor);
}

// Counts the contributions directly from the cache, so it follows the war's current state. It
// stays 0 until SetupScores has enabled the ranking.
int ClanWarsView::GetNumberOfCells() const {
  return rankingEnabled_ && war_ ? static_cast<int>(war_->War().Contributions.size()) : 0;
}

// Every row has the same height, so the index is ignored. The height comes from the template, with
// the constant as a fallback if the template or its rectangle is absent.
float ClanWarsView::GetCellViewSize(int) const {
  auto* rect = rankingItemTemplate ? rankingItemTemplate->GetComponent<RectTransform>() : nullptr;
  return rect ? rect->sizeDelta().y : ClanWarsRankingItem::RowHeight;
}

Component* ClanWarsView::CreateCellView(Transform* content) {
  return rankingItemTemplate ? Instantiate(rankingItemTemplate.Get(), content) : nullptr;
}

// Fills one row for the list. The war is read again here, so the index is checked against the
// current count and not the one from the last reload.
void ClanWarsView::SetCellView(Component* cell, int dataIndex) {
  auto* row = dynamic_cast<ClanWarsRankingItem*>(cell);
  if (!row || !war_ || dataIndex < 0 || dataIndex >= GetNumberOfCells()) return;
  // The row template is registered inactive, so a copy has to be switched on before it can be
  // seen.
  row->gameObject()->SetActive(true);
  const ClanWarState& war = war_->War();
  const ClanWarPlayerInfo& player = war.Contributions[static_cast<std::size_t>(dataIndex)];
  const bool localClan = player.ClanId == clan_.Id;
  // The rank is simply the place in the contributions list plus one; nothing is sorted here. A
  // player whose clan is not the local one is shown with the opponent's tag and badge.
  row->Setup(dataIndex + 1, player.ClanId, localClan ? clan_.Tag : ClanUtils::FormatTag(war.OpponentTag),
             localClan ? clan_.Badge : war.OpponentBadge, badgeCollection_, player.Name, player.Score, localClan,
             player.Id == localPlayerId_);
}

// Writes the fixed labels and connects the buttons. The view only raises its own events on a
// click; what happens next is up to whoever listens to them.
void ClanWarsView::OnEnable() {
  TopBarView::OnEnable();
  if (startsInLabel) startsInLabel->SetText(LocalizationService::Localize("clanWarsStartsIn"));
  if (processingLabel) processingLabel->SetText(LocalizationService::Localize("processing"));
  if (learnMoreLabel)
    learnMoreLabel->SetText(LocalizationService::Localize("clanWarsRewards", LocalizationPreprocess::AllUpperCase));
  if (claimLabel) claimLabel->SetText(LocalizationService::Localize("claim", LocalizationPreprocess::AllUpperCase));
  if (claimRewardButton) claimToken_ = claimRewardButton->onClick.AddListener([this] { OnClaimRewardClick.Raise(); });
  if (learnMoreButton) learnMoreToken_ = learnMoreButton->onClick.AddListener([this] { OnLearnMoreClick.Raise(); });
}

// Removes exactly the listeners added in OnEnable. Without this, hiding and showing the view again
// would leave two listeners on a button, and one click would raise the event twice.
void ClanWarsView::OnDisable() {
  if (claimRewardButton) claimRewardButton->onClick.RemoveListener(claimToken_);
  if (learnMoreButton) learnMoreButton->onClick.RemoveListener(learnMoreToken_);
  claimToken_ = learnMoreToken_ = 0;
  TopBarView::OnDisable();
}

void ClanWarsView::Update() {
  if (!war_) return;
  const ClanWarState& war = war_->War();
  switch (war.Status) {
    case ClanWarStatus::None:
    case ClanWarStatus::Waiting:
      // Just one of the two areas is active, so the timer that is visible is the one to refresh.
      // If neither is visible, nothing is written.
      if (WarWidgetShown(eligibleTimer))
        eligibleTimer->SetText(CountdownText(war.NextEventDate));
      else if (WarWidgetShown(ineligibleTimer))
        ineligibleTimer->SetText(CountdownText(war.NextEventDate));
      break;
    case ClanWarStatus::Ongoing:
      // The text is built again from the end date on every update instead of subtracting elapsed
      // time, so no error builds up. Past the end it stays at zero.
      if (ongoingTimer) ongoingTimer->SetText(CountdownText(war.EndDate));
      break;
    default:
      break;
  }
}

namespace {

ClanWarsRankingItem* BuildRankingItem(GameObject& root) {
  auto* rect = root.GetComponent<RectTransform>();
  // The rectangle is reused if the root already has one and added otherwise, because the size set
  // next needs it.
  if (!rect) rect = root.AddComponent<RectTransform>();
  rect->SetSizeDelta({700.0f, ClanWarsRankingItem::RowHeight});
  root.AddComponent<Image>()->SetColor(Color(0.12f, 0.18f, 0.3f, 0.9f));
  auto* row = root.AddComponent<ClanWarsRankingItem>();
  Transform* t = root.transform();
  row->highlight = ViewTemplate::Stretch("Highlight", t)->gameObject();
  row->highlight->AddComponent<Image>()->SetColor(Color(1.0f, 0.965f, 0.655f, 0.25f));
  row->highlight->GetComponent<Image>()->raycastTarget = false;
  row->positionText = ViewTemplate::AddText("Position", t, "", {-300.0f, 0.0f}, {80.0f, 50.0f});
  row->clanBadgeView = AddClanBadgeView(ViewTemplate::Node("Badge", t, {-225.0f, 0.0f}, {48.0f, 48.0f}));
  row->clanPlayerText = ViewTemplate::AddText("ClanPlayer", t, "", {-20.0f, 0.0f}, {340.0f, 50.0f});
  row->scoreText = ViewTemplate::AddText("Score", t, "", {260.0f, 0.0f}, {160.0f, 50.0f});
  return row;
}

Text* WarText(const std::string& name, Transform* parent, Vector2 position, Vector2 size) {
  return ViewTemplate::AddText(name, parent, "", position, size);
}

}  // namespace

// Registers the row and the screen. The screen's builder looks up the row template by name, so the
// row must be registered before a screen is built.
void RegisterClanWarsViewTemplates() {
  Templates::Register(ClanWarsRankingItem::TemplateName, [](GameObject& root) {
    BuildRankingItem(root);
    root.SetActive(false);
  });
  // Builds the widget tree and hands each piece to the view. Parts that depend on the war's status
  // mostly start hidden, and Setup later shows those that apply.
  RegisterViewTemplate<ClanWarsView>(ClanWarsView::TemplateName, [](GameObject& root, ClanWarsView& view) {
    Transform* t = root.transform();
    // Over the hangar: the screen's own dark backdrop.
    Image* background = ViewTemplate::Stretch("Background", t)->gameObject()->AddComponent<Image>();
    background->SetColor(Color(0.05f, 0.07f, 0.12f, 0.94f));
    background->raycastTarget = false;
    view.topBar = AddTopBar("TopBar", t);

    // The two clans, left and right of the score bar.
    RectTransform* header = ViewTemplate::Node("Header", t, {0.0f, 110.0f}, {1200.0f, 200.0f});
    Transform* h = header->transform();
    view.clanBadge1 = AddClanBadgeView(ViewTemplate::Node("ClanBadge1", h, {-520.0f, 20.0f}, {110.0f, 110.0f}));
    view.clanName1 = WarText("ClanName1", h, {-360.0f, 60.0f}, {300.0f, 44.0f});
    view.clanHonor1 = WarText("ClanHonor1", h, {-400.0f, 15.0f}, {220.0f, 40.0f});
    view.clanMembers1 = WarText("ClanMembers1", h, {-400.0f, -25.0f}, {220.0f, 40.0f});
    view.clanScore1 = WarText("ClanScore1", h, {-200.0f, -60.0f}, {200.0f, 44.0f});
    view.clanBadge2 = AddClanBadgeView(ViewTemplate::Node("ClanBadge2", h, {520.0f, 20.0f}, {110.0f, 110.0f}));
    // No opponent yet: a grey shield with a question mark.
    Image* unknown = ViewTemplate::AddImage("ClanBadgeUnknown", h, {520.0f, 20.0f}, {110.0f, 110.0f});
    unknown->SetSprite(Sprite::Create("badge_shape_shield", 128, 128));
    unknown->SetColor(Color(0.35f, 0.4f, 0.48f, 1.0f));
    unknown->raycastTarget = false;
    Text* mark = ViewTemplate::AddText("Mark", unknown->transform(), "?", {0.0f, 4.0f}, {110.0f, 110.0f});
    mark->SetFontSize(56);
    view.clanBadgeUnknown = unknown->gameObject();
    view.clanBadgeUnknown->SetActive(false);
    view.clanName2 = WarText("ClanName2", h, {360.0f, 60.0f}, {300.0f, 44.0f});
    view.clanHonor2 = WarText("ClanHonor2", h, {400.0f, 15.0f}, {220.0f, 40.0f});
    view.clanMembers2 = WarText("ClanMembers2", h, {400.0f, -25.0f}, {220.0f, 40.0f});
    view.clanScore2 = WarText("ClanScore2", h, {200.0f, -60.0f}, {200.0f, 44.0f});

    // The bar: the background in the opponent's colour, the fill in the
    // progress colour from the left; markers under the three chests.
    view.progressBarBg = ViewTemplate::AddImage("ProgressBarBg", h, {0.0f, -20.0f}, {360.0f, 26.0f});
    view.progressBarBg->SetColor(view.opponentColor);
    // The colour is remembered because SetupWaiting overwrites it on the image, and SetupScores
    // needs it to bring the bar back.
    view.progressBarBgColor = view.opponentColor;
    view.progressBarBg->raycastTarget = false;
    view.progressBarFill = ViewTemplate::Node("ProgressBarFill", view.progressBarBg->transform(), {0.0f, 0.0f}, {0.0f, 0.0f});
    // The fill is tied to the bar by anchors with zero offsets, so its width is always the
    // anchored fraction of the bar. At 0.5 it covers 180 of 360 units, and SetupScores only has to
    // move the right anchor.
    view.progressBarFill->SetAnchors({0.0f, 0.0f}, {0.5f, 1.0f});
    view.progressBarFill->SetOffsetMin({0.0f, 0.0f});
    view.progressBarFill->SetOffsetMax({0.0f, 0.0f});
    Image* fill = view.progressBarFill->gameObject()->AddComponent<Image>();
    fill->SetColor(view.progressColor);
    fill->raycastTarget = false;
    // These are the bar shares at which the chest rule changes: scores of 1 to 2 give one third, 1
    // to 1 one half, and 2 to 1 two thirds.
    const float anchors[] = {1.0f / 3.0f, 0.5f, 2.0f / 3.0f};
    for (std::size_t i = 0; i < 3; ++i) {
      Image* marker = ViewTemplate::AddImage("Marker" + std::to_string(i), view.progressBarBg->transform(),
                                             {0.0f, 0.0f}, {6.0f, 40.0f});
      auto* rect = marker->GetComponent<RectTransform>();
      rect->SetAnchors({anchors[i], 0.5f}, {anchors[i], 0.5f});
      rect->SetAnchoredPosition({0.0f, 0.0f});
      marker->raycastTarget = false;
      view.markers.push_back(marker);
      // Places the chests at x = -80, 0 and 80. They are evenly spaced and centred over the bar,
      // independent of the markers' exact positions.
      const float x = -80.0f + 80.0f * static_cast<float>(i);
      // The glow has the same centre as its chest but is 72 wide against 56, so 8 units show on
      // each side. It stays hidden until SetupFinished finds a reward.
      Image* glow = ViewTemplate::AddGlow("ChestGlow" + std::to_string(i), h, {x, 45.0f}, {72.0f, 72.0f},
                                          Color(1.0f, 0.965f, 0.655f, 0.8f));
      glow->gameObject()->SetActive(false);
      view.chestGlows.push_back(glow);
      Image* chest = ViewTemplate::AddImage("Chest" + std::to_string(i), h, {x, 45.0f}, {56.0f, 56.0f});
      // A plain chest until the war names its reward level.
      chest->SetSprite(Sprite::Create("Lootboxes/Bronze"));
      chest->SetColor(view.chestColor);
      chest->raycastTarget = false;
      view.chests.push_back(chest);
    }

    // Before a war: the countdown, or why the clan may not take part.
    RectTransform* waiting = ViewTemplate::Node("WaitingArea", t, {0.0f, -150.0f}, {1000.0f, 300.0f});
    view.waitingArea = waiting->gameObject();
    // Both areas stretch over the same space, so they must not be shown together. SetupWaiting
    // always sets them to opposite states.
    RectTransform* eligible = ViewTemplate::Stretch("EligibleArea", waiting->transform());
    view.eligibleArea = eligible->gameObject();
    Text* startsIn = WarText("StartsIn", eligible->transform(), {0.0f, 40.0f}, {600.0f, 50.0f});
    view.startsInLabel = startsIn;
    view.eligibleTimer = WarText("EligibleTimer", eligible->transform(), {0.0f, -20.0f}, {400.0f, 60.0f});
    RectTransform* ineligible = ViewTemplate::Stretch("IneligibleArea", waiting->transform());
    view.ineligibleArea = ineligible->gameObject();
    view.ineligibleTimer = WarText("IneligibleTimer", ineligible->transform(), {0.0f, 80.0f}, {400.0f, 60.0f});
    view.ineligibleText = WarText("IneligibleText", ineligible->transform(), {0.0f, -30.0f}, {900.0f, 140.0f});
    view.ineligibleArea->SetActive(false);

    // The ranking of every player's contribution, and the result over it.
    RectTransform* rankingNode = ViewTemplate::Node("Ranking", t, {-80.0f, -190.0f}, {660.0f, 250.0f});
    view.ranking = rankingNode->gameObject();
    rankingNode->gameObject()->AddComponent<Image>()->SetColor(Color(0.0f, 0.0f, 0.0f, 0.25f));
    rankingNode->gameObject()->AddComponent<RectMask2D>();
    auto* scroll = rankingNode->gameObject()->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    scroll->vertical = true;
    scroll->content = ViewTemplate::Node("Content", rankingNode->transform(), {0.0f, 0.0f}, {660.0f, 250.0f});
    // The recycling list sits on the same object as the scroll rectangle and works through it. It
    // gets its data source in Setup, not here, so the built template holds no rows.
    view.rankingScroller = rankingNode->gameObject()->AddComponent<RecyclingList>();
    view.rankingScroller->scrollRect = scroll;
    view.rankingScroller->spacing = 4.0f;
    view.rankingItemTemplate = Templates::Get<ClanWarsRankingItem>(ClanWarsRankingItem::TemplateName);
    view.ranking->SetActive(false);

    RectTransform* finish = ViewTemplate::Node("FinishTexts", t, {0.0f, -15.0f}, {700.0f, 100.0f});
    view.finishTexts = finish->gameObject();
    view.finishTitle = WarText("FinishTitle", finish->transform(), {0.0f, 22.0f}, {700.0f, 50.0f});
    view.finishDescription = WarText("FinishDescription", finish->transform(), {0.0f, -20.0f}, {700.0f, 44.0f});
    view.finishTexts->SetActive(false);
    view.honorDeltaArea = ViewTemplate::AddImage("HonorDeltaArea", t, {-480.0f, -15.0f}, {200.0f, 50.0f});
    view.honorDeltaArea->raycastTarget = false;
    view.honorDeltaText = WarText("HonorDeltaText", view.honorDeltaArea->transform(), {0.0f, 0.0f}, {200.0f, 50.0f});
    view.honorDeltaArea->gameObject()->SetActive(false);

    // During the war: the time left or the processing notice, and the buttons.
    RectTransform* bottom = ViewTemplate::Node("BottomArea", t, {470.0f, -190.0f}, {260.0f, 250.0f});
    view.bottomArea = bottom->gameObject();
    RectTransform* ongoing = ViewTemplate::Node("OngoingInfo", bottom->transform(), {0.0f, 80.0f}, {300.0f, 100.0f});
    view.ongoingInfo = ongoing->gameObject();
    view.ongoingText = WarText("OngoingText", ongoing->transform(), {0.0f, 22.0f}, {300.0f, 44.0f});
    view.ongoingTimer = WarText("OngoingTimer", ongoing->transform(), {0.0f, -22.0f}, {300.0f, 44.0f});
    Text* processing = WarText("ProcessingInfo", bottom->transform(), {0.0f, 80.0f}, {300.0f, 60.0f});
    view.processingLabel = processing;
    // The label's own object doubles as the processing panel, so switching the panel also switches
    // the text.
    view.processingInfo = processing->gameObject();
    view.processingInfo->SetActive(false);
    Text* learnMoreLabel = nullptr;
    view.learnMoreButton =
        ViewTemplate::AddButton("LearnMoreButton", bottom->transform(), "", {0.0f, -50.0f}, {240.0f, 70.0f}, &learnMoreLabel);
    view.learnMoreLabel = learnMoreLabel;
    DarkButtons::Dress(*view.learnMoreButton);
    view.bottomArea->SetActive(false);
    Text* claimLabel = nullptr;
    // The claim button hangs on the root and not in the bottom area, since that area is hidden
    // once the war is finished, just when a reward can be claimed.
    view.claimRewardButton = ViewTemplate::AddButton("ClaimRewardButton", t, "", {470.0f, -240.0f}, {240.0f, 80.0f}, &claimLabel);
    view.claimLabel = claimLabel;
    // The claim on the green of the screens' other rewards.
    DarkButtons::DressGreen(*view.claimRewardButton);
    view.claimRewardButton->gameObject()->SetActive(false);
  });
}

}  // namespace cv
