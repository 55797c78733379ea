/*
 * Checks the base64 helpers on their own, then runs the client against an etcd that the fixture
 * starts for each test. Those tests cover prefix bounds, keys that vanish with their lease, and
 * moving on to a second endpoint. The last test needs no etcd: it uses a dead port and an empty
 * endpoint list to check how failures are reported.
 */
#include "platform/cluster/etcd_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/net/url.h"
#include "platform/testing/cluster_ports.h"
#include "platform/testing/etcd_fixture.h"

namespace cv::velmora {
namespace {

TEST(Base64, RoundTripsEveryLengthAndByte) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  for (std::size_t length = 0; length <= 7; ++length) {
    // Lengths 0 to 7 pass through each padding case more than once. The slices end at byte 249, so
    // length 7 takes 243 to 249, values that are negative where char is signed.
    std::string bytes = all.substr(250 - length, length);
    auto decoded = Base64Decode(Base64Encode(bytes));
    ASSERT_TRUE(decoded) << length;
    EXPECT_EQ(*decoded, bytes);
  }
  EXPECT_EQ(Base64Encode("cor-vantis/"), "Y29yLXZhbnRpcy8=");
  EXPECT_EQ(Base64Decode(Base64Encode(all)), all);
}

TEST(Base64, RejectsMalformedText) {
  // In order: a length that is no multiple of four, data after padding, too much padding,
  // characters outside the alphabet, and padding in the middle.
  for (const char* text : {"abc", "ab=c", "a===", "@@@@", "Zg==Zg=="}) {
    EXPECT_FALSE(Base64Decode(text)) << text;
  }
}

class EtcdClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // A fatal failure in SetUp keeps the test body from running without a server.
    ASSERT_TRUE(etcd_.Start(&error)) << error;
  }
  cluster_testing::EtcdFixture etcd_;
};

TEST_F(EtcdClientTest, PutRangeDeleteUnderAPrefix) {
  EtcdClient client(etcd_.Url());
  ASSERT_TRUE(client.Put("cor-vantis/servers/metagame/a", "one")) << client.LastError();
  ASSERT_TRUE(client.Put("cor-vantis/servers/metagame/b", std::string("t\0o", 3))) << client.LastError();
  // '0' is the byte after '/', so this key is exactly the exclusive end of the range for
  // "cor-vantis/". It would be listed if the bound were inclusive.
  ASSERT_TRUE(client.Put("cor-vantis0", "outside the prefix"));
  ASSERT_TRUE(client.Put("other/x", "outside"));

  auto listed = client.RangePrefix("cor-vantis/");
  ASSERT_TRUE(listed) << client.LastError();
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].key, "cor-vantis/servers/metagame/a");
  EXPECT_EQ((*listed)[0].value, "one");
  EXPECT_EQ((*listed)[1].value, std::string("t\0o", 3));

  ASSERT_TRUE(client.Delete("cor-vantis/servers/metagame/a"));
  listed = client.RangePrefix("cor-vantis/");
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  auto none = client.RangePrefix("nothing-here/");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST_F(EtcdClientTest, KeysBoundToALeaseGoWithIt) {
  EtcdClient client(etcd_.Url());
  auto lease = client.GrantLease(30);
  ASSERT_TRUE(lease) << client.LastError();
  ASSERT_TRUE(client.Put("p/revoked", "x", *lease));
  auto ttl = client.KeepAlive(*lease);
  ASSERT_TRUE(ttl) << client.LastError();
  EXPECT_GT(*ttl, 0);

  ASSERT_TRUE(client.RevokeLease(*lease));
  EXPECT_TRUE(client.RangePrefix("p/")->empty());
  // A revoked lease is reported as gone, not as a transport failure.
  auto after = client.KeepAlive(*lease);
  ASSERT_TRUE(after) << client.LastError();
  EXPECT_EQ(*after, 0);

  auto shortLease = client.GrantLease(1);
  ASSERT_TRUE(shortLease);
  ASSERT_TRUE(client.Put("p/expires", "x", *shortLease));
  // etcd removes expired keys some time after the TTL runs out, so the test polls for up to 5
  // seconds instead of sleeping for exactly one.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!client.RangePrefix("p/")->empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(client.RangePrefix("p/")->empty()) << "the key outlived its lease";
}

TEST_F(EtcdClientTest, FallsBackToTheNextEndpoint) {
  int dead = cluster_testing::FreeLoopbackPorts(1)[0];
  // The space after the comma and the closing slash test the trimming; the second endpoint must
  // come out equal to Url().
  EtcdClient client("http://127.0.0.1:" + std::to_string(dead) + ", " + etcd_.Url() + "/", 1000);
  ASSERT_EQ(client.Endpoints().size(), 2u);
  EXPECT_EQ(client.Endpoints()[1], etcd_.Url());
  // Put fails on the dead port and moves to the live endpoint; RangePrefix then starts there.
  EXPECT_TRUE(client.Put("k", "v")) << client.LastError();
  EXPECT_TRUE(client.RangePrefix("k")) << client.LastError();
}

TEST(EtcdClient, UnreachableEtcdIsAnErrorNotACrash) {
  int dead = cluster_testing::FreeLoopbackPorts(1)[0];
  EtcdClient client("http://127.0.0.1:" + std::to_string(dead), 500);
  EXPECT_FALSE(client.GrantLease(5));
  EXPECT_NE(client.LastError().find("127.0.0.1"), std::string::npos) << client.LastError();
  EXPECT_FALSE(client.RangePrefix("x"));
  EtcdClient none("");
  EXPECT_FALSE(none.Put("k", "v"));
  EXPECT_EQ(none.LastError(), "no etcd endpoint configured");
}

}  // namespace
}  // namespace cv::velmora
