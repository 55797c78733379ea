/*
 * Shows the major ranks twice, as a strip of icons and as a recycled list of cards, both indexed
 * by position in the view's own list of major ranks. Setup builds that list, finds the player's
 * place in it, remakes the icons and reloads the cards, and the list then calls back for cell
 * sizes and contents. The place, playerRankIndex, drives everything: entries after it are locked,
 * the one at it is current and those before it are completed. A click on an icon and the first
 * scroll after Setup go through the same ScrollToIndex.
 */
#include "clans/competition/ranks_view.h"

#include <algorithm>

#include "app/ui/templates/view_template.h"
#include "clans/competition/plain_sprite.h"
#include "shell/log/logger.h"
#include "shell/text/format_utils.h"
#include "shell/text/localization.h"
#include "platform/render/sprite.h"
#include "platform/scene/game_object.h"
#include "platform/scene/templates.h"
#include "platform/ui/scroll_rect.h"

namespace cv {

namespace {

// Lets a template leave out optional parts.
void ShowNode(const Ref<GameObject>& node, bool visible) {
  if (node) node->SetActive(visible);
}

// The rectangle spans its parent from the left edge to `fraction` of it.
void SetRightEdge(RectTransform* bar, float fraction) {
  if (!bar) return;
  // The fill is expressed by anchors, so 0.375 of a 1200 wide track is 450 without knowing the
  // track's size here. The vertical anchors and offsets are kept.
  bar->SetAnchors({0.0f, bar->anchorMin().y}, {std::clamp(fraction, 0.0f, 1.0f), bar->anchorMax().y});
  // The bar's template has a fixed width, which would stay as horizontal offsets on top of the
  // anchors; zeroing them makes the edges land exactly on the anchors.
  bar->SetOffsetMin({0.0f, bar->offsetMin().y});
  bar->SetOffsetMax({0.0f, bar->offsetMax().y});
}

}  // namespace

// The index is stored because OnClick reports it, and the view uses it as the data index of the
// card to scroll to.
void RankItem::Setup(const Rank& rank, int rankIndex, bool locked, bool current) {
  index = rankIndex;
  if (icon) {
    icon->SetSprite(rank.Sprite());
    icon->SetColor(locked ? Color(1.0f, 1.0f, 1.0f, RankCard::LockedAlpha) : Color::white());
  }
  ShowNode(glow, current);
}

// The lambda captures this, so the listener is held only while the item is enabled and OnDisable
// takes it off by its token.
void RankItem::OnEnable() {
  if (button) clickToken_ = button->onClick.AddListener([this] { OnClick.Raise(index); });
}

void RankItem::OnDisable() {
  if (button) button->onClick.RemoveListener(clickToken_);
  clickToken_ = 0;
}

// The share of the way from this rank to the next major one. With ranks at 100 and 300 XP, a
// player at 150 has gone 50 of 200, which is 0.25. Without a next rank the bar is full, and XP
// below the rank gives 0 through the clamp.
float RankCard::Progress(const Rank& rank, const Rank* nextRank, std::int64_t playerXp) {
  if (!nextRank) return 1.0f;
  const std::int64_t span = nextRank->XpNeeded - rank.XpNeeded;
  // Two major ranks at one XP leave no way to go: the bar is full.
  if (span <= 0) return 1.0f;
  return std::clamp(static_cast<float>(playerXp - rank.XpNeeded) / static_cast<float>(span), 0.0f, 1.0f);
}

// Cards are recycled, so each call sets every optional node on or off; a node left alone would
// keep the look of the rank shown before. The caller never passes locked and current together,
// since one needs an index above the player's and the other an equal one.
void RankCard::Setup(const Rank& rank, const Rank* nextRank, bool locked, bool current, std::int64_t playerXp) {
  // Locked cards are set to ExpandedSize and show the rewards area. The width must agree with what
  // GetCellViewSize tells the list, while the height stays as the template made it.
  if (auto* rect = GetComponent<RectTransform>())
    rect->SetSizeDelta({locked ? ExpandedSize : ShortSize, rect->sizeDelta().y});
  if (canvasGroup) canvasGroup->SetAlpha(locked ? LockedAlpha : 1.0f);
  ShowNode(lockIcon, locked);
  ShowNode(rewardsArea, locked);
  if (current) {
    if (bgImage) bgImage->SetSprite(activeBg);
    ShowNode(border, false);
    ShowNode(glow, true);
    ShowNode(completed, false);
    ShowNode(progressArea, true);
    // Both numbers count from this rank's own threshold: at 150 XP between ranks at 100 and 300
    // the card shows 50 and 200. The player's total stands only in the view's header text.
    if (currentXp) currentXp->SetText(FormatUtils::FormatInteger(playerXp - rank.XpNeeded));
    if (nextXp) {
      // On the last major rank there is no goal to show, so the number is hidden and the bar is
      // full.
      nextXp->gameObject()->SetActive(nextRank != nullptr);
      if (nextRank) nextXp->SetText(FormatUtils::FormatInteger(nextRank->XpNeeded - rank.XpNeeded));
    }
    SetRightEdge(progressBar.Get(), Progress(rank, nextRank, playerXp));
  } else {
    if (bgImage) bgImage->SetSprite(idleBg);
    ShowNode(border, true);
    ShowNode(glow, false);
    // Not current and not locked means the player has passed this rank.
    ShowNode(completed, !locked);
    ShowNode(progressArea, false);
  }
  if (rankIcon) rankIcon->SetSprite(rank.Sprite());
  if (rankName) rankName->SetText(rank.NameDisplay());
  if (hardReward)
    hardReward->SetText(std::to_string(rank.HardCurrencyReward) + " " + LocalizationService::Localize("diamonds"));
  // A TierUnlock of zero means the rank unlocks no tier, so the line is hidden and its text is not
  // set.
  ShowNode(unlockedTierReward, rank.TierUnlock != 0);
  if (unlockedTierText && rank.TierUnlock != 0) {
    const FormatArg args[] = {rank.TierUnlock};
    unlockedTierText->SetText(LocalizationService::Localize("tierXUnlocked", LocalizationPreprocess::None, args));
  }
}

// Can be called again; icons and rank list are made anew. The order matters: ranks and
// playerRankIndex have to be final before the icons are made and the list reloads, as both read
// them.
void RanksView::Setup(const RankData& data, std::int64_t xp) {
  // Only the address is kept, and SetCellView uses it when cards scroll into view, so the RankData
  // must outlive the view's use of it.
  rankData = &data;
  playerXp = xp;
  if (totalXpText) totalXpText->SetText(FormatUtils::FormatInteger(xp));
  // Holds copies of the major ranks only, so positions here are not positions in the full table.
  ranks.clear();
  for (const Rank& rank : data.Ranks())
    if (rank.Major) ranks.push_back(rank);

  // Stays -1 when no major rank fits. Every index is then above it, so all cards and icons come
  // out locked, the strip's bar is empty and no first scroll happens.
  playerRankIndex = -1;
  const Rank* rank = data.GetByXp(xp);
  // The rank found by XP may be a minor one, which has no card, so its major rank is looked up and
  // then matched by Id in the filtered list.
  const Rank* major = rank ? data.GetPrevMajor(*rank) : nullptr;
  for (std::size_t i = 0; major && i < ranks.size(); ++i)
    if (ranks[i].Id == major->Id) playerRankIndex = static_cast<int>(i);
  if (playerRankIndex < 0)
    Logger::Error("[RanksView] The rank table has no major rank at or before {0} XP", xp);

  // Removes the icons of an earlier Setup, which would otherwise remain beside the new ones.
  for (Ref<RankItem>& item : items_)
    if (item) cv::Destroy(item->gameObject());
  items_.clear();
  if (ranksList && rankItemTemplate) {
    // Each icon gets an equal share of the strip: with four ranks the centres lie at 0.125, 0.375,
    // 0.625 and 0.875 of its width.
    const float step = ranks.empty() ? 0.0f : 1.0f / static_cast<float>(ranks.size());
    for (std::size_t i = 0; i < ranks.size(); ++i) {
      RankItem* item = Instantiate(rankItemTemplate.Get(), ranksList.Get());
      if (!item) continue;
      if (auto* rect = item->GetComponent<RectTransform>()) {
        // Icon i sits in the middle of its share of the strip.
        const float at = step * (static_cast<float>(i) + 0.5f);
        // Equal minimum and maximum anchors pin the icon to a point and leave its size to the
        // template.
        rect->SetAnchors({at, 0.5f}, {at, 0.5f});
        rect->SetAnchoredPosition({0.0f, 0.0f});
        rect->SetLocalScale({1.0f, 1.0f, 1.0f});
      }
      const int index = static_cast<int>(i);
      item->Setup(ranks[i], index, index > playerRankIndex, index == playerRankIndex);
      item->OnClick.Add([this](int clicked) { ScrollToIndex(clicked); });
      // The copy comes from an inactive template and is switched on only after it is filled and
      // its click handler is attached.
      item->gameObject()->SetActive(true);
      items_.push_back(item);
    }
  }
  // Ends the bar at the centre of the player's icon, using the same half step as the icons: index
  // 1 of four gives 1.5 / 4 = 0.375.
  SetRightEdge(progressBar.Get(), ranks.empty() || playerRankIndex < 0
                                      ? 0.0f
                                      : (static_cast<float>(playerRankIndex) + 0.5f) / static_cast<float>(ranks.size()));
  if (scroller) {
    // The source has to be set before the reload, which asks it for the cells.
    scroller->SetDataSource(this);
    scroller->ReloadData();
  }
  StartRoutine(ScrollToPlayerRank());
}

// Runs one frame after Setup instead of inside it. The index is read after the wait, so a second
// Setup within that frame makes the scroll go to the newer place.
Routine RanksView::ScrollToPlayerRank() {
  co_await NextFrame();
  if (playerRankIndex >= 0) ScrollToIndex(playerRankIndex);
}

void RanksView::ScrollToIndex(int index) {
  if (scroller) scroller->JumpToDataIndex(index, 0.0f, 0.0f, true, ScrollSeconds, Ease::InOutSine);
}

// Uses the same comparison as SetCellView, so the space the list reserves matches the width the
// card gives itself.
float RanksView::GetCellViewSize(int dataIndex) const {
  return dataIndex > playerRankIndex ? RankCard::ExpandedSize : RankCard::ShortSize;
}

Component* RanksView::CreateCellView(Transform* content) {
  return rankCardTemplate ? Instantiate(rankCardTemplate.Get(), content) : nullptr;
}

// Fills a new or reused cell. A foreign component, a view without data or an index out of range
// leaves the cell as it is. The next major rank comes from the full table, and is null after the
// last one.
void RanksView::SetCellView(Component* cell, int dataIndex) {
  auto* card = dynamic_cast<RankCard*>(cell);
  if (!card || !rankData || dataIndex < 0 || dataIndex >= GetNumberOfCells()) return;
  const Rank& rank = ranks[static_cast<std::size_t>(dataIndex)];
  card->Setup(rank, rankData->GetNextMajor(rank), dataIndex > playerRankIndex, dataIndex == playerRankIndex,
              playerXp);
}

namespace {

// Builds the card with all its variants at once; RankCard::Setup later chooses which nodes show.
// Rewards, progress and the completed mark share the lower part of the card, which works because
// at most one of them is visible at a time.
void BuildRankCard(GameObject& root) {
  auto* rect = root.AddComponent<RectTransform>();
  rect->SetSizeDelta({RankCard::ShortSize, 410.0f});
  auto* card = root.AddComponent<RankCard>();
  card->canvasGroup = root.AddComponent<CanvasGroup>();
  card->bgImage = root.AddComponent<Image>();
  // The sprites are shared through the registry by name, so building the template again does not
  // make new textures.
  card->idleBg = PlainSprite("rank-card", Color(0.12f, 0.18f, 0.3f, 1.0f));
  card->activeBg = PlainSprite("rank-card-active", Color(0.2f, 0.3f, 0.5f, 1.0f));
  card->bgImage->SetSprite(card->idleBg);
  Transform* t = root.transform();
  card->border = ViewTemplate::Stretch("Border", t)->gameObject();
  // The current rank's glow behind its badge.
  Image* cardGlow = ViewTemplate::AddGlow("Glow", t, {0.0f, 120.0f}, {230.0f, 230.0f}, Color(1.0f, 0.85f, 0.3f, 0.5f));
  card->glow = cardGlow->gameObject();
  card->rankIcon = ViewTemplate::AddImage("RankIcon", t, {0.0f, 120.0f}, {130.0f, 130.0f});
  card->rankName = ViewTemplate::AddText("RankName", t, "", {0.0f, 30.0f}, {270.0f, 50.0f});
  Image* lock = ViewTemplate::AddImage("LockIcon", t, {110.0f, 180.0f}, {44.0f, 44.0f});
  lock->SetSprite(Sprite::Create("icon-lock"));
  card->lockIcon = lock->gameObject();
  Image* done = ViewTemplate::AddImage("Completed", t, {0.0f, -120.0f}, {60.0f, 60.0f});
  done->SetSprite(Sprite::Create("checkbox_mark"));
  card->completed = done->gameObject();
  RectTransform* rewards = ViewTemplate::Node("Rewards", t, {0.0f, -80.0f}, {270.0f, 140.0f});
  card->rewardsArea = rewards->gameObject();
  card->hardReward = ViewTemplate::AddText("HardReward", rewards->transform(), "", {0.0f, 30.0f}, {270.0f, 44.0f});
  card->unlockedTierText = ViewTemplate::AddText("UnlockedTier", rewards->transform(), "", {0.0f, -30.0f}, {270.0f, 44.0f});
  // The node that is switched is the text's own object, so hiding the reward hides just this line
  // and leaves the hard currency reward above it.
  card->unlockedTierReward = card->unlockedTierText->gameObject();
  RectTransform* progress = ViewTemplate::Node("Progress", t, {0.0f, -90.0f}, {260.0f, 120.0f});
  card->progressArea = progress->gameObject();
  card->currentXp = ViewTemplate::AddText("CurrentXp", progress->transform(), "", {-70.0f, 30.0f}, {120.0f, 40.0f});
  card->nextXp = ViewTemplate::AddText("NextXp", progress->transform(), "", {70.0f, 30.0f}, {120.0f, 40.0f});
  RectTransform* track = ViewTemplate::Node("Track", progress->transform(), {0.0f, -20.0f}, {240.0f, 18.0f});
  track->gameObject()->AddComponent<Image>()->SetColor(Color(0.2f, 0.2f, 0.25f, 1.0f));
  // The size given here is only a start; SetRightEdge replaces the horizontal extent when a
  // current rank is shown.
  card->progressBar = ViewTemplate::AddImage("Bar", track->transform(), {0.0f, 0.0f}, {240.0f, 18.0f})
                          ->GetComponent<RectTransform>();
  card->progressBar->gameObject()->GetComponent<Image>()->SetColor(Color(1.0f, 0.8f, 0.2f, 1.0f));
  // The template stays inactive and serves only as the source for copies.
  root.SetActive(false);
}

// Builds one icon of the strip: the root carries the button, the glow marks the current rank and
// the icon lies over it.
void BuildRankItem(GameObject& root) {
  auto* rect = root.AddComponent<RectTransform>();
  rect->SetSizeDelta({80.0f, 80.0f});
  auto* item = root.AddComponent<RankItem>();
  item->button = root.AddComponent<Button>();
  root.AddComponent<Image>()->SetColor(Color(0.0f, 0.0f, 0.0f, 0.01f));
  Image* itemGlow =
      ViewTemplate::AddGlow("Glow", root.transform(), {0.0f, 0.0f}, {130.0f, 130.0f}, Color(1.0f, 0.85f, 0.3f, 0.8f));
  item->glow = itemGlow->gameObject();
  item->icon = ViewTemplate::AddImage("Icon", root.transform(), {0.0f, 0.0f}, {72.0f, 72.0f});
  // The picture takes no raycasts, which leaves taps to the button's own object.
  item->icon->raycastTarget = false;
  root.SetActive(false);
}

}  // namespace

// Card and item templates are registered ahead of the view, whose builder fetches both by name.
void RegisterRanksTemplates() {
  Templates::Register(RankCard::TemplateName, BuildRankCard);
  Templates::Register(RankItem::TemplateName, BuildRankItem);
  RegisterViewTemplate<RanksView>(RanksView::TemplateName, [](GameObject& root, RanksView& view) {
    Transform* t = root.transform();
    ViewTemplate::AddPageBackdrop(t);
    view.topBar = AddTopBar("TopBar", t);
    view.totalXpText = ViewTemplate::AddText("TotalXp", t, "", {-470.0f, 192.0f}, {300.0f, 36.0f});
    RectTransform* strip = ViewTemplate::Node("RanksStrip", t, {0.0f, 130.0f}, {1200.0f, 90.0f});
    RectTransform* track = ViewTemplate::Node("Track", strip->transform(), {0.0f, 0.0f}, {1200.0f, 12.0f});
    track->gameObject()->AddComponent<Image>()->SetColor(Color(0.2f, 0.2f, 0.25f, 1.0f));
    view.progressBar = ViewTemplate::AddImage("ProgressBar", track->transform(), {0.0f, 0.0f}, {1200.0f, 12.0f})
                           ->GetComponent<RectTransform>();
    view.progressBar->GetComponent<Image>()->SetColor(Color(1.0f, 0.8f, 0.2f, 1.0f));
    view.progressBar->GetComponent<Image>()->raycastTarget = false;
    view.ranksList = ViewTemplate::Stretch("Icons", strip->transform())->transform();
    view.rankItemTemplate = Templates::Get<RankItem>(RankItem::TemplateName);
    RectTransform* list = ViewTemplate::Node("Cards", t, {0.0f, -135.0f}, {1200.0f, 430.0f});
    auto* scroll = list->gameObject()->AddComponent<ScrollRect>();
    scroll->horizontal = true;
    scroll->vertical = false;
    scroll->content = ViewTemplate::Node("Content", list->transform(), {0.0f, 0.0f}, {1200.0f, 430.0f});
    list->gameObject()->AddComponent<Image>()->SetColor(Color(0.0f, 0.0f, 0.0f, 0.01f));
    list->gameObject()->AddComponent<RectMask2D>();
    view.scroller = list->gameObject()->AddComponent<RecyclingList>();
    // The recycling list works on the scroll rect of the same object, so its direction has to
    // agree with the horizontal-only scrolling set above.
    view.scroller->scrollRect = scroll;
    view.scroller->direction = RecyclingList::Direction::Horizontal;
    view.scroller->spacing = 20.0f;
    view.rankCardTemplate = Templates::Get<RankCard>(RankCard::TemplateName);
  });
}

}  // namespace cv
