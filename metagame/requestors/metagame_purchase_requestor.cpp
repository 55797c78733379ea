/*
 * Buys things for the player and books each purchase in the local caches. One group of methods
 * charges only once the backend has agreed: DirectPurchase, PurchaseLootbox and
 * PurchaseLootboxInstantOpen check the balance first, then charge and apply the reward in the
 * answer. The others charge before sending, so the screen changes at once; of these, the skipped
 * delivery and the name change hand Send an undo for a refusal, while the rest keep the charge.
 * Most of them share ItemPrice and ChargeNow, whose Charge carries the price and the balance
 * before it to the analytics event.
 */
#include "metagame/requestors/metagame_purchase_requestor.h"

#include <algorithm>
#include <cctype>

#include "shell/log/logger.h"
#include "app/services/analytics.h"
#include "app/time/app_date_time.h"
#include "base.pb.h"
#include "change_name.pb.h"
#include "claim_aircraft_upgrade.pb.h"
#include "combat/data/aircraft_upgrade_info.h"
#include "combat/data/catalogues.h"
#include "direct_purchase.pb.h"
#include "metagame/cache/metagame_aircrafts_cache.h"
#include "metagame/cache/metagame_consumables_cache.h"
#include "metagame/cache/metagame_decals_cache.h"
#include "metagame/cache/metagame_lootbox_cache.h"
#include "metagame/cache/metagame_paint_jobs_cache.h"
#include "metagame/cache/metagame_pending_deliveries_cache.h"
#include "metagame/cache/metagame_player_cache.h"
#include "metagame/client/backend_routes.h"
#include "metagame/data/economy_data.h"
#include "metagame/data/item_data.h"
#include "metagame/requestors/metagame_reward_applier.h"
#include "metagame/requestors/upgrade_lookup.h"
#include "purchase_aircraft.pb.h"
#include "purchase_aircraft_upgrade.pb.h"
#include "purchase_decal.pb.h"
#include "purchase_lootbox.pb.h"
#include "purchase_lootbox_instant_open.pb.h"
#include "purchase_paint_job.pb.h"

