/*
 * Checks the packet classes and MqttPayload against literal bytes. Two tables drive most of it:
 * one builds packets, serialises them and compares the output, the other parses bytes through
 * MessageFactory and checks either the fields or the error text. Bytes are written as spaced hex,
 * which Hex turns into raw bytes and ToHex turns back for comparison. The other tests cover length
 * encoding, packet boundaries, the size limit and operations a packet refuses.
 */
#include "chat/mqtt/mqtt_messages.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "chat/mqtt/mqtt_errors.h"

namespace cv::mqtt {
namespace {

// Takes two digits at a time within each group, so 0006 and 00 06 give the same two bytes. An odd
// last digit is dropped, and a pair such as ZZ makes stoi throw.
std::string Hex(const std::string& spaced) {
  std::string bytes;
  std::istringstream in(spaced);
  std::string group;
  while (in >> group) {
    for (std::size_t i = 0; i + 1 < group.size(); i += 2) {
      bytes.push_back(static_cast<char>(std::stoi(group.substr(i, 2), nullptr, 16)));
    }
  }
  return bytes;
}

std::string ToHex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: a plain char holding C3 may be negative, and c >> 4 would then
  // index before the start of digits.
  for (unsigned char c : bytes) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// Brings freely grouped hex into ToHex's layout, one space between bytes, so that expected and
// actual output compare as text.
std::string Spaced(const std::string& hex) { return ToHex(Hex(hex)); }

Bytes B(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Takes the header byte off first, because CreateMessage expects the stream to stand at the
// remaining length.
std::shared_ptr<MqttMessage> Decode(std::istream& in, std::size_t max = kDefaultMaxPacketSize) {
  int header = in.get();
  return MessageFactory::CreateMessage(in, static_cast<std::uint8_t>(header), max);
}

struct EncodeCase {
  const char* name;
  std::function<std::shared_ptr<MqttMessage>()> make;
  const char* bytes;
};

// The CONNECT cases pin down which fields are present: with names "c", "u" and "p" the flags are
// 80 + 40 + 02 = C2, while a blank user name leaves only 02 and drops the password as well.
TEST(MqttPacketCodec, WritesEachPacketAsTheWireHasIt) {
  const EncodeCase cases[] = {
      {"connect with one-letter names",
       [] { return std::make_shared<MqttConnectMessage>("c", "u", "p", 30, true); },
       "10 15 0006 4D5149736470 03 C2 001E 0001 63 0001 75 0001 70"},
      {"connect whose user name is only spaces",
       [] { return std::make_shared<MqttConnectMessage>("c", "   ", "p", 30, true); },
       "10 0F 0006 4D5149736470 03 02 001E 0001 63"},
      {"connect with a password but no user name",
       [] { return std::make_shared<MqttConnectMessage>("c", "", "p", 30, false); },
       "10 0F 0006 4D5149736470 03 00 001E 0001 63"},
      {"connect with a retained QoS 1 will",
       [] { return std::make_shared<MqttConnectMessage>("c", "", "", 30, "w", B("m"), QoS::AtLeastOnce, true, true); },
       "10 15 0006 4D5149736470 03 2E 001E 0001 63 0001 77 0001 6D"},
      {"QoS 0 publish has no identifier",
       [] { return std::make_shared<MqttPublishMessage>(4, "a/b", B("hi"), QoS::BestEfforts, false); },
       "30 07 0003 612F62 6869"},
      {"retained QoS 1 publish has it after the topic",
       [] { return std::make_shared<MqttPublishMessage>(10, "a/b", B("hi"), QoS::AtLeastOnce, true); },
       "33 09 0003 612F62 000A 6869"},
      {"a resend carries DUP",
       [] {
         // The flag is not a constructor argument, so it is set afterwards: 30 + 08 for DUP + 02
         // for QoS 1 gives 3A.
         auto m = std::make_shared<MqttPublishMessage>(10, "a", B(""), QoS::AtLeastOnce, false);
         m->SetDuplicate(true);
         return m;
       },
       "3A 05 0001 61 000A"},
      {"non-ASCII topic counts UTF-8 bytes",
       [] { return std::make_shared<MqttPublishMessage>(1, "\xC3\xA9t\xC3\xA9", B("x"), QoS::BestEfforts, false); },
       "30 08 0005 C3A974C3A9 78"},
      {"puback", [] { return std::make_shared<MqttPubackMessage>(7); }, "40 02 0007"},
      {"pubrec", [] { return std::make_shared<MqttPubrecMessage>(7); }, "50 02 0007"},
      {"pubrel is QoS 1", [] { return std::make_shared<MqttPubrelMessage>(7); }, "62 02 0007"},
      {"pubcomp", [] { return std::make_shared<MqttPubcompMessage>(7); }, "70 02 0007"},
      {"subscribe, two topics",
       [] {
         return std::make_shared<MqttSubscribeMessage>(
             1, std::vector<Subscription>{{"a", QoS::AtLeastOnce}, {"bc", QoS::BestEfforts}});
       },
       "82 0B 0001 0001 61 01 0002 6263 00"},
      {"unsubscribe", [] { return std::make_shared<MqttUnsubscribeMessage>(2, std::vector<std::string>{"a"}); },
       "A2 05 0002 0001 61"},
      {"connack", [] { return std::make_shared<MqttConnackMessage>(MqttConnectionResponse::NotAuthorized); },
       "20 02 00 05"},
      {"pingreq", [] { return std::make_shared<MqttPingReqMessage>(); }, "C0 00"},
      {"pingresp", [] { return std::make_shared<MqttPingRespMessage>(); }, "D0 00"},
      {"disconnect", [] { return std::make_shared<MqttDisconnectMessage>(); }, "E0 00"},
  };
  for (const auto& c : cases) {
    auto message = c.make();
    std::ostringstream out;
    message->Serialise(out);
    EXPECT_EQ(ToHex(out.str()), Spaced(c.bytes)) << c.name;
    // The stored length must agree with the bytes written: one header byte, the length field and
    // the remaining length. The field is one byte up to 127 and two up to 16383; a longer case
    // would need this sum extended.
    EXPECT_EQ(static_cast<std::size_t>(message->VariableHeaderLength()) + 1 +
                  (message->VariableHeaderLength() > 127 ? 2 : 1),
              out.str().size())
        << c.name;
  }
}

// The values sit where the field grows: 127 still fits one byte, 128 needs two, 16384 needs three,
// and 268435455 is the largest that four can hold.
TEST(MqttPacketCodec, RemainingLengthsEncodeAndDecodeBack) {
  const std::pair<std::int32_t, const char*> cases[] = {
      {0, "00"},       {127, "7F"},         {128, "80 01"},         {16383, "FF 7F"},
      {16384, "80 80 01"}, {2097151, "FF FF 7F"}, {268435455, "FF FF FF 7F"},
  };
  for (const auto& [length, bytes] : cases) {
    std::ostringstream out;
    MqttMessage::EncodeVariableHeaderLength(out, length);
    EXPECT_EQ(ToHex(out.str()), Spaced(bytes)) << length;
    std::istringstream in(out.str());
    EXPECT_EQ(MqttMessage::DecodeVariableHeaderLength(in), length);
  }
}

struct DecodeCase {
  const char* name;
  const char* bytes;
  const char* error;  // empty: decodes
  // Null in the cases that must fail. For DISCONNECT it is called with a null message, so a check
  // must not assume a packet.
  std::function<void(const MqttMessage*)> check;
};

// Two kinds of short packet are told apart. A cut one announces more bytes than the stream holds;
// a malformed one has fields that run past the announced length, as in 30 03 0005, where 3 bytes
// are announced and the topic needs 2 + 5 = 7.
TEST(MqttPacketCodec, ReadsWhatABrokerSendsAndFailsOnWhatItCannotRead) {
  auto publish = [](const MqttMessage* m) { return dynamic_cast<const MqttPublishMessage*>(m); };
  const DecodeCase cases[] = {
      {"connack refused", "20 02 00 04", "",
       [](const MqttMessage* m) {
         EXPECT_EQ(dynamic_cast<const MqttConnackMessage*>(m)->Response(),
                   MqttConnectionResponse::BadUsernameOrPassword);
       }},
      {"QoS 0 publish with an empty payload", "30 05 0003 612F62", "",
       [&](const MqttMessage* m) {
         // Leaves this check on a wrong type, since the lines below dereference the result of the
         // cast.
         ASSERT_TRUE(publish(m));
         EXPECT_EQ(publish(m)->Topic(), "a/b");
         EXPECT_TRUE(publish(m)->PayloadBytes().empty());
       }},
      {"retained QoS 1 publish", "33 08 0003 612F62 0005 7A", "",
       [&](const MqttMessage* m) {
         EXPECT_EQ(m->MessageID(), 5);
         EXPECT_TRUE(m->Retained());
         EXPECT_EQ(m->QualityOfService(), QoS::AtLeastOnce);
         EXPECT_EQ(publish(m)->Payload().ToString(), "z");
       }},
      {"non-ASCII topic", "30 05 0002 C3A9 21", "",
       [&](const MqttMessage* m) {
         EXPECT_EQ(publish(m)->Topic(), "\xC3\xA9");
         EXPECT_EQ(publish(m)->Payload().ToString(), "!");
       }},
      {"suback for two topics", "90 04 0001 01 00", "",
       [](const MqttMessage* m) {
         auto* ack = dynamic_cast<const MqttSubackMessage*>(m);
         EXPECT_EQ(ack->AckID(), 1);
         EXPECT_EQ(ack->GrantedQoS(), (std::vector<QoS>{QoS::AtLeastOnce, QoS::BestEfforts}));
       }},
      {"unsuback", "B0 02 0009", "",
       [](const MqttMessage* m) { EXPECT_EQ(dynamic_cast<const MqttUnsubackMessage*>(m)->AckID(), 9); }},
      {"pubrel", "62 02 0003", "",
       [](const MqttMessage* m) {
         EXPECT_EQ(dynamic_cast<const MqttPubrelMessage*>(m)->AckID(), 3);
         // QoSManager tests for the acknowledge base first, so a PUBREL that matched it would
         // remove a table entry instead of being answered with PUBCOMP.
         EXPECT_EQ(dynamic_cast<const MqttAcknowledgeMessage*>(m), nullptr);
       }},
      {"pingresp", "D0 00", "", [](const MqttMessage* m) { EXPECT_EQ(m->MsgType(), MessageType::PINGRESP); }},
      {"disconnect yields no packet", "E0 00", "", [](const MqttMessage* m) { EXPECT_EQ(m, nullptr); }},
      {"suback cut after one granted QoS", "90 04 0001 01", "Failed to read byte from stream", nullptr},
      {"publish cut in its body", "30 0A 0003 612F62 6869", "End of stream reached whilst filling buffer", nullptr},
      {"subscribe", "82 05 0001 0001 61", "Unsupported Message Type", nullptr},
      {"connect", "10 00", "Unsupported Message Type", nullptr},
      {"unsubscribe", "A2 00", "Unsupported Message Type", nullptr},
      {"type 0", "00 00", "Unsupported Message Type", nullptr},
      {"type 15", "F0 00", "Unsupported Message Type", nullptr},
      {"topic past the remaining length", "30 03 0005 6162636465", "Malformed packet", nullptr},
      {"identifier past the remaining length", "32 04 0002 6162 0001", "Malformed packet", nullptr},
      {"connack shorter than its body", "20 01 00 00", "Malformed packet", nullptr},
      {"suback without its identifier", "90 01 00", "Malformed packet", nullptr},
      {"remaining length above the maximum", "30 FF FF FF 7F", "above the maximum", nullptr},
      {"remaining length of five bytes", "30 80 80 80 80 01", "four bytes", nullptr},
  };
  for (const auto& c : cases) {
    std::istringstream in(Hex(c.bytes));
    try {
      auto message = Decode(in);
      // Reached only when nothing was thrown, so a case that expects an error fails here.
      EXPECT_STREQ(c.error, "") << c.name << " decoded";
      if (c.check) c.check(message.get());
    } catch (const std::exception& e) {
      // Needed beside the search below: an empty expected text is found in any message, so an
      // unexpected exception would otherwise pass.
      EXPECT_NE(c.error[0], '\0') << c.name << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

TEST(MqttPacketCodec, EachPacketConsumesExactlyItsOwnBytes) {
  // A PINGREQ's length byte, and the unread rest of a longer acknowledgement,
  // are consumed, so the next packet starts at its own header.
  std::istringstream in(Hex("C0 00 40 03 0001 FF 30 03 0001 61 D0 00"));
  EXPECT_EQ(Decode(in)->MsgType(), MessageType::PINGREQ);
  // The length is 3 and the identifier takes 2, which leaves FF. Were that byte left in the
  // stream, the next Decode would take it for a header of type 15.
  auto ack = Decode(in);
  EXPECT_EQ(dynamic_cast<MqttPubackMessage*>(ack.get())->AckID(), 1);
  EXPECT_EQ(dynamic_cast<MqttPublishMessage*>(Decode(in).get())->Topic(), "a");
  EXPECT_EQ(Decode(in)->MsgType(), MessageType::PINGRESP);
}

TEST(MqttPacketCodec, AMaximumBelowTheDefaultIsHeld) {
  // The packet announces 2 + 1 + 3 = 6 bytes, so a maximum of 5 refuses it and 6 takes it: the
  // limit itself is allowed.
  std::istringstream in(Hex("30 06 0001 61 616263"));
  EXPECT_THROW(Decode(in, 5), MqttException);
  std::istringstream fits(Hex("30 06 0001 61 616263"));
  EXPECT_EQ(dynamic_cast<MqttPublishMessage*>(Decode(fits, 6).get())->Payload().ToString(), "abc");
}

TEST(MqttPacketCodec, OperationsAPacketDoesNotSupportFailWithTheirMessages) {
  // SUBACK cannot be built from values, so one is decoded to have something to serialise.
  std::istringstream suback(Hex("90 02 0001"));
  auto ack = Decode(suback);
  std::ostringstream out;
  std::istringstream empty;
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* message;
  };
  const Case cases[] = {
      {"suback cannot be sent", [&] { ack->Serialise(out); }, "Protocol does not support sending this message type"},
      {"disconnect cannot be read", [&] { MqttDisconnectMessage().ConstructFromStream(empty); },
       "Protocol does not support receiving DISCONNECT message"},
      {"unsubscribe cannot be read", [&] { MqttUnsubscribeMessage(1, {}).ConstructFromStream(empty); },
       "Protocol does not support recieving UNSUBSCRIBE messages"},
      {"connect cannot be read", [&] { MqttConnectMessage("c", "", "", 1, true).ConstructFromStream(empty); },
       "The method or operation is not implemented."},
      {"subscribe cannot be read", [&] { MqttSubscribeMessage(1, {}).ConstructFromStream(empty); },
       "The method or operation is not implemented."},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.name << " did not fail";
    } catch (const std::exception& e) {
      // Compares the whole text, spelling included, so a reworded error in the packet classes has
      // to be changed here too.
      EXPECT_STREQ(e.what(), c.message) << c.name;
    }
  }
}

TEST(MqttPayload, ReadsFromItsOffsetAndConvertsToAndFromText) {
  MqttPayload payload(B("hello"), 2);
  EXPECT_EQ(payload.TrimmedBuffer(), B("llo"));
  EXPECT_EQ(payload.ToString(), "llo");
  // An offset equal to the size leaves no bytes, and the result is an empty buffer.
  EXPECT_TRUE(MqttPayload(B("hi"), 2).TrimmedBuffer().empty());
  // The cast selects the constructor that takes a C string, where null counts as empty text.
  EXPECT_EQ(MqttPayload(static_cast<const char*>(nullptr)).ToString(), "");
  // The initialisation goes through the implicit conversion to std::string, and the two UTF-8
  // bytes come back unchanged.
  std::string text = MqttPayload("\xC3\xA9");
  EXPECT_EQ(text, "\xC3\xA9");
}

}  // namespace
}  // namespace cv::mqtt
