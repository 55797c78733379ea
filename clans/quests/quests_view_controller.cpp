/*
 * Connects the quests view to the session. Present subscribes to the view's taps and to the quests
 * cache, and from then on each cache change refills the whole view. A quest claim goes to the
 * requestor and its effect comes back through the cache, while a chest claim also locks the button
 * and, once answered, presents the opening screen. Dismiss undoes the subscriptions and stores the
 * visit. Callbacks hold the controller weakly, since they may run after it is gone.
 */
#include "clans/quests/quests_view_controller.h"

#include <optional>
#include <utility>

#include "hangar/lootbox/lootbox_opening_view_controller.h"
#include "hangar/scene/lootbox_model.h"
#include "metagame/data/item_data.h"
#include "platform/scene/templates.h"

namespace cv {

// The lootbox catalogue may be null, in which case no chest is found for any cycle; it is not
// owned here.
QuestsViewController::QuestsViewController(const QuestsView* viewTemplate, ISceneWireframe& wireframe,
                                           ViewControllerFactory& vcFactory, MetagameCacheCollection cacheCollection,
                                           MetagameRequestorCollection requestorCollection,
                                           MetagameConfigCollection& configCollection,
                                           LootboxCollection* lootboxCollection, FlagCollection& flags,
                                           LeagueCollection& leagues)
    : TopBarViewControllerImplementation(viewTemplate, ViewTitleKey, wireframe, vcFactory, std::move(cacheCollection),
                                         configCollection, flags, leagues),
      requestorCollection_(std::move(requestorCollection)),
      lootboxCollection_(lootboxCollection) {}

void QuestsViewController::Present() {
  TopBarViewControllerImplementation::Present();
  // The handlers keep a weak reference: a strong one would let the view and the cache keep the
  // controller alive, and a bare pointer could outlive it.
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto lock = [](const std::weak_ptr<ViewController>& w) {
    return std::static_pointer_cast<QuestsViewController>(w.lock());
  };
  if (QuestsView* view = TView()) {
    // The token is kept so that Dismiss can remove exactly this handler.
    questToken_ = view->OnClaimQuestClicked.Add([weak, lock](const MetagameQuest& quest) {
      if (auto self = lock(weak)) self->OnClaimQuest(quest);
    });
    boxToken_ = view->OnClaimQuestBoxClicked.Add([weak, lock] {
      if (auto self = lock(weak)) self->OnClaimQuestBox();
    });
  }
  // Called at once: fills the screen.
  if (cacheCollection.Quests)
    cacheToken_ = cacheCollection.Quests->AddCacheObserverCallback(
        EventKey{this, "OnQuestsChanged"}, [weak, lock](const IMetagameQuestsCache& cache) {
          if (auto self = lock(weak)) self->OnQuestsChanged(cache);
        });
}

// Takes back what Present set up. The view is asked for again and may be null, but the tokens are
// cleared either way.
void QuestsViewController::Dismiss() {
  TopBarViewControllerImplementation::Dismiss();
  if (QuestsView* view = TView()) {
    view->OnClaimQuestClicked.Remove(questToken_);
    view->OnClaimQuestBoxClicked.Remove(boxToken_);
  }
  questToken_ = boxToken_ = 0;
  if (cacheCollection.Quests) {
    // A token of 0 means that no observer was added. The observer goes before the visit is stored,
    // so a change reported by that call would not refill a dismissed screen.
    if (cacheToken_ != 0) cacheCollection.Quests->RemoveObserverCallback(cacheToken_);
    cacheToken_ = 0;
    cacheCollection.Quests->SetLastTimeSeenQuests();
  }
}

// Goes from the cycle count to a quality and from there to the catalogue's entry. A null at any
// step gives null, which the view shows as no chest.
const Lootbox* QuestsViewController::ChestLootbox(std::int32_t cycle) const {
  const QuestChestData* chest = configCollection->questChestData.Get();
  const LootboxQuality* quality = chest ? chest->GetBoxQualityByCycleCount(cycle) : nullptr;
  return quality && lootboxCollection_ ? lootboxCollection_->GetById(quality->Id()) : nullptr;
}

// Refills everything from the cache, with no record of what changed. Because the view is rebuilt,
// row pointers from before the call are out of date.
void QuestsViewController::OnQuestsChanged(const IMetagameQuestsCache& cache) {
  QuestsView* view = TView();
  if (!view) return;
  const std::int32_t cycle = cache.QuestChestCycleCount();
  const QuestChestData* chest = configCollection->questChestData.Get();
  // Having no value is different from 0: it decides below that no box is passed, even if the
  // cycle's quality has a lootbox.
  const std::optional<std::int32_t> pointsToOpen = chest ? chest->GetPointsToOpenByCycleCount(cycle) : std::nullopt;
  // No points to open: no chest at this place of the cycle.
  view->Setup(cache.quests(), cache.RefreshesAt(), cache.QuestPoints(), pointsToOpen.value_or(0),
              pointsToOpen ? ChestLootbox(cycle) : nullptr, configCollection->questData.Get(), chest);
}

void QuestsViewController::OnClaimQuest(const MetagameQuest& quest) {
  // Both callbacks are empty because the screen learns of the claim through the cache observer.
  if (requestorCollection_.Quests) requestorCollection_.Quests->Claim(quest.Id, {}, {});
}

// The button is locked before the request goes out and unlocked by either callback, so a second
// tap in between sends nothing. Without a view or a requestor it returns before locking, as no
// callback would come to unlock it.
void QuestsViewController::OnClaimQuestBox() {
  QuestsView* view = TView();
  if (!view || !requestorCollection_.Quests) return;
  // The claim moves the cycle on: the box is the one due now.
  const Lootbox* box = cacheCollection.Quests ? ChestLootbox(cacheCollection.Quests->QuestChestCycleCount()) : nullptr;
  // Comes after the box is chosen and before the claim, which could otherwise be sent twice.
  view->LockQuestChestButton();
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto lock = [](const std::weak_ptr<ViewController>& w) {
    return std::static_pointer_cast<QuestsViewController>(w.lock());
  };
  requestorCollection_.Quests->ClaimQuestChest(
      [weak, lock, box](const protos::Rewards& rewards) {
        // The screen may have been left while the claim was under way; the answer then opens
        // nothing.
        auto self = lock(weak);
        if (!self) return;
        if (QuestsView* v = self->TView()) v->UnlockQuestChestButton();
        // A box without a registered model is logged, but the opening screen is still requested
        // with a null model, so the rewards can be shown.
        LootboxModel* model = box ? Templates::Get<LootboxModel>(box->model) : nullptr;
        if (box && !model) Logger::Error("[QuestsViewController] No chest model {0}", box->model);
        auto opening = std::dynamic_pointer_cast<LootboxOpeningViewController>(
            self->vcFactory->CreateLootboxOpeningViewController(model));
        if (!opening) {
          Logger::Error("[QuestsViewController] No opening screen for the chest's rewards");
          return;
        }
        // The rewards are set before the screen is presented, so it has its content from the
        // start.
        opening->SetupWithRewards(rewards);
        self->PresentViewController(opening);
      },
      [weak, lock](const std::string&, const MetagameMetadata&) {
        // A failure only makes the button usable again, so the player can retry the claim.
        if (auto self = lock(weak))
          if (QuestsView* v = self->TView()) v->UnlockQuestChestButton();
      });
}

}  // namespace cv
