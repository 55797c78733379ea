/*
 * Checks the parsing and formatting of build records, then the storage and change event of the
 * player id. The record tests work on plain text alone, while the profile test swaps the
 * process-wide settings store and puts a fresh one back at the end.
 */
#include "shell/device/build_info_data.h"

#include <gtest/gtest.h>

#include "shell/device/player_profile.h"
#include "shell/settings/env_player_prefs.h"

namespace cv {
namespace {

TEST(BuildInfoDataTest, ParsesKeyValueLines) {
  std::string error;
  // One text gathers the tolerated oddities: blanks around a value, an empty line, a flag in mixed
  // case, a line without a colon, an unknown key and a CRLF line end.
  auto data = BuildInfoData::Parse(
      "[BuildInfo]\nAppVersion: 1.2.3\nBuildNumber:  456 \n\nIsRetail: tRUE\nno colon here\n"
      "Unknown: x\nProductName: Corvantis: Skies\r\n",
      &error);
  ASSERT_TRUE(data) << error;
  EXPECT_EQ(data->AppVersion, "1.2.3");
  EXPECT_EQ(data->BuildNumber, "456");
  EXPECT_TRUE(data->IsRetail);
  EXPECT_FALSE(data->IsEngineDevelopment);
  EXPECT_EQ(data->ProductName, "Corvantis: Skies");  // split at the first colon only
}

TEST(BuildInfoDataTest, KeysAreUntrimmedAndCaseSensitive) {
  // " AppVersion" with its leading blank and "buildnumber" both count as unknown keys, so parsing
  // succeeds and the fields stay empty.
  auto data = BuildInfoData::Parse("[BuildInfo]\n AppVersion: 1.2.3\nbuildnumber: 9");
  ASSERT_TRUE(data);
  EXPECT_EQ(data->AppVersion, "");
  EXPECT_EQ(data->BuildNumber, "");
}

TEST(BuildInfoDataTest, RejectsOtherRecords) {
  struct Case {
    const char* text;
    const char* error;
  };
  // The header must match exactly, so one leading blank is enough to fail; an empty text counts as
  // a single empty first line.
  const Case cases[] = {
      {"[Build]\nAppVersion: 1", "Not a BuildInfo"},
      {"", "Not a BuildInfo"},
      {" [BuildInfo]\n", "Not a BuildInfo"},
      {"[BuildInfo]\nIsRetail: yes", "String 'yes' was not recognized as a valid Boolean."},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(BuildInfoData::Parse(c.text, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(BuildInfoDataTest, TextFormRoundTrips) {
  BuildInfoData data;
  data.AppVersion = "1.0";
  data.BuildNumber = "7";
  data.IsEngineDevelopment = true;
  const std::string text = data.ToString();
  // The three lines are 12, 16 and 15 characters long with their newlines, 43 in total.
  EXPECT_EQ(text.substr(0, 43), "[BuildInfo]\nAppVersion: 1.0\nBuildNumber: 7\n");
  EXPECT_NE(text.find("IsRetail: False\nIsEngineDevelopment: True\n"), std::string::npos);
  auto back = BuildInfoData::Parse(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->BuildNumber, "7");
  EXPECT_TRUE(back->IsEngineDevelopment);
}

TEST(PlayerProfileTest, ChangesAreStoredRawAndRaisedOnce) {
  auto store = std::make_shared<MemoryPrefsStore>();
  EnvPlayerPrefs::SetStore(store);
  // The PlayerInfo lives as long as the process, so an id cached from an earlier store has to be
  // dropped after the swap.
  PlayerProfile::playerId().Forget();
  std::vector<std::string> seen;
  EventSubscription<const std::string&> sub(PlayerProfile::PlayerIdChanged(),
                                            [&](const std::string& id) { seen.push_back(id); });
  EXPECT_EQ(PlayerProfile::PlayerId(), "");
  PlayerProfile::SetPlayerId("p-1");
  EXPECT_EQ(store->GetString("Zelmo.Core.PlayerProfile.PlayerId", ""), "p-1");
  EXPECT_EQ(store->Saves(), 1);
  // This call repeats the current id and the next one is empty; both return before storing, so
  // there is still one save and one event.
  PlayerProfile::SetPlayerId("p-1");
  PlayerProfile::SetPlayerId("");  // cannot be cleared
  EXPECT_EQ(store->Saves(), 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"p-1"}));
  EXPECT_EQ(PlayerProfile::PlayerId(), "p-1");
  PlayerProfile::playerId().Forget();
  EnvPlayerPrefs::SetStore(std::make_shared<MemoryPrefsStore>());
}

}  // namespace
}  // namespace cv
