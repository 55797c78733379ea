// The game's events as the analytics SDK receives them: the catalogue's
// parameters completed with the session's common ones.
#include "services/analytics/analytics_manager.h"

#include <gtest/gtest.h>

#include "app/log/match_analytics.h"
#include "app/model/in_memory_caches.h"
#include "platform/device/device_info.h"
#include "services/analytics/analytics_module.h"
#include "services/analytics/testing/analytics_fixture.h"

namespace cv {
namespace {

// Runs the manager against the module with recording loggers and two clocks the tests control.
// SetUp sets the clocks before Initialize so that the session starts at the fixed local time, and
// clears the sink afterwards so that tests can count events from zero.
class AnalyticsManagerTest : public AnalyticsTest {
 protected:
  void SetUp() override {
    AnalyticsTest::SetUp();
    AnalyticsManager::SetClocks([this] { return local; }, [this] { return utc; });
    StartModule();
    AnalyticsManager::Initialize();
    sink->events.clear();
  }
  // The last event the sink received, which the native SDK got too.
  const LoggedEvent& Last() const {
    // Compares the parameters but not the event ids of the two lists. Call Last only after an
    // event was sent, because back() needs a list that is not empty.
    EXPECT_EQ(native.back().parameters, sink->events.back().parameters);
    return sink->events.back();
  }
  // Keeps the container's own order; the test that uses it expects the keys alphabetically.
  static std::vector<std::string> Keys(const AnalyticsEventParameters& parameters) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : parameters) keys.push_back(key);
    return keys;
  }
  // Gives the manager a player and empty consumables, but no catalogues. Calling it again replaces
  // the earlier player, as Setup overwrites the stored caches.
  void SetUpPlayer(const std::string& id) {
    PlayerValues values;
    values.PlayerId = id;
    values.SoftCurrency = 30;
    caches.Player = std::make_shared<InMemoryPlayerCache>(values);
    caches.Consumables = std::make_shared<InMemoryConsumablesCache>();
    AnalyticsManager::Setup(caches, nullptr);
  }
  // Hands out the interface, so the tests call events as the game does. It needs a live manager,
  // because the pointer is dereferenced unchecked.
  IAnalytics& Events() { return *AnalyticsManager::Instance(); }

