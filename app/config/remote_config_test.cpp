/*
 * Tests how a remote JSON document replaces the local values of configuration records. Each record
 * is looked up by name in one JSON object; the cases cover a single record, a collection loaded
 * through a loader that also stores each document, and a collection loaded without storing. The
 * fixture captures the console that the logger writes to, so a test can check which failures are
 * reported as well as which values change.
 */
#include "app/config/remote_config.h"

#include "app/config/constants_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/core/console.h"
#include "platform/testing/temp_folder.h"

namespace cv {
namespace {

// These defaults, 3 and 5.0, differ from the 7 and 9.0 that the tests pass in, so the value of
// `lives` tells which of the two a load started from.
struct Tuning {
  int lives = 3;
  float respawn = 5.0f;
  CV_JSON_RECORD(Tuning, lives, respawn)
};

class RemoteConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { Logger::Install(std::make_shared<ConsoleLogger>()); }
  void TearDown() override { Logger::Install(nullptr); }
  // As a member it exists before SetUp and until after TearDown, so it spans the whole life of the
  // installed logger.
  ScopedConsoleCapture console_;
};

// The document gives only `respawn`, so `lives` shows where the load began: it ends at 3, from
// Tuning itself, not at the 7 it held before. The unknown key does not make the load fail.
TEST_F(RemoteConfigTest, ALoadStartsFromTheConstructorDefaultsNotTheAuthoredRecord) {
  RemoteConfigurableData<Tuning> data{"PlayerHealth", Tuning{7, 9.0f}};
  EXPECT_FALSE(data.Fetched());
  EXPECT_EQ(data.RemoteConfig().lives, 7);
  ASSERT_TRUE(data.LoadFrom(Json::parse(R"({"PlayerHealth": {"respawn": 2.5, "unknown": 1}})")));
  EXPECT_TRUE(data.Fetched());
  EXPECT_FLOAT_EQ(data.RemoteConfig().respawn, 2.5f);
  EXPECT_EQ(data.RemoteConfig().lives, 3);
}

// The one constants record serves the jets (part names) and the client
// (thresholds read from the "Constants" document).
TEST_F(RemoteConfigTest, TheConstantsRecordReadsTheClientThresholdsAndKeepsThePartNames) {
  ConstantsData constants;
  ASSERT_TRUE(constants.LoadFrom(Json::parse(
      R"({"Constants": {"MinSoftValueToConfirmPurchase": 5000000000, "MinHardValueToConfirmPurchase": 40,
                        "ForceReconnectSeconds": 90}})")));
  // 5000000000 does not fit in 32 bits, so this also fails if the threshold is narrowed on the
  // way.
  EXPECT_EQ(constants.MinSoftValueToConfirmPurchase(), 5000000000);
  EXPECT_EQ(constants.MinHardValueToConfirmPurchase(), 40);
  EXPECT_EQ(constants.ForceReconnectSeconds(), 90);
  EXPECT_EQ(ConstantsData::WingsPart, "wings");
  EXPECT_EQ(ConstantsData::CockpitPart, "cockpit");
}

// Each case must return false and keep the 7. They differ in the log: an absent or null entry, a
// disabled override and a root that is not an object pass silently, while an entry of the wrong
// shape is reported.
TEST_F(RemoteConfigTest, MissingNullDisabledOrMisfittingTokensLeaveTheRecord) {
  struct Case {
    const char* documents;
    bool overrideEnabled;
    bool logged;
  };
  for (const Case& c : {Case{R"({"Other": {"lives": 1}})", true, false}, Case{R"({"PlayerHealth": null})", true, false},
                        Case{R"({"PlayerHealth": {"lives": 1}})", false, false},
                        Case{R"({"PlayerHealth": {"lives": "one"}})", true, true},
                        Case{R"({"PlayerHealth": [1, 2]})", true, true}, Case{R"([1])", true, false}}) {
    SCOPED_TRACE(c.documents);
    // The capture outlives one round of the loop, so text from an earlier case would falsify the
    // check at its end.
    console_.Clear();
    RemoteConfigurableData<Tuning> data{"PlayerHealth", Tuning{7, 9.0f}};
    data.overrideEnabled = c.overrideEnabled;
    EXPECT_FALSE(data.LoadFrom(Json::parse(c.documents)));
    EXPECT_FALSE(data.Fetched());
    EXPECT_EQ(data.RemoteConfig().lives, 7);
    EXPECT_EQ(console_.Contains("Bad configuration for PlayerHealth"), c.logged);
  }
}

TEST_F(RemoteConfigTest, TheLoaderReadsDottedKeysSkipsBadRecordsAndStoresEachDocument) {
  // The dot is a path: this record is read from "health" inside "corvantis".
  RemoteConfigurableData<Tuning> nested{"corvantis.health"};
  RemoteConfigurableData<Tuning> bad{"Bad", Tuning{7, 9.0f}};
  // Added after `bad`; its value of 2 shows that one failing record does not keep the others from
  // loading.
  RemoteConfigurableData<Tuning> after{"After"};
  RemoteConfigurableData<Tuning> locked{"Locked", Tuning{7, 9.0f}};
  locked.overrideEnabled = false;
  RemoteConfigCollection collection;
  for (auto* d : {&nested, &bad, &after, &locked}) collection.Add(d);
  cv::testing::TempFolder folder;
  FilePersistency persistency(folder.Path().string(), std::make_shared<JsonSerializer>());
  RemoteConfigLoader loader(collection, persistency);
  loader.OverrideConfigs(R"({"corvantis": {"health": {"lives": 1}}, "Bad": {"lives": "x"}, "After": {"lives": 2},
                            "Locked": {"lives": 0}, "../escape": {}})");
  EXPECT_EQ(nested.RemoteConfig().lives, 1);
  EXPECT_EQ(bad.RemoteConfig().lives, 7);
  EXPECT_FALSE(bad.Fetched());
  EXPECT_EQ(after.RemoteConfig().lives, 2);
  EXPECT_EQ(locked.RemoteConfig().lives, 7);
  EXPECT_TRUE(console_.Contains("Could not load Bad"));
  EXPECT_TRUE(console_.Contains("invalid name"));
  std::ifstream stored(folder / "After");
  std::stringstream text;
  text << stored.rdbuf();
  // The file holds the document as received, without the default `respawn` that the record itself
  // has.
  EXPECT_EQ(Json::parse(text.str()), Json::parse(R"({"lives": 2})"));
  // Joined to the folder, "../escape" would land beside it, so that is where a stray file would
  // show.
  EXPECT_FALSE(std::filesystem::exists(folder.Path().parent_path() / "escape"));

  EXPECT_THROW(loader.OverrideConfigs("[1]"), Json::exception);
  EXPECT_THROW(loader.OverrideConfigs(""), Json::exception);
}

// Text that does not parse gives false and a log message here, where OverrideConfigs throws.
TEST_F(RemoteConfigTest, LoadingWithoutStoringTakesOnlyAnObject) {
  RemoteConfigurableData<Tuning> data{"PlayerHealth"};
  RemoteConfigCollection collection;
  collection.Add(&data);
  EXPECT_FALSE(LoadRemoteConfigs(collection, "not json"));
  EXPECT_FALSE(LoadRemoteConfigs(collection, ""));
  EXPECT_TRUE(console_.Contains("not a JSON object"));
  EXPECT_FALSE(data.Fetched());
  EXPECT_TRUE(LoadRemoteConfigs(collection, R"({"PlayerHealth": {"lives": 4}})"));
  EXPECT_EQ(data.RemoteConfig().lives, 4);
}

}  // namespace
}  // namespace cv
