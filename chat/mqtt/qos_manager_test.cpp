/*
 * Exercises the QoS bookkeeping without a broker, a resend thread or real time. A recorder takes
 * the stream manager's place, a clock moved by hand supplies the time, and the scans are called
 * from the tests. Outgoing packets go through the recorder, which registers them with the manager
 * before it keeps their bytes; incoming ones are passed straight to ProcessReceivedMessage. The
 * tests then look at the bytes sent, the packets handed on and the number still waiting.
 */
#include "chat/mqtt/qos_manager.h"

#include <gtest/gtest.h>

#include "chat/mqtt/mqtt_errors.h"
#include "chat/mqtt/testing/capture_log.h"
#include "chat/mqtt/testing/manual_mqtt_clock.h"

namespace cv::mqtt {
namespace {

using namespace std::chrono_literals;

// Stands where the stream manager stands: keeps what is sent, in order.
class RecordingSender final : public IPacketSender {
 public:
  explicit RecordingSender(QoSManager& qos) : qos_(qos) {}
  bool SendMessage(const std::shared_ptr<MqttMessage>& message) override {
    // Registration comes first, as in StreamManager::SendMessage, so a packet the manager refuses
    // is not recorded as sent. Resends come through here too.
    qos_.ProcessSentMessage(message);
    sent.push_back(message->Encode());
    return true;
  }
  void Shutdown() override {
    ++shutdowns;
    // Unlike StreamManager::Shutdown this passes no null packet to the manager, so handedOn is not
    // changed by it.
    qos_.SetRunning(false);
  }
  std::vector<std::string> sent;
  int shutdowns = 0;

