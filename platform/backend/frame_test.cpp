/*
 * Checks the wire format in both directions: the exact bytes of one request, reassembly from
 * single-byte reads, refusal of bad headers and short payloads, and detection of a stream cut off
 * inside a frame. Encoders and decoders also run against each other, so a field changed on one
 * side alone shows up.
 */
#include "platform/backend/frame.h"

#include <gtest/gtest.h>

namespace cv {
namespace {

TEST(FrameTest, WorkedExampleAndRoundTripAcrossSplitReads) {
  std::string bytes = EncodeFrame(FrameType::Request, EncodeRequest(1, "a.b.c", "null"));
  // Type 04 and length 0F, then 15 payload bytes. Fixed bytes catch a change made to encoder and
  // decoder alike, which a round trip would miss.
  const unsigned char expected[] = {0x04, 0, 0, 0, 0x0F, 0, 0, 0, 1, 0, 5, 'a', '.', 'b', '.', 'c', 'n', 'u', 'l', 'l'};
  ASSERT_EQ(bytes, std::string(reinterpret_cast<const char*>(expected), sizeof expected));

  std::string stream = bytes + EncodeFrame(FrameType::Push, EncodePush("client.x.y", "\x01\x02"));
  FrameReader reader;
  std::vector<Frame> frames;
  std::string error;
  // One byte at a time: frames appear only once whole.
  for (char c : stream) ASSERT_TRUE(reader.Feed(std::string_view(&c, 1), frames, error));
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_FALSE(reader.HasPartialFrame());
  RequestFrame request;
  ASSERT_TRUE(DecodeRequest(frames[0].payload, request));
  EXPECT_EQ(request.id, 1u);
  EXPECT_EQ(request.route, "a.b.c");
  EXPECT_EQ(request.body, "null");
  PushFrame push;
  ASSERT_TRUE(DecodePush(frames[1].payload, push));
  EXPECT_EQ(push.route, "client.x.y");
  EXPECT_EQ(push.body, "\x01\x02");
}

TEST(FrameTest, BrokenStreamsStopTheReader) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  };
  // The explicit length 5 is needed because the literals hold zero bytes, where the string would
  // otherwise end. In the last case type 5 is known, so only the length 0x7FFFFFFF can fail it.
  const Case cases[] = {
      {"unknown type", std::string("\x09\x00\x00\x00\x00", 5), "unknown frame type 9"},
      {"type zero", std::string("\x00\x00\x00\x00\x00", 5), "unknown frame type 0"},
      {"too long", std::string("\x05\x7F\xFF\xFF\xFF", 5), "exceeds the limit"},
  };
  for (const auto& c : cases) {
    // Each case gets its own reader, as a broken one would refuse the next case whatever its
    // bytes.
    FrameReader reader(1024);
    std::vector<Frame> frames;
    std::string error;
    EXPECT_FALSE(reader.Feed(c.bytes, frames, error)) << c.name;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    // Once broken it stays broken, even for a good frame.
    EXPECT_FALSE(reader.Feed(EncodeFrame(FrameType::Heartbeat, ""), frames, error)) << c.name;
    EXPECT_TRUE(frames.empty()) << c.name;
  }
}

TEST(FrameTest, PayloadsTooShortForTheirFieldsAreRefused) {
  RequestFrame request;
  ResponseFrame response;
  PushFrame push;
  HelloOk hello;
  EXPECT_FALSE(DecodeRequest(std::string("\x00\x00\x00\x01\x00", 5), request));
  // The literal is split so that the hex escape ends at 09; joined, a, b and c would count as
  // further hex digits.
  EXPECT_FALSE(DecodeRequest(std::string("\x00\x00\x00\x01\x00\x09" "abc", 9), request));  // route runs past the end
  EXPECT_FALSE(DecodeResponse(std::string("\x00\x00\x00\x01", 4), response));
  EXPECT_FALSE(DecodeResponse(std::string("\x00\x00\x00\x01\x07", 5), response));  // status out of range
  EXPECT_FALSE(DecodePush(std::string("\x00", 1), push));
  EXPECT_FALSE(DecodeHelloOk(std::string("\x01\x00\x00", 3), hello));
  EXPECT_FALSE(DecodeHelloOk(std::string("\x05\x00\x00\x00\x00", 5), hello));  // no such serializer

  ASSERT_TRUE(DecodeHelloOk(EncodeHelloOk({1, 15000}), hello));
  EXPECT_EQ(hello.serializer, 1);
  EXPECT_EQ(hello.heartbeatMs, 15000u);
  // These id bytes are all above 0x7F, so the id would come back changed if decoding sign-extended
  // them.
  ASSERT_TRUE(DecodeResponse(EncodeResponse(0xA1B2C3D4, true, "err"), response));
  EXPECT_EQ(response.id, 0xA1B2C3D4u);
  EXPECT_TRUE(response.isError);
  EXPECT_EQ(response.body, "err");
}

TEST(FrameTest, AnUnfinishedFrameIsReportedAsPartial) {
  FrameReader reader;
  std::vector<Frame> frames;
  std::string error;
  std::string whole = EncodeFrame(FrameType::Kick, "bye");
  // The whole frame is 5 + 3 = 8 bytes; the first 6 hold the header and one letter.
  ASSERT_TRUE(reader.Feed(whole.substr(0, 6), frames, error));
  EXPECT_TRUE(frames.empty());
  EXPECT_TRUE(reader.HasPartialFrame());
}

}  // namespace
}  // namespace cv
