/*
 * Feeds JSON documents to typed configuration records, first one record at a time and then through
 * a loader that also writes the documents to disk, and checks what each record holds afterwards.
 * RemoteConfig() gives the current value, and Fetched() tells whether a load succeeded. The
 * collection is handed plain pointers to records that are locals of the test, so those are
 * declared before it and outlive it. Failures surface in different ways: LoadFrom and
 * LoadRemoteConfigs return false, while OverrideConfigs throws.
 */
#include "shell/config/remote_config.h"

#include "shell/config/constants_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <typeindex>

#include "platform/core/console.h"
#include "platform/testing/temp_folder.h"

namespace cv {
namespace {

// The defaults here differ on purpose from the Tuning{7, 9.0f} the tests author. A lives of 7
// therefore means the record was left alone, and 3 means a load rebuilt it without the document
// naming lives.
struct Tuning {
  int lives = 3;
  float respawn = 5.0f;
  CV_JSON_RECORD(Tuning, lives, respawn)
};

class RemoteConfigTest : public ::testing::Test {
 protected:
  // Sends log output to the console, where console_ captures it; as a member, console_ is already
  // capturing when this runs. TearDown removes the logger so that it does not carry over into the
  // next test.
  void SetUp() override { Logger::Install(std::make_shared<ConsoleLogger>()); }
  void TearDown() override { Logger::Install(nullptr); }
  ScopedConsoleCapture console_;
};

TEST_F(RemoteConfigTest, ALoadStartsFromTheConstructorDefaultsNotTheAuthoredRecord) {
  RemoteConfigurableData<Tuning> data{"PlayerHealth", Tuning{7, 9.0f}};
  EXPECT_FALSE(data.Fetched());
  EXPECT_EQ(data.RemoteConfig().lives, 7);
  // Only respawn is named, so lives drops to the constructor's 3 instead of keeping the authored
  // 7. The unknown key does not fail the load.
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
  // 5000000000 does not fit in 32 bits, so this also checks that the value is neither narrowed nor
  // wrapped on the way in.
  EXPECT_EQ(constants.MinSoftValueToConfirmPurchase(), 5000000000);
  EXPECT_EQ(constants.MinHardValueToConfirmPurchase(), 40);
  EXPECT_EQ(constants.ForceReconnectSeconds(), 90);
  EXPECT_EQ(ConstantsData::WingsPart, "wings");
  EXPECT_EQ(ConstantsData::CockpitPart, "cockpit");
}

TEST_F(RemoteConfigTest, MissingNullDisabledOrMisfittingTokensLeaveTheRecord) {
  struct Case {
    const char* documents;
    bool overrideEnabled;
    bool logged;
  };
  // An absent key, a null and a disabled override are ordinary situations and stay silent; a token
  // of the wrong type under the right key is logged. The last case is an array at the top level,
  // which has no keys to look up, so it counts as absent and is silent too.
  for (const Case& c : {Case{R"({"Other": {"lives": 1}})", true, false}, Case{R"({"PlayerHealth": null})", true, false},
                        Case{R"({"PlayerHealth": {"lives": 1}})", false, false},
                        Case{R"({"PlayerHealth": {"lives": "one"}})", true, true},
                        Case{R"({"PlayerHealth": [1, 2]})", true, true}, Case{R"([1])", true, false}}) {
    SCOPED_TRACE(c.documents);
    // One capture serves all the cases, so without this a message from an earlier case would still
    // be found by a later one.
    console_.Clear();
    RemoteConfigurableData<Tuning> data{"PlayerHealth", Tuning{7, 9.0f}};
    data.overrideEnabled = c.overrideEnabled;
    EXPECT_FALSE(data.LoadFrom(Json::parse(c.documents)));
    EXPECT_FALSE(data.Fetched());
    EXPECT_EQ(data.RemoteConfig().lives, 7);
    EXPECT_EQ(console_.Contains("Bad configuration for PlayerHealth"), c.logged);
  }
}

TEST_F(RemoteConfigTest, TheLoaderReadsDottedKeysStoresEachDocumentAndRaisesOnABadRecord) {
  // The dot separates levels: this key finds the object at "corvantis", then "health" inside it.
  RemoteConfigurableData<Tuning> nested{"corvantis.health"};
  RemoteConfigurableData<Tuning> bad{"Bad", Tuning{7, 9.0f}};
  RemoteConfigurableData<Tuning> after{"After", Tuning{7, 9.0f}};
  RemoteConfigurableData<Tuning> locked{"Locked", Tuning{7, 9.0f}};
  locked.overrideEnabled = false;
  RemoteConfigCollection collection;
  // nested stands ahead of bad and after stands behind it, here as well as in the document, so the
  // throw at bad splits them into one loaded record and one not reached.
  for (auto* d : {&nested, &bad, &after, &locked}) collection.Add(d);
  cv::testing::TempFolder folder;
  FilePersistency persistency(folder.Path().string(), std::make_shared<JsonSerializer>());
  RemoteConfigLoader loader(collection, persistency);
  // Two entries are faulty in different ways. The text "x" cannot become an int and raises,
  // whereas "../escape" is only refused as a file name and does not stop the other documents from
  // being stored.
  EXPECT_THROW(loader.OverrideConfigs(R"({"corvantis": {"health": {"lives": 1}}, "Bad": {"lives": "x"},
                                          "After": {"lives": 2}, "Locked": {"lives": 0}, "../escape": {}})"),
               Json::exception);
  // Loaded up to the bad record; it and the ones after it keep their old values.
  EXPECT_EQ(nested.RemoteConfig().lives, 1);
  EXPECT_EQ(bad.RemoteConfig().lives, 7);
  EXPECT_FALSE(bad.Fetched());
  EXPECT_EQ(after.RemoteConfig().lives, 7);
  EXPECT_FALSE(after.Fetched());
  EXPECT_EQ(locked.RemoteConfig().lives, 7);
  EXPECT_TRUE(console_.Contains("invalid name"));
  // Every document was stored before anything was loaded.
  std::ifstream stored(folder / "After");
  std::stringstream text;
  text << stored.rdbuf();
  // Comparing parsed values keeps the check independent of how the file is spaced or indented.
  EXPECT_EQ(Json::parse(text.str()), Json::parse(R"({"lives": 2})"));
  // This is where "../escape" would have landed had it been joined to the folder path.
  EXPECT_FALSE(std::filesystem::exists(folder.Path().parent_path() / "escape"));

