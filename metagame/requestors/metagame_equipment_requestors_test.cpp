// The aircraft, consumable, decal and paint-job requestors on the test backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "app/model/metagame_config_collection.h"
#include "shell/settings/env_player_prefs.h"
#include "app/testing/fixed_trusted_clock.h"
#include "app/testing/manual_main_thread.h"
#include "decal.pb.h"
#include "paint_job.pb.h"
#include "select_decal.pb.h"
#include "select_paint_job.pb.h"
#include "base.pb.h"
#include "consume_consumables.pb.h"
#include "get_consumables.pb.h"
#include "metagame/cache/metagame_aircrafts_cache.h"
#include "metagame/cache/metagame_consumables_cache.h"
#include "metagame/cache/metagame_decals_cache.h"
#include "metagame/cache/metagame_paint_jobs_cache.h"
#include "metagame/requestors/metagame_aircraft_requestor.h"
#include "metagame/requestors/metagame_consumable_requestor.h"
#include "metagame/requestors/metagame_decal_requestor.h"
#include "metagame/requestors/metagame_paint_job_requestor.h"
#include "metagame/testing/requestor_test_fixture.h"
#include "player_aircraft.pb.h"
#include "select_aircraft.pb.h"

namespace cv {
namespace {

using testing::BackendReply;

// Spelled out so that the tests check the route strings themselves, not just that both sides share
// a constant.
constexpr const char* kSelectAircraft = "metagame.aircraftHandler.selectAircraft";
constexpr const char* kGetConsumables = "metagame.consumableHandler.getConsumables";
constexpr const char* kConsume = "metagame.consumableHandler.consume";
constexpr const char* kSelectDecal = "metagame.decalHandler.selectDecal";
constexpr const char* kDeselectDecal = "metagame.decalHandler.deselectDecal";
constexpr const char* kSelectPaintJob = "metagame.paintJobHandler.select";
constexpr const char* kUnselectPaintJob = "metagame.paintJobHandler.unselect";

// Common starting point: jet_a selected out of two owned aircraft, 4 flares and 2 fast missiles,
// three loose decals with room for two, and camo painted on jet_a. The caches are filled directly,
// so no request has been sent when a test begins.
class EquipmentRequestorsTest : public testing::RequestorTestFixture {
 protected:
  void SetUp() override {
    RequestorTestFixture::SetUp();
    // The prefs store is static and outlives a test; TearDown takes this one away again so the
    // next test does not inherit it.
    EnvPlayerPrefs::SetStore(std::make_shared<MemoryPrefsStore>());
    google::protobuf::RepeatedPtrField<protos::Aircraft> owned;
    for (const char* id : {"jet_a", "jet_b"}) {
      protos::Aircraft* aircraft = owned.Add();
      // The owned id differs from the catalogue id, "own-jet_a" against "jet_a", so code that
      // mixes them up fails a test.
      aircraft->set_id(std::string("own-") + id);
      aircraft->set_aircraftid(id);
      // One side is made a std::string so that the text is compared, not two pointers.
      aircraft->set_selected(id == std::string("jet_a"));
    }
    aircrafts->UpdateCache(owned);
    google::protobuf::RepeatedPtrField<protos::Consumable> held;
    // The pairs deduce const char* from literals of different lengths, which gives both the one
    // type that the braced list needs.
    for (const auto& [id, amount] : {std::pair{"flare", 4}, std::pair{"missile_fast", 2}}) {
      protos::Consumable* consumable = held.Add();
      consumable->set_itemid(id);
      consumable->set_amount(amount);
    }
    consumables->UpdateCache(held);

    config.decalData.MutableConfig().MaxEquipped = 2;
    google::protobuf::RepeatedPtrField<protos::Decal> decalList;
    for (const char* id : {"skull", "star", "wolf"}) {
      protos::Decal* decal = decalList.Add();
      decal->set_id(id);
      decal->set_createdatunix(now.ToUnixTimeSeconds());
      decal->set_effecttime(3600);
    }
    decals->UpdateCache(decalList);
    google::protobuf::RepeatedPtrField<protos::PaintJob> paintList;
    // camo exists for both aircraft, so a paint job is identified by its id together with its
    // aircraft.
    for (const auto& [id, aircraft, selected] :
         {std::tuple{"camo", "jet_a", true}, std::tuple{"tiger", "jet_a", false}, std::tuple{"camo", "jet_b", false}}) {
      protos::PaintJob* paintJob = paintList.Add();
      paintJob->set_id(id);
      paintJob->set_aircraftid(aircraft);
      paintJob->set_selected(selected);
    }
    paintJobs->UpdateCache(paintList);
  }
  void TearDown() override {
    EnvPlayerPrefs::SetStore(nullptr);
    RequestorTestFixture::TearDown();
  }
  // Selected paint jobs as "id@aircraft".
  std::vector<std::string> SelectedPaintJobs() const {
    std::vector<std::string> out;
    for (const auto& paintJob : paintJobs->OwnedPaintJobs())
      if (paintJob.Selected) out.push_back(paintJob.Id + "@" + paintJob.AircraftId);
    return out;
  }
  // Counts a decal only when it is selected and on this aircraft. The result is sorted by id, so
  // expected lists must be in that order too.
  std::vector<std::string> DecalsOn(const std::string& aircraftId) const {
    std::vector<std::string> out;
    for (const auto& decal : decals->OwnedDecals())
      if (decal.Selected && decal.AircraftId == aircraftId) out.push_back(decal.Id);
    std::sort(out.begin(), out.end());  // the cache orders by update time
    return out;
  }
  std::string SelectedAircraft() const {
    const MetagameAircraft* selected = aircrafts->SelectedAircraft();
    return selected ? selected->AircraftId : "";
  }
  // Keeps the error code and drops the metadata. Codes pile up over a test, so later waits count
  // the earlier failures as well.
  RequestorFailure RecordFailure() {
    return [this](const std::string& code, const MetagameMetadata&) { failures.push_back(code); };
  }

