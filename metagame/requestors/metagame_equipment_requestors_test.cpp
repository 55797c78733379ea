// The aircraft, consumable, decal and paint-job requestors on the test backend.
#include <gtest/gtest.h>

#include "app/settings/env_player_prefs.h"
#include "app/testing/manual_main_thread.h"
#include "base.pb.h"
#include "consume_consumables.pb.h"
#include "get_consumables.pb.h"
#include "metagame/cache/metagame_aircrafts_cache.h"
#include "metagame/cache/metagame_consumables_cache.h"
#include "metagame/requestors/metagame_aircraft_requestor.h"
#include "metagame/requestors/metagame_consumable_requestor.h"
#include "metagame/testing/requestor_test_fixture.h"
#include "player_aircraft.pb.h"
#include "select_aircraft.pb.h"

namespace cv {
namespace {

using testing::BackendReply;

constexpr const char* kSelectAircraft = "metagame.aircraftHandler.selectAircraft";
constexpr const char* kGetConsumables = "metagame.consumableHandler.getConsumables";
constexpr const char* kConsume = "metagame.consumableHandler.consume";

class EquipmentRequestorsTest : public testing::RequestorTestFixture {
 protected:
  void SetUp() override {
    RequestorTestFixture::SetUp();
    EnvPlayerPrefs::SetStore(std::make_shared<MemoryPrefsStore>());
    google::protobuf::RepeatedPtrField<protos::Aircraft> owned;
    for (const char* id : {"jet_a", "jet_b"}) {
      protos::Aircraft* aircraft = owned.Add();
      aircraft->set_id(std::string("own-") + id);
      aircraft->set_aircraftid(id);
      aircraft->set_selected(id == std::string("jet_a"));
    }
    aircrafts->UpdateCache(owned);
    google::protobuf::RepeatedPtrField<protos::Consumable> held;
    for (const auto& [id, amount] : {std::pair{"flare", 4}, std::pair{"missile_fast", 2}}) {
      protos::Consumable* consumable = held.Add();
      consumable->set_itemid(id);
      consumable->set_amount(amount);
    }
    consumables->UpdateCache(held);
  }
  void TearDown() override {
    EnvPlayerPrefs::SetStore(nullptr);
    RequestorTestFixture::TearDown();
  }
  std::string SelectedAircraft() const {
    const MetagameAircraft* selected = aircrafts->SelectedAircraft();
    return selected ? selected->AircraftId : "";
  }
  RequestorFailure RecordFailure() {
    return [this](const std::string& code, const MetagameMetadata&) { failures.push_back(code); };
  }

  ManualMainThread mainThread;
  std::shared_ptr<MetagameAircraftsCache> aircrafts = std::make_shared<MetagameAircraftsCache>();
  std::shared_ptr<MetagameConsumablesCache> consumables = std::make_shared<MetagameConsumablesCache>();
  std::vector<std::string> failures;
};

TEST_F(EquipmentRequestorsTest, SelectingAnAircraftSelectsItFirstAndKeepsItWhenRefused) {
  MetagameAircraftRequestor requestor(SharedClient(), aircrafts);
  server->On(kSelectAircraft, BackendReply::Error("CV-AIR-1", "no"));
  requestor.SelectAircraft("jet_b", {}, RecordFailure());
  EXPECT_EQ(SelectedAircraft(), "jet_b");
  ASSERT_TRUE(Pump([&] { return !failures.empty(); }));
  EXPECT_EQ(failures, std::vector<std::string>{"CV-AIR-1"});
  EXPECT_EQ(LastRequest<protos::SelectAircraftArgs>(kSelectAircraft).aircraftid(), "jet_b");
  EXPECT_EQ(SelectedAircraft(), "jet_b");

  server->On(kSelectAircraft, BackendReply::Answer(""));
  bool selected = false;
  requestor.SelectAircraft("jet_a", [&] { selected = true; }, RecordFailure());
  ASSERT_TRUE(Pump([&] { return selected; }));
  EXPECT_EQ(SelectedAircraft(), "jet_a");
}

TEST_F(EquipmentRequestorsTest, AnUnownedAircraftSendsNothingAndCallsNobody) {
  MetagameAircraftRequestor requestor(SharedClient(), aircrafts);
  server->On(kSelectAircraft, BackendReply::Answer(""));
  bool called = false;
  requestor.SelectAircraft("jet_z", [&] { called = true; }, [&](const std::string&, const MetagameMetadata&) {
    called = true;
  });
  Settle();
  EXPECT_FALSE(called);
  EXPECT_TRUE(ArrivedOn(kSelectAircraft).empty());
  EXPECT_EQ(SelectedAircraft(), "jet_a");
}

TEST_F(EquipmentRequestorsTest, ConsumingLowersTheAmountsFirstAndReportsTheMap) {
  MetagameConsumableRequestor requestor(SharedClient(), consumables);
  server->On(kConsume, BackendReply::Error("CV-500", "down"));
  requestor.Consume({{"flare", 1}, {"missile_fast", 2}, {"missile_heavy", 1}}, {}, RecordFailure());
  EXPECT_EQ(consumables->GetAmount("flare"), 3);
  EXPECT_EQ(consumables->GetAmount("missile_fast"), 0);
  ASSERT_TRUE(Pump([&] { return !failures.empty(); }));
  EXPECT_EQ(consumables->GetAmount("flare"), 3) << "kept when refused";
  const auto sent = LastRequest<protos::ConsumeConsumablesArgs>(kConsume).usedconsumables();
  EXPECT_EQ((std::map<std::string, std::int32_t>(sent.begin(), sent.end())),
            (std::map<std::string, std::int32_t>{{"flare", 1}, {"missile_fast", 2}, {"missile_heavy", 1}}));
}

TEST_F(EquipmentRequestorsTest, AnEmptyConsumptionIsStillReported) {
  MetagameConsumableRequestor requestor(SharedClient(), consumables);
  server->On(kConsume, BackendReply::Answer(""));
  bool reported = false;
  requestor.Consume({}, [&] { reported = true; }, {});
  ASSERT_TRUE(Pump([&] { return reported; }));
  ASSERT_EQ(ArrivedOn(kConsume).size(), 1u);
  EXPECT_TRUE(LastRequest<protos::ConsumeConsumablesArgs>(kConsume).usedconsumables().empty());
}

TEST_F(EquipmentRequestorsTest, GettingConsumablesSendsNoMessageAndReplacesTheInventory) {
  MetagameConsumableRequestor requestor(SharedClient(), consumables);
  protos::GetConsumablesResponse response;
  protos::Consumable* chaff = response.add_consumables();
  chaff->set_itemid("chaff");
  chaff->set_amount(7);
  server->On(kGetConsumables, BackendReply::Answer(response.SerializeAsString()));
  bool loaded = false;
  requestor.GetConsumables([&] { loaded = true; }, {});
  ASSERT_TRUE(Pump([&] { return loaded; }));
  // The framework's word for no message, where an empty Response would be no bytes.
  EXPECT_EQ(ArrivedOn(kGetConsumables).front().body, "null");
  EXPECT_EQ(consumables->GetAmount("chaff"), 7);
  EXPECT_EQ(consumables->GetAmount("flare"), 0);
}

}  // namespace
}  // namespace cv
