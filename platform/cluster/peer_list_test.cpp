/*
 * Checks which discovery events a PeerList keeps, how duplicates are counted, how peers are picked
 * and what a call does when there is none. The tests feed events directly, so no etcd or cluster
 * connection is needed. The last test covers the JSON text built from server type filters.
 */
#include "platform/cluster/peer_list.h"

#include <gtest/gtest.h>

#include <set>

namespace cv::velmora {
namespace {

// Fixes the type to "metagame", so that id and metadata alone decide the outcome.
Server Metagame(const std::string& id, const std::string& metadata) {
  return Server{id, "metagame", metadata, "host", 0};
}

constexpr auto Added = ServiceDiscoveryAction::ServerAdded;
constexpr auto Removed = ServiceDiscoveryAction::ServerRemoved;

TEST(PeerList, KeepsOnlyTheOwnTypeAndStack) {
  PeerList peers("metagame", "default");
  // Each row differs from an accepted server in one respect; the flag says whether it should be
  // kept.
  const std::vector<std::pair<Server, bool>> cases = {
      {Metagame("own", R"({"stack":"default"})"), true},
      {Metagame("extra-fields", R"({"stack":"default","region":"na"})"), true},
      {Metagame("other-stack", R"({"stack":"blue"})"), false},
      {Metagame("no-stack", R"({})"), false},
      {Metagame("stack-not-text", R"({"stack":1})"), false},
      {Metagame("unparsable", R"({"stack":)"), false},
      {Metagame("not-an-object", R"("default")"), false},
      {Server{"other-type", "game", R"({"stack":"default"})", "", 0}, false},
  };
  for (const auto& [server, kept] : cases) peers.HandleServiceDiscovered(Added, server);
  std::vector<std::string> expected;
  for (const auto& [server, kept] : cases) {
    if (kept) expected.push_back(server.id);
  }
  // Compares the order too, since ids are appended as they are announced.
  EXPECT_EQ(peers.Peers(), expected);
}

TEST(PeerList, AServerAnnouncedTwiceStaysUntilRemovedTwice) {
  PeerList peers("metagame", "default");
  auto a = Metagame("a", R"({"stack":"default"})");
  auto b = Metagame("b", R"({"stack":"default"})");
  peers.HandleServiceDiscovered(Added, a);
  peers.HandleServiceDiscovered(Added, b);
  peers.HandleServiceDiscovered(Added, a);
  EXPECT_EQ(peers.Peers(), (std::vector<std::string>{"a", "b", "a"}));
  peers.HandleServiceDiscovered(Removed, a);
  // Removal drops the first "a", so {a, b, a} becomes {b, a} and not {a, b}.
  EXPECT_EQ(peers.Peers(), (std::vector<std::string>{"b", "a"}));
  // Removing an unknown id must leave the list alone.
  peers.HandleServiceDiscovered(Removed, Metagame("never-added", R"({"stack":"default"})"));
  peers.HandleServiceDiscovered(Removed, a);
  EXPECT_EQ(peers.Peers(), (std::vector<std::string>{"b"}));
}

TEST(PeerList, PicksAmongAllEntries) {
  PeerList peers("metagame", "default");
  EXPECT_FALSE(peers.Pick());
  peers.HandleServiceDiscovered(Added, Metagame("only", R"({"stack":"default"})"));
  for (int i = 0; i < 20; ++i) EXPECT_EQ(peers.Pick(), "only");
  peers.HandleServiceDiscovered(Added, Metagame("second", R"({"stack":"default"})"));
  std::set<std::string> seen;
  // Stops as soon as both ids were seen. With two equally likely entries, 200 picks all giving the
  // same id has a chance of 2 to the power of -199, so a failure here points at the picking.
  for (int i = 0; i < 200 && seen.size() < 2; ++i) seen.insert(*peers.Pick());
  EXPECT_EQ(seen.size(), 2u);
}

TEST(PeerList, WithNoPeerTheCallFailsBeforeAnythingIsSent) {
  PeerList peers("metagame", "default");
  VelmoraCluster notJoined;  // a call that got through would fail differently
  std::optional<RpcResult> result;
  // The callback captures result by reference, which works because it must run before Rpc returns.
  peers.Rpc(notJoined, "matchRemote", "getMatchInfo", {1, 2}, [&](RpcResult r) { result = std::move(r); });
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->ok);
  EXPECT_EQ(result->error, "No metagame servers available");
}

TEST(ServerTypeFilters, SerializesAsAJsonArray) {
  EXPECT_EQ(SerializeServerTypeFilters({"metagame"}), R"(["metagame"])");
  try {
    // The bytes ff and fe never occur in UTF-8, so this text cannot be written as JSON.
    SerializeServerTypeFilters({std::string("\xff\xfe")});
    FAIL() << "invalid UTF-8 was serialised";
  } catch (const ClusterError& e) {
    // rfind from position 0 tests for a prefix; the rest of the message is left open.
    EXPECT_EQ(std::string(e.what()).rfind("Failed to serialize serverTypeFilters: ", 0), 0u) << e.what();
  }
}

}  // namespace
}  // namespace cv::velmora