  ManualMainThread mainThread;
  // Declared ahead of clock, which is initialised from it; members are built in declaration order.
  // The same holds for config and the decals cache.
  const DateTime now = DateTime(2026, 12, 26, 12, 0, 0, 0, DateTimeKind::Utc);
  FixedTrustedClock clock{now};
  MetagameConfigCollection config;
  std::shared_ptr<MetagameDecalsCache> decals = std::make_shared<MetagameDecalsCache>(config, nullptr);
  std::shared_ptr<MetagamePaintJobsCache> paintJobs = std::make_shared<MetagamePaintJobsCache>();
  std::shared_ptr<MetagameAircraftsCache> aircrafts = std::make_shared<MetagameAircraftsCache>();
  std::shared_ptr<MetagameConsumablesCache> consumables = std::make_shared<MetagameConsumablesCache>();
  std::vector<std::string> failures;
};

// The selection is checked right after the call and again after the refusal; a second, accepted
// call then moves it back to jet_a.
TEST_F(EquipmentRequestorsTest, SelectingAnAircraftSelectsItFirstAndKeepsItWhenRefused) {
  MetagameAircraftRequestor requestor(SharedClient(), aircrafts);
  server->On(kSelectAircraft, BackendReply::Error("CV-AIR-1", "no"));
  requestor.SelectAircraft("jet_b", {}, RecordFailure());
  EXPECT_EQ(SelectedAircraft(), "jet_b");
  ASSERT_TRUE(Pump([&] { return !failures.empty(); }));
  EXPECT_EQ(failures, std::vector<std::string>{"CV-AIR-1"});
  EXPECT_EQ(LastRequest<protos::SelectAircraftArgs>(kSelectAircraft).aircraftid(), "jet_b");
  EXPECT_EQ(SelectedAircraft(), "jet_b");

  // Replaces the error set for this route above.
  server->On(kSelectAircraft, BackendReply::Answer(""));
  bool selected = false;
  requestor.SelectAircraft("jet_a", [&] { selected = true; }, RecordFailure());
  ASSERT_TRUE(Pump([&] { return selected; }));
  EXPECT_EQ(SelectedAircraft(), "jet_a");
}

// The backend would accept the request, so if one were sent the success callback would set the
// flag. Silence therefore means that nothing left the client.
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

// Starting from 4 and 2, the flares drop to 3 and the fast missiles to 0 before Pump runs.
// missile_heavy is not in the inventory but still has to appear in the report.
TEST_F(EquipmentRequestorsTest, ConsumingLowersTheAmountsFirstAndReportsTheMap) {
  MetagameConsumableRequestor requestor(SharedClient(), consumables);
  server->On(kConsume, BackendReply::Error("CV-500", "down"));
  requestor.Consume({{"flare", 1}, {"missile_fast", 2}, {"missile_heavy", 1}}, {}, RecordFailure());
  EXPECT_EQ(consumables->GetAmount("flare"), 3);
  EXPECT_EQ(consumables->GetAmount("missile_fast"), 0);
  ASSERT_TRUE(Pump([&] { return !failures.empty(); }));
  EXPECT_EQ(consumables->GetAmount("flare"), 3) << "kept when refused";
  const auto sent = LastRequest<protos::ConsumeConsumablesArgs>(kConsume).usedconsumables();
  // A protobuf map has no fixed order; copying it into a std::map makes the comparison independent
  // of it.
  EXPECT_EQ((std::map<std::string, std::int32_t>(sent.begin(), sent.end())),
            (std::map<std::string, std::int32_t>{{"flare", 1}, {"missile_fast", 2}, {"missile_heavy", 1}}));
}

// Success runs only on an answer, so waiting for it already shows that a request went out; the
// last check shows that it carried an empty map.
TEST_F(EquipmentRequestorsTest, AnEmptyConsumptionIsStillReported) {
  MetagameConsumableRequestor requestor(SharedClient(), consumables);
  server->On(kConsume, BackendReply::Answer(""));
  bool reported = false;
  requestor.Consume({}, [&] { reported = true; }, {});
  ASSERT_TRUE(Pump([&] { return reported; }));
  ASSERT_EQ(ArrivedOn(kConsume).size(), 1u);
  EXPECT_TRUE(LastRequest<protos::ConsumeConsumablesArgs>(kConsume).usedconsumables().empty());
}

// The answer lists chaff alone. The 4 flares from SetUp must be gone afterwards, which a merge
// into the old inventory would not achieve.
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

// skull and star fill the limit of 2 on jet_a, so wolf is turned down locally. Taking off has no
// such gate, as the second half shows with a decal that was never on.
TEST_F(EquipmentRequestorsTest, ADecalPastTheLimitSendsNothingWhileTakingItOffStillSends) {
  MetagameDecalRequestor requestor(SharedClient(), decals, aircrafts);
  server->On(kSelectDecal, BackendReply::Answer(""));
  server->On(kDeselectDecal, BackendReply::Error("CV-500", "down"));
  // Counts the two accepted decals only; wolf has its own flag, set by either callback.
  int answers = 0;
  requestor.SelectDecal("skull", [&] { ++answers; }, {});
  requestor.SelectDecal("star", [&] { ++answers; }, {});
  EXPECT_EQ(DecalsOn("jet_a"), (std::vector<std::string>{"skull", "star"}));
  bool called = false;
  requestor.SelectDecal("wolf", [&] { called = true; }, [&](const std::string&, const MetagameMetadata&) {
    called = true;
  });
  ASSERT_TRUE(Pump([&] { return answers == 2; }));
  // Both expected answers are in by now; the extra wait would let a third request show itself.
  Settle();
  EXPECT_FALSE(called);
  EXPECT_EQ(ArrivedOn(kSelectDecal).size(), 2u);
  EXPECT_EQ(DecalsOn("jet_a"), (std::vector<std::string>{"skull", "star"}));

  // wolf is not on the aircraft, yet its request is sent and refused, which adds the first
  // failure.
  requestor.UnselectDecal("wolf", {}, RecordFailure());
  ASSERT_TRUE(Pump([&] { return !failures.empty(); }));
  EXPECT_EQ(LastRequest<protos::SelectDecalArgs>(kDeselectDecal).decalid(), "wolf");
  requestor.UnselectDecal("star", {}, RecordFailure());
  EXPECT_EQ(DecalsOn("jet_a"), std::vector<std::string>{"skull"}) << "taken off before the answer";
  // Two, because the refusal for wolf is still in the list.
  ASSERT_TRUE(Pump([&] { return failures.size() == 2; }));
  EXPECT_EQ(DecalsOn("jet_a"), std::vector<std::string>{"skull"}) << "and kept off when refused";
}

// Unlike aircraft and decals, paint jobs wait for the backend. Three rounds show it: a refusal, an
// answer held back while the selection changes, and an unselect.
TEST_F(EquipmentRequestorsTest, PaintJobsChangeOnlyOnTheAnswerOnTheAircraftOfTheCall) {
  MetagamePaintJobRequestor requestor(SharedClient(), paintJobs, aircrafts);
  server->On(kSelectPaintJob, BackendReply::Error("CV-PJ-1", "no"));
  requestor.Select("tiger", {}, RecordFailure());
  // Checked before Pump, so a change made ahead of the answer would show here.
  EXPECT_EQ(SelectedPaintJobs(), std::vector<std::string>{"camo@jet_a"});
  ASSERT_TRUE(Pump([&] { return !failures.empty(); }));
  EXPECT_EQ(failures, std::vector<std::string>{"CV-PJ-1"});
  EXPECT_EQ(SelectedPaintJobs(), std::vector<std::string>{"camo@jet_a"}) << "a refusal changes nothing";

  // The answer paints the aircraft selected at the call, though the player moved on.
  server->On(kSelectPaintJob, BackendReply::Hold());
  bool painted = false;
  requestor.Select("tiger", [&] { painted = true; }, {});
  // The request must have reached the backend before the player switches aircraft, so that the
  // switch falls between call and answer.
  ASSERT_TRUE(Pump([&] { return !server->Held().empty(); }));
  EXPECT_EQ(LastRequest<protos::SelectPaintJobArgs>(kSelectPaintJob).paintjobid(), "tiger");
  ASSERT_TRUE(aircrafts->SetSelectedAircraft("jet_b"));
  EXPECT_EQ(SelectedPaintJobs(), std::vector<std::string>{"camo@jet_a"});
  ASSERT_TRUE(server->Release(server->Held().front(), BackendReply::Answer("")));
  ASSERT_TRUE(Pump([&] { return painted; }));
  // tiger takes the place of camo on jet_a, while jet_b, selected by now, stays unpainted.
  EXPECT_EQ(SelectedPaintJobs(), std::vector<std::string>{"tiger@jet_a"});

  server->On(kUnselectPaintJob, BackendReply::Answer(""));
  // Unselect works on the aircraft selected when it is called, and tiger is on jet_a, so the
  // selection has to return there first.
  ASSERT_TRUE(aircrafts->SetSelectedAircraft("jet_a"));
  bool unpainted = false;
  requestor.Unselect("tiger", [&] { unpainted = true; }, {});
  ASSERT_TRUE(Pump([&] { return unpainted; }));
  EXPECT_TRUE(SelectedPaintJobs().empty());
}

}  // namespace
}  // namespace cv