 private:
  QoSManager& qos_;
};

// Taking ints lets a test list zero bytes and values above 0x7F without casts.
std::string Packet(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

class MqttAcknowledgements : public ::testing::Test {
 protected:
  MqttAcknowledgements() {
    qos.SetMessageReceived([this](const void*, const MqttMessageReceivedEventArgs& e) { handedOn.push_back(e.Message); });
    qos.SetStreamManager(&sender);
  }

  // Scans every 2 s of the clock, as the resend thread does, for `seconds`.
  void RunScans(int seconds) {
    // The clock moves before each scan: RunScans(4) scans at 2 s and 4 s from now. An odd number
    // is rounded up to the next whole step.
    for (int t = 0; t < seconds; t += 2) {
      clock->Advance(2s);
      qos.ScanForResends();
    }
  }

  std::shared_ptr<testing::ManualMqttClock> clock = std::make_shared<testing::ManualMqttClock>();
  // The order of these members matters: qos takes the clock, and sender binds to qos. The false
  // leaves the scans to RunScans.
  QoSManager qos{nullptr, clock, false};
  RecordingSender sender{qos};
  std::vector<std::shared_ptr<MqttMessage>> handedOn;
};

TEST_F(MqttAcknowledgements, AnUnansweredQoS1PublishIsResentWithDupUntilItsPuback) {
  sender.SendMessage(std::make_shared<MqttPublishMessage>(9, "a", Bytes{}, QoS::AtLeastOnce, false));
  // With the default interval of 5000 ms the scans at 2 s and 4 s find nothing due; the one at 6 s
  // is the first past it.
  RunScans(4);
  EXPECT_EQ(sender.sent.size(), 1u) << "nothing before 5 s";
  RunScans(2);  // the scan at 6 s
  ASSERT_EQ(sender.sent.size(), 2u);
  // 0x3A is PUBLISH 0x30 with DUP 0x08 and QoS 1 as 0x02. The length 5 is two bytes of topic
  // length, one of topic and two of identifier.
  EXPECT_EQ(sender.sent[1], Packet({0x3A, 5, 0, 1, 'a', 0, 9})) << "DUP, same identifier";
  // The interval counts anew from the resend at 6 s, so 8 s and 10 s are too early and 12 s is
  // due.
  RunScans(4);
  EXPECT_EQ(sender.sent.size(), 2u);
  RunScans(2);  // 6 s after the first resend
  EXPECT_EQ(sender.sent.size(), 3u);
  EXPECT_EQ(qos.WaitingCount(), 1u) << "a resend is not kept twice";

  qos.ProcessReceivedMessage(std::make_shared<MqttPubackMessage>(9));
  RunScans(20);
  EXPECT_EQ(sender.sent.size(), 3u);
  EXPECT_EQ(qos.WaitingCount(), 0u);
  EXPECT_EQ(handedOn.size(), 1u);
}

TEST_F(MqttAcknowledgements, APubackBeforeTheFirstResendStopsEveryResend) {
  sender.SendMessage(std::make_shared<MqttSubscribeMessage>(3, std::vector<Subscription>{{"a", QoS::BestEfforts}}));
  RunScans(4);
  // The PUBACK settles a SUBSCRIBE here: the matching identifier is enough.
  qos.ProcessReceivedMessage(std::make_shared<MqttPubackMessage>(3));
  RunScans(30);
  EXPECT_EQ(sender.sent.size(), 1u);
}

TEST_F(MqttAcknowledgements, QoS0AndDuplicatePacketsAreNotKept) {
  sender.SendMessage(std::make_shared<MqttPublishMessage>(1, "a", Bytes{}, QoS::BestEfforts, false));
  auto resent = std::make_shared<MqttPublishMessage>(2, "a", Bytes{}, QoS::AtLeastOnce, false);
  // The DUP mark tells the manager that this is a repeat, so it goes out but is not kept for
  // resending.
  resent->SetDuplicate(true);
  sender.SendMessage(resent);
  EXPECT_EQ(qos.WaitingCount(), 0u);
  RunScans(10);
  EXPECT_EQ(sender.sent.size(), 2u);
}

TEST_F(MqttAcknowledgements, ThreeUnansweredResendsLoseTheConnection) {
  testing::CaptureLog log;
  sender.SendMessage(std::make_shared<MqttPublishMessage>(5, "a", Bytes{}, QoS::AtLeastOnce, false));
  // The packet goes out at 0 s and its resends at 6, 12 and 18 s, which uses up the three allowed.
  RunScans(18);
  EXPECT_EQ(sender.sent.size(), 4u) << "the packet and three resends";
  EXPECT_EQ(sender.shutdowns, 0);
  // The next due scan, at 24 s, finds no resend left and shuts the connection down instead of
  // sending.
  RunScans(6);
  EXPECT_EQ(sender.shutdowns, 1);
  EXPECT_EQ(sender.sent.size(), 4u);
  EXPECT_TRUE(log.Has(LogLevel::ERROR, "No acknowledgement for message 5 after 3 resends"));
}

TEST_F(MqttAcknowledgements, ARejectedIncomingQoS1PublishIsNotAcknowledgedAndItsRedeliveryIsFresh) {
  auto incoming = [] { return std::make_shared<MqttPublishMessage>(12, "a", Bytes{'x'}, QoS::AtLeastOnce, false); };
  qos.ProcessReceivedMessage(incoming());
  ASSERT_EQ(handedOn.size(), 1u);
  qos.PublishAccepted(12, false);
  EXPECT_TRUE(sender.sent.empty());

  // The same identifier is handed on a second time because the rejection left no trace of the
  // first delivery.
  qos.ProcessReceivedMessage(incoming());
  EXPECT_EQ(handedOn.size(), 2u);
  qos.PublishAccepted(12, true);
  ASSERT_EQ(sender.sent.size(), 1u);
  EXPECT_EQ(sender.sent[0], Packet({0x40, 2, 0, 12}));
}

TEST_F(MqttAcknowledgements, AnAcceptedIncomingQoS2PublishIsAnsweredWithPubrecAndItsPubrelWithPubcomp) {
  qos.ProcessReceivedMessage(std::make_shared<MqttPublishMessage>(4, "a", Bytes{}, QoS::OnceAndOnceOnly, false));
  EXPECT_TRUE(sender.sent.empty()) << "nothing before the application decided";
  qos.PublishAccepted(4, true);
  qos.ProcessReceivedMessage(std::make_shared<MqttPubrelMessage>(4));
  ASSERT_EQ(sender.sent.size(), 2u);
  EXPECT_EQ(sender.sent[0], Packet({0x50, 2, 0, 4}));
  EXPECT_EQ(sender.sent[1], Packet({0x70, 2, 0, 4}));
  // The PUBREC and PUBCOMP answers are not themselves kept for resending.
  EXPECT_EQ(qos.WaitingCount(), 0u);
}

TEST_F(MqttAcknowledgements, AnOutgoingQoS2PublishWaitsForPubrecThenItsPubrelForPubcomp) {
  sender.SendMessage(std::make_shared<MqttPublishMessage>(6, "a", Bytes{}, QoS::OnceAndOnceOnly, false));
  // The PUBREC ends the wait of the PUBLISH, and the PUBREL takes its place under the same
  // identifier.
  qos.ProcessReceivedMessage(std::make_shared<MqttPubrecMessage>(6));
  ASSERT_EQ(sender.sent.size(), 2u);
  EXPECT_EQ(sender.sent[1], Packet({0x62, 2, 0, 6})) << "PUBREL with QoS 1";
  EXPECT_TRUE(qos.IsWaiting(6));
  RunScans(6);
  ASSERT_EQ(sender.sent.size(), 3u);
  // 0x6A is the 0x62 from above with the DUP bit 0x08 added.
  EXPECT_EQ(sender.sent[2], Packet({0x6A, 2, 0, 6})) << "the PUBREL is resent";
  qos.ProcessReceivedMessage(std::make_shared<MqttPubcompMessage>(6));
  EXPECT_FALSE(qos.IsWaiting(6));
  RunScans(20);
  EXPECT_EQ(sender.sent.size(), 3u);
}

TEST_F(MqttAcknowledgements, AnIdentifierStillWaitingCannotBeSentAgain) {
  sender.SendMessage(std::make_shared<MqttPublishMessage>(8, "a", Bytes{}, QoS::AtLeastOnce, false));
  // The topic differs, but packets wait under their identifier alone, so 8 is still taken.
  EXPECT_THROW(qos.ProcessSentMessage(std::make_shared<MqttPublishMessage>(8, "b", Bytes{}, QoS::AtLeastOnce, false)),
               MqttException);
}

TEST_F(MqttAcknowledgements, ALostConnectionIsHandedOnAsNoPacket) {
  qos.ProcessReceivedMessage(nullptr);
  ASSERT_EQ(handedOn.size(), 1u);
  EXPECT_EQ(handedOn[0], nullptr);
}

}  // namespace
}  // namespace cv::mqtt