namespace cv {
namespace {

// The names go into the analytics event. None leaves the switch and shares the final return, which
// also covers a value outside the enum; with no default case, a compiler can warn about an
// enumerator that was added but not handled.
const char* TypeName(ConsumableType type) {
  switch (type) {
    case ConsumableType::Missile: return "Missile";
    case ConsumableType::Countermeasure: return "Countermeasure";
    case ConsumableType::Enhancement: return "Enhancement";
    case ConsumableType::None: break;
  }
  return "None";
}

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Copies the consumables out of the protobuf message into the container the analytics events take.
IAnalytics::RewardedConsumables Consumables(const protos::Rewards& rewards) {
  return {rewards.consumables().begin(), rewards.consumables().end()};
}

// An item price is in soft when it names a soft amount, else in hard.
std::pair<std::int64_t, std::string> ItemPrice(const PurchaseInfo& info, std::int32_t tier, bool tiered) {
  // A zero soft amount means the item costs hard currency. With Soft 500 and Hard 0 the untiered
  // price is 500 soft; with Soft 0 and Hard 20 it is 20 hard. A tiered price takes its amount from
  // Value(tier) but picks the currency by the same test.
  const bool soft = info.Soft != 0;
  if (tiered) return {info.Value(tier), soft ? CurrencyType::Soft : CurrencyType::Hard};
  return {soft ? info.Soft : info.Hard, soft ? CurrencyType::Soft : CurrencyType::Hard};
}

}  // namespace

MetagamePurchaseRequestor::MetagamePurchaseRequestor(std::shared_ptr<IMetagameClient> client,
                                                     MetagamePurchaseCaches caches,
                                                     std::shared_ptr<MetagameRewardApplier> rewardApplier,
                                                     const RemoteConfigCollection& config,
                                                     const ConsumableCollection* consumableCollection)
    : MetagameRequestor(std::move(client)),
      caches_(std::move(caches)),
      rewardApplier_(std::move(rewardApplier)),
      config_(config),
      consumableCollection_(consumableCollection) {}

// Anything other than the hard currency is read as soft, the same split that ChargeNow makes, so
// both work on the same balance.
std::int64_t MetagamePurchaseRequestor::Balance(const std::string& currency) const {
  return currency == CurrencyType::Hard ? caches_.Player->HardCurrency() : caches_.Player->SoftCurrency();
}

// The balance is stored before the amount is taken off, because analytics reports what the player
// had when paying: a price of 30 from 100 gives BalanceBefore 100 and leaves 70. It does not check
// that the player can afford the price; that is up to the caller.
MetagamePurchaseRequestor::Charge MetagamePurchaseRequestor::ChargeNow(std::int64_t price,
                                                                      const std::string& currency) {
  Charge charge{price, currency, Balance(currency)};
  if (currency == CurrencyType::Hard)
    caches_.Player->AddHardCurrency(-price);
  else
    caches_.Player->AddSoftCurrency(-price);
  return charge;
}

// Without a selected aircraft the id is empty, so callers need no null check.
std::string MetagamePurchaseRequestor::SelectedAircraftId() const {
  const MetagameAircraft* selected = caches_.Aircrafts->SelectedAircraft();
  return selected ? selected->AircraftId : std::string();
}

// Works like Send for the purchases that change nothing before the answer: it takes no undo, and
// logs a failed request before passing the error on. The text in what completes the log line, as
// in "Failed to request direct purchase".
template <typename TResponse, typename TRequest>
void MetagamePurchaseRequestor::SendLogged(const std::string& route, const TRequest& request,
                                           std::function<void(TResponse)> onResponse, RequestorFailure failure,
                                           const std::string& what) {
  // Without a client nothing is sent and neither callback runs.
  if (!Client()) return;
  Client()->Request<TResponse>(
      route, request, WhileAlive(std::move(onResponse)),
      WhileAlive(std::function<void(MetagameError)>([failure = std::move(failure), what](MetagameError error) {
        // Code and message are optional in the error, so a missing one is logged as empty text.
        // The text in what becomes part of the format string and should hold no braces.
        Logger::Error("<PurchaseRequestor> Failed to request " + what + ": {0} / {1}", error.Code.value_or(""),
                      error.Msg.value_or(""));
        Fail(failure, error);
      })));
}

// An unloaded catalogue and an unknown id give the same NoSuchProduct. Both checks run before the
// request, so a failed one costs no round trip and leaves the caches alone.
void MetagamePurchaseRequestor::DirectPurchase(const std::string& productId, RequestorSuccess success,
                                               RequestorFailure failure) {
  const PurchasableData* products = config_.purchasableData.Get();
  const Product* product = products ? products->GetProductById(productId) : nullptr;
  if (!product) return Fail(failure, NoSuchProduct);
  if (!caches_.Player->CanPurchase(*product)) return Fail(failure, NotEnoughCurrency);
  protos::DirectPurchaseArgs args;
  args.set_productid(productId);
  // The product is copied into the handler, since the pointer leads into the catalogue and the
  // configuration may have been replaced by the time the answer comes.
  SendLogged<protos::Response>(
      BackendRoutes::PurchaseDirectPurchase, args,
      [this, product = *product, success](protos::Response) {
        // The tier is read when the answer arrives, so the price booked is that of the player's
        // tier at that moment.
        const std::int32_t tier = caches_.Player->Tier();
        const Charge charge =
            ChargeNow(product.Price.Value(tier), product.Price.Hard <= 0 ? CurrencyType::Soft : CurrencyType::Hard);
        const auto& consumables = product.Reward.Consumables;
        // Only a reward of exactly one kind of consumable is reported as a pack. The event is sent
        // before ApplyReward, so the amount it reads from the cache is the stock without this
        // purchase.
        if (consumables.size() == 1 && consumableCollection_) {
          if (const Consumable* item = consumableCollection_->GetById(consumables[0].ItemId))
            AnalyticsService::Events().ConsumablePackPurchased(TypeName(item->type), tier, item->id, consumables[0].Amount,
                                                      charge.Price, charge.Currency, charge.BalanceBefore,
                                                      caches_.Consumables->GetAmount(item->id));
        }
        rewardApplier_->ApplyReward(product.Reward);
        Succeed(success);
      },
      std::move(failure), "direct purchase");
}

void MetagamePurchaseRequestor::PurchaseLootbox(const std::string& qualityId, RewardsSuccess success,
                                                RequestorFailure failure) {
  const PurchasableData* products = config_.purchasableData.Get();
  // Lootbox products are listed under a lower-case key: the quality Rare is looked up as
  // lootbox.rare. The request below still carries the id as the caller spelled it.
  const Product* product = products ? products->GetProductById("lootbox." + Lower(qualityId)) : nullptr;
  if (!product) return Fail(failure, NoSuchProduct);
  if (!caches_.Player->CanPurchase(*product)) return Fail(failure, NotEnoughCurrency);
  protos::PurchaseLootboxArgs args;
  args.set_qualityid(qualityId);
  SendLogged<protos::PurchaseLootboxResponse>(
      BackendRoutes::PurchasePurchaseLootbox, args,
      [this, price = product->Price, qualityId, success](protos::PurchaseLootboxResponse response) {
        const std::int32_t tier = caches_.Player->Tier();
        // The charge comes before the event, which needs its BalanceBefore. A price without a
        // positive hard amount is booked as soft.
        const Charge charge = ChargeNow(price.Value(tier), price.Hard <= 0 ? CurrencyType::Soft : CurrencyType::Hard);
        AnalyticsService::Events().LootboxPackPurchased(tier, qualityId, charge.Price, charge.Currency, charge.BalanceBefore,
                                               Consumables(response.rewards()));
        rewardApplier_->ApplyReward(Reward::BuildReward(response.rewards()));
        // The caller gets the rewards as the backend sent them, for instance to show them; by then
        // they are already in the caches.
        Succeed(success, response.rewards());
      },
      std::move(failure), "purchase lootbox");
}

// Charge and tier change at once, but the aircraft itself appears among the owned ones only with
// the answer, because its data comes from the backend.
void MetagamePurchaseRequestor::PurchaseAircraft(const std::string& aircraftId, RequestorSuccess success,
                                                 RequestorFailure failure) {
  const AircraftData* catalogue = config_.aircraftData.Get();
  const Aircraft* aircraft = catalogue ? catalogue->GetAircraftById(aircraftId) : nullptr;
  if (!aircraft) return;
  // The screens offer only what the player can pay; the backend has the last word.
  const std::pair<std::int64_t, std::string> price = ItemPrice(aircraft->PurchaseInfo, 0, false);
  const Charge charge = ChargeNow(price.first, price.second);
  caches_.Player->UpdateTier(aircraft->Tier);
  protos::PurchaseAircraftArgs args;
  args.set_aircraftid(aircraftId);
  // The tier is copied into the handler so that the event does not depend on the catalogue entry
  // still being there.
  Send<protos::PurchaseAircraftResponse>(
      BackendRoutes::PurchasePurchaseAircraft, args,
      [this, charge, aircraftId, tier = aircraft->Tier, success](protos::PurchaseAircraftResponse response) {
        caches_.Aircrafts->AddOwnedAircraft(response.newaircraft());
        AnalyticsService::Events().PurchasedAircraft(aircraftId, tier, charge.Price, charge.Currency, charge.BalanceBefore);
        Succeed(success);
      },
      // A refusal keeps the charge and the tier: the next payload corrects them.
      std::move(failure));
}

// Only the charge is booked here. The answer sends the analytics event and leaves the level of the
// part in the aircraft cache as it was.
void MetagamePurchaseRequestor::PurchaseAircraftUpgrade(const std::string& upgradeId, RequestorSuccess success,
                                                        RequestorFailure failure) {
  const auto upgradeFound = FindCatalogueUpgrade(config_, upgradeId);
  if (!upgradeFound) {
    // The screen waits for an answer: a silent return would leave its purchase hanging.
    Logger::Error("<PurchaseRequestor> No aircraft upgrade {0} in the catalogue", QuotedForLog(upgradeId));
    return Fail(failure, NoSuchProduct);
  }
  const AircraftUpgradeInfo* info = &upgradeFound->Info;
  const Aircraft* aircraft = upgradeFound->Model;
  // Levels count from 1 and the list from 0, so level 3 is found at index 2. A level of 0 would
  // fall outside the list, and at() throws if the aircraft has no such part.
  const AircraftPartUpgrade& upgrade = aircraft->Upgrades.at(info->AircraftPart)[info->Level - 1];
  const std::pair<std::int64_t, std::string> price = ItemPrice(upgrade.PurchaseInfo, 0, false);
  const Charge charge = ChargeNow(price.first, price.second);
  protos::PurchaseAircraftUpgradeArgs args;
  args.set_upgradeid(upgradeId);
  // The upgrade info is captured by value because it lives in upgradeFound, which is gone when
  // this method returns, well before the answer.
  Send<protos::Response>(
      BackendRoutes::PurchasePurchaseAircraftUpgrade, args,
      [charge, info = *info, tier = aircraft->Tier, deliverTime = upgrade.PurchaseInfo.DeliverTime,
       success](protos::Response) {
        AnalyticsService::Events().PurchasedAircraftUpgrade(info.AircraftId, tier, charge.Price, charge.Currency,
                                                   charge.BalanceBefore, info.AircraftPart, info.Level, deliverTime);
        Succeed(success);
      },
      std::move(failure));
}

// Finishes a delivery at once for hard currency. Level and charge are booked before sending, and
// the undo at the end takes back both; on success the charge is adjusted to the backend's own
// figure and the pending delivery is removed.
void MetagamePurchaseRequestor::PurchaseAircraftUpgradeSkipDeliveryTime(const std::string& upgradeId,
                                                                        std::int64_t cost, RequestorSuccess success,
                                                                        RequestorFailure failure) {
  const auto info = AircraftUpgradeInfo::FromId(upgradeId);
  if (!info) return;
  // The upgrade store shows the selected aircraft only.
  const std::int32_t currentLevel = caches_.Aircrafts->SelectedPartLevel(info->AircraftPart);
  caches_.Aircrafts->UpdateAircraftUpgradePart(info->AircraftPart, currentLevel + 1);
  // Read before the charge, because the event reports the balance the player had when paying.
  const std::int64_t balanceBefore = caches_.Player->HardCurrency();
  if (cost != 0) caches_.Player->AddHardCurrency(-cost);
  protos::PurchaseAircraftUpgradeArgs args;
  args.set_upgradeid(upgradeId);
  Send<protos::ClaimAircraftUpgradeResponse>(
      BackendRoutes::PurchasePurchaseAircraftUpgradeSkipDeliveryTime, args,
      [this, upgradeId, info = *info, currentLevel, cost, balanceBefore,
       success](const protos::ClaimAircraftUpgradeResponse& response) {
        // The backend prices the time left by its own clock, a second apart
        // from the one the price shown came from: its charge is the one booked.
        if (response.has_hardcharged() && response.hardcharged() != cost)
          caches_.Player->AddHardCurrency(cost - response.hardcharged());
        // The catalogue is looked up only for the tier in the event; without an entry the tier is
        // reported as 0 and the purchase still completes.
        const AircraftData* catalogue = config_.aircraftData.Get();
        const Aircraft* aircraft = catalogue ? catalogue->GetAircraftById(info.AircraftId) : nullptr;
        std::int64_t secondsLeft = 0;
        const auto& deliveries = caches_.PendingDeliveries->PendingDeliveries();
        if (auto it = deliveries.find(upgradeId); it != deliveries.end()) {
          // The time left must be read before the delivery is removed, which would also make the
          // iterator unusable. The cast drops fractions, so 89.7 seconds are reported as 89, and
          // without a delivery the value stays 0.
          secondsLeft = static_cast<std::int64_t>((it->second.ReadyAt - AppDateTime::UtcNow()).TotalSeconds());
          caches_.PendingDeliveries->RemovePendingDelivery(upgradeId);
        }
        AnalyticsService::Events().SkippedAndClaimedAircraftUpgrade(info.AircraftId, aircraft ? aircraft->Tier : 0,
                                                           info.AircraftPart, currentLevel + 1, secondsLeft, cost,
                                                           CurrencyType::Hard, balanceBefore);
        Succeed(success);
      },
      std::move(failure),
      [this, part = info->AircraftPart, currentLevel, cost] {
        caches_.Aircrafts->UpdateAircraftUpgradePart(part, currentLevel);
        // Gives back exactly what was taken up front. The correction to the backend's charge
        // happens only in the answer handler, so it plays no part here.
        caches_.Player->AddHardCurrency(cost);
      });
}

void MetagamePurchaseRequestor::PurchaseLootboxInstantOpen(const std::string& lootboxId, std::int64_t cost,
                                                           RewardsSuccess success, RequestorFailure failure) {
  // The cost is wrapped in a PurchaseInfo with only the hard amount set, so that CanPurchase can
  // judge it like a catalogue price.
  PurchaseInfo price;
  price.Hard = cost;
  if (!caches_.Player->CanPurchase(price)) return Fail(failure, NotEnoughCurrency);
  protos::PurchaseLootboxInstantOpenArgs args;
  args.set_lootboxid(lootboxId);
  Send<protos::PurchaseLootboxInstantOpenResponse>(
      BackendRoutes::PurchasePurchaseLootboxInstantOpen, args,
      [this, lootboxId, cost, success](protos::PurchaseLootboxInstantOpenResponse response) {
        // The event has to come first: it reads the balance before the charge, the remaining time
        // from the pending delivery and the quality from the cached lootbox, and the steps below
        // change or remove all three. A lootbox no longer in the cache skips the event alone.
        if (const MetagameLootbox* lootbox = caches_.Lootboxes->GetById(lootboxId))
          AnalyticsService::Events().LootboxInstantOpenPurchased(
              caches_.Player->Tier(), lootbox->Quality->Id(), cost, CurrencyType::Hard,
              GetRemainingTimeForLootbox(*lootbox), caches_.Player->HardCurrency(), Consumables(response.rewards()));
        // The backend prices the time left by its own clock: its charge is the one booked.
        caches_.Player->AddHardCurrency(response.has_hardcharged() ? -response.hardcharged() : -cost);
        caches_.PendingDeliveries->RemovePendingDelivery(lootboxId);
        caches_.Lootboxes->RemoveLootbox(lootboxId);
        rewardApplier_->ApplyReward(Reward::BuildReward(response.rewards()));
        Succeed(success, response.rewards());
      },
      std::move(failure));
}

// A lootbox with a pending delivery has the time left on it. Any other counts with the full
// duration of its quality, so one set to 3600 seconds gives an hour, or with zero if the quality
// has no configuration.
TimeSpan MetagamePurchaseRequestor::GetRemainingTimeForLootbox(const MetagameLootbox& lootbox) const {
  const auto& deliveries = caches_.PendingDeliveries->PendingDeliveries();
  if (auto it = deliveries.find(lootbox.Id); it != deliveries.end()) return it->second.TimeRemaining();
  const LootboxData* qualities = config_.lootboxData.Get();
  const LootboxQualityConfig* quality = qualities ? qualities->GetQualityConfig(*lootbox.Quality) : nullptr;
  return quality ? TimeSpan::FromSeconds(static_cast<double>(quality->DeliveryDurationSeconds)) : TimeSpan::Zero();
}

void MetagamePurchaseRequestor::PurchasePaintJob(const std::string& paintJobId, RequestorSuccess success,
                                                 RequestorFailure failure) {
  const PaintJobData* catalogue = config_.paintJobData.Get();
  const PaintJobConfig* paintJob = catalogue ? catalogue->GetById(paintJobId) : nullptr;
  if (!paintJob) return;
  // Paint jobs are priced by the player's tier, unlike aircraft and upgrades, which pass tier 0
  // and are not tiered.
  const std::pair<std::int64_t, std::string> price = ItemPrice(paintJob->PurchaseInfo, caches_.Player->Tier(), true);
  const Charge charge = ChargeNow(price.first, price.second);
  protos::PurchasePaintJobArgs args;
  args.set_paintjobid(paintJobId);
  Send<protos::PurchasePaintJobResponse>(
      BackendRoutes::PurchasePurchasePaintJob, args,
      [this, charge, paintJobId, success](protos::PurchasePaintJobResponse response) {
        // Unselecting comes before Add, so that it cannot clear the selection of the paint job
        // just bought.
        caches_.PaintJobs->UnselectAllFromAircraft(SelectedAircraftId());
        caches_.PaintJobs->Add(response.paintjob());
        AnalyticsService::Events().PurchasedPaintJob(paintJobId, charge.Price, charge.Currency, charge.BalanceBefore);
        Succeed(success);
      },
      std::move(failure));
}

// The decal is added to the cache before the request leaves, tied to the aircraft selected at that
// moment; a paint job, in contrast, waits for the answer.
void MetagamePurchaseRequestor::PurchaseDecal(const std::string& decalId, RequestorSuccess success,
                                              RequestorFailure failure) {
  const DecalData* catalogue = config_.decalData.Get();
  const DecalConfig* decal = catalogue ? catalogue->GetById(decalId) : nullptr;
  if (!decal) return;
  const std::pair<std::int64_t, std::string> price = ItemPrice(decal->PurchaseInfo, caches_.Player->Tier(), true);
  const Charge charge = ChargeNow(price.first, price.second);
  caches_.Decals->AddDecal(MetagameDecalsCache::ForPurchase(*decal, SelectedAircraftId()));
  protos::PurchaseDecalArgs args;
  args.set_decalid(decalId);
  Send<protos::Response>(
      BackendRoutes::PurchasePurchaseDecal, args,
      [charge, decalId, success](protos::Response) {
        AnalyticsService::Events().PurchasedDecal(decalId, charge.Price, charge.Currency, charge.BalanceBefore);
        Succeed(success);
      },
      // A refusal keeps the charge and the decal until the next payload.
      std::move(failure));
}

void MetagamePurchaseRequestor::PurchaseNameChange(const std::string& name, std::int64_t cost,
                                                   RequestorSuccess success, RequestorFailure failure) {
  // Name and count are saved first because UpdatePlayerName changes both. For a cost of 50, a
  // refusal restores the old name and count and adds the 50 back.
  const std::string oldName = caches_.Player->Name();
  const std::int32_t oldNameChanges = caches_.Player->NameChanges();
  caches_.Player->UpdatePlayerName(name);
  caches_.Player->AddHardCurrency(-cost);
  protos::ChangeNameArgs args;
  args.set_name(name);
  Send<protos::Response>(
      BackendRoutes::PurchasePurchaseNameChange, args, [success](protos::Response) { Succeed(success); },
      std::move(failure), [this, oldName, oldNameChanges, cost] {
        caches_.Player->RestorePlayerName(oldName, oldNameChanges);
        caches_.Player->AddHardCurrency(cost);
      });
}

}  // namespace cv
