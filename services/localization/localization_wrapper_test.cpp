// The game's language policy: the device language mapped onto the build's
// ids, the player's choice kept across launches, and when it is flushed.
#include "services/localization/localization_wrapper.h"

#include <gtest/gtest.h>

#include "shell/device/region.h"
#include "services/localization/localization_manager.h"
#include "services/localization/testing/localization_fixture.h"

namespace cv {
namespace {

struct DeviceCase {
  const char* language;
  const char* region;
  std::vector<std::string> ids;
  const char* expected;
};

class LocalizationDeviceLanguageTest : public LocalizationTest, public ::testing::WithParamInterface<DeviceCase> {};

// The device is refreshed and the metadata written before the manager is initialised, because the
// lookup matches the one against the other.
TEST_P(LocalizationDeviceLanguageTest, TheDeviceLanguageMapsOntoTheBuildIds) {
  SetDevice(GetParam().language, GetParam().region);
  Region::Instance()->UpdateInfo();
  WriteMetadata(GetParam().ids);
  Manager().Initialize("en-US");
  EXPECT_EQ(LocalizationWrapper::GetSystemLanguage(), GetParam().expected);
}

const std::vector<std::string> kChinese{"en-US", "zh-CN", "zh-TW"};
// Region Hans matches no region code and reaches zh-CN through the zh-Hans prefix; pt-PT takes the
// one listed id that starts with pt; fr finds nothing listed and gets the default.
INSTANTIATE_TEST_SUITE_P(Devices, LocalizationDeviceLanguageTest,
                         ::testing::Values(DeviceCase{"zh", "TW", kChinese, "zh-TW"},
                                           DeviceCase{"zh", "HK", kChinese, "zh-TW"},
                                           DeviceCase{"zh", "SG", kChinese, "zh-CN"},
                                           DeviceCase{"zh", "Hans", {"en-US", "zh-CN"}, "zh-CN"},
                                           DeviceCase{"pt", "PT", {"en-US", "pt-BR"}, "pt-BR"},
                                           DeviceCase{"fr", "FR", {"en-US", "de-DE"}, "en-US"}));

// Covers the manager's own lookup, which the wrapper does not call: de-AT finds de-DE by language,
// and zh with the unlisted region XX gets zh-Hans.
TEST_F(LocalizationTest, TheManagersSystemLanguageFallsBackToSimplifiedChineseThenEnglish) {
  WriteMetadata({"en-US", "zh-Hans", "de-DE"});
  Manager().Initialize("en-US");
  const struct {
    const char* language;
    const char* region;
    const char* id;
  } cases[] = {{"de", "AT", "de-DE"}, {"zh", "XX", "zh-Hans"}, {"fr", "FR", "en-US"}};
  for (const auto& c : cases) {
    SetDevice(c.language, c.region);
    Region::Instance()->UpdateInfo();
    const LocalizationLanguage* language = Manager().GetSystemLanguage();
    ASSERT_NE(language, nullptr) << c.language;
    EXPECT_EQ(language->Id(), c.id) << c.language;
  }
  // English is now gone from the metadata too. The French device left over from the last case has
  // nothing to fall back to, so the result is null and not the one listed language.
  WriteMetadata({"de-DE"});
  Manager().Initialize("en-US");
  EXPECT_EQ(Manager().GetSystemLanguage(), nullptr);
}

TEST_F(LocalizationTest, UntilThePlayerChoosesEveryStartSelectsTheDeviceLanguage) {
  WriteMetadata({"en-US", "de-DE", "fr-FR"});
  WritePackaged("en-US.json", R"({"title": "Hangar"})");
  WritePackaged("fr-FR.json", R"({"title": "Le hangar"})");
  SetDevice("fr", "FR");
  Region::Instance()->UpdateInfo();
  // Brings the manager up first; without an instance, Initialize would run the callback at once
  // and select nothing.
  Manager();
  bool loaded = false;
  LocalizationWrapper::Initialize([&loaded] { loaded = true; });
  // The load callback says nothing about the language switch, which Initialize starts without a
  // callback, so the text itself is polled as well.
  ASSERT_TRUE(Pump([&] { return loaded && Manager().GetLocalizedString("title") == "Le hangar"; }));
  // The device language is stored as the selection, yet the flag stays unset, so a later start
  // would follow a changed device.
  EXPECT_EQ(prefs->GetString(LocalizationManager::KeyLocalizationSelectedLanguage, ""), "fr-FR");
  EXPECT_FALSE(LocalizationWrapper::HasPlayerChangedLanguage());
}

TEST_F(LocalizationTest, APlayersChoiceIsStoredBeforeTheSwitchFlushedWhenItEndsAndKeptOnTheNextStart) {
  WriteMetadata({"en-US", "de-DE", "fr-FR"});
  WritePackaged("en-US.json", R"({"title": "Hangar"})");
  WritePackaged("de-DE.json", R"({"title": "Flugzeughalle"})");
  WritePackaged("fr-FR.json", R"({"title": "Le hangar"})");
  SetDevice("fr", "FR");
  Region::Instance()->UpdateInfo();
  Load("en-US");

  bool chosen = false;
  LocalizationWrapper::SetSelectedLanguage("de-DE", [&chosen] { chosen = true; });
  EXPECT_TRUE(LocalizationWrapper::HasPlayerChangedLanguage());
  // The flag can already be read from the store, but the flush waits for the switch to call back.
  EXPECT_EQ(prefs->Saves(), 0);
  ASSERT_TRUE(Pump([&chosen] { return chosen; }));
  EXPECT_EQ(prefs->Saves(), 1);
  EXPECT_EQ(std::get<std::int32_t>(prefs->Saved().at(LocalizationWrapper::KeyPlayerHasChangedLanguage)), 1);
  EXPECT_EQ(std::get<std::string>(prefs->Saved().at(LocalizationManager::KeyLocalizationSelectedLanguage)), "de-DE");

  // The next launch, still on a French device.
  DestroyImmediate(boot);
  boot = nullptr;
  runtime.Step(1.0 / 60);
  Manager();
  LocalizationWrapper::Initialize();
  // The device still says fr-FR; it is the stored flag that leads to the manager's selection and
  // past the device mapping.
  EXPECT_EQ(LocalizationWrapper::GetInitializeSelectedLanguage(), "de-DE");
  ASSERT_TRUE(Pump([&] { return Manager().GetLocalizedString("title") == "Flugzeughalle"; }));
  EXPECT_EQ(Manager().SelectedLanguage(), "de-DE");
}

}  // namespace
}  // namespace cv
