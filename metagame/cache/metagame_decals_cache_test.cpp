// Timed decals with a selection limit per aircraft, and paint jobs per aircraft.
#include <gtest/gtest.h>

#include "app/model/tick_system.h"
#include "metagame/cache/metagame_decals_cache.h"
#include "metagame/cache/metagame_paint_jobs_cache.h"
#include "metagame/cache/testing/timed_cache_test.h"
#include "platform/scene/game_object.h"

namespace cv {
namespace {

// Runs the cache against a limit of three selected decals per aircraft and without a tick system,
// so expired decals are unselected only when a test calls ExecuteOnTick().
class DecalsCacheTest : public TimedCacheTest {
 protected:
  void SetUp() override {
    TimedCacheTest::SetUp();
    decalData.MutableConfig().MaxEquipped = 3;
    config.RemoteConfigCollection::decalData.Set(&decalData);
    Observe(cache);
  }
  // Owned for an hour from now, updated `age` seconds ago.
  protos::Decal Message(const std::string& id, std::int64_t age, bool selected = false,
                        const std::string& aircraftId = "") {
    protos::Decal decal;
    decal.set_id(id);
    decal.set_createdatunix(now.ToUnixTimeSeconds());
    decal.set_effecttime(3600);
    // A larger age means an earlier update and so a place nearer the front of the list.
    decal.set_updatedatunix(now.ToUnixTimeSeconds() - age);
    decal.set_selected(selected);
    decal.set_aircraftid(aircraftId);
    return decal;
  }
  void Login(std::initializer_list<protos::Decal> decals) {
    google::protobuf::RepeatedPtrField<protos::Decal> list;
    for (const auto& decal : decals) *list.Add() = decal;
    cache.UpdateCache(list);
  }
  std::vector<std::string> Ids() const {
    std::vector<std::string> ids;
    for (const auto& decal : cache.OwnedDecals()) ids.push_back(decal.Id);
    return ids;
  }
  DecalData decalData;
  MetagameDecalsCache cache{config, nullptr};
};

TEST_F(DecalsCacheTest, TheLimitCountsTheDecalsSelectedOnOneAircraft) {
  Login({Message("d1", 40, true, "A"), Message("d2", 30, true, "A"), Message("d3", 20, true, "A"),
         Message("d4", 10)});
  // Clears the login's notification, so that the 0 below speaks for the refused selection alone.
  RunPosted();
  // A holds three of three, and 3 < 3 is false. The refusal comes before any field of d4 changes.
  EXPECT_FALSE(cache.SetSelectedDecalStatus("d4", true, "A"));
  EXPECT_EQ(RunPosted(), 0u);
  EXPECT_FALSE(cache.GetDecalById("d4")->Selected);
  EXPECT_EQ(cache.GetDecalById("d4")->AircraftId, "");

  EXPECT_TRUE(cache.SetSelectedDecalStatus("d4", true, "B"));
  EXPECT_EQ(RunPosted(), 1u);
  EXPECT_EQ(cache.GetSelectedAndActiveDecals("A"), (std::vector<std::string>{"d1", "d2", "d3"}));
  EXPECT_EQ(cache.GetSelectedAndActiveDecals("B"), (std::vector<std::string>{"d4"}));
}

TEST_F(DecalsCacheTest, AChangedDecalMovesToTheEndAndUnselectingKeepsItPlaced) {
  // Ages of 10, 30 and 20 seconds sort as d1, d2, d3, the oldest update first.
  Login({Message("d3", 10), Message("d1", 30), Message("d2", 20)});
  EXPECT_EQ(Ids(), (std::vector<std::string>{"d1", "d2", "d3"})) << "ordered by UpdatedAt";
  After(1);
  // Selecting dates d1 at the current time, later than the other two, and the sort moves it to the
  // back.
  EXPECT_TRUE(cache.SetSelectedDecalStatus("d1", true, "A"));
  EXPECT_EQ(Ids(), (std::vector<std::string>{"d2", "d3", "d1"}));
  EXPECT_EQ(cache.OwnedDecals().back().UpdatedAt, now);

  EXPECT_TRUE(cache.SetSelectedDecalStatus("d1", false, "A"));
  EXPECT_FALSE(cache.GetDecalById("d1")->Selected);
  EXPECT_EQ(cache.GetDecalById("d1")->AircraftId, "A");
}

TEST_F(DecalsCacheTest, ALoginKeepsTheOwnedEntryOfAHeldId) {
  Login({Message("d1", 10)});
  EXPECT_TRUE(cache.SetSelectedDecalStatus("d1", true, "A"));
  RunPosted();
  // The payload has d1 unselected, on B and older, but the held entry stays as it was; only d2 is
  // added, and the whole payload posts one notification.
  Login({Message("d1", 500, false, "B"), Message("d2", 5)});
  EXPECT_EQ(RunPosted(), 1u);
  ASSERT_EQ(cache.OwnedDecals().size(), 2u);
  const MetagameDecal* held = cache.GetDecalById("d1");
  EXPECT_TRUE(held->Selected);
  EXPECT_EQ(held->AircraftId, "A");
  EXPECT_EQ(held->UpdatedAt, now);
}

TEST_F(DecalsCacheTest, AnExpiredDecalIsUnselectedByTheNextTickOnce) {
  Login({Message("d1", 10, true, "A"), Message("d2", 5, true, "A"), Message("d3", 1, true, "A")});
  // Exactly the effect time after creation, the first instant at which the decals are expired.
  After(3600);
  // IsApplied() and the active list take the expiry into account themselves, so an expired decal
  // stops showing before a tick clears its Selected flag.
  EXPECT_FALSE(cache.GetDecalById("d1")->IsApplied("A")) << "expired before any tick";
  EXPECT_TRUE(cache.GetDecalById("d1")->IsExpired());
  EXPECT_TRUE(cache.GetSelectedAndActiveDecals("A").empty());
  RunPosted();

  cache.ExecuteOnTick();
  EXPECT_EQ(RunPosted(), 3u) << "one for each decal unselected";
  EXPECT_FALSE(cache.GetDecalById("d1")->Selected);
  EXPECT_EQ(cache.GetDecalById("d1")->AircraftId, "");
  EXPECT_EQ(cache.OwnedDecals().size(), 3u) << "expired decals stay owned";
  // With all three unselected the count on A is 0 again, so the places are free.
  EXPECT_TRUE(cache.IsSelectDecalsAllowed("A"));

  // Nothing is selected any more, so a second tick has nothing to change or post.
  cache.ExecuteOnTick();
  EXPECT_EQ(RunPosted(), 0u);
}

TEST_F(DecalsCacheTest, ThePurchasedDecalLastsItsEffectTimeAndBadTimesDoNotFailTheLogin) {
  DecalConfig config;
  config.Id = "bought";
  config.EffectTime = 600;
  cache.AddDecal(MetagameDecalsCache::ForPurchase(config, "A"));
  const MetagameDecal* decal = cache.GetDecalById("bought");
  EXPECT_EQ(decal->ExpiresAt, now.AddSeconds(600));
  EXPECT_FALSE(decal->Selected);
  // Applied without being selected: being placed on the aircraft and unexpired is enough here.
  EXPECT_TRUE(decal->IsApplied("A"));

  protos::Decal bad = Message("far", 0);
  // The sum of the two overflows and is held at INT64_MAX, which is still outside the calendar and
  // so is logged rather than thrown.
  bad.set_createdatunix(INT64_MAX);
  bad.set_effecttime(INT64_MAX);
  Login({bad, Message("next", 0)});
  EXPECT_NE(cache.GetDecalById("far"), nullptr);
  EXPECT_NE(cache.GetDecalById("next"), nullptr) << "one bad time does not fail the login";
  EXPECT_TRUE(console->Contains("[MetagameDecalsCache] Epoch seconds out of range"));
}

TEST_F(DecalsCacheTest, APurchasedDecalWhoseEffectTimeLeavesTheCalendarIsLoggedNotThrown) {
  struct Case {
    std::int64_t effectTime;
    // A huge time never ends and a hugely negative one is already over. 400 billion seconds is
    // about 12,700 years, which fits the integer easily but not the calendar.
    bool expired;
  } cases[] = {{INT64_MAX, false}, {400'000'000'000, false}, {INT64_MIN, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effectTime);
    DecalConfig config;
    config.Id = "odd";
    config.EffectTime = c.effectTime;
    MetagameDecal decal;
    ASSERT_NO_THROW(decal = MetagameDecalsCache::ForPurchase(config, "A"));
    EXPECT_EQ(decal.Id, "odd");
    EXPECT_EQ(decal.AircraftId, "A");
    EXPECT_EQ(decal.UpdatedAt, now);
    EXPECT_EQ(decal.IsExpired(), c.expired);
    EXPECT_TRUE(console->Contains("[MetagameDecalsCache] Decal \"odd\" cannot last"));
  }
}

TEST_F(DecalsCacheTest, TheCacheTicksWithTheTickSystemUntilItGoesAway) {
  GameObject* host = GameObject::Create("Ticks");
  auto* system = host->AddComponent<TickSystem>();
  {
    // The inner scope destroys the cache while the tick system lives on; its registration must
    // take the runner off the list, or the system would tick a destroyed object.
    MetagameDecalsCache ticking(config, system);
    EXPECT_EQ(system->Runners(), std::vector<ITickRunner*>{&ticking});
  }
  EXPECT_TRUE(system->Runners().empty());
}

// Paint jobs are kept per pair of id and aircraft, so one id can be owned on several aircraft with
// separate selections.
class PaintJobsCacheTest : public TimedCacheTest {
 protected:
  void SetUp() override {
    TimedCacheTest::SetUp();
    Observe(cache);
  }
  static protos::PaintJob Message(const std::string& id, const std::string& aircraftId, bool selected = false) {
    protos::PaintJob paintJob;
    paintJob.set_id(id);
    paintJob.set_aircraftid(aircraftId);
    paintJob.set_selected(selected);
    paintJob.set_type(MetagamePaintJob::PatternType);
    return paintJob;
  }
  MetagamePaintJobsCache cache;
};

TEST_F(PaintJobsCacheTest, SelectingOnOneAircraftLeavesOnlyThatPaintJobSelectedThere) {
  google::protobuf::RepeatedPtrField<protos::PaintJob> list;
  // Six messages with (P, A) twice, the second time selected: five entries remain and the first
  // (P, A) stays unselected.
  for (const auto& m : {Message("P", "A"), Message("Q", "A", true), Message("R", "A"), Message("P", "B"),
                        Message("Q", "B", true), Message("P", "A", true)})
    *list.Add() = m;
  cache.UpdateCache(list);
  EXPECT_EQ(RunPosted(), 1u);
  ASSERT_EQ(cache.OwnedPaintJobs().size(), 5u) << "one entry per (id, aircraft)";
  EXPECT_FALSE(cache.GetPaintJobByIdAndAircraftId("P", "A")->Selected) << "the held pair keeps its entry";

  // Selecting P on A unselects Q there, while Q on B keeps its selection.
  cache.SetPaintJobSelectedStatus("P", "A", true);
  EXPECT_EQ(RunPosted(), 1u);
  EXPECT_EQ(cache.GetSelectedPaintJobForAircraft("A"), cache.GetPaintJobByIdAndAircraftId("P", "A"));
  EXPECT_FALSE(cache.GetPaintJobByIdAndAircraftId("Q", "A")->Selected);
  EXPECT_FALSE(cache.GetPaintJobByIdAndAircraftId("R", "A")->Selected);
  EXPECT_TRUE(cache.GetPaintJobByIdAndAircraftId("Q", "B")->Selected);
  EXPECT_FALSE(cache.GetPaintJobByIdAndAircraftId("P", "B")->Selected);
  EXPECT_TRUE(cache.GetPaintJobByIdAndAircraftId("P", "A")->IsApplied("A"));

  cache.SetPaintJobSelectedStatus("P", "A", false);
  EXPECT_EQ(cache.GetSelectedPaintJobForAircraft("A"), nullptr);
  cache.UnselectAllFromAircraft("B");
  EXPECT_EQ(cache.GetSelectedPaintJobForAircraft("B"), nullptr);
  EXPECT_EQ(RunPosted(), 2u);
}

TEST_F(PaintJobsCacheTest, AddingAMessageNotifiesAndAHeldPairIsNotAddedAgain) {
  // The overload taking a finished paint job adds silently; the one taking a message notifies.
  cache.Add(MetagamePaintJob{"S", false, "A", MetagamePaintJob::SkinType});
  EXPECT_EQ(RunPosted(), 0u);
  // (S, A) is held, so this adds nothing and the skin type stays, yet it still notifies.
  cache.Add(Message("S", "A", true));
  cache.Add(Message("S", "B"));
  EXPECT_EQ(RunPosted(), 2u);
  ASSERT_EQ(cache.OwnedPaintJobs().size(), 2u);
  EXPECT_EQ(cache.GetPaintJobById("S")->AircraftId, "A");
  EXPECT_EQ(cache.GetPaintJobById("S")->Type, MetagamePaintJob::SkinType);
}

}  // namespace
}  // namespace cv
