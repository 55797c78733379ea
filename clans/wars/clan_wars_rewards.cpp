/*
 * Builds, fills and closes the clan war rewards popup. The controller's Present gathers the war,
 * the player's clan, the lootbox icon and the reward ranges, passes them to the view's Setup,
 * subscribes to OnClose and only then starts the fade-in. A tap on the close button or the
 * backdrop raises OnClose, which leads through Close and Hide to SelfDismiss once the fade-out has
 * ended. The view keeps the war cache so that it can rewrite the time left every frame, while the
 * scores and rewards stay as they were when Setup ran.
 */
#include "clans/wars/clan_wars_rewards.h"

#include <algorithm>
#include <utility>

#include "app/ui/popups/popup_fade.h"
#include "app/ui/templates/dark_buttons.h"
#include "app/ui/templates/view_template.h"
#include "clans/wars/clan_wars_texts.h"
#include "shell/log/logger.h"
#include "shell/text/format_utils.h"
#include "shell/text/localization.h"
#include "shell/text/text_utils.h"
#include "platform/scene/game_object.h"
#include "platform/scene/templates.h"
#include "platform/text/format.h"
#include "platform/ui/rect_transform.h"

namespace cv {

// Every widget is tested before use, so a template that lacks one still shows the rest. The war
// may be null too: the scores then come from a default ClanWarState and the time left reads zero.
void ClanWarsRewardsView::Setup(std::shared_ptr<IMetagameClanWarsCache> war, const MetagameClan& localPlayerClan,
                                const std::string& opponentId, const ClanBadgeInfo& opponentBadge,
                                const ClanBadgeCollection* badgeCollection, float progress,
                                const SpritePtr& lootboxIcon, const LootboxRewardsConfig& rewards) {
  war_ = std::move(war);
  WriteDescription();
  if (clanBadge1) clanBadge1->Setup(localPlayerClan.Id, localPlayerClan.Badge, badgeCollection);
  if (clanBadge2) clanBadge2->Setup(opponentId, opponentBadge, badgeCollection);
  const ClanWarState state = war_ ? war_->War() : ClanWarState{};
  // The chests follow from the two scores, not from the progress argument: 30 to 100 earns 0
  // chests, 50 to 100 earns 1. The word is a separate argument because it depends on the count.
  const std::int32_t count = ClanWarsTexts::ChestCount(state.Score, state.OpponentScore);
  if (currentRewardsText) {
    const FormatArg args[] = {count, ClanWarsTexts::ChestWord(count)};
    currentRewardsText->SetText(LocalizationService::Localize("clanWarsCurrentRewards", LocalizationPreprocess::None, args));
  }
  if (progressBar) progressBar->SetProgressRatio(progress);
  if (chestIcon) {
    chestIcon->SetSprite(lootboxIcon);
    chestIcon->gameObject()->SetActive(lootboxIcon != nullptr);
  }
  if (chestItems) chestItems->SetText("x" + FormatUtils::FormatIntegerShort(rewards.ConsumablesAmount, true));
  // Both bounds are shortened on their own and joined, as in "1k - 2k". Equal bounds are still
  // written twice, so 5 and 5 read "5 - 5".
  auto range = [](std::int64_t min, std::int64_t max) {
    return FormatUtils::FormatIntegerShort(min, true) + " - " + FormatUtils::FormatIntegerShort(max, true);
  };
  if (chestSoft) chestSoft->SetText(range(rewards.MinSoftCurrency, rewards.MaxSoftCurrency));
  if (chestHard) chestHard->SetText(range(rewards.MinHardCurrency, rewards.MaxHardCurrency));
}

void ClanWarsRewardsView::WriteDescription() {
  if (!description) return;
  TimeSpan left = war_ ? war_->TimeLeft() : TimeSpan::Zero();
  // A negative span must not reach the text: a time left of -100 s is shown as zero.
  left = std::max(left, TimeSpan::Zero());
  const FormatArg args[] = {FormatUtils::TimeSpanShort(left)};
  description->SetText(LocalizationService::Localize("clanWarsDescription", LocalizationPreprocess::None, args));
}

// The tween is kept because Hide hands the same member to the fade-out.
void ClanWarsRewardsView::Show() { fade_ = PopupFadeIn(canvasGroup.Get()); }

void ClanWarsRewardsView::Hide(std::function<void()> onCompletion) {
  PopupFadeOutAndHide(gameObject(), canvasGroup.Get(), fade_, std::move(onCompletion));
}

// Both buttons raise the one event, so the controller needs a single subscription. The listeners
// capture this, and OnDisable takes them off again by token; without that, enabling the view twice
// would raise OnClose twice for one tap.
void ClanWarsRewardsView::OnEnable() {
  RegularView::OnEnable();
  if (closeButton) closeToken_ = closeButton->onClick.AddListener([this] { OnClose.Raise(); });
  if (backdrop) backdropToken_ = backdrop->onClick.AddListener([this] { OnClose.Raise(); });
}

void ClanWarsRewardsView::OnDisable() {
  if (closeButton) closeButton->onClick.RemoveListener(closeToken_);
  if (backdrop) backdrop->onClick.RemoveListener(backdropToken_);
  closeToken_ = backdropToken_ = 0;
  RegularView::OnDisable();
}

void ClanWarsRewardsView::Update() { WriteDescription(); }

// The configs are held by reference and the badges and lootboxes by plain pointer, so all three
// must outlive the controller. The two pointers may be null.
ClanWarsRewardsViewController::ClanWarsRewardsViewController(const ClanWarsRewardsView* viewTemplate,
                                                             MetagameCacheCollection caches,
                                                             const MetagameConfigCollection& configs,
                                                             const ClanBadgeCollection* badges,
                                                             const LootboxCollection* lootboxes)
    : ViewControllerImplementation(viewTemplate),
      caches_(std::move(caches)),
      configs_(configs),
      badges_(badges),
      lootboxes_(lootboxes) {}

void ClanWarsRewardsViewController::Present() {
  ClanWarsRewardsView* view = TView();
  if (!view) return;
  const ClanWarState war = caches_.ClanWars ? caches_.ClanWars->War() : ClanWarState{};
  const MetagameClan* clan = caches_.Clan ? caches_.Clan->PlayerClan() : nullptr;
  SpritePtr icon;
  LootboxRewardsConfig rewards;
  // Without a reward level the popup still opens: the icon stays null, which hides the chest
  // image, and the rewards keep their default values.
  if (war.RewardLevel) {
    // The icon and the amounts are looked up separately, so a box missing from the catalogue costs
    // only the picture and an error line.
    const Lootbox* box = lootboxes_ ? lootboxes_->GetById(war.RewardLevel->Id()) : nullptr;
    if (box) icon = box->icon;
    else Logger::Error("[ClanWarsRewardsViewController] No lootbox {0} in the catalogue", war.RewardLevel->Id());
    const LootboxData* data = configs_.Lootbox();
    if (const LootboxQualityConfig* quality = data ? data->GetQualityConfig(*war.RewardLevel) : nullptr)
      rewards = quality->Rewards;
  } else {
    Logger::Error("[ClanWarsRewardsViewController] The war names no reward level: no chest shown");
  }
  // The bar shows the clan's share of both scores: 30 to 100 gives 30/130, about 0.23, and 0 to 0
  // gives 0.5.
  view->Setup(caches_.ClanWars, clan ? *clan : MetagameClan{}, war.OpponentId, war.OpponentBadge, badges_,
              ScoreProgressBar::ScoreRatio(war.Score, war.OpponentScore), icon, rewards);
  // A weak pointer keeps the view's event from holding the controller alive. A tap that comes
  // after the controller is gone finds nothing to lock and does nothing.
  std::weak_ptr<ViewController> weak = weak_from_this();
  closeToken_ = view->OnClose.Add([weak] {
    if (auto self = std::static_pointer_cast<ClanWarsRewardsViewController>(weak.lock())) self->Close();
  });
  view->Show();
}

void ClanWarsRewardsViewController::Dismiss() {
  if (ClanWarsRewardsView* view = TView()) view->OnClose.Remove(closeToken_);
  closeToken_ = 0;
}

void ClanWarsRewardsViewController::Close() {
  ClanWarsRewardsView* view = TView();
  // The flag is never reset, so a second tap during the fade-out neither starts another fade nor
  // dismisses the controller twice.
  if (!view || closing_) return;
  closing_ = true;
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The dismissal waits for the end of the fade, and the controller may be gone by then, hence the
  // weak pointer again.
  view->Hide([weak] {
    if (auto self = std::static_pointer_cast<ClanWarsRewardsViewController>(weak.lock())) self->SelfDismiss();
  });
}

void RegisterClanWarsRewardsTemplate() {
  RegisterViewTemplate<ClanWarsRewardsView>(
      ClanWarsRewardsView::TemplateName,
      [](GameObject& root, ClanWarsRewardsView& view) {
        Transform* t = root.transform();
        view.canvasGroup = root.AddComponent<CanvasGroup>();
        view.backdrop = ViewTemplate::AddBackdrop("Backdrop", t);
        RectTransform* panel = ViewTemplate::Node("Panel", t, {0.0f, 0.0f}, {900.0f, 560.0f});
        panel->gameObject()->AddComponent<Image>()->SetColor(Color(0.06f, 0.09f, 0.15f, 1.0f));
        Transform* p = panel->transform();
        view.closeButton = DarkButtons::AddClose("CloseButton", p, {400.0f, 230.0f}, {70.0f, 70.0f});
        // The description and the other texts that depend on the war start empty and are filled by
        // Setup. The two currency icons below are fixed, so the view keeps no reference to them.
        view.description = ViewTemplate::AddText("Description", p, "", {0.0f, 190.0f}, {760.0f, 90.0f});
        view.clanBadge1 = AddClanBadgeView(ViewTemplate::Node("ClanBadge1", p, {-300.0f, 70.0f}, {100.0f, 100.0f}));
        view.clanBadge2 = AddClanBadgeView(ViewTemplate::Node("ClanBadge2", p, {300.0f, 70.0f}, {100.0f, 100.0f}));
        // The marks are shares of the bar's full width, from 0 to 1. A tied war stands at 0.5 and
        // so reaches the first two.
        view.progressBar = AddScoreProgressBar("ProgressBar", p, {0.0f, 70.0f}, {420.0f, 24.0f}, {0.25f, 0.5f, 0.75f});
        view.currentRewardsText = ViewTemplate::AddText("CurrentRewards", p, "", {0.0f, -20.0f}, {760.0f, 50.0f});
        view.chestIcon = ViewTemplate::AddImage("ChestIcon", p, {-250.0f, -150.0f}, {150.0f, 150.0f});
        view.chestIcon->raycastTarget = false;
        view.chestItems = ViewTemplate::AddText("ChestItems", p, "", {-110.0f, -150.0f}, {120.0f, 50.0f});
        view.chestSoft = ViewTemplate::AddText("ChestSoft", p, "", {140.0f, -120.0f}, {220.0f, 50.0f});
        view.chestHard = ViewTemplate::AddText("ChestHard", p, "", {140.0f, -180.0f}, {220.0f, 50.0f});
        ViewTemplate::AddText("SoftIcon", p, TextUtils::GetCurrencyIcon("soft"), {20.0f, -120.0f}, {60.0f, 50.0f});
        ViewTemplate::AddText("HardIcon", p, TextUtils::GetCurrencyIcon("hard"), {20.0f, -180.0f}, {60.0f, 50.0f});
      },
      {0, false});
}

}  // namespace cv
