#include "match/server/environment.h"

#include <gtest/gtest.h>

#include <map>

namespace cv {
namespace {

EnvironmentValues Parse(const std::map<std::string, std::string>& vars) {
  return ParseEnvironment([&](const char* name) -> const char* {
    auto it = vars.find(name);
    return it == vars.end() ? nullptr : it->second.c_str();
  });
}

TEST(EnvironmentTest, NoVariablesGiveTheDefaults) {
  EnvironmentValues v = Parse({});
  EXPECT_FLOAT_EQ(v.ReadyTolerance, 5.0f);
  EXPECT_TRUE(v.KestromEnabled);
  EXPECT_TRUE(v.KestromUrl.empty()) << "no room manager unless one is given";
  EXPECT_EQ(v.MatchmakerUrl, "localhost:9205");
  EXPECT_EQ(v.ServerId, "local");
  EXPECT_EQ(v.EtcdPrefix, "cor-vantis/");
  EXPECT_EQ(v.EtcdUrl, "http://localhost:2379");
  EXPECT_FALSE(v.GrpcEnabled);
  EXPECT_EQ(v.GrpcHost, "localhost");
  EXPECT_EQ(v.GrpcPort, 3434);
  EXPECT_EQ(v.NatsUrl, "nats://localhost:4222");
  EXPECT_EQ(v.Stack, "default");
  EXPECT_FALSE(v.CheatsEnabled);
  EXPECT_EQ(v.ServerPort, 8080);
  EXPECT_FALSE(v.ClusterConfigured);
}

TEST(EnvironmentTest, NumbersAndFlagsThatDoNotParseTakeTheirDefaults) {
  struct Case {
    const char* text;
    float tolerance;
    bool flagKnown;
  };
  const Case cases[] = {
      {"2.5", 2.5f, false}, {"10", 10.0f, false}, {"abc", 5.0f, false}, {"", 5.0f, false},
      {"1e3", 5.0f, false}, {"3s", 5.0f, false}, {" 2", 5.0f, false},  {"-1.5", -1.5f, false},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(Parse({{"READY_TOLERANCE_SECONDS", c.text}}).ReadyTolerance, c.tolerance) << c.text;
  }
  EXPECT_FALSE(Parse({{"KESTROM_ENABLED", "FALSE"}}).KestromEnabled);
  EXPECT_FALSE(Parse({{"KESTROM_ENABLED", "fAlSe"}}).KestromEnabled);
  EXPECT_TRUE(Parse({{"KESTROM_ENABLED", "0"}}).KestromEnabled);
  EXPECT_TRUE(Parse({{"GRPC_ENABLED", "True"}}).GrpcEnabled);
  EXPECT_FALSE(Parse({{"GRPC_ENABLED", "yes"}}).GrpcEnabled);
  EXPECT_TRUE(Parse({{"CHEATS_ENABLED", "TRUE"}}).CheatsEnabled);
  EXPECT_EQ(Parse({{"GRPC_PORT", "5000"}}).GrpcPort, 5000);
  EXPECT_EQ(Parse({{"GRPC_PORT", "50.5"}}).GrpcPort, 3434);
  EXPECT_EQ(Parse({{"GRPC_PORT", "99999999999"}}).GrpcPort, 3434);
  EXPECT_EQ(Parse({{"SERVER_PORT", "0"}}).ServerPort, 0);
  EXPECT_EQ(Parse({{"SERVER_PORT", "70000"}}).ServerPort, 8080);
}

TEST(EnvironmentTest, TextsTakeTheirDefaultOnlyWhenUnset) {
  EnvironmentValues v = Parse({{"STACK", ""}, {"SERVER_ID", "match-3"}, {"MATCHMAKER_URL", "mm:1"}});
  EXPECT_EQ(v.Stack, "");
  EXPECT_EQ(v.ServerId, "match-3");
  EXPECT_EQ(v.MatchmakerUrl, "mm:1");
  EXPECT_TRUE(Parse({{"NATS_URL", "nats://x:1"}}).ClusterConfigured);
  EXPECT_TRUE(Parse({{"ETCD_URL", "http://x:2"}}).ClusterConfigured);
}

}  // namespace
}  // namespace cv
