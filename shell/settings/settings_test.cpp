/*
 * Checks how EnvPlayerPrefs and Settings map onto the underlying store. Most tests put a memory
 * store behind the static facade, act through the facade, then inspect the raw keys, the values
 * and the flush count in that store. One test uses a real file to imitate a restart. Facade and
 * Settings are both process-wide, so each test has to leave them usable for the next.
 */
#include <gtest/gtest.h>

#include "shell/settings/env_player_prefs.h"
#include "shell/settings/settings.h"
#include "platform/core/console.h"
#include "platform/prefs/settings_store.h"
#include "platform/testing/temp_folder.h"

namespace cv {
namespace {

class PrefsTest : public ::testing::Test {
 protected:
  // The facade shares ownership of the very store the test keeps, so what the facade writes is
  // visible through the store member at once. A new store also starts the flush count at 0.
  void SetUp() override {
    store = std::make_shared<MemoryPrefsStore>();
    EnvPlayerPrefs::SetStore(store);
  }
  // Drops the facade's reference to this test's store, so leftover keys can't reach a later test.
  void TearDown() override { EnvPlayerPrefs::SetStore(std::make_shared<MemoryPrefsStore>()); }
  std::shared_ptr<MemoryPrefsStore> store;
};

TEST_F(PrefsTest, SchemedKeysLiveUnderProduction) {
  EXPECT_EQ(EnvPlayerPrefs::GetPrefsKey("settings.soundsOn"), "CV.Production.settings.soundsOn");
  EnvPlayerPrefs::SetSoundsOn(false);
  // The default of -5 tells a stored 0 from a missing key.
  EXPECT_EQ(store->GetInt("CV.Production.settings.soundsOn", -5), 0);
  EXPECT_EQ(store->Saves(), 1);
  // The environment written under the raw key is never read back.
  EnvPlayerPrefs::SwitchEnvironment(EnvPlayerPrefs::EnvironmentType::Staging);
  EXPECT_EQ(store->GetString("CV.AppEnv", ""), "Staging");
  // The prefix stays Production even after the switch to Staging.
  EXPECT_EQ(EnvPlayerPrefs::GetPrefsKey("x"), "CV.Production.x");
}

TEST_F(PrefsTest, SwitchEnvironmentFlushesAndLogs) {
  ScopedConsoleCapture console;
  EnvPlayerPrefs::SwitchEnvironment("Local");
  EXPECT_TRUE(console.Contains("Environment switched to: Local"));
  EXPECT_EQ(store->Saves(), 1);
}

TEST_F(PrefsTest, BoolIsTrueOnlyForStoredOne) {
  // 2 and -1 would be true under the usual nonzero rule; here they read as false.
  for (int stored : {0, 1, 2, -1}) {
    store->SetInt("CV.Production.settings.soundsOn", stored);
    EXPECT_EQ(EnvPlayerPrefs::SoundsOn(), stored == 1) << stored;
  }
  // This key is stored without the environment prefix, yet follows the same rule.
  store->SetInt("wonLastBattle", 2);
  EXPECT_FALSE(EnvPlayerPrefs::WonLastBattle());
}

TEST_F(PrefsTest, LongsAreDecimalText) {
  EXPECT_EQ(EnvPlayerPrefs::LastSeenChatMessageTimestamp(), 0);
  // Needs more than 32 bits and has a sign, so a detour through a 32-bit integer would show.
  EnvPlayerPrefs::SetLastSeenChatMessageTimestamp(-9000000000123);
  EXPECT_EQ(store->GetString("CV.Production.chat.lastSeenChatMessageTimestamp", ""), "-9000000000123");
  EXPECT_EQ(EnvPlayerPrefs::LastSeenChatMessageTimestamp(), -9000000000123);
  // Text with trailing letters is refused as a whole: the result is the default 7, not the leading
  // 12.
  store->SetString("CV.Production.chat.lastSeenChatMessageTimestamp", "12abc");
  EXPECT_EQ(EnvPlayerPrefs::GetLong("chat.lastSeenChatMessageTimestamp", 7), 7);
  EnvPlayerPrefs::SetQuestLastDateSeen(20261226);
  EXPECT_EQ(store->GetString("questsLastDate", ""), "20261226");
  EXPECT_EQ(EnvPlayerPrefs::QuestLastDateSeen(), 20261226);
}

TEST_F(PrefsTest, ObjectsRoundTripAsJsonAndAbsentIsNone) {
  EXPECT_FALSE(EnvPlayerPrefs::ConsumableLoadouts().has_value());
  // The empty third list must appear in the JSON as [] and not be dropped.
  ConsumableLoadouts loadouts{{"m1", "m2"}, {"flare"}, {}};
  EnvPlayerPrefs::SetConsumableLoadouts(loadouts);
  EXPECT_EQ(store->GetString("CV.Production.consumablesLoadout", ""),
            R"({"Missiles":["m1","m2"],"Countermeasures":["flare"],"Enhancements":[]})");
  EXPECT_EQ(EnvPlayerPrefs::ConsumableLoadouts(), loadouts);
  // Malformed JSON reads like an absent key and does not throw.
  store->SetString("CV.Production.consumablesLoadout", "{not json");
  EXPECT_FALSE(EnvPlayerPrefs::ConsumableLoadouts().has_value());
}

TEST_F(PrefsTest, RawKeysAreReadBackBeforeAnyFlushAndReachStorageOnSave) {
  EnvPlayerPrefs::SetWonLastBattle(true);
  EnvPlayerPrefs::SetTimesDisplayedRatingView(3);
  EXPECT_TRUE(EnvPlayerPrefs::WonLastBattle());
  EXPECT_EQ(EnvPlayerPrefs::TimesDisplayedRatingView(), 3);
  // Setters for raw keys change only the live values; the facade's Save is what carries them to
  // storage.
  EXPECT_EQ(store->Saves(), 0);
  EXPECT_EQ(store->Saved().count("wonLastBattle"), 0u);
  EnvPlayerPrefs::Save();
  EXPECT_EQ(std::get<std::int32_t>(store->Saved().at("wonLastBattle")), 1);
  EXPECT_EQ(std::get<std::int32_t>(store->Saved().at("ratingViewDisplayedTimes")), 3);
}

TEST(PrefsFileTest, RawKeysSurviveARestartAfterSave) {
  testing::TempFolder folder;
  const auto file = folder / "settings.json";
  {
    // The inner scope destroys this store before the file is opened again, so the second half can
    // only see what was written to disk. The facade still points at it after the scope, so
    // SetStore has to come before the next read.
    SettingsStore disk(file);
    EnvPlayerPrefs::SetStore(std::make_shared<PlatformPrefsStore>(disk));
    EnvPlayerPrefs::SetWonLastBattle(true);
    EnvPlayerPrefs::SetQuestLastDateSeen(42);
    EnvPlayerPrefs::Save();
    EnvPlayerPrefs::SetTimesDisplayedRatingView(9);  // never flushed: lost with the process
  }
  SettingsStore reopened(file);  // what the next run finds
  EnvPlayerPrefs::SetStore(std::make_shared<PlatformPrefsStore>(reopened));
  EXPECT_TRUE(EnvPlayerPrefs::WonLastBattle());
  EXPECT_EQ(EnvPlayerPrefs::QuestLastDateSeen(), 42);
  // The 9 set after Save is gone, so the read falls back to 0.
  EXPECT_EQ(EnvPlayerPrefs::TimesDisplayedRatingView(), 0);
  // There is no fixture here to tear down: the facade must let go of the reopened store before
  // that local is destroyed.
  EnvPlayerPrefs::SetStore(std::make_shared<MemoryPrefsStore>());
}

TEST_F(PrefsTest, ResetEnvironmentRemovesEveryKey) {
  EnvPlayerPrefs::SetPlayerId("p1");
  EnvPlayerPrefs::SetWonLastBattle(true);
  EnvPlayerPrefs::SetQuestLastDateSeen(5);
  EnvPlayerPrefs::SwitchEnvironment("Staging");
  // Written straight to the store because the facade keeps using the Production prefix. It proves
  // that the reset clears other environments' keys too.
  store->SetInt("CV.Staging.settings.musicOn", 0);
  EnvPlayerPrefs::ResetEnvironment();
  EXPECT_TRUE(store->Values().empty());
  // The switch to Staging had already flushed keys into the snapshot, so it is empty only if the
  // reset flushes after deleting.
  EXPECT_TRUE(store->Saved().empty());
  EXPECT_FALSE(EnvPlayerPrefs::HasKey("playerId"));
  EXPECT_FALSE(EnvPlayerPrefs::WonLastBattle());
}

TEST_F(PrefsTest, DeleteKeyRemovesTheSchemedKeyAndFlushes) {
  EnvPlayerPrefs::SetHasShownChangeName(true);
  EXPECT_TRUE(EnvPlayerPrefs::HasKey("hasShownChangeName"));
  EnvPlayerPrefs::DeleteKey("hasShownChangeName");
  EXPECT_FALSE(EnvPlayerPrefs::HasKey("hasShownChangeName"));
  // One flush from the setter and one from the delete.
  EXPECT_EQ(store->Saves(), 2);
}

TEST_F(PrefsTest, FirstRunLoadsEveryDefault) {
  // Values that differ from the defaults go in first, so the checks below can't pass on the static
  // initialisers alone.
  Settings::SoundsOn = false;
  Settings::TargetFramerate = 1;
  Settings::GraphicsLevel = QualityLevel::High;
  Settings::Load();
  EXPECT_FALSE(Settings::AutoCalibrateGyro);
  EXPECT_FALSE(Settings::InvertYAxis);
  EXPECT_FALSE(Settings::SpringThrustLever);
  EXPECT_FALSE(Settings::DisplayMatchPing);
  EXPECT_EQ(Settings::DefaultControlScheme, ControlScheme::Basic);
  EXPECT_EQ(Settings::GameplayRegion, GameplayRegion::Automatic);
  EXPECT_EQ(Settings::RadarType, RadarType::DynamicOrientation);
  EXPECT_TRUE(Settings::SoundsOn);
  EXPECT_TRUE(Settings::MusicOn);
  EXPECT_EQ(Settings::GraphicsLevel, QualityLevel::Unset);
  EXPECT_EQ(Settings::TargetFramerate, 60);
  EXPECT_FALSE(Settings::AppleIsConnected);
  EXPECT_FALSE(Settings::GoogleIsConnected);
  EXPECT_FALSE(Settings::FacebookIsConnected);
  EXPECT_FALSE(EnvPlayerPrefs::FinishedOfflineTutorial());
  EXPECT_EQ(EnvPlayerPrefs::PlayerId(), "");
}

TEST_F(PrefsTest, SaveWritesAllFourteenFieldsWithAFlushEach) {
  // Loading from the empty store puts the fields at their defaults, whatever an earlier test left
  // in them.
  Settings::Load();
  Settings::MusicOn = false;
  Settings::GraphicsLevel = QualityLevel::Medium;
  Settings::DefaultControlScheme = ControlScheme::Hybrid;
  Settings::Save();
  EXPECT_EQ(store->Saves(), 14);
  // Fourteen entries after fourteen writes show that no two fields share a key.
  EXPECT_EQ(store->Saved().size(), 14u);
  EXPECT_EQ(store->GetInt("CV.Production.settings.musicOn", -1), 0);
  EXPECT_EQ(store->GetInt("CV.Production.settings.soundsOn", -1), 1);
  EXPECT_EQ(store->GetInt("CV.Production.settings.springThrustLever", -1), 0);
  EXPECT_EQ(store->GetInt("CV.Production.settings.fbConnected", -1), 0);
  // Flipped in memory only, so the false seen after Load must have come from the store.
  Settings::MusicOn = true;
  Settings::Load();
  EXPECT_FALSE(Settings::MusicOn);
  EXPECT_EQ(Settings::GraphicsLevel, QualityLevel::Medium);
  EXPECT_EQ(Settings::DefaultControlScheme, ControlScheme::Hybrid);
  // Leave the process-wide record at its defaults for other tests.
  store->DeleteAll();
  Settings::Load();
}

}  // namespace
}  // namespace cv
