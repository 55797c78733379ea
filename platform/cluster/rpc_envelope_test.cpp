/*
 * Pins down the byte layout of the envelopes and the escaping of subjects. Round trips show that
 * encoder and decoder agree, fixed byte values show that the layout itself has not moved, and
 * truncated or unknown input must come back empty.
 */
#include "platform/cluster/rpc_envelope.h"

#include <gtest/gtest.h>

namespace cv::velmora {
namespace {

// Takes ints, so that numbers and characters can be mixed without a cast for each.
Bytes B(std::initializer_list<int> values) {
  Bytes bytes;
  for (int v : values) bytes.push_back(static_cast<std::uint8_t>(v));
  return bytes;
}

TEST(RpcEnvelope, RequestLayoutAndRoundTrip) {
  auto encoded = EncodeRequest("metagame.matchRemote.endMatch", B({0, 1, 255}));
  ASSERT_TRUE(encoded);
  // Three header bytes, 29 for the route text and three for the payload.
  ASSERT_EQ(encoded->size(), 3u + 29u + 3u);
  EXPECT_EQ((*encoded)[0], 1);   // version
  EXPECT_EQ((*encoded)[1], 0);   // route length, big-endian
  EXPECT_EQ((*encoded)[2], 29);
  auto decoded = DecodeRequest(*encoded);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->route, "metagame.matchRemote.endMatch");
  EXPECT_EQ(decoded->payload, B({0, 1, 255}));
}

TEST(RpcEnvelope, LongestRouteFitsAndLongerIsRefused) {
  // 0xffff is the largest value the two length bytes can hold; one more character must be refused,
  // not wrapped to a length of 0.
  std::string longest(0xffff, 'r');
  auto encoded = EncodeRequest(longest, {});
  ASSERT_TRUE(encoded);
  auto decoded = DecodeRequest(*encoded);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->route.size(), 0xffffu);
  EXPECT_TRUE(decoded->payload.empty());
  EXPECT_FALSE(EncodeRequest(longest + "r", {}));
  EXPECT_FALSE(EncodeRequest("", B({1})));
}

TEST(RpcEnvelope, MalformedRequestsAreRejected) {
  const std::vector<Bytes> cases = {
      {},                       // nothing
      B({1, 0}),                // no room for the length
      B({2, 0, 1, 'a'}),        // unknown version
      B({1, 0, 0}),             // empty route
      B({1, 0, 5, 'a', 'b'}),   // route cut short
  };
  for (const auto& bytes : cases) {
    // Prints the size, as the cases share one assertion; the two five-byte-or-less neighbours
    // still differ in length.
    EXPECT_FALSE(DecodeRequest(bytes)) << "case of " << bytes.size() << " bytes";
  }
}

TEST(RpcEnvelope, ReplyRoundTrips) {
  RpcReply ok;
  ok.ok = true;
  ok.payload = B({9, 8, 7});
  auto decodedOk = DecodeReply(EncodeReply(ok));
  ASSERT_TRUE(decodedOk);
  EXPECT_TRUE(decodedOk->ok);
  EXPECT_EQ(decodedOk->payload, ok.payload);

  // An empty success is a single status byte, which must not be taken for a missing reply.
  RpcReply emptyOk;
  emptyOk.ok = true;
  auto decodedEmpty = DecodeReply(EncodeReply(emptyOk));
  ASSERT_TRUE(decodedEmpty);
  EXPECT_TRUE(decodedEmpty->ok);
  EXPECT_TRUE(decodedEmpty->payload.empty());

  RpcReply failed;
  failed.code = "NOT_FOUND";
  failed.message = "no handler for route x";
  auto decodedFailed = DecodeReply(EncodeReply(failed));
  ASSERT_TRUE(decodedFailed);
  EXPECT_FALSE(decodedFailed->ok);
  EXPECT_EQ(decodedFailed->code, "NOT_FOUND");
  EXPECT_EQ(decodedFailed->message, "no handler for route x");
}

TEST(RpcEnvelope, MalformedRepliesAreRejected) {
  // In order: no status byte, an unknown status, half a length field, and a code of four bytes
  // with only one present.
  const std::vector<Bytes> cases = {{}, B({7}), B({1, 0}), B({1, 0, 4, 'a'})};
  for (const auto& bytes : cases) EXPECT_FALSE(DecodeReply(bytes)) << bytes.size() << " bytes";
}

TEST(RpcSubject, IdsNeverAddTokensOrWildcards) {
  EXPECT_EQ(RpcSubject("metagame-1_a"), "velmora.rpc.metagame-1_a");
  EXPECT_EQ(RpcSubject("a.b"), "velmora.rpc.a%2Eb");
  // Both NATS wildcards are escaped: '*' is 2A and '>' is 3E.
  EXPECT_EQ(RpcSubject("*>"), "velmora.rpc.%2A%3E");
  EXPECT_EQ(RpcSubject("a b"), "velmora.rpc.a%20b");
  EXPECT_EQ(RpcSubject(""), "velmora.rpc.%");
  // Escaping is one to one: ids that differ get different subjects.
  EXPECT_NE(RpcSubject("a.b"), RpcSubject("a%2Eb"));
}

}  // namespace
}  // namespace cv::velmora
