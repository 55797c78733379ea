/*
 * Checks the order in which RemoteConfigCollection lists its assets, that fields left null give no
 * entry, and that the list is fixed by the first request for it.
 */
#include <gtest/gtest.h>

#include "shell/config/remote_config.h"
#include "combat/data/jet_health_data.h"
#include "combat/data/jet_tuning_data.h"

namespace cv {
namespace {

TEST(RemoteConfigCollectionTest, NamedAssetsComeInDeclarationOrderBeforeTheAddedOnesAndEmptyFieldsAreSkipped) {
  BasicMoveData basic{"BasicControls"};
  JetHealthData player{"PlayerHealth"};
  JetHealthData convoy{"ConvoyHealth"};
  BulletData bullets{"Bullet"};
  RemoteConfigCollection collection;
  // Added first yet expected last, and the named fields are set in the reverse of the expected
  // order, so the order of calls cannot produce the right list.
  collection.Add(&bullets);
  collection.convoyHealthData.Set(&convoy);
  collection.playerHealthData.Set(&player);
  collection.basicControlsData.Set(&basic);
  EXPECT_EQ(collection.RemoteConfigurables(),
            (std::vector<IRemoteConfigurable*>{&basic, &player, &convoy, &bullets}));
  EXPECT_EQ(collection.PlayerHealth(), &player);
  EXPECT_EQ(collection.ConvoyHealth(), &convoy);
  EXPECT_EQ(collection.BotHealth(), nullptr);

  // Taken once: an asset set later is not seen.
  JetHealthData bot{"BotHealth"};
  collection.botHealthData.Set(&bot);
  EXPECT_EQ(collection.RemoteConfigurables().size(), 4u);
}

}  // namespace
}  // namespace cv