  // The same loader works again after a throw, and after now takes the value it missed before.
  loader.OverrideConfigs(R"({"After": {"lives": 3}})");
  EXPECT_EQ(after.RemoteConfig().lives, 3);
  // Text that parses but is not an object raises just as empty text does.
  EXPECT_THROW(loader.OverrideConfigs("[1]"), Json::exception);
  EXPECT_THROW(loader.OverrideConfigs(""), Json::exception);
}

TEST_F(RemoteConfigTest, LoadingWithoutStoringTakesOnlyAnObject) {
  RemoteConfigurableData<Tuning> data{"PlayerHealth"};
  RemoteConfigCollection collection;
  collection.Add(&data);
  // Unlike OverrideConfigs, this path answers bad text with false and a console message rather
  // than an exception.
  EXPECT_FALSE(LoadRemoteConfigs(collection, "not json"));
  EXPECT_FALSE(LoadRemoteConfigs(collection, ""));
  EXPECT_TRUE(console_.Contains("not a JSON object"));
  EXPECT_FALSE(data.Fetched());
  EXPECT_TRUE(LoadRemoteConfigs(collection, R"({"PlayerHealth": {"lives": 4}})"));
  EXPECT_EQ(data.RemoteConfig().lives, 4);
}


struct Wing {
  float span = 1.0f;
  CV_JSON_RECORD(Wing, span)
};

struct Airframe {
  int armour = 10;
  int derivedPower = 0;  // derived from armour, never read
  Wing wing;
  ConfigDictionary<int> upgrades;
  std::vector<int> levels;
  // This list, not the struct, decides what is read. derivedPower is left out, so the 99 in the
  // document below cannot reach it.
  CV_JSON_RECORD(Airframe, armour, wing, upgrades, levels)
};

TEST_F(RemoteConfigTest, DocumentsFillFieldsWithoutRegardToCaseAndDictionariesInDocumentOrder) {
  RemoteConfigurableData<Airframe> data{"Airframe"};
  // The key is a path into the document, matched as written.
  EXPECT_FALSE(data.LoadFrom(OrderedJson::parse(R"({"airframe": {"armour": 4}})")));
  // OrderedJson keeps keys as written, so upgrades stays wings, cockpit, turbo; a container that
  // sorts its keys would give cockpit, turbo, wings. Field names match in any case, so "ARMOUR"
  // fills armour and "Span" fills the nested span.
  ASSERT_TRUE(data.LoadFrom(OrderedJson::parse(
      R"({"Airframe": {"ARMOUR": 4, "derivedPower": 99, "Wing": {"Span": 2.5}, "unknown": true,
                       "Upgrades": {"wings": 3, "cockpit": 1, "turbo": 2}, "levels": [1, 2]}})")));
  const Airframe& a = data.RemoteConfig();
  EXPECT_EQ(a.armour, 4);
  EXPECT_EQ(a.derivedPower, 0);
  EXPECT_FLOAT_EQ(a.wing.span, 2.5f);
  std::vector<std::string> order;
  for (const auto& [part, level] : a.upgrades) order.push_back(part + "=" + std::to_string(level));
  EXPECT_EQ(order, (std::vector<std::string>{"wings=3", "cockpit=1", "turbo=2"}));
  EXPECT_EQ(*a.upgrades.Find("turbo"), 2);
  EXPECT_EQ(a.levels, (std::vector<int>{1, 2}));
  const ConfigMetadata metadata = data.ConfigMetadata();
  EXPECT_EQ(metadata.ConfigName, "corvantis");
  EXPECT_EQ(metadata.Key, "Airframe");
  EXPECT_EQ(metadata.Schema, std::type_index(typeid(Airframe)));
}

TEST_F(RemoteConfigTest, TheLoaderNamesEachDocumentOnceAndNeverTouchesLockedAssets) {
  RemoteConfigurableData<Tuning> first{"PlayerHealth", Tuning{7, 9.0f}};
  RemoteConfigurableData<Tuning> second{"BotHealth", Tuning{7, 9.0f}};
  RemoteConfigurableData<Tuning> locked{"ConvoyHealth", Tuning{7, 9.0f}};
  // Set before the loader is built, so the loader sees the record as locked from the start.
  locked.overrideEnabled = false;
  RemoteConfigCollection collection;
  for (auto* d : {&first, &second, &locked}) collection.Add(d);
  cv::testing::TempFolder folder;
  FilePersistency persistency(folder.Path().string());
  RemoteConfigLoader loader(collection, persistency);
  // Three records were added, yet one entry is expected, because documents are listed here and not
  // records.
  EXPECT_EQ(loader.ConfigInfos(), (std::vector<ConfigInfo>{{"corvantis", ConfigDocumentType::JsonObject}}));
  // The locked record is left out, which gives two of the three.
  EXPECT_EQ(loader.RemoteConfigurables().size(), 2u);

  // A missing key and a null one alike leave the authored default, not fetched.
  loader.LoadConfigs(OrderedJson::parse(R"({"BotHealth": null, "ConvoyHealth": {"lives": 1}})"));
  for (auto* d : {&first, &second, &locked}) {
    EXPECT_FALSE(d->Fetched());
    EXPECT_EQ(d->RemoteConfig().lives, 7);
  }
  // Repeats the check through the path that also stores to disk: the locked record ignores a valid
  // value, and a null does not count as a fetch.
  loader.OverrideConfigs(R"({"ConvoyHealth": {"lives": 1}, "PlayerHealth": null})");
  EXPECT_EQ(locked.RemoteConfig().lives, 7);
  EXPECT_FALSE(first.Fetched());
}

TEST_F(RemoteConfigTest, AnOverrideMatchingNoKeyWritesOneFileAndLoadsNothing) {
  RemoteConfigurableData<Tuning> data{"PlayerHealth", Tuning{7, 9.0f}};
  RemoteConfigCollection collection;
  collection.Add(&data);
  cv::testing::TempFolder folder;
  FilePersistency persistency(folder.Path().string());
  RemoteConfigLoader loader(collection, persistency);
  // Storing does not depend on a record wanting the document, so "Nobody" still becomes a file.
  loader.OverrideConfigs(R"({"Nobody": {"lives": 1}})");
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    files.push_back(entry.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"Nobody"});
  EXPECT_FALSE(data.Fetched());

  // A write that fails stops the override before anything loads.
  std::filesystem::create_directory(folder / "PlayerHealth");
  // A directory now occupies the name the file needs, so the write cannot succeed. The error is a
  // runtime_error, which tells a storage failure from a bad document.
  EXPECT_THROW(loader.OverrideConfigs(R"({"PlayerHealth": {"lives": 1}})"), std::runtime_error);
  EXPECT_FALSE(data.Fetched());
}

TEST_F(RemoteConfigTest, TheCollectionListsItsNamedAssetsInOrderOnceThenTheAddedOnes) {
  RemoteConfigurableData<Tuning> bullets{"Bullet"};
  RemoteConfigCollection collection;
  collection.Add(&bullets);
  EXPECT_EQ(collection.RemoteConfigurables(), std::vector<IRemoteConfigurable*>{&bullets});
  // This named asset was never set. It is null, and the list above holds no null entry in its
  // place.
  EXPECT_EQ(collection.PlayerHealth(), nullptr);
}

}  // namespace
}  // namespace cv
