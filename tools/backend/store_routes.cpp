// What a player buys and equips: prices from the data set at the player's
// tier, each purchase one transaction that charges at most once.
#include <algorithm>
#include <cctype>

#include "shell/log/logger.h"
#include "base.pb.h"
#include "combat/data/aircraft_upgrade_info.h"
#include "get_consumables.pb.h"
#include "get_lootboxes.pb.h"
#include "metagame/client/backend_routes.h"
#include "tools/backend/game_backend.h"

namespace cv {

namespace {

// PurchaseAircraftUpgrade writes this as the type of the delivery it queues. The skip and claim
// routes find a delivery by its item id and do not look at the type.
constexpr const char* kUpgradeDeliveryType = "aircraftUpgrade";

// Used to build product ids, so a quality "Gold" gives "lootbox.gold". The lambda takes an
// unsigned char because std::tolower is undefined for negative values other than EOF, which a
// plain char above 127 can be.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Takes `amount` of one currency, or says why it cannot.
std::optional<GameBackend::Refusal> Pay(PlayerRecord& record, bool hard, std::int64_t amount, const std::string& what) {
  // A reference, so that the subtraction below reaches the record itself. The caller chooses the
  // currency; nothing here falls back from one to the other.
  std::int64_t& balance = hard ? record.hard : record.soft;
  // The exact amount is enough: 500 held against a price of 500 leaves 0. A refusal comes before
  // anything is taken, so the record is as it was.
  if (amount > balance)
    return GameBackend::Refusal{GameBackend::kNotAffordableCode,
                                what + " costs " + std::to_string(amount) + (hard ? " hard" : " soft") + ", " +
                                    std::to_string(balance) + " held"};
  // A negative amount counts as 0, so a price below zero can never add to the balance.
  balance -= std::max<std::int64_t>(amount, 0);
  return std::nullopt;
}

// These two differ in wording: NotFound puts "no " before what it is given, so callers pass a noun
// such as "upgrade x", while Conflict takes the whole sentence.
GameBackend::Refusal NotFound(const std::string& what) { return {GameBackend::kNotFoundCode, "no " + what}; }
GameBackend::Refusal Conflict(const std::string& what) { return {GameBackend::kConflictCode, what}; }

// A part missing from the map is at level 1, the same reading PartLevels gives the device. The
// first level a player can buy for a part is therefore 2.
std::int32_t LevelOf(const OwnedAircraft& owned, const std::string& part) {
  const auto it = owned.upgrades.find(part);
  return it == owned.upgrades.end() ? 1 : it->second;
}

// The player's lootbox of that id, or the end of the list.
std::vector<OwnedLootbox>::iterator OwnedBox(PlayerRecord& record, const std::string& id) {
  // The iterator holds until record.lootboxes changes, so callers compare it with end() first and
  // erase through it as their last use of it.
  return std::find_if(record.lootboxes.begin(), record.lootboxes.end(),
                      [&](const OwnedLootbox& b) { return b.id == id; });
}

}  // namespace

// Fills in two passes, defaults first and owned levels over them. With a ladder of Wings and Tail
// and an aircraft whose Wings are at 2, the result is Wings 2, Tail 1. Without a store, or for an
// aircraft the catalogue does not have, the defaults are left out.
void GameBackend::PartLevels(const OwnedAircraft& owned, google::protobuf::Map<std::string, std::int32_t>& into) const {
  // Every part of the catalogue's ladder starts at level 1, named as the catalogue names it.
  if (const Aircraft* entry = store_ ? store_->aircraft.GetAircraftById(owned.aircraftId) : nullptr)
    for (const auto& [part, ladder] : entry->Upgrades) into[part] = 1;
  // Must come after the defaults, or they would set bought parts back to 1. A part the catalogue
  // does not list is still sent when the player has a level for it.
  for (const auto& [part, level] : owned.upgrades) into[part] = level;
}

// The message's id joins player and aircraft, as in "p1:aircraft_a", while aircraftid is the
// catalogue's id alone. Whether it is selected is worked out from the record's current aircraft
// and not stored per aircraft, so build the message after the record has its final values.
protos::Aircraft GameBackend::AircraftMessage(const PlayerRecord& record, const OwnedAircraft& owned) const {
  protos::Aircraft message;
  message.set_id(record.id + ":" + owned.aircraftId);
  message.set_aircraftid(owned.aircraftId);
  message.set_selected(owned.aircraftId == record.aircraftId);
  PartLevels(owned, *message.mutable_upgrades());
  return message;
}

// Binds the routes of this part of the backend to their handlers. Serve is for handlers that take
// a message, and its type argument must be the one the handler's second parameter has; handlers
// that need the request alone go to the server directly. Those lambdas capture this, so the
// backend must outlive the server's use of them.
void GameBackend::ServeStore() {
  Serve<protos::SelectAircraftArgs>(BackendRoutes::AircraftSelectAircraft, &GameBackend::SelectAircraft);
  server_->On(BackendRoutes::ConsumableGetConsumables,
              [this](const FrameworkRequest& request) { return GetConsumables(request); });
  Serve<protos::ConsumeConsumablesArgs>(BackendRoutes::ConsumableConsume, &GameBackend::Consume);
  Serve<protos::SelectDecalArgs>(BackendRoutes::DecalSelectDecal, &GameBackend::SelectDecal);
  Serve<protos::SelectDecalArgs>(BackendRoutes::DecalDeselectDecal, &GameBackend::DeselectDecal);
  Serve<protos::SelectPaintJobArgs>(BackendRoutes::PaintJobSelect, &GameBackend::SelectPaintJob);
  Serve<protos::SelectPaintJobArgs>(BackendRoutes::PaintJobUnselect, &GameBackend::UnselectPaintJob);
  Serve<protos::DirectPurchaseArgs>(BackendRoutes::PurchaseDirectPurchase, &GameBackend::DirectPurchase);
  Serve<protos::PurchaseLootboxArgs>(BackendRoutes::PurchasePurchaseLootbox, &GameBackend::PurchaseLootbox);
  Serve<protos::PurchaseAircraftArgs>(BackendRoutes::PurchasePurchaseAircraft, &GameBackend::PurchaseAircraft);
  Serve<protos::PurchaseAircraftUpgradeArgs>(BackendRoutes::PurchasePurchaseAircraftUpgrade,
                                             &GameBackend::PurchaseAircraftUpgrade);
  // Skipping takes the same message as buying, since an upgrade id is all that either needs.
  Serve<protos::PurchaseAircraftUpgradeArgs>(BackendRoutes::PurchasePurchaseAircraftUpgradeSkipDeliveryTime,
                                             &GameBackend::SkipUpgradeDelivery);
  Serve<protos::ClaimAircraftUpgradeArgs>(BackendRoutes::DeliveryClaimAircraftUpgrade,
                                          &GameBackend::ClaimAircraftUpgrade);
  Serve<protos::PurchaseLootboxInstantOpenArgs>(BackendRoutes::PurchasePurchaseLootboxInstantOpen,
                                                &GameBackend::PurchaseLootboxInstantOpen);
  Serve<protos::PurchasePaintJobArgs>(BackendRoutes::PurchasePurchasePaintJob, &GameBackend::PurchasePaintJob);
  Serve<protos::PurchaseDecalArgs>(BackendRoutes::PurchasePurchaseDecal, &GameBackend::PurchaseDecal);
  Serve<protos::ChangeNameArgs>(BackendRoutes::PurchasePurchaseNameChange, &GameBackend::PurchaseNameChange);
  server_->On(BackendRoutes::LootboxGetLootboxes, [this](const FrameworkRequest& r) { return GetLootboxes(r); });
  Serve<protos::StartLootboxDeliveryArgs>(BackendRoutes::LootboxStartLootboxDelivery,
                                          &GameBackend::StartLootboxDelivery);
  Serve<protos::ClaimLootboxRewardsArgs>(BackendRoutes::LootboxClaimLootboxRewards, &GameBackend::ClaimLootboxRewards);
  server_->On(BackendRoutes::EnergyBuyRefill, [this](const FrameworkRequest& r) { return BuyRefill(r); });
  server_->On(BackendRoutes::EnergyEmpty, [this](const FrameworkRequest& r) { return EmptyTank(r); });
  server_->On(BackendRoutes::EnergyDecreaseEnergy, [this](const FrameworkRequest& r) { return DecreaseEnergy(r); });
  server_->On(BackendRoutes::FreeItemGet, [this](const FrameworkRequest& r) { return GetFreeItem(r); });
  server_->On(BackendRoutes::FreeItemClaim, [this](const FrameworkRequest& r) { return ClaimFreeItem(r); });
}

// Keeps no answer, so a repeated request runs the change again. A change that charges should
// therefore see from the record that it was done already, as the purchases of aircraft and decals
// do by finding them owned.
FrameworkReply GameBackend::ChangePlayer(const FrameworkRequest& request, const std::string& what,
                                         const PlayerChange& change,
                                         const std::function<FrameworkReply(const PlayerRecord&)>& answer) {
  return ChangeRecord(request, what, change, answer, false);
}

// For purchases a player may rightly make again and that leave nothing in the record to tell a
// repeat by, such as DirectPurchase and PurchaseLootbox. The stored request tells a resend from a
// second purchase.
FrameworkReply GameBackend::ChangePlayerOnce(const FrameworkRequest& request, const std::string& what,
                                             const PlayerChange& change,
                                             const std::function<FrameworkReply(const PlayerRecord&)>& answer) {
  return ChangeRecord(request, what, change, answer, true);
}

// Request 17 on connection 4 gives runId_ followed by "/4/17". The connection number keeps equal
// request ids of two connections apart, and runId_ does the same for equal pairs under different
// run ids.
std::string GameBackend::RequestKey(const FrameworkRequest& request) const {
  return runId_ + "/" + std::to_string(request.connection) + "/" + std::to_string(request.id);
}

// The path behind both kinds of change. It finds the logged-in player, then inside one write loads
// the record, lets the change edit it, and stores it, with the answer too if once is set. What
// happened is carried out of the write in the locals below and turned into a reply afterwards.
FrameworkReply GameBackend::ChangeRecord(const FrameworkRequest& request, const std::string& what,
                                         const PlayerChange& change,
                                         const std::function<FrameworkReply(const PlayerRecord&)>& answer, bool once) {
  std::string playerId;
  {
    // The lock covers the login lookup alone. The id is copied out so that mutex_ is not held
    // while the records are written.
    std::lock_guard lock(mutex_);
    playerId = LoggedIn(request.connection);
  }
  if (playerId.empty()) {
    Logger::Error("[GameBackend] {0} on a connection not logged in; refused", what);
    return FrameworkReply::Error(kBadCredentialsCode, "Not logged in");
  }
  const std::string key = once ? RequestKey(request) : std::string();
  std::optional<Refusal> refusal;
  std::optional<std::string> repeated;
  std::optional<FrameworkReply> reply;
  PlayerRecord record;
  const bool committed = records_.Write([&](RecordsStore::Records& r) {
    // The lambda starts by clearing what it reports through, so that a second run of it could not
    // leave a refusal or answer from the first behind.
    refusal.reset();
    repeated.reset();
    reply.reset();
    // The assignment inside the condition is meant: a stored answer ends the write here, before
    // the player is loaded or charged. Returning false then means there is nothing to store, not
    // that something failed.
    if (once && (repeated = r.DoneRequest(playerId, key))) return false;
    std::optional<PlayerRecord> found = r.Player(playerId);
    if (!found) {
      refusal = NotFound("account " + playerId);
      return false;
    }
    // The change edits a copy loaded for this write. It may refuse after altering that copy,
    // because returning false skips PutPlayer and undoes what was written through r.
    refusal = change(*found, r);
    if (refusal) return false;
    // Moved out to the enclosing local because the log line, and the answer of a plain change,
    // need it after the write has ended. The loaded copy must not be used past this point.
    record = std::move(*found);
    r.PutPlayer(record);
    // Here the answer is built before the commit, since its body has to be stored in the same
    // write. An error answer is not kept, so a repeat of that request would run the change again.
    if (once) {
      // The answer is kept with the change it tells of, so a repeat reads what the first was told.
      reply = answer(record);
      if (!reply->isError) r.PutDoneRequest(playerId, key, request.route, reply->body, Now());
    }
    return true;
  });
  // A repeat and a refusal both leave committed false, so they are told apart first. Testing
  // committed before them would report both as storage failures.
  if (repeated) {
    Say(what + " " + playerId + " repeated: the first answer");
    return FrameworkReply::Answer(std::move(*repeated));
  }
  if (refusal) {
    Logger::Error("[GameBackend] {0} of {1} refused ({2}): {3}", what, playerId, refusal->code, refusal->message);
    return FrameworkReply::Error(refusal->code, refusal->message);
  }
  if (!committed) {
    Logger::Error("[GameBackend] {0} of {1} could not be stored; nothing changed", what, playerId);
    return FrameworkReply::Error(kStorageCode, "The change could not be stored");
  }
  Say(what + " " + playerId + " hard=" + std::to_string(record.hard) + " soft=" + std::to_string(record.soft));
  // A once-only change sends the very reply whose body was stored. Otherwise the answer is built
  // here, after the commit, so it is never built for a change that was lost.
  return reply ? std::move(*reply) : answer(record);
}

// The reading counterpart of ChangeRecord: the same login check, but no write, so the answer sees
// the record as stored. An answer that needs to alter the record belongs in ChangePlayer.
FrameworkReply GameBackend::ReadPlayer(const FrameworkRequest& request, const std::string& what,
                                       const std::function<FrameworkReply(const PlayerRecord&)>& answer) {
  std::string playerId;
  {
    std::lock_guard lock(mutex_);
    playerId = LoggedIn(request.connection);
  }
  if (playerId.empty()) {
    Logger::Error("[GameBackend] {0} on a connection not logged in; refused", what);
    return FrameworkReply::Error(kBadCredentialsCode, "Not logged in");
  }
  std::optional<PlayerRecord> record = Record(playerId);
  if (!record) {
    Logger::Error("[GameBackend] {0}: the records of {1} could not be read", what, playerId);
    return FrameworkReply::Error(kStorageCode, "The records could not be read");
  }
  return answer(*record);
}

// Draws from draws_, so two calls with the same rules can give different rewards. Callers keep the
// result in their response and grant from there, so that the player is told exactly what was
// booked. store_ must be set.
protos::Rewards GameBackend::DrawLootbox(const LootboxRewardsConfig& rules) {
  auto between = [this](std::int64_t low, std::int64_t high) {
    // std::uniform_int_distribution needs low <= high, so an empty or reversed range gives its low
    // end, raised to 0 if negative: (5, 5) gives 5 and (-3, -3) gives 0.
    if (high <= low) return std::max<std::int64_t>(low, 0);
    return std::uniform_int_distribution<std::int64_t>(low, high)(draws_);
  };
  protos::Rewards rewards;
  rewards.set_soft(between(rules.MinSoftCurrency, rules.MaxSoftCurrency));
  rewards.set_hard(between(rules.MinHardCurrency, rules.MaxHardCurrency));
  const auto& ids = store_->consumableIds;
  // Each draw is independent, so one item can come up more than once: three draws over two ids may
  // give two of one and one of the other. Both ends of the range count, hence size - 1, and an
  // empty list stops the loop before an index is needed.
  for (std::int32_t i = 0; i < rules.ConsumablesAmount && !ids.empty(); ++i)
    ++(*rewards.mutable_consumables())[ids[static_cast<std::size_t>(between(0, static_cast<std::int64_t>(ids.size()) - 1))]];
  return rewards;
}

// Adds and never takes away: a negative currency amount counts as 0 and a consumable amount of 0
// or less is passed over. An item the player has not held before starts from 0 and gets an entry.
void GameBackend::Grant(PlayerRecord& record, const protos::Rewards& rewards) {
  record.soft += std::max<std::int64_t>(rewards.soft(), 0);
  record.hard += std::max<std::int64_t>(rewards.hard(), 0);
  for (const auto& [item, amount] : rewards.consumables())
    if (amount > 0) record.consumables[item] += amount;
}

// Changes the record's current aircraft and nothing else. Decals and paint jobs carry the id of
// the aircraft they belong to, so each aircraft keeps its look while another is in use.
FrameworkReply GameBackend::SelectAircraft(const FrameworkRequest& request, const protos::SelectAircraftArgs& args) {
  return ChangePlayer(
      request, "selectAircraft " + QuotedForLog(args.aircraftid()),
      [&](PlayerRecord& record, RecordsStore::Records&) -> std::optional<Refusal> {
        if (!record.Aircraft(args.aircraftid())) return Conflict("the aircraft " + QuotedForLog(args.aircraftid()) + " is not owned");
        record.aircraftId = args.aircraftid();
        return std::nullopt;
      },
      [](const PlayerRecord&) { return FrameworkReply::AnswerWith(protos::Response()); });
}

// Makes the same login and storage checks as ReadPlayer, but refuses without a log line. Items
// used up still appear, with amount 0, because Consume keeps their entries.
FrameworkReply GameBackend::GetConsumables(const FrameworkRequest& request) {
  std::string playerId;
  {
    std::lock_guard lock(mutex_);
    playerId = LoggedIn(request.connection);
  }
  if (playerId.empty()) return FrameworkReply::Error(kBadCredentialsCode, "Not logged in");
  std::optional<PlayerRecord> record = Record(playerId);
  if (!record) return FrameworkReply::Error(kStorageCode, "The records could not be read");
  protos::GetConsumablesResponse response;
  for (const auto& [item, amount] : record->consumables) {
    protos::Consumable* consumable = response.add_consumables();
    consumable->set_itemid(item);
    consumable->set_amount(amount);
  }
  return FrameworkReply::AnswerWith(response);
}

FrameworkReply GameBackend::Consume(const FrameworkRequest& request, const protos::ConsumeConsumablesArgs& args) {
  return ChangePlayer(
      request, "consume",
      [&](PlayerRecord& record, RecordsStore::Records&) -> std::optional<Refusal> {
        for (const auto& [item, used] : args.usedconsumables()) {
          const auto owned = record.consumables.find(item);
          // Unknown items and counts of 0 or less are passed over, and the rest of the list is
          // still booked. Without the test on used, a count of -2 would turn 5 held into 7.
          if (owned == record.consumables.end() || used <= 0) continue;
          // Using more than is held empties the entry and is not refused: 3 held and 5 used leaves
          // 0.
          owned->second = std::max(0, owned->second - used);
        }
        return std::nullopt;
      },
      [](const PlayerRecord&) { return FrameworkReply::AnswerWith(protos::Response()); });
}

// A decal is owned once and sits on one aircraft at a time, so selecting it for the aircraft in
// use takes it off any other.
FrameworkReply GameBackend::SelectDecal(const FrameworkRequest& request, const protos::SelectDecalArgs& args) {
  return ChangePlayer(
      request, "selectDecal " + QuotedForLog(args.decalid()),
      [&](PlayerRecord& record, RecordsStore::Records&) -> std::optional<Refusal> {
        auto decal = std::find_if(record.decals.begin(), record.decals.end(),
                                  [&](const OwnedDecal& d) { return d.decalId == args.decalid(); });
        if (decal == record.decals.end()) return Conflict("the decal " + QuotedForLog(args.decalid()) + " is not owned");
        // This comes before the count, or selecting a decal again on a full aircraft would be
        // refused because of the decal itself. The repeat also leaves updatedAt alone.
        if (decal->selected && decal->aircraftId == record.aircraftId) return std::nullopt;
        const auto onAircraft = std::count_if(record.decals.begin(), record.decals.end(), [&](const OwnedDecal& d) {
          return d.selected && d.aircraftId == record.aircraftId;
        });
        // The count does not include the decal being added, so reaching the limit is already too
        // many: with at most 3, two selected pass and three are refused.
        if (onAircraft >= store_->decals.MaxEquipped())
          return Conflict("the aircraft " + record.aircraftId + " carries " + std::to_string(onAircraft) +
                          " decals, the most it may");
        decal->aircraftId = record.aircraftId;
        decal->selected = true;
        decal->updatedAt = Now();
        return std::nullopt;
      },
      [](const PlayerRecord&) { return FrameworkReply::AnswerWith(protos::Response()); });
}

// Looks for the decal by id alone, so it comes off whichever aircraft it is on. aircraftId stays,
// and a decal already off is no error, though its updatedAt still moves.
FrameworkReply GameBackend::DeselectDecal(const FrameworkRequest& request, const protos::SelectDecalArgs& args) {
  return ChangePlayer(
      request, "deselectDecal " + QuotedForLog(args.decalid()),
      [&](PlayerRecord& record, RecordsStore::Records&) -> std::optional<Refusal> {
        auto decal = std::find_if(record.decals.begin(), record.decals.end(),
                                  [&](const OwnedDecal& d) { return d.decalId == args.decalid(); });
        if (decal == record.decals.end()) return Conflict("the decal " + QuotedForLog(args.decalid()) + " is not owned");
        decal->selected = false;
        decal->updatedAt = Now();
        return std::nullopt;
      },
      [](const PlayerRecord&) { return FrameworkReply::AnswerWith(protos::Response()); });
}

FrameworkReply GameBackend::SelectPaintJob(const FrameworkRequest& request, const protos::SelectPaintJobArgs& args) {
  return ChangePlayer(
      request, "selectPaintJob " + QuotedForLog(args.paintjobid()),
      [&](PlayerRecord& record, RecordsStore::Records&) -> std::optional<Refusal> {
        // A paint job is owned per aircraft, so the same id bought for another aircraft does not
        // count here.
        const bool owned = std::any_of(record.paintJobs.begin(), record.paintJobs.end(), [&](const OwnedPaintJob& p) {
          return p.paintJobId == args.paintjobid() && p.aircraftId == record.aircraftId;
        });
        if (!owned)
          return Conflict("the paint job " + QuotedForLog(args.paintjobid()) + " is not owned for " + record.aircraftId);
        // One pass both selects the wanted paint job and clears the others, which leaves one
        // selected on this aircraft. Those of other aircraft are not touched.
        for (OwnedPaintJob& paint : record.paintJobs)
          if (paint.aircraftId == record.aircraftId) paint.selected = paint.paintJobId == args.paintjobid();
        return std::nullopt;
      },
      [](const PlayerRecord&) { return FrameworkReply::AnswerWith(protos::Response()); });
}

// The id sent goes into the log line alone. Ownership is not checked, and with nothing selected
// the record simply stays the same.
FrameworkReply GameBackend::UnselectPaintJob(const FrameworkRequest& request, const protos::SelectPaintJobArgs& args) {
  // As the device keeps it: every paint job of the aircraft in use comes off.
  return ChangePlayer(
      request, "unselectPaintJob " + QuotedForLog(args.paintjobid()),
      [&](PlayerRecord& record, RecordsStore::Records&) -> std::optional<Refusal> {
        for (OwnedPaintJob& paint : record.paintJobs)
          if (paint.aircraftId == record.aircraftId) paint.selected = false;
        return std::nullopt;
      },
      [](const PlayerRecord&) { return FrameworkReply::AnswerWith(protos::Response()); });
}

FrameworkReply GameBackend::DirectPurchase(const FrameworkRequest& request, const protos::DirectPurchaseArgs& args) {
  // Its message names only the product: a repeat is known by the request itself.
  return ChangePlayerOnce(
      request, "directPurchase " + QuotedForLog(args.productid()),
      [&](PlayerRecord& record, RecordsStore::Records&) -> std::optional<Refusal> {
        const Product* product = store_->products.GetProductById(args.productid());
        if (!product) return Refusal{kUnknownProductCode, "no product " + QuotedForLog(args.productid())};
        // A product with a hard price is paid in hard currency, otherwise in soft, at the price
        // for the player's tier. Paying comes before any reward is granted, so a refusal gives
        // nothing.
        if (auto refused = Pay(record, product->Price.Hard > 0, product->Price.Value(record.tier), args.productid()))
          return refused;
        protos::Rewards rewards;
        if (product->Reward.Currency) {
          rewards.set_soft(product->Reward.Currency->Soft);
          rewards.set_hard(product->Reward.Currency->Hard);
        }
        // Amounts are added up, so a product that lists the same item twice, with 2 and 3, grants
        // 5.
        for (const RewardConsumable& item : product->Reward.Consumables)
          (*rewards.mutable_consumables())[item.ItemId] += static_cast<std::int32_t>(item.Amount);
        Grant(record, rewards);
        // The fuel refill fills the tank.
        if (args.productid() == "energy.refill") {
          // std::max keeps charges above the maximum: with a maximum of 5, an energy of 2 becomes
          // 5 and one of 7 stays 7.
          record.energy = std::max(record.energy, fuel_.maxCharges);
          record.energyRechargeStartedAt = 0;
        }
        return std::nullopt;
      },
      [](const PlayerRecord&) { return FrameworkReply::AnswerWith(protos::Response()); });
}

// The box is opened as it is bought: the rewards go straight into the record and no lootbox is
// added to it. The draw is random, so a repeat must get the stored answer; running it again would
// charge once more and show other rewards.
FrameworkReply GameBackend::PurchaseLootbox(const FrameworkRequest& request, const protos::PurchaseLootboxArgs& args) {
  protos::PurchaseLootboxResponse response;
  return ChangePlayerOnce(
      request, "purchaseLootbox " + QuotedForLog(args.qualityid()),
      [&](PlayerRecord& record, RecordsStore::Records&) -> std::optional<Refusal> {
        // The product id uses the quality in lower case, while the quality table is searched with
        // the id as it was sent. Both must be found before anything is charged.
        const std::string productId = "lootbox." + Lower(args.qualityid());
        const Product* product = store_->products.GetProductById(productId);
        const LootboxQualityConfig* quality = store_->lootboxes.RemoteConfig().Qualities.Find(args.qualityid());
        if (!product || !quality) return Refusal{kUnknownProductCode, "no product " + productId};
        if (auto refused = Pay(record, product->Price.Hard > 0, product->Price.Value(record.tier), productId))
          return refused;
        *response.mutable_rewards() = DrawLootbox(quality->Rewards);
        // Granted from the response and not from a new draw, so what the player is shown is what
        // the record gets.
        Grant(record, response.rewards());
        return std::nullopt;
      },
      [&](const PlayerRecord&) { return FrameworkReply::AnswerWith(response); });
}

FrameworkReply GameBackend::PurchaseAircraft(const FrameworkRequest& request, const protos::PurchaseAircraftArgs& args) {
  protos::PurchaseAircraftResponse response;
  return ChangePlayer(
      request, "purchaseAircraft " + QuotedForLog(args.aircraftid()),
      [&](PlayerRecord& record, RecordsStore::Records&) -> std::optional<Refusal> {
        const Aircraft* aircraft = store_->aircraft.GetAircraftById(args.aircraftid());
        if (!aircraft) return NotFound("aircraft " + QuotedForLog(args.aircraftid()));
        // A repeat finds it owned: nothing is charged twice.
        if (record.Aircraft(args.aircraftid())) return Conflict("the aircraft " + QuotedForLog(args.aircraftid()) + " is owned");
        // A price whose soft part is 0 is taken from the hard balance, and any other from the soft
        // one.
        const PurchaseInfo price = aircraft->PurchaseInfo.Charged();
        if (auto refused = Pay(record, price.Soft == 0, price.Cost(), args.aircraftid())) return refused;
        // No upgrades are stored for a new aircraft, which LevelOf and PartLevels read as level 1.
        // The purchase does not change the aircraft in use.
        record.aircraft.push_back({args.aircraftid(), {}});
        // The tier can rise here but not fall: a tier 3 player who buys a tier 2 aircraft stays at
        // 3. Later prices that depend on the tier follow from it, so this comes after the payment.
        record.tier = std::max(record.tier, aircraft->Tier);
        *response.mutable_newaircraft() = AircraftMessage(record, record.aircraft.back());
        return std::nullopt;
      },
      [&](const PlayerRecord&) { return FrameworkReply::AnswerWith(response); });
}

// Charges for the next level of a part and queues its delivery. The part's level does not move
// until ClaimAircraftUpgrade or SkipUpgradeDelivery hands the delivery to Deliver.
FrameworkReply GameBackend::PurchaseAircraftUpgrade(const FrameworkRequest& request,
                                                    const protos::PurchaseAircraftUpgradeArgs& args) {
  return ChangePlayer(
      request, "purchaseAircraftUpgrade " + QuotedForLog(args.upgradeid()),
      [&](PlayerRecord& record, RecordsStore::Records&) -> std::optional<Refusal> {
        const auto info = AircraftUpgradeInfo::FromId(args.upgradeid());
        // An id that does not parse ends up as a null aircraft as well, so the one check below
        // covers both a malformed id and an unknown aircraft.
        const Aircraft* aircraft = info ? store_->aircraft.GetAircraftById(info->AircraftId) : nullptr;
        if (!aircraft || !aircraft->IsValidUpgradeInfo(*info)) return NotFound("upgrade " + QuotedForLog(args.upgradeid()));
        OwnedAircraft* owned = record.Aircraft(info->AircraftId);
        if (!owned) return Conflict("the aircraft " + info->AircraftId + " is not owned");
        // One level at a time, each bought once: a repeat finds it on its way.
        for (const PendingItem& pending : record.deliveries) {
          // The comparison is on aircraft and part, not on level, so a delivery under way blocks
          // any further purchase for that part. Other parts can be on their way at the same time.
          const auto other = AircraftUpgradeInfo::FromId(pending.itemId);
          if (other && other->AircraftId == info->AircraftId && other->AircraftPart == info->AircraftPart)
            return Conflict("the upgrade " + pending.itemId + " is on its way");
        }
        // With a part at level 2, an upgrade to 3 passes, while 2 and 4 are refused. This also
        // refuses a level that was already delivered.
        if (info->Level != LevelOf(*owned, info->AircraftPart) + 1)
          return Conflict("the part is at level " + std::to_string(LevelOf(*owned, info->AircraftPart)));
        const auto& ladder = *aircraft->Upgrades.Find(info->AircraftPart);
        // The ladder is indexed from 0 and levels from 1, so level 3 is ladder[2]. The steps above
        // matter here: Find is dereferenced and the index used on the strength of them.
        const PurchaseInfo price = ladder[static_cast<std::size_t>(info->Level - 1)].PurchaseInfo.Charged();
        if (auto refused = Pay(record, price.Soft == 0, price.Cost(), args.upgradeid())) return refused;
        // The start and the length of the delivery are stored with it, so a later change to the
        // catalogue's delivery time does not move a delivery already paid for.
        record.deliveries.push_back({args.upgradeid(), kUpgradeDeliveryType, Now(),
                                     ladder[static_cast<std::size_t>(info->Level - 1)].PurchaseInfo.DeliverTime});
        return std::nullopt;
      },
      [](const PlayerRecord&) { return FrameworkReply::AnswerWith(protos::ClaimAircraftUpgradeResponse()); });
}

// The common end of claiming and skipping: it sets the new level, drops the delivery and reports
// the levels of all parts. Charging and checking the time are the callers' work and must be done
// first.
void GameBackend::Deliver(PlayerRecord& record, const AircraftUpgradeInfo& info,
                          protos::ClaimAircraftUpgradeResponse& response) const {
  OwnedAircraft* owned = record.Aircraft(info.AircraftId);
  if (!owned) return;
  owned->upgrades[info.AircraftPart] = info.Level;
  // Erasing here invalidates iterators into record.deliveries, so the callers must not use their
  // pending iterator once Deliver has run.
  std::erase_if(record.deliveries, [&](const PendingItem& item) { return item.itemId == info.ToId(); });
  PartLevels(*owned, *response.mutable_upgrades());
}

FrameworkReply GameBackend::SkipUpgradeDelivery(const FrameworkRequest& request,
                                                const protos::PurchaseAircraftUpgradeArgs& args) {
  protos::ClaimAircraftUpgradeResponse response;
  return ChangePlayer(
      request, "purchaseAircraftUpgradeSkipDeliveryTime " + QuotedForLog(args.upgradeid()),
      [&](PlayerRecord& record, RecordsStore::Records&) -> std::optional<Refusal> {
        const auto info = AircraftUpgradeInfo::FromId(args.upgradeid());
        const auto pending = std::find_if(record.deliveries.begin(), record.deliveries.end(),
                                          [&](const PendingItem& item) { return item.itemId == args.upgradeid(); });
        if (!info || pending == record.deliveries.end())
          return Conflict("no delivery of " + QuotedForLog(args.upgradeid()) + " is on its way");
        // A delivery started at 1000 and lasting 600 s has 150 s left at 1450. From 1600 on the
        // result is held at 0, so an overdue delivery is not priced by a negative time.
        const std::int64_t left = std::max<std::int64_t>(pending->createdAt + pending->deliverSeconds - Now(), 0);
        const std::int64_t cost = store_->skipCosts.CalculateCost(static_cast<float>(left));
        // Skipping is paid in hard currency whatever the upgrade itself cost. Pay runs before
        // Deliver, so a player who cannot afford it keeps the delivery waiting.
        if (auto refused = Pay(record, true, cost, "skipping " + QuotedForLog(args.upgradeid()))) return refused;
        Deliver(record, *info, response);
        response.set_hardcharged(cost);
        return std::nullopt;
      },
      [&](const PlayerRecord&) { return FrameworkReply::AnswerWith(response); });
}

FrameworkReply GameBackend::ClaimAircraftUpgrade(const FrameworkRequest& request,
                                                 const protos::ClaimAircraftUpgradeArgs& args) {
  protos::ClaimAircraftUpgradeResponse response;
  return ChangePlayer(
      request, "claimAircraftUpgrade " + QuotedForLog(args.upgradeid()),
      [&](PlayerRecord& record, RecordsStore::Records&) -> std::optional<Refusal> {
        const auto info = AircraftUpgradeInfo::FromId(args.upgradeid());
        const auto pending = std::find_if(record.deliveries.begin(), record.deliveries.end(),
                                          [&](const PendingItem& item) { return item.itemId == args.upgradeid(); });
        // A repeated claim ends here, because the first one removed the delivery.
        if (!info || pending == record.deliveries.end())
          return Conflict("no delivery of " + QuotedForLog(args.upgradeid()) + " is on its way");
        // Not held at 0 as when skipping, since the sign decides: started at 1000 and lasting 600
        // s, it is refused at 1599 with 1 s left and delivered at 1600.
        const std::int64_t left = pending->createdAt + pending->deliverSeconds - Now();
        if (left > 0) return Conflict("the delivery of " + QuotedForLog(args.upgradeid()) + " is ready in " + std::to_string(left) + " s");
        Deliver(record, *info, response);
        return std::nullopt;
      },
      [&](const PlayerRecord&) { return FrameworkReply::AnswerWith(response); });
}

FrameworkReply GameBackend::PurchaseLootboxInstantOpen(const FrameworkRequest& request,
                                                       const protos::PurchaseLootboxInstantOpenArgs& args) {
  protos::PurchaseLootboxInstantOpenResponse response;
  return ChangePlayer(
      request, "purchaseLootboxInstantOpen " + QuotedForLog(args.lootboxid()),
      [&](PlayerRecord& record, RecordsStore::Records&) -> std::optional<Refusal> {
        // A repeat finds the box opened and gone: nothing is charged twice.
        const auto box = OwnedBox(record, args.lootboxid());
        if (box == record.lootboxes.end()) return Conflict("the lootbox " + QuotedForLog(args.lootboxid()) + " is not owned");
        // Looked up before the payment, so a box whose quality is not configured is neither
        // charged for nor removed.
        const LootboxQualityConfig* quality = store_->lootboxes.RemoteConfig().Qualities.Find(box->quality);
        if (!quality) return NotFound("lootbox quality " + box->quality);
        // The time its delivery still takes: all of it while it is not started.
        const std::int64_t left = box->readyAt > 0 ? std::max<std::int64_t>(box->readyAt - Now(), 0)
                                                   : quality->DeliveryDurationSeconds;
        // A box due at 5000 is priced for 600 s when opened at 4400, and for 0 s once it is due.
        // One never started is priced for its full duration.
        const std::int64_t cost = store_->skipCosts.CalculateCost(static_cast<float>(left));
        if (auto refused = Pay(record, true, cost, "opening " + QuotedForLog(args.lootboxid()))) return refused;
        response.set_hardcharged(cost);
        *response.mutable_rewards() = DrawLootbox(quality->Rewards);
        // The last use of box, which the erase invalidates. quality stays usable, as it points
        // into the configuration and not into the box.
        record.lootboxes.erase(box);
        Grant(record, response.rewards());
        return std::nullopt;
      },
      [&](const PlayerRecord&) { return FrameworkReply::AnswerWith(response); });
}

FrameworkReply GameBackend::PurchasePaintJob(const FrameworkRequest& request, const protos::PurchasePaintJobArgs& args) {
  protos::PurchasePaintJobResponse response;
  return ChangePlayer(
      request, "purchasePaintJob " + QuotedForLog(args.paintjobid()),
      [&](PlayerRecord& record, RecordsStore::Records&) -> std::optional<Refusal> {
        const PaintJobConfig* paint = store_->paintJobs.GetById(args.paintjobid());
        if (!paint) return NotFound("paint job " + QuotedForLog(args.paintjobid()));
        // Bought for the aircraft in use; a repeat finds it owned.
        for (const OwnedPaintJob& owned : record.paintJobs)
          if (owned.paintJobId == args.paintjobid() && owned.aircraftId == record.aircraftId)
            return Conflict("the paint job " + QuotedForLog(args.paintjobid()) + " is owned for " + record.aircraftId);
        // The price depends on the tier the player has now, unlike that of an aircraft or an
        // upgrade, which is asked for without one.
        const PurchaseInfo price = paint->PurchaseInfo.ChargedAt(record.tier);
        if (auto refused = Pay(record, price.Soft == 0, price.Cost(), args.paintjobid())) return refused;
        // A paint job is worn as soon as it is bought, so the others of this aircraft come off
        // first to keep a single one selected.
        for (OwnedPaintJob& owned : record.paintJobs)
          if (owned.aircraftId == record.aircraftId) owned.selected = false;
        record.paintJobs.push_back({args.paintjobid(), record.aircraftId, true});
        protos::PaintJob* bought = response.mutable_paintjob();
        bought->set_id(args.paintjobid());
        bought->set_aircraftid(record.aircraftId);
        bought->set_selected(true);
        return std::nullopt;
      },
      [&](const PlayerRecord&) { return FrameworkReply::AnswerWith(response); });
}

// A decal is owned once for all aircraft, so the ownership check ignores aircraftId. Paint jobs
// differ: the same one can be bought again for another aircraft.
FrameworkReply GameBackend::PurchaseDecal(const FrameworkRequest& request, const protos::PurchaseDecalArgs& args) {
  protos::PurchaseDecalResponse response;
  return ChangePlayer(
      request, "purchaseDecal " + QuotedForLog(args.decalid()),
      [&](PlayerRecord& record, RecordsStore::Records&) -> std::optional<Refusal> {
        const DecalConfig* decal = store_->decals.GetById(args.decalid());
        if (!decal) return NotFound("decal " + QuotedForLog(args.decalid()));
        for (const OwnedDecal& owned : record.decals)
          if (owned.decalId == args.decalid()) return Conflict("the decal " + QuotedForLog(args.decalid()) + " is owned");
        const PurchaseInfo price = decal->PurchaseInfo.ChargedAt(record.tier);
        if (auto refused = Pay(record, price.Soft == 0, price.Cost(), args.decalid())) return refused;
        // Read once, so that the times stored and the times sent to the device are equal.
        const std::int64_t now = Now();
        // The device adds it unselected to the aircraft in use.
        record.decals.push_back({args.decalid(), record.aircraftId, false, now, now});
        protos::Decal* bought = response.mutable_decal();
        bought->set_id(args.decalid());
        bought->set_aircraftid(record.aircraftId);
        bought->set_effecttime(decal->EffectTime);
        bought->set_createdatunix(now);
        bought->set_updatedatunix(now);
        return std::nullopt;
      },
      [&](const PlayerRecord&) { return FrameworkReply::AnswerWith(response); });
}

FrameworkReply GameBackend::PurchaseNameChange(const FrameworkRequest& request, const protos::ChangeNameArgs& args) {
  return ChangePlayer(
      request, "purchaseNameChange",
      [&](PlayerRecord& record, RecordsStore::Records&) -> std::optional<Refusal> {
        // Checked before the price is looked up or charged, so a name that is not allowed costs
        // nothing.
        if (!IsPlayerName(args.name())) return Refusal{kBadRequestCode, "the name is not one a player may take"};
        // A repeat of the same name is already done: it costs nothing again.
        if (args.name() == record.name) return std::nullopt;
        const Product* product = store_->products.GetProductById("name.change");
        if (!product) return Refusal{kUnknownProductCode, "no product name.change"};
        if (auto refused = Pay(record, product->Price.Hard > 0, product->Price.Value(record.tier), "name.change"))
          return refused;
        record.name = args.name();
        // Counts the changes that went through payment; asking for the name already held returned
        // earlier and is not counted.
        ++record.nameChanges;
        return std::nullopt;
      },
      [](const PlayerRecord&) { return FrameworkReply::AnswerWith(protos::Response()); });
}

namespace {

constexpr std::int64_t kSecondsADay = 24 * 60 * 60;

// Whole days since the Unix epoch, rounded down on both sides of zero. Division in C++ rounds
// toward zero, hence the second form: 86399 gives 0 and 86400 gives 1, while -1 becomes -86400 /
// 86400, which is -1 and not 0.
std::int64_t DayOf(std::int64_t unixSeconds) {
  return unixSeconds >= 0 ? unixSeconds / kSecondsADay : (unixSeconds - kSecondsADay + 1) / kSecondsADay;
}

// The answer for changes that have nothing to tell beyond their success.
FrameworkReply Done(const PlayerRecord&) { return FrameworkReply::AnswerWith(protos::Response()); }

}  // namespace

// Sends the boxes in the order the record holds them, with id and quality. When a box will be
// ready is not part of this answer; StartLootboxDelivery gives it, also when asked again.
FrameworkReply GameBackend::GetLootboxes(const FrameworkRequest& request) {
  return ReadPlayer(request, "getLootboxes", [](const PlayerRecord& record) {
    protos::GetLootboxesResponse response;
    for (const OwnedLootbox& box : record.lootboxes) {
      protos::Lootbox* lootbox = response.add_lootboxes();
      lootbox->set_lootboxid(box.id);
      lootbox->set_quality(box.quality);
    }
    return FrameworkReply::AnswerWith(response);
  });
}

FrameworkReply GameBackend::StartLootboxDelivery(const FrameworkRequest& request,
                                                 const protos::StartLootboxDeliveryArgs& args) {
  protos::StartLootboxDeliveryResponse response;
  return ChangePlayer(
      request, "startLootboxDelivery " + QuotedForLog(args.lootboxid()),
      [&](PlayerRecord& record, RecordsStore::Records&) -> std::optional<Refusal> {
        // One reading of the clock serves both the count of running deliveries and the new ready
        // time.
        const std::int64_t now = Now();
        const auto box = OwnedBox(record, args.lootboxid());
        if (box == record.lootboxes.end()) return Conflict("the lootbox " + QuotedForLog(args.lootboxid()) + " is not owned");
        // A repeat finds it started: the same time again.
        if (box->readyAt > 0) {
          // Returning here also skips the limit below, so asking again about a started box is not
          // refused when all places are taken.
          response.set_readyat(box->readyAt);
          return std::nullopt;
        }
        const LootboxQualityConfig* quality = store_->lootboxes.RemoteConfig().Qualities.Find(box->quality);
        if (!quality) return NotFound("lootbox quality " + box->quality);
        // A delivery runs while its ready time lies ahead. Boxes not started have 0 and those
        // ready but unclaimed lie in the past, so neither takes up a place.
        const auto running = std::count_if(record.lootboxes.begin(), record.lootboxes.end(),
                                           [&](const OwnedLootbox& b) { return b.readyAt > now; });
        // At least one delivery is allowed, even when the configured limit is 0 or less.
        const std::int32_t limit = std::max(store_->lootboxes.SimultaneousDeliveryLimit(), 1);
        if (running >= limit)
          return Conflict(std::to_string(running) + " lootbox deliveries run, the most at a time");
        // Stored as a moment and not as a duration: started at 1000 with 3600 s to go, the box is
        // ready at 4600, whatever the configuration says later.
        box->readyAt = now + quality->DeliveryDurationSeconds;
        response.set_readyat(box->readyAt);
        return std::nullopt;
      },
      [&](const PlayerRecord&) { return FrameworkReply::AnswerWith(response); });
}

FrameworkReply GameBackend::ClaimLootboxRewards(const FrameworkRequest& request,
                                                const protos::ClaimLootboxRewardsArgs& args) {
  protos::ClaimLootboxRewardsResponse response;
  return ChangePlayer(
      request, "claimLootboxRewards " + QuotedForLog(args.lootboxid()),
      [&](PlayerRecord& record, RecordsStore::Records&) -> std::optional<Refusal> {
        // Booked once: a repeat finds the box gone.
        const auto box = OwnedBox(record, args.lootboxid());
        if (box == record.lootboxes.end()) return Conflict("the lootbox " + QuotedForLog(args.lootboxid()) + " is not owned");
        // readyAt tells a box's state: 0 is not started, a time ahead is on its way, and a time
        // reached can be claimed. The first case must be caught here, or its 0 would pass the test
        // below as long overdue.
        if (box->readyAt <= 0) return Conflict("the delivery of " + QuotedForLog(args.lootboxid()) + " is not started");
        const std::int64_t left = box->readyAt - Now();
        if (left > 0) return Conflict("the lootbox " + QuotedForLog(args.lootboxid()) + " is ready in " + std::to_string(left) + " s");
        const LootboxQualityConfig* quality = store_->lootboxes.RemoteConfig().Qualities.Find(box->quality);
        // Refusing before the erase leaves the box with the player when its quality is not
        // configured.
        if (!quality) return NotFound("lootbox quality " + box->quality);
        *response.mutable_rewards() = DrawLootbox(quality->Rewards);
        // The box goes and the rewards come in the same write, so neither can be stored without
        // the other.
        record.lootboxes.erase(box);
        Grant(record, response.rewards());
        return std::nullopt;
      },
      [&](const PlayerRecord&) { return FrameworkReply::AnswerWith(response); });
}

FrameworkReply GameBackend::BuyRefill(const FrameworkRequest& request) {
  return ChangePlayer(
      request, "buyRefill",
      [&](PlayerRecord& record, RecordsStore::Records&) -> std::optional<Refusal> {
        // The product comes from the store data by refillProductId, whereas DirectPurchase fills
        // the tank for one fixed product id.
        const Product* product = store_->products.GetProductById(store_->refillProductId);
        if (!product) return Refusal{kUnknownProductCode, "no product " + store_->refillProductId};
        // As the device charges it: the tier's price, in hard currency when
        // the product names a hard price, else in soft.
        const bool hard = product->Price.Hard > 0;
        const std::int64_t price = product->Price.Value(record.tier);
        std::int64_t& balance = hard ? record.hard : record.soft;
        if (price > balance)
          return Refusal{kNotAffordableCode, "the refill costs " + std::to_string(price) + (hard ? " hard, " : " soft, ") +
                                                 std::to_string(balance) + " held"};
        balance -= price;
        // Fills up to the maximum without lowering a tank that holds more, and clears the recharge
        // start, just as DirectPurchase does for its refill.
        record.energy = std::max(record.energy, fuel_.maxCharges);
        record.energyRechargeStartedAt = 0;
        return std::nullopt;
      },
      Done);
}

FrameworkReply GameBackend::EmptyTank(const FrameworkRequest& request) {
  return ChangePlayer(
      request, "empty",
      [&](PlayerRecord& record, RecordsStore::Records&) -> std::optional<Refusal> {
        const std::int64_t now = Now();
        // Recharge comes first because the amount to take is read from record.energy afterwards.
        // Both calls get the same time, so no moment falls between them.
        Recharge(record, now);
        TakeFuel(record, record.energy, now);
        return std::nullopt;
      },
      Done);
}

FrameworkReply GameBackend::DecreaseEnergy(const FrameworkRequest& request) {
  return ChangePlayer(
      request, "decreaseEnergy",
      [&](PlayerRecord& record, RecordsStore::Records&) -> std::optional<Refusal> {
        const std::int64_t now = Now();
        // The same order as in EmptyTank: the record is brought up to now before one charge is
        // taken from it.
        Recharge(record, now);
        TakeFuel(record, 1, now);
        return std::nullopt;
      },
      Done);
}

// Claimed is worked out from the day of the last claim, so it turns false when the UTC day
// changes, with nothing to reset. The refresh time is the start of the current day: a now of 90000
// is day 1 and gives 86400.
protos::FreeItem GameBackend::FreeItemOf(const PlayerRecord& record, std::int64_t now) const {
  protos::FreeItem item;
  item.set_type(kFreeItemType);
  item.set_amount(kFreeItemAmount);
  item.set_claimed(record.freeItemClaimedDay == DayOf(now));
  item.set_refreshedat(DayOf(now) * kSecondsADay);
  return item;
}

FrameworkReply GameBackend::GetFreeItem(const FrameworkRequest& request) {
  protos::FreeItem item;
  return ChangePlayer(
      request, "freeItem get",
      [&](PlayerRecord& record, RecordsStore::Records&) -> std::optional<Refusal> {
        // The record itself is left as it is; item is filled here for the answer lambda, which
        // runs after the write.
        item = FreeItemOf(record, Now());
        return std::nullopt;
      },
      [&](const PlayerRecord&) { return FrameworkReply::AnswerWith(item); });
}

FrameworkReply GameBackend::ClaimFreeItem(const FrameworkRequest& request) {
  return ChangePlayer(
      request, "freeItem claim",
      [&](PlayerRecord& record, RecordsStore::Records&) -> std::optional<Refusal> {
        // The clock is read once, so the day that is checked is also the day that is marked, even
        // around midnight.
        const std::int64_t today = DayOf(Now());
        // One a day: a repeat the same UTC day gets nothing more.
        if (record.freeItemClaimedDay == today) return Conflict("the free item of today is claimed");
        // The mark and the item are stored in the same write, so the day cannot be used up without
        // the item being booked.
        record.freeItemClaimedDay = today;
        protos::Rewards rewards;
        // The type is compared with the two currencies first; anything else is taken as the id of
        // a consumable.
        const std::string type = kFreeItemType;
        if (type == CurrencyType::Soft) rewards.set_soft(kFreeItemAmount);
        else if (type == CurrencyType::Hard) rewards.set_hard(kFreeItemAmount);
        else (*rewards.mutable_consumables())[type] = kFreeItemAmount;
        Grant(record, rewards);
        return std::nullopt;
      },
      Done);
}

}  // namespace cv
