/*
 * Checks that the player id follows the profile and that the asset turns up once it is registered.
 * Both tests change process-wide state, so each clears it before and after its checks.
 */
#include "services/modules/player_id/kolva.h"

#include <gtest/gtest.h>

#include "shell/device/player_profile.h"
#include "shell/settings/env_player_prefs.h"
#include "shell/settings/prefs_store.h"
#include "platform/scene/data_asset.h"

namespace cv {
namespace {

TEST(KolvaTest, ThePlayerIdIsEmptyBeforeAnAccountAndThenTheProfilesId) {
  EnvPlayerPrefs::SetStore(std::make_shared<MemoryPrefsStore>());
  PlayerProfile::playerId().Forget();
  KOLVA::Initialize();
  EXPECT_EQ(KOLVA::GetPlayerId(), "");
  PlayerProfile::SetPlayerId("p-3");
  EXPECT_EQ(KOLVA::GetPlayerId(), "p-3");
  PlayerProfile::playerId().Forget();
  EnvPlayerPrefs::SetStore(std::make_shared<MemoryPrefsStore>());
}

TEST(KolvaTest, ItsAssetIsLoadedOnceFoundWithTheDefaultLogLevel) {
  KOLVAData::Forget();
  // A load that finds nothing is not kept, so the call after registration succeeds without another
  // Forget.
  EXPECT_EQ(KOLVAData::Data(), nullptr);
  DataAssets::Register<KOLVAData>("KOLVAData");
  ASSERT_NE(KOLVAData::Data(), nullptr);
  EXPECT_EQ(KOLVAData::Data()->iOSLogLevel, 3);
  KOLVAData::Forget();
  DataAssets::UnregisterAll();
}

}  // namespace
}  // namespace cv
