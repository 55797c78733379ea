// The session's stand-ins as the screens meet them: the local player the
// stand-in accounts log in is the one the stand-in caches hold, with a name
// the hub and its greeting can show.
#include <gtest/gtest.h>

#include "app/model/metagame_config_collection.h"
#include "app/session/session_stand_ins.h"

namespace cv {
namespace {

TEST(SessionStandInsTest, TheStandInCachesHoldTheLocalPlayerWithAName) {
  const SessionParts parts = WithStandIns({});
  MetagameConfigCollection configs;
  const MetagameCacheCollection caches = parts.Caches(configs, nullptr, nullptr);
  ASSERT_NE(caches.Player, nullptr);
  EXPECT_EQ(caches.Player->PlayerId(), LocalAuthenticationClient::kLocalPlayerId);
  EXPECT_FALSE(caches.Player->Name().empty()) << "the greeting would read \"Good to have you with us, !\"";
}

}  // namespace
}  // namespace cv
