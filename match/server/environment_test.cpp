/*
 * Runs ParseEnvironment on small maps that stand in for the process environment, so no test
 * touches real variables or the copy shared through Environment. The cases cover the defaults,
 * text that does not parse, values that stop the server, and the difference between an unset and
 * an empty text.
 */
#include "match/server/environment.h"

#include <gtest/gtest.h>

#include <map>

namespace cv {
namespace {

EnvironmentValues Parse(const std::map<std::string, std::string>& vars) {
  // A name missing from the map gives null, as an unset variable does, while an empty entry gives
  // "". The pointers stay valid because vars outlives the call and texts are copied into the
  // result.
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
  // A tolerance the server cannot use is a warning naming the 5 s it uses.
  struct Case {
    const char* text;
    float tolerance;
    bool warned;
  };
  // "0" is a valid tolerance, not a missing one. "1e3" and " 2" would pass strtof alone; the
  // character check in ParseFloat refuses them.
  const Case cases[] = {
      {"2.5", 2.5f, false}, {"10", 10.0f, false}, {"0", 0.0f, false}, {"abc", 5.0f, true},
      {"", 5.0f, true},     {"1e3", 5.0f, true},  {"3s", 5.0f, true}, {" 2", 5.0f, true},
  };
  for (const Case& c : cases) {
    const EnvironmentValues v = Parse({{"READY_TOLERANCE_SECONDS", c.text}});
    EXPECT_FLOAT_EQ(v.ReadyTolerance, c.tolerance) << c.text;
    EXPECT_TRUE(v.errors.empty()) << c.text;
    // ASSERT rather than EXPECT, since warnings[0] is read below and must exist.
    ASSERT_EQ(v.warnings.size(), c.warned ? 1u : 0u) << c.text;
    if (c.warned) {
      EXPECT_NE(v.warnings[0].find("READY_TOLERANCE_SECONDS \"" + std::string(c.text) + "\""), std::string::npos);
      EXPECT_NE(v.warnings[0].find("using 5 s"), std::string::npos) << v.warnings[0];
    }
  }
  EXPECT_FALSE(Parse({{"KESTROM_ENABLED", "FALSE"}}).KestromEnabled);
  EXPECT_FALSE(Parse({{"KESTROM_ENABLED", "fAlSe"}}).KestromEnabled);
  // Only the words true and false are flags, so "0" does not switch this off and the default of
  // true stays.
  EXPECT_TRUE(Parse({{"KESTROM_ENABLED", "0"}}).KestromEnabled);
  EXPECT_TRUE(Parse({{"GRPC_ENABLED", "True"}}).GrpcEnabled);
  EXPECT_FALSE(Parse({{"GRPC_ENABLED", "yes"}}).GrpcEnabled);
  EXPECT_TRUE(Parse({{"CHEATS_ENABLED", "TRUE"}}).CheatsEnabled);
  EXPECT_EQ(Parse({{"GRPC_PORT", "5000"}}).GrpcPort, 5000);
  EXPECT_EQ(Parse({{"GRPC_PORT", "50.5"}}).GrpcPort, 3434);
  // All digits, but beyond 32 bits: the default is kept instead of a truncated number.
  EXPECT_EQ(Parse({{"GRPC_PORT", "99999999999"}}).GrpcPort, 3434);
}

// The port and a negative tolerance stop the server: each error names the
// variable and the value as given.
TEST(EnvironmentTest, APortOrToleranceTheServerCannotUseIsAnError) {
  // Both ends of the range are accepted, 0 included.
  EXPECT_EQ(Parse({{"SERVER_PORT", "0"}}).ServerPort, 0);
  EXPECT_EQ(Parse({{"SERVER_PORT", "65535"}}).ServerPort, 65535);
  EXPECT_TRUE(Parse({{"SERVER_PORT", "65535"}}).errors.empty());
  // "70000" and "-1" parse as integers and fail the range check; the other three fail in ParseInt.
  // Both routes give the same message.
  for (const char* port : {"70000", "-1", "80a", "", "8080 "}) {
    const EnvironmentValues v = Parse({{"SERVER_PORT", port}});
    ASSERT_EQ(v.errors.size(), 1u) << port;
    EXPECT_EQ(v.errors[0], "SERVER_PORT \"" + std::string(port) + "\" is not a UDP port (0 to 65535)");
  }
  const EnvironmentValues negative = Parse({{"READY_TOLERANCE_SECONDS", "-1.5"}});
  ASSERT_EQ(negative.errors.size(), 1u);
  EXPECT_EQ(negative.errors[0], "READY_TOLERANCE_SECONDS \"-1.5\" is negative");
  // A negative number does parse, so it takes the error branch and must not also be reported as
  // unreadable.
  EXPECT_TRUE(negative.warnings.empty());
}

TEST(EnvironmentTest, TextsTakeTheirDefaultOnlyWhenUnset) {
  // The empty STACK replaces "default", which shows that texts are tested for null and not for
  // emptiness.
  EnvironmentValues v = Parse({{"STACK", ""}, {"SERVER_ID", "match-3"}, {"MATCHMAKER_URL", "mm:1"}});
  EXPECT_EQ(v.Stack, "");
  EXPECT_EQ(v.ServerId, "match-3");
  EXPECT_EQ(v.MatchmakerUrl, "mm:1");
  // Either variable is enough by itself, so each is tried without the other.
  EXPECT_TRUE(Parse({{"NATS_URL", "nats://x:1"}}).ClusterConfigured);
  EXPECT_TRUE(Parse({{"ETCD_URL", "http://x:2"}}).ClusterConfigured);
}

}  // namespace
}  // namespace cv