  // The clock lambdas read these two members on every call, so changing one in a test moves the
  // time of the events that follow.
  DateTime local = DateTime::FromUnixTimeSeconds(1'000);
  DateTime utc = DateTime::FromUnixTimeMilliseconds(1'700'000'000'123);
  MetagameCacheCollection caches;
};

// Compares the whole map, so an unexpected PlayerId would fail it. ElapsedTime is "0" because the
// local clock has not moved since SetUp, and the timestamp keeps its last three digits, 123, which
// shows that milliseconds are not rounded away.
TEST_F(AnalyticsManagerTest, EventBeforeSetupCarriesTheSessionParametersButNoPlayer) {
  Events().RequestedOnlineMatch();
  const LoggedEvent& event = Last();
  EXPECT_EQ(event.eventId, "RequestedMatch");
  EXPECT_EQ(event.parameters, (AnalyticsEventParameters{{"Type", "online"},
                                                        {"GameMode", "3v3"},
                                                        {"SessionId", AnalyticsManager::Instance()->SessionId()},
                                                        {"ElapsedTime", "0"},
                                                        {"UTCTimestampMs", "1700000000123"}}));
  EXPECT_EQ(AnalyticsManager::Instance()->SessionId().size(), 36u);
  // Eight digits, a dash, four digits and a dash take up indexes 0 to 13, so index 14 is the UUID
  // version digit.
  EXPECT_EQ(AnalyticsManager::Instance()->SessionId()[14], '4');
}

// Three of the four common parameters come from the caller and stay; only ElapsedTime is added.
// The second event sets no PlayerId and so gets the one from the cache, "p-7".
TEST_F(AnalyticsManagerTest, CallerSetParametersStayAndTheRestAreAdded) {
  SetUpPlayer("p-7");
  Events().LogEvent("Custom", {{"SessionId", "mine"}, {"PlayerId", "someone"}, {"UTCTimestampMs", "5"}});
  EXPECT_EQ(Last().parameters, (AnalyticsEventParameters{{"SessionId", "mine"},
                                                         {"PlayerId", "someone"},
                                                         {"UTCTimestampMs", "5"},
                                                         {"ElapsedTime", "0"}}));
  Events().RequestedPracticeMatch("attack");
  EXPECT_EQ(Last().parameters.at("PlayerId"), "p-7");
  EXPECT_EQ(Last().parameters.at("GameMode"), "Practice-attack");
}

// 59,900 ms is 59.9 seconds. Truncation gives "59", where rounding would give "60".
TEST_F(AnalyticsManagerTest, ElapsedTimeIsWholeSecondsSinceInitialize) {
  local = local + TimeSpan::FromMilliseconds(59'900);
  Events().MatchmakingCancelled("i-1");
  EXPECT_EQ(Last().parameters.at("ElapsedTime"), "59");
}

// The clock moves 10 seconds before the second Initialize. An elapsed time of "10" shows that the
// start time was kept along with the id; a restart would report "0".
TEST_F(AnalyticsManagerTest, ASecondInitializeKeepsTheSession) {
  const std::string session = AnalyticsManager::Instance()->SessionId();
  local = local + TimeSpan::FromSeconds(10);
  AnalyticsManager::Initialize();
  Events().MatchmakingCancelled("i-1");
  EXPECT_EQ(Last().parameters.at("SessionId"), session);
  EXPECT_EQ(Last().parameters.at("ElapsedTime"), "10");
}

// With no players the key is still sent, with an empty value. Two players are joined by a bar with
// none at the end, and the room address is host and port joined by a colon.
TEST_F(AnalyticsManagerTest, MatchFoundWithNoPlayersStillSends) {
  Events().MatchFound("i-2", {}, "10.0.0.1", 7777);
  EXPECT_EQ(Last().eventId, "MatchFound");
  EXPECT_EQ(Last().parameters.at("Players"), "");
  EXPECT_EQ(Last().parameters.at("RoomAddress"), "10.0.0.1:7777");
  Events().MatchFound("i-2", {"a", "b"}, "h", 1);
  EXPECT_EQ(Last().parameters.at("Players"), "a|b");
}

// FormatLoadouts is static and takes the cache as an argument, so this needs neither Setup nor an
// event. The second case leaves the middle loadout empty to show that its label and separators
// stay.
TEST_F(AnalyticsManagerTest, EmptyLoadoutsAreTheThreeBareLabels) {
  InMemoryConsumablesCache empty;
  EXPECT_EQ(AnalyticsManager::FormatLoadouts(empty), "Missiles: ; Countermeasures: ; Enhancements: ");
  ConsumablesValues values;
  values.MissileLoadout = {"m1", "m2"};
  values.EnhancementLoadout = {"e1"};
  EXPECT_EQ(AnalyticsManager::FormatLoadouts(InMemoryConsumablesCache(values)),
            "Missiles: m1, m2; Countermeasures: ; Enhancements: e1");
}

// Rewards share one set of parameters with the purchase itself. The reward entry "Price" with
// amount 3 therefore wins over the price argument of 150, while "flare" simply becomes another
// key.
TEST_F(AnalyticsManagerTest, ARewardNamedPriceReplacesThePrice) {
  Events().LootboxPackPurchased(2, "gold", 150, "hard", 400, {{"Price", 3}, {"flare", 2}});
  EXPECT_EQ(Last().eventId, "LootboxPackPurchased");
  EXPECT_EQ(Last().parameters.at("Price"), "3");
  EXPECT_EQ(Last().parameters.at("flare"), "2");
  EXPECT_EQ(Last().parameters.at("PlayerCurrencyBeforePurchase"), "400");
}

// Of the four keys only QualityId comes from the event; the other three are added by Complete.
// PlayerId is missing because this test never calls Setup.
TEST_F(AnalyticsManagerTest, AMatchLootboxIsReportedUnderTheInstantOpenIdWithOnlyItsQuality) {
  Events().ReceivedLootbox("silver");
  EXPECT_EQ(Last().eventId, "LootboxInstantOpenPurchase");
  EXPECT_EQ(Keys(Last().parameters),
            (std::vector<std::string>{"ElapsedTime", "QualityId", "SessionId", "UTCTimestampMs"}));
  EXPECT_EQ(Last().parameters.at("QualityId"), "silver");
}

TEST_F(AnalyticsManagerTest, BothEventsOfACompletedTutorialStepShareOneTimestamp) {
  // The trusted clock moves between any two reads.
  AnalyticsManager::SetClocks([this] { return local; },
                              [this] { return utc = utc + TimeSpan::FromMilliseconds(1); });
  Events().OfflineOnboardingStepCompleted("Stick");
  ASSERT_EQ(sink->events.size(), 2u);
  EXPECT_EQ(sink->events[0].eventId, "OnboardingStep-Stick");
  EXPECT_EQ(sink->events[1].eventId, "OfflineOnboardingStepCompleted-Stick");
  EXPECT_EQ(sink->events[0].parameters, sink->events[1].parameters);
  EXPECT_EQ(sink->events[0].parameters.at("OnboardingType"), "offline-gameplay");

  // Contrast to the offline step above: the last event sent here must be flagged as one-time and
  // carry the other onboarding type.
  Events().OnboardingStepCompleted("FirstBattleStep", true);
  EXPECT_TRUE(Last().oneTime);
  EXPECT_EQ(Last().parameters.at("OnboardingType"), "metagame");
}

TEST_F(AnalyticsManagerTest, CurrencyAndMissionEventsGoAsCatalogueMessagesWithoutCommonParameters) {
  SetUpPlayer("p-1");
  // A variation of 0 is the protobuf default and is left out when the message is flattened, so
  // "soft" holds only the balance. The full comparison also shows that no SessionId or timestamp
  // was added.
  Events().SoftCurrencyChange(0, 30, "genericSoftChange", "p-1");
  EXPECT_EQ(Last().eventId, "catalog.currency.CurrencyVariation");
  EXPECT_EQ(Last().parameters, (AnalyticsEventParameters{{"player_id", "p-1"},
                                                         {"reason", "genericSoftChange"},
                                                         {"soft", R"({"balance":30})"}}));
  // A negative variation is a spend and is sent with its sign; both numbers differ from 0, so both
  // appear.
  Events().HardCurrencyChange(-5, 20, "buy", "p-1");
  EXPECT_EQ(Last().parameters.at("hard"), R"({"variation":-5,"balance":20})");

  Events().QuestClaimed("q1", "p-1", {{"SoftCurrency", 40}});
  EXPECT_EQ(Last().eventId, "catalog.missions.MissionClaimed");
  EXPECT_EQ(Last().parameters.at("rewards"), R"({"SoftCurrency":40})");
  Events().QuestsReceived("p-1", {{"q2", "Easy", 5}, {"q3", "Hard", 0}});
  // Two currency changes and one claimed mission come first, so the two received missions are
  // events 3 and 4.
  ASSERT_EQ(sink->events.size(), 5u);
  EXPECT_EQ(sink->events[3].parameters, (AnalyticsEventParameters{{"player_id", "p-1"},
                                                                  {"mission_id", "q2"},
                                                                  {"score_needed", "5"},
                                                                  {"difficulty", "Easy"}}));
  // The second mission needs a score of 0, a default value again, so its key is absent.
  EXPECT_FALSE(sink->events[4].parameters.contains("score_needed"));
}

TEST_F(AnalyticsManagerTest, SessionEventsNameThePlayerAndLeaveOutAnEmptyId) {
  // Here the player cache exists but its id is empty, so PlayerId is nullopt and the key never
  // reaches the sink. An empty device field is an empty text instead, and its key is kept.
  SetUpPlayer("");
  DeviceInfoValues device = DeviceInfo::Current();
  device.gpuName.clear();
  DeviceInfo::Set(device);
  AnalyticsManager::Instance()->SendDeviceSettings();
  EXPECT_EQ(Last().eventId, "DeviceSettings");
  EXPECT_FALSE(Last().parameters.contains("PlayerId"));
  EXPECT_EQ(Last().parameters.at("graphicsDeviceName"), "");
  EXPECT_EQ(Last().parameters.at("supportsSeparatedRenderTargetsBlend"), "");
  // Once drawing, the GL strings.
  DeviceInfo::SetGraphics({"llvmpipe", "Mesa", "4.5 (Core Profile) Mesa", "OpenGLCore", 8192, 4096, 8});
  AnalyticsManager::Instance()->SendDeviceSettings();
  EXPECT_EQ(Last().parameters.at("graphicsDeviceName"), "llvmpipe");
  EXPECT_EQ(Last().parameters.at("graphicsDeviceVendor"), "Mesa");
  EXPECT_EQ(Last().parameters.at("graphicsDeviceType"), "OpenGLCore");
  EXPECT_EQ(Last().parameters.at("maxTextureSize"), "8192");
  EXPECT_EQ(Last().parameters.at("supportedRenderTargetCount"), "8");
  // Device information is shared by the whole process, so it is put back before going on;
  // otherwise the changed values would leak into later tests.
  DeviceInfo::Reset();
  SetUpPlayer("p-3");
  AnalyticsManager::Instance()->SendPlayerStatus();
  EXPECT_EQ(Last().eventId, "PlayerStatus");
  EXPECT_EQ(Last().parameters.at("PlayerId"), "p-3");
  EXPECT_EQ(Last().parameters.at("SoftBalance"), "30");
  // The fixture supplies no aircraft cache, so the count is a real "0" and not an empty text.
  EXPECT_EQ(Last().parameters.at("AmountOfAircrafts"), "0");
}

// Checks the slot by pointer and then by use: an event raised through AnalyticsService must end up
// in the module's sink.
TEST_F(AnalyticsManagerTest, InitializeInstallsTheManagerForTheGame) {
  EXPECT_EQ(AnalyticsService::Instance(), AnalyticsManager::Instance());
  AnalyticsService::Events().ScreenDisplayed("HangarView");
  EXPECT_EQ(Last().eventId, "ScreenDisplayed");
  EXPECT_EQ(Last().parameters.at("ScreenName"), "HangarView");
}

TEST_F(AnalyticsManagerTest, MatchEventsKeepTheirInteractionIdAndGainTheLoadouts) {
  SetUpPlayer("p-1");
  DeviceInfoValues device = DeviceInfo::Current();
  device.languageCode = "en";
  device.regionCode = "US";
  DeviceInfo::Set(device);
  // Goes through MatchAnalytics instead of the manager, so it covers the sink registered by
  // Initialize. Loadouts and PlayerId are not among the arguments; the manager adds them on the
  // way.
  MatchAnalytics::MatchStarted("m-1", true, "AsiaPacific", "Attacker", "BR");
  EXPECT_EQ(Last().eventId, "MatchStarted");
  EXPECT_EQ(Last().parameters.at("InteractionId"), "m-1");
  EXPECT_EQ(Last().parameters.at("Type"), "online");
  EXPECT_EQ(Last().parameters.at("InvertedAxis"), "False");
  EXPECT_EQ(Last().parameters.at("GameServerRegion"), "AsiaPacific");
  EXPECT_EQ(Last().parameters.at("Loadouts"), "Missiles: ; Countermeasures: ; Enhancements: ");
  EXPECT_EQ(Last().parameters.at("PlayerId"), "p-1");

  // 1.2345 becomes 1,235 ms: times 1000, rounded to a whole number, with a thousands separator.
  // The frame rate keeps two decimals, so 59.5 is "59.50".
  MatchAnalytics::MatchStatus("m-1", 1.2345f, 59.5f, "Attacker");
  EXPECT_EQ(Last().parameters.at("PingAverage"), "1,235ms");
  EXPECT_EQ(Last().parameters.at("FPSAverage"), "59.50");

  MatchAnalytics::Results results;
  results.hasWon = true;
  MatchAnalytics::MatchResults("m-1", results);
  EXPECT_EQ(Last().parameters.at("UsedConsumables"), "");
  EXPECT_EQ(Last().parameters.at("PlayerWon"), "True");
  results.usedConsumables = {{"flare", 2}, {"aim9", 1}};
  MatchAnalytics::MatchResults("m-1", results);
  // The consumables come out in key order, aim9 before flare, although the test lists flare first.
  EXPECT_EQ(Last().parameters.at("UsedConsumables"), "aim9:1|flare:2");
  DeviceInfo::Reset();
}

// Uses plain TEST, so no fixture creates a manager. The ASSERT stops here if an earlier test left
// one behind, as the report below would then reach it.
TEST(AnalyticsManagerAbsent, ReportsWithoutAManagerGoNowhere) {
  ASSERT_EQ(AnalyticsManager::Instance(), nullptr);
  AnalyticsService::Events().RequestedOnlineMatch();
  EXPECT_EQ(AnalyticsService::Instance(), nullptr);
}

}  // namespace
}  // namespace cv
