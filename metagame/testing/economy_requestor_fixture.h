/*
 * Surrounds an economy requestor with the state it works on, on top of the connected client from
 * RequestorTestFixture. SetUp hands the configuration collection the fixture's own catalogues and
 * installs the preferences store and the analytics, which TearDown takes out again. The caches are
 * shared pointers made with the fixture, so a test gives the requestor the same objects that it
 * later reads. A test fills catalogues and balances with the helpers, acts, then checks the
 * caches, the recorded events and `failures`.
 */
#pragma once
// Tests of the economy requestors: the connected test backend, the trusted
// clock held at `now`, the player-model caches over one configuration
// collection with product and lootbox catalogues, the shared reward applier
// and a recording analytics installed.
#include <memory>
#include <string>
#include <vector>

#include "app/model/metagame_config_collection.h"
#include "app/services/analytics.h"
#include "shell/settings/env_player_prefs.h"
#include "app/testing/fixed_trusted_clock.h"
#include "app/testing/manual_main_thread.h"
#include "metagame/cache/metagame_aircrafts_cache.h"
#include "metagame/cache/metagame_consumables_cache.h"
#include "metagame/cache/metagame_decals_cache.h"
#include "metagame/cache/metagame_lootbox_cache.h"
#include "metagame/cache/metagame_paint_jobs_cache.h"
#include "metagame/cache/metagame_pending_deliveries_cache.h"
#include "metagame/cache/metagame_player_cache.h"
#include "metagame/data/economy_data.h"
#include "metagame/data/item_data.h"
#include "metagame/requestors/metagame_reward_applier.h"
#include "metagame/testing/requestor_test_fixture.h"

namespace cv::testing {

class EconomyRequestorFixture : public RequestorTestFixture {
 protected:
  void SetUp() override {
    RequestorTestFixture::SetUp();
    // A new memory store for each test, so preferences written by one test are not found by the
    // next.
    EnvPlayerPrefs::SetStore(std::make_shared<MemoryPrefsStore>());
    AnalyticsService::Install(analytics);
    // Both catalogues are passed by address while still unfilled; AddProduct writes into
    // `products` after this point.
    config.purchasableData.Set(&products);
    config.lootboxData.Set(&lootboxData);
  }
  // Undoes SetUp in reverse order, the base fixture last.
  void TearDown() override {
    AnalyticsService::Install(nullptr);
    EnvPlayerPrefs::SetStore(nullptr);
    RequestorTestFixture::TearDown();
  }

  RequestorFailure RecordFailure() {
    // The callback keeps a pointer to the fixture, so it must not run after the test has ended.
    // Codes are kept in the order of the calls and the metadata is dropped.
    return [this](const std::string& code, const MetagameMetadata&) { failures.push_back(code); };
  }
  // Calls either callback: true when it was.
  RequestorFailure MarkFailure(bool& called) {
    // Holds a reference: `called` must live as long as the callback can run.
    return [&called](const std::string&, const MetagameMetadata&) { called = true; };
  }
  void SetBalance(std::int64_t hard, std::int64_t soft) {
    // The cache is moved by a difference, not set: from 25 hard currency, a target of 100 adds 75
    // and a target of 10 adds -15.
    player->AddHardCurrency(hard - player->HardCurrency());
    player->AddSoftCurrency(soft - player->SoftCurrency());
    // Drops what was recorded so far, so that a test's event counts start after its balance is
    // arranged.
    analytics->Clear();
  }
  void AddProduct(const std::string& id, Price price, Reward reward = {}) {
    products.MutableConfig().DirectPurchases.Add(id, Product{std::move(reward), price});
  }
  void AddLootbox(const std::string& id, const std::string& quality) {
    protos::Lootbox box;
    box.set_lootboxid(id);
    box.set_quality(quality);
    // Goes through the cache's own conversion from the wire message; fields other than the id and
    // the quality keep their protobuf defaults.
    lootboxes->TryAddLootbox(*MetagameLootboxCache::FromMessage(box));
  }
  // The player owns only `aircraftId`, selected, with the part at `level`.
  void OwnSelected(const std::string& aircraftId, const std::string& part, std::int32_t level) {
    google::protobuf::RepeatedPtrField<protos::Aircraft> owned;
    protos::Aircraft* aircraft = owned.Add();
    // The owned item's id is kept different from the aircraft's: "f1" is owned as "own-f1", so
    // code that confuses the two does not pass by chance.
    aircraft->set_id("own-" + aircraftId);
    aircraft->set_aircraftid(aircraftId);
    aircraft->set_selected(true);
    (*aircraft->mutable_upgrades())[part] = level;
    aircrafts->UpdateCache(owned);
  }
  std::int32_t SelectedLevel(const std::string& part) const { return aircrafts->SelectedPartLevel(part); }
  // The parameters of the only event of that name; empty when there is not
  // exactly one.
  std::map<std::string, std::string> Event(const std::string& name) const {
    auto records = analytics->Named(name);
    // An event recorded once without parameters gives an empty map as well, so emptiness alone
    // does not show that the event is missing.
    if (records.size() != 1) return {};
    return {records[0].parameters.begin(), records[0].parameters.end()};
  }

  ManualMainThread mainThread;
  const DateTime now = DateTime(2026, 12, 26, 12, 0, 0, 0, DateTimeKind::Utc);
  // Initialised from `now`, which must stay declared above it.
  FixedTrustedClock clock{now};
  MetagameConfigCollection config;
  PurchasableData products;
  LootboxData lootboxData;
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  std::shared_ptr<MetagamePlayerCache> player = std::make_shared<MetagamePlayerCache>(config);
  std::shared_ptr<MetagameAircraftsCache> aircrafts = std::make_shared<MetagameAircraftsCache>();
  std::shared_ptr<MetagamePendingDeliveriesCache> deliveries = std::make_shared<MetagamePendingDeliveriesCache>();
  std::shared_ptr<MetagameConsumablesCache> consumables = std::make_shared<MetagameConsumablesCache>();
  std::shared_ptr<MetagameLootboxCache> lootboxes = std::make_shared<MetagameLootboxCache>(config);
  std::shared_ptr<MetagameDecalsCache> decals = std::make_shared<MetagameDecalsCache>(config, nullptr);
  std::shared_ptr<MetagamePaintJobsCache> paintJobs = std::make_shared<MetagamePaintJobsCache>();
  // Shares the test's player and consumables caches. Members are initialised in declaration order,
  // so this must stay below both, as the caches made from `config` must stay below it.
  std::shared_ptr<MetagameRewardApplier> applier = std::make_shared<MetagameRewardApplier>(player, consumables);
  std::vector<std::string> failures;
};

}  // namespace cv::testing
