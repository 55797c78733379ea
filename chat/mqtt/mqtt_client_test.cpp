/*
 * Runs the client against two kinds of broker: a scripted one on a clock the test moves by hand,
 * and mosquitto over TLS. Client events arrive on the client's own threads; a Recorder stores them
 * under one mutex, and tests wait on it for a condition instead of sleeping. With the scripted
 * broker a test usually waits until a packet has arrived before it advances the clock, so that the
 * client has reached the state whose time is to run out. Releasing the client joins its threads,
 * so a count read after the release is final and shows that nothing was raised twice.
 */
#include "chat/mqtt/mqtt_client.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>

#include "chat/mqtt/mqtt_errors.h"
#include "chat/mqtt/testing/capture_log.h"
#include "chat/mqtt/testing/manual_mqtt_clock.h"
#include "chat/mqtt/testing/scripted_broker.h"
#include "platform/net/tcp_client.h"
#include "platform/testing/mosquitto_fixture.h"

namespace cv::mqtt {
namespace {

using namespace std::chrono_literals;
using testing::BrokerScript;
using testing::ScriptedBroker;

constexpr auto kBound = 10s;  // a failure bound only

// What a client raised, in order, with bounded waits on it.
class Recorder {
 public:
  // The handlers keep a pointer to this recorder, so the client has to be released before the
  // recorder goes away.
  void Attach(IMqtt& client) {
    client.AddConnected([this](const void*, const MqttConnackEventArgs&) { Note([this] { ++connected; }); });
    client.AddConnectionLost([this](const void*, const MqttConnackEventArgs& e) { Note([&] { lost.push_back(e); }); });
    client.AddPublished([this](const void*, const CompleteArgs& e) { Note([&] { published.push_back(e.MessageID); }); });
    client.AddSubscribed([this](const void*, const CompleteArgs& e) { Note([&] { subscribed.push_back(e.MessageID); }); });
    client.AddUnsubscribed(
        [this](const void*, const CompleteArgs& e) { Note([&] { unsubscribed.push_back(e.MessageID); }); });
    client.AddPublishArrived([this](const void*, const PublishArrivedArgs& e) {
      // Runs before the arrival is noted and outside the mutex, so a hook that throws leaves no
      // entry in arrived and no lock held.
      if (onArrival) onArrival(e);
      Note([&] { arrived.push_back(e); });
      // Accepting the message is what lets the client acknowledge it when it came with QoS 1.
      return true;
    });
  }
  NetWorkStateCallback States() {
    return [this](NetWorkState state) { Note([&] { states.push_back(state); }); };
  }
  // Checks done under the mutex, at once and after each change, and returns false when kBound has
  // passed in real time, whatever the manual clock says. The predicate must use the fields
  // directly: calling Read, LostCount or States inside it would lock the same non-recursive mutex
  // again.
  bool WaitUntil(const std::function<bool()>& done) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, kBound, done);
  }
  // Copies a value out under the mutex, for fields that a client thread may still be changing.
  template <typename T>
  T Read(const std::function<T()>& read) {
    std::lock_guard lock(mutex);
    return read();
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<NetWorkState> states;
  int connected = 0;
  std::vector<MqttConnackEventArgs> lost;
  std::vector<int> published, subscribed, unsubscribed;
  std::vector<PublishArrivedArgs> arrived;
  // Set this before the client starts; the reading thread looks at it without taking the mutex.
  std::function<void(const PublishArrivedArgs&)> onArrival;

 private:
  void Note(const std::function<void()>& change) {
    {
      std::lock_guard lock(mutex);
      // The change is made under the lock and the notification follows after it, so a waiter sees
      // either the whole change or none of it and does not wake into a held mutex.
      change();
    }
    changed.notify_all();
  }
};

// ---- against the scripted broker, on a manual clock ----

class MqttClientScripted : public ::testing::Test {
 protected:
  // The keep-alive is set and the handlers are attached before InitClient, because the attempt
  // starts on its own thread and could otherwise raise an event nobody records. The default of 600
  // s keeps PINGREQ out of tests that move the clock by less, such as the 40 s of the resend test.
  void Start(BrokerScript script, std::uint16_t keepAlive = 600) {
    broker = std::make_unique<ScriptedBroker>(script);
    MqttClientOptions options;
    options.clock = clock;
    client = std::make_unique<Mqtt>("", "pilot-1", "pilot", "secret", nullptr, options);
    client->SetKeepAliveInterval(keepAlive);
    events.Attach(*client);
    client->InitClient("127.0.0.1", broker->Port(), false, "", events.States());
  }
  void StartConnected(BrokerScript script = {}, std::uint16_t keepAlive = 600) {
    Start(script, keepAlive);
    // Waits for the connected event, which follows an accepting CONNACK; the CONNECTING state
    // alone also comes with a refusal.
    ASSERT_TRUE(events.WaitUntil([&] { return events.connected == 1; }));
  }
  std::size_t LostCount() { return events.Read<std::size_t>([&] { return events.lost.size(); }); }
  std::vector<NetWorkState> States() { return events.Read<std::vector<NetWorkState>>([&] { return events.states; }); }

  std::shared_ptr<testing::ManualMqttClock> clock = std::make_shared<testing::ManualMqttClock>();
  testing::CaptureLog log;
  Recorder events;
  std::unique_ptr<ScriptedBroker> broker;
  std::unique_ptr<Mqtt> client;  // released before the broker and the recorder
  // Joins the client's threads while the log, the recorder and the broker they use still exist.
  void TearDown() override { client.reset(); }
};

TEST_F(MqttClientScripted, ARefusalWithCode4RaisesConnectionLostCarrying4AndNotConnected) {
  BrokerScript script;
  script.connackCode = 4;
  Start(script);
  ASSERT_TRUE(events.WaitUntil([&] { return !events.lost.empty(); }));
  // A refusal is still an answer, so the attempt ends as CONNECTING and not as ERROR; the refusal
  // itself is told through the connection-lost event.
  EXPECT_EQ(States(), std::vector<NetWorkState>{NetWorkState::CONNECTING});
  EXPECT_EQ(events.lost[0].ConnectionResponse, MqttConnectionResponse::BadUsernameOrPassword);
  EXPECT_EQ(events.connected, 0);

  // CONNECT carried the client's names, clean start and its keep-alive.
  auto connect = broker->WaitFor(1, 1);
  // WaitFor takes an MQTT packet type and the number of such packets to wait for; type 1 is
  // CONNECT.
  ASSERT_EQ(connect.size(), 1u);
  // Bytes 0 and 1 hold the length of the protocol name, 2 to 7 the name and 8 the version, 3.
  EXPECT_EQ(connect[0].body.substr(2, 7), std::string("MQIsdp\x03", 7));
  // Byte 9 holds the connect flags: 0x80 for a user name, 0x40 for a password and 0x02 for a clean
  // session make 0xC2.
  EXPECT_EQ(static_cast<std::uint8_t>(connect[0].body[9]), 0xC2);

  // The refused connection stays open until the owner releases the client.
  client.reset();
  EXPECT_TRUE(broker->WaitClientClosed());
  // The release closes the socket itself, and that must not count as a second loss.
  EXPECT_EQ(LostCount(), 1u);
}

TEST_F(MqttClientScripted, TheBrokerClosingTheSocketRaisesConnectionLostOnce) {
  StartConnected();
  EXPECT_EQ(States(), std::vector<NetWorkState>{NetWorkState::CONNECTING});
  broker->CloseClient();
  ASSERT_TRUE(events.WaitUntil([&] { return events.lost.size() == 1; }));
  // An empty response tells a dropped connection from a refused one, which carries the broker's
  // code.
  EXPECT_FALSE(events.lost[0].ConnectionResponse);
  EXPECT_FALSE(client->IsConnected());
  EXPECT_THROW(client->Publish("a", "x", QoS::BestEfforts, false), MqttNotConnectedException);
  client.reset();
  EXPECT_EQ(LostCount(), 1u);
}

TEST_F(MqttClientScripted, ClosingInTheMiddleOfAPacketLosesTheConnectionOnce) {
  StartConnected();
  // The header announces 10 bytes, but only 5 follow: the two of the topic length and "a/b". The
  // reader is left waiting for the other 5 when the socket closes. The literal is split so that
  // the hex escape does not swallow the letter a.
  ASSERT_TRUE(broker->Send(std::string("\x30\x0A\x00\x03" "a/b", 7)));
  broker->CloseClient();
  ASSERT_TRUE(events.WaitUntil([&] { return events.lost.size() == 1; }));
  client.reset();
  EXPECT_EQ(LostCount(), 1u);
  EXPECT_TRUE(events.arrived.empty());
}

TEST_F(MqttClientScripted, APingreqFromTheBrokerIsAnsweredWithPingresp) {
  StartConnected();
  ASSERT_TRUE(broker->Send(std::string("\xC0\x00", 2)));
  EXPECT_EQ(broker->WaitFor(13, 1).size(), 1u);
}

TEST_F(MqttClientScripted, AThrowingHandlerLeavesItsMessageUnacceptedAndReadingGoesOn) {
  // Set before the client starts, and only the payload "boom" makes it throw.
  events.onArrival = [](const PublishArrivedArgs& e) {
    if (e.Payload.ToString() == "boom") throw std::runtime_error("handler failed");
  };
  StartConnected();
  // QoS 1 publish with identifier 7: topic length 2, topic 1, identifier 2 and payload 4 bytes
  // make the remaining length 9. The next packet has identifier 8 and, with a payload of 2 bytes,
  // length 7.
  ASSERT_TRUE(broker->Send(std::string("\x32\x09\x00\x01" "a" "\x00\x07" "boom", 11)));
  ASSERT_TRUE(broker->Send(std::string("\x32\x07\x00\x01" "a" "\x00\x08" "ok", 9)));
  // Type 4 is PUBACK. The broker sent 7 before 8, so a first acknowledgement for 8 shows that 7
  // was passed over and that the reader survived the exception.
  auto acks = broker->WaitFor(4, 1);
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(acks[0].LeadingId(), 8) << "the first was not acknowledged";
  EXPECT_TRUE(log.Has(LogLevel::ERROR, "Quillet: Uncaught exception from user delegate: handler failed"));
  EXPECT_TRUE(client->IsConnected());
}

TEST_F(MqttClientScripted, MalformedInputClosesTheConnection) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* logged;
  };
  // The byte strings carry explicit lengths because some contain zeros. FF FF 7F announces 127 +
  // 127*128 + 127*16384 = 2097151 bytes and no body follows, so the refusal has to come from the
  // header alone. In the five-byte length the fourth byte still has its continuation bit set. The
  // long topic claims 5 bytes where the packet has 1 left.
  const Case cases[] = {
      {"type 0", std::string("\x00\x00", 2), "Unsupported Message Type"},
      {"a packet above the maximum, before its body", std::string("\x30\xFF\xFF\x7F", 4), "above the maximum"},
      {"a remaining length of five bytes", std::string("\x30\x80\x80\x80\x80\x01", 6), "four bytes"},
      {"a topic longer than the packet", std::string("\x30\x03\x00\x05" "a", 5), "Malformed packet"},
      {"DISCONNECT from the broker", std::string("\xE0\x00", 2), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both fields are reset because StartConnected waits for connected to be exactly 1 and the
    // loop for exactly one loss. No lock is needed: the previous client was released at the end of
    // the last pass.
    events.lost.clear();
    events.connected = 0;
    StartConnected();
    ASSERT_TRUE(broker->Send(c.bytes));
    ASSERT_TRUE(events.WaitUntil([&] { return events.lost.size() == 1; }));
    EXPECT_TRUE(broker->WaitClientClosed());
    // An empty text means that no log line is expected for the case. The log is shared by all
    // cases, which works because their texts differ.
    if (*c.logged) {
      EXPECT_TRUE(log.Has(LogLevel::ERROR, c.logged));
    }
    client.reset();
  }
}

TEST_F(MqttClientScripted, TheConnectTimeEndsAnAttemptWithOneOutcome) {
  BrokerScript silent;
  // Without a code the broker accepts the socket and reads CONNECT but sends no CONNACK.
  silent.connackCode.reset();
  Start(silent);
  // CONNECT has to be out before the clock moves, so that the attempt is already waiting for its
  // answer; 8 s is the default connectTimeout.
  ASSERT_EQ(broker->WaitFor(1, 1).size(), 1u);
  clock->Advance(8s);
  ASSERT_TRUE(events.WaitUntil([&] { return !events.states.empty(); }));
  EXPECT_EQ(States(), std::vector<NetWorkState>{NetWorkState::TIMEOUT});
  // A late answer finds the attempt given up: its socket is closed.
  broker->Send(std::string("\x20\x02\x00\x00", 4));
  EXPECT_TRUE(broker->WaitClientClosed());
  client.reset();
  // With the threads joined, this shows that the late CONNACK added no second state, and the
  // fields below can be read without the mutex.
  EXPECT_EQ(States(), std::vector<NetWorkState>{NetWorkState::TIMEOUT});
  EXPECT_EQ(events.connected, 0);
  EXPECT_TRUE(events.lost.empty());
}

TEST_F(MqttClientScripted, AnAnsweredAttemptGetsNoLateTimeout) {
  StartConnected({}, 5);
  // Ten seconds pass both the keep-alive of 5 s and the connect time of 8 s, so a connect time
  // still pending would show up as TIMEOUT.
  clock->Advance(10s);
  // The timer thread sent this PINGREQ in the pass that saw the connect time over.
  ASSERT_EQ(broker->WaitFor(12, 1).size(), 1u);
  EXPECT_EQ(States(), std::vector<NetWorkState>{NetWorkState::CONNECTING});
}

TEST_F(MqttClientScripted, SilenceAfterAPingreqLosesTheConnection) {
  BrokerScript deaf;
  deaf.answerPing = false;
  StartConnected(deaf, 10);
  clock->Advance(10s);
  // The timer thread sends the PINGREQ. Moving the clock on before it is out could start the wait
  // for the answer at a later time and leave the loss undetected.
  ASSERT_EQ(broker->WaitFor(12, 1).size(), 1u);
  // The two steps add up to 15 s without an answer; the loss is looked for only after both.
  clock->Advance(14s);
  clock->Advance(1s);
  ASSERT_TRUE(events.WaitUntil([&] { return events.lost.size() == 1; }));
  EXPECT_TRUE(broker->WaitClientClosed());
  EXPECT_TRUE(log.Has(LogLevel::ERROR, "did not answer PINGREQ"));
}

TEST_F(MqttClientScripted, AnUnacknowledgedPublishIsResentThreeTimesThenTheConnectionIsLost) {
  BrokerScript mute;
  mute.acknowledgePublish = false;
  StartConnected(mute);
  EXPECT_EQ(client->Publish("a", "x", QoS::AtLeastOnce, false), 1);
  ASSERT_EQ(broker->WaitFor(3, 1).size(), 1u);
  // Each pass moves the clock one resend interval and then waits for the packet, so intervals
  // cannot merge into one. After three passes the broker has seen 4 publishes: the first and three
  // copies with the DUP flag and the same identifier.
  for (std::size_t resend = 1; resend <= 3; ++resend) {
    clock->Advance(10s);
    auto packets = broker->WaitFor(3, resend + 1);
    ASSERT_EQ(packets.size(), resend + 1);
    EXPECT_TRUE(packets.back().Dup());
    EXPECT_EQ(packets.back().PublishId(), 1);
  }
  // The third resend is still allowed its own interval; the loss comes only when that one too
  // passes unanswered.
  EXPECT_EQ(LostCount(), 0u);
  clock->Advance(10s);
  ASSERT_TRUE(events.WaitUntil([&] { return events.lost.size() == 1; }));
  EXPECT_TRUE(log.Has(LogLevel::ERROR, "No acknowledgement for message 1 after 3 resends"));
}

TEST_F(MqttClientScripted, IdentifiersWrapAfter65535AndSkipThoseStillWaiting) {
  BrokerScript mute;
  mute.acknowledgePublish = false;
  StartConnected(mute);
  EXPECT_EQ(client->Publish("a", "", QoS::AtLeastOnce, false), 1);
  int last = 0;
  // These 65534 publishes take 2 to 65535. QoS 0 needs no acknowledgement, so none of them stays
  // reserved, and with the manual clock standing still message 1 is not resent meanwhile.
  for (int i = 2; i <= 65535; ++i) last = client->Publish("a", "", QoS::BestEfforts, false);
  EXPECT_EQ(last, 65535);
  EXPECT_EQ(client->Publish("a", "", QoS::BestEfforts, false), 2) << "1 still waits for its PUBACK";
}

TEST_F(MqttClientScripted, NotConnectedCallsFailAndLeaveTheClientReleasable) {
  // InitClient is not called here, so there is no socket for Connect to use and nothing to
  // disconnect.
  client = std::make_unique<Mqtt>("", "c", "", "", nullptr);
  EXPECT_THROW(client->Disconnect(), NotConnectedException);
  try {
    client->Subscribe("a", QoS::BestEfforts);
    ADD_FAILURE() << "subscribed";
  } catch (const MqttNotConnectedException& e) {
    EXPECT_STREQ(e.what(), "You need to connect to a broker before trying to Publish");
  }
  EXPECT_THROW(client->Connect(), MqttBrokerUnavailableException);
  client.reset();
}

TEST_F(MqttClientScripted, ReleasingAClientDuringItsAttemptClosesTheConnectionAndReportsNothing) {
  BrokerScript silent;
  silent.connackCode.reset();
  Start(silent);
  // CONNECT has arrived, so the release hits an attempt that is waiting for its CONNACK. The
  // manual clock does not move, so the release has to end that wait without help from the connect
  // time.
  ASSERT_EQ(broker->WaitFor(1, 1).size(), 1u);
  client.reset();
  EXPECT_TRUE(broker->WaitClientClosed());
  EXPECT_TRUE(States().empty());
}

TEST_F(MqttClientScripted, DisconnectSendsDisconnectAndClosesTheSocket) {
  StartConnected();
  client->Disconnect();
  EXPECT_EQ(broker->WaitFor(14, 1).size(), 1u);
  EXPECT_TRUE(broker->WaitClientClosed());
  EXPECT_FALSE(client->IsConnected());
  // A second Disconnect is an error, not a silent no-op.
  EXPECT_THROW(client->Disconnect(), NotConnectedException);
}

TEST_F(MqttClientScripted, AnUnreachableBrokerIsOneError) {
  struct Case {
    const char* name;
    std::string host;
    int port;
  };
  int refusedPort;
  {
    ScriptedBroker gone;  // its port is free again once it has gone
    refusedPort = gone.Port();
  }
  // The .invalid domain is reserved and does not resolve, so the first case fails at the name
  // lookup and the second at the TCP connect.
  const Case cases[] = {
      {"a host name that does not resolve", "nonexistent.invalid", 1883},
      {"a port nobody listens on", "127.0.0.1", refusedPort},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each pass has its own recorder, and the client is released before the pass ends because its
    // callback points into that recorder.
    Recorder attempt;
    MqttClientOptions options;
    options.clock = clock;
    client = std::make_unique<Mqtt>("", "c", "", "", nullptr, options);
    client->InitClient(c.host, c.port, false, "", attempt.States());
    ASSERT_TRUE(attempt.WaitUntil([&] { return !attempt.states.empty(); }));
    // Goes past the 8 s connect time, so a TIMEOUT following the ERROR would be recorded too.
    clock->Advance(10s);
    client.reset();
    EXPECT_EQ(attempt.states, std::vector<NetWorkState>{NetWorkState::ERROR});
  }
}

TEST_F(MqttClientScripted, APublishOnAResetConnectionFailsAndTheLossIsRaisedOnce) {
  StartConnected();
  broker->CloseClient(true);
  // A write may still land before the reset reaches the client; once it has,
  // the publish fails (the failed write, or the loss the reader saw first).
  bool failed = false;
  // The bound uses the real clock, since the manual one stands still here.
  for (auto bound = std::chrono::steady_clock::now() + kBound; !failed && std::chrono::steady_clock::now() < bound;) {
    try {
      client->Publish("a", "x", QoS::BestEfforts, false);
      std::this_thread::yield();
    } catch (const MqttException&) {
      failed = true;
    }
  }
  EXPECT_TRUE(failed);
  ASSERT_TRUE(events.WaitUntil([&] { return events.lost.size() == 1; }));
  EXPECT_THROW(client->Publish("a", "x", QoS::BestEfforts, false), MqttNotConnectedException);
  client.reset();
  EXPECT_EQ(LostCount(), 1u);
}

TEST_F(MqttClientScripted, ATopicTooLongForItsLengthPrefixFailsThePublishAndKeepsTheConnection) {
  StartConnected();
  // 65536 bytes do not fit the 16-bit length prefix, whose largest value is 65535. The failed call
  // still uses up identifier 1, so the next publish returns 2.
  EXPECT_THROW(client->Publish(std::string(0x10000, 'a'), "x", QoS::BestEfforts, false), MqttException);
  EXPECT_EQ(client->Publish(std::string(0xFFFF, 'a'), "x", QoS::BestEfforts, false), 2);
  ASSERT_EQ(broker->WaitFor(3, 1).size(), 1u);
  EXPECT_EQ(LostCount(), 0u);
}

TEST(MqttStreamManager, AFailedWriteFailsTheSendAndLosesTheConnectionOnce) {
  ScriptedBroker broker;
  QoSManager qos(nullptr, std::make_shared<testing::ManualMqttClock>(), false);
  StreamManager manager("", qos);
  int lost = 0;
  // An event without a Message reports the loss of the connection; events that carry one add
  // nothing to the count.
  qos.SetMessageReceived([&](const void*, const MqttMessageReceivedEventArgs& e) { lost += e.Message ? 0 : 1; });
  auto stream = std::make_shared<TcpClient>();
  TcpConnectOptions options;
  options.host = "127.0.0.1";
  options.port = static_cast<std::uint16_t>(broker.Port());
  ASSERT_TRUE(stream->Connect(options));
  manager.Connect(stream);
  stream->Close();  // the socket is gone under the manager
  testing::CaptureLog log;
  // The first send meets the dead socket, returns false and raises the loss. From then on the
  // manager counts as not connected, so the next send throws and raises nothing more.
  EXPECT_FALSE(manager.SendMessage(std::make_shared<MqttPingReqMessage>()));
  EXPECT_EQ(lost, 1);
  EXPECT_TRUE(log.Has(LogLevel::ERROR, "Failed to write PINGREQ"));
  EXPECT_THROW(manager.SendMessage(std::make_shared<MqttPingReqMessage>()), NotConnectedException);
  EXPECT_EQ(lost, 1);
}

// ---- against mosquitto over TLS ----

class MqttClientMosquitto : public ::testing::Test {
 protected:
  // One broker serves the whole suite. If it does not start, broker_ goes back to null and SetUp
  // fails each test before the test can use it.
  static void SetUpTestSuite() {
    broker_ = new cv::testing::MosquittoFixture();
    std::string error;
    if (!broker_->Start(&error)) {
      delete broker_;
      broker_ = nullptr;
      FAIL() << error;
    }
  }
  static void TearDownTestSuite() {
    delete broker_;
    broker_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(broker_) << "mosquitto did not start"; }
  void TearDown() override { client.reset(); }

  void Start(const std::string& password, const std::string& caFile, const std::string& host = "127.0.0.1") {
    // Each client gets its own identifier, pilot-1, pilot-2 and so on, because an MQTT broker
    // drops an existing session when another client connects under the same one. These clients run
    // on the steady clock, as no options are passed.
    client = std::make_unique<Mqtt>("", "pilot-" + std::to_string(++clients_), broker_->Settings().user, password,
                                    nullptr);
    events.Attach(*client);
    client->InitClient(host, broker_->Port(), true, caFile, events.States());
  }
  void StartConnected() {
    Start(broker_->Settings().password, broker_->CaFile());
    ASSERT_TRUE(events.WaitUntil([&] { return events.connected == 1; })) << broker_->Log();
  }

  static cv::testing::MosquittoFixture* broker_;
  static int clients_;
  Recorder events;
  std::unique_ptr<Mqtt> client;
};

cv::testing::MosquittoFixture* MqttClientMosquitto::broker_ = nullptr;
int MqttClientMosquitto::clients_ = 0;

TEST_F(MqttClientMosquitto, ReceivesItsOwnPublications) {
  StartConnected();
  EXPECT_EQ(events.states, std::vector<NetWorkState>{NetWorkState::CONNECTING});
  int subscription = client->Subscribe("chat/global", QoS::AtLeastOnce);
  ASSERT_TRUE(events.WaitUntil([&] { return events.subscribed.size() == 1; }));
  // Subscribe returns the identifier it sent, and the subscribed event carries the same one, so a
  // caller can match the two.
  EXPECT_EQ(events.subscribed[0], subscription);

  client->Publish("chat/global", "hello \xC3\xA9", QoS::BestEfforts, false);
  int confirmed = client->Publish(MqttParcel("chat/global", "again", QoS::AtLeastOnce, false));
  // Both messages come back, but only the QoS 1 publish is acknowledged, so there is just one
  // published event.
  ASSERT_TRUE(events.WaitUntil([&] { return events.arrived.size() == 2 && events.published.size() == 1; }));
  EXPECT_EQ(events.arrived[0].Topic, "chat/global");
  EXPECT_EQ(events.arrived[0].Payload.ToString(), "hello \xC3\xA9");
  EXPECT_EQ(events.arrived[1].Payload.ToString(), "again");
  EXPECT_EQ(events.published[0], confirmed);
  EXPECT_EQ(client->WaitingForAcknowledgement(), 0u);

  // A subscription with its own handler, matched through the topic tree.
  std::vector<std::string> clanTopics;
  // The handler locks the recorder's mutex and notifies its condition so that WaitUntil can watch
  // clanTopics, which is a local of this test.
  auto clan = std::make_shared<const PublishArrivedDelegate>([&](const void*, const PublishArrivedArgs& e) {
    {
      std::lock_guard lock(events.mutex);
      clanTopics.push_back(e.Topic);
    }
    events.changed.notify_all();
    return true;
  });
  // The + stands for exactly one topic level, so clan/42 matches; the handler gets the real topic
  // and not the filter.
  client->Subscribe(Subscription{"clan/+", QoS::BestEfforts}, clan);
  ASSERT_TRUE(events.WaitUntil([&] { return events.subscribed.size() == 2; }));
  client->Publish("clan/42", "hi", QoS::BestEfforts, false);
  ASSERT_TRUE(events.WaitUntil([&] { return !clanTopics.empty(); }));
  EXPECT_EQ(clanTopics, std::vector<std::string>{"clan/42"});
  // Released here and not in TearDown, because the handler refers to clanTopics, which is gone
  // once the test body returns.
  client.reset();
}

TEST_F(MqttClientMosquitto, IdentifiersOfANewClientCountFromOne) {
  StartConnected();
  // Subscribe, publish and unsubscribe draw from one counter, and a QoS 0 publish takes a number
  // too: 1, 2, 3.
  EXPECT_EQ(client->Subscribe("chat/regional", QoS::BestEfforts), 1);
  EXPECT_EQ(client->Publish("chat/regional", "x", QoS::BestEfforts, false), 2);
  EXPECT_EQ(client->Unsubscribe(std::vector<std::string>{"chat/regional"}), 3);
  ASSERT_TRUE(events.WaitUntil([&] { return events.unsubscribed.size() == 1; }));
  EXPECT_EQ(events.unsubscribed[0], 3);
}

TEST_F(MqttClientMosquitto, AWrongPasswordLosesTheConnectionWithCode5) {
  Start("wrong", broker_->CaFile());
  ASSERT_TRUE(events.WaitUntil([&] { return !events.lost.empty(); }));
  // The TLS checks pass and the broker itself refuses the login, so this comes as a loss with a
  // code and not as the state ERROR.
  EXPECT_EQ(events.lost[0].ConnectionResponse, MqttConnectionResponse::NotAuthorized);
  EXPECT_EQ(events.connected, 0);
}

TEST_F(MqttClientMosquitto, AnUntrustedCertificateOrAnotherHostNameIsAnError) {
  struct Case {
    const char* name;
    std::string caFile;
    std::string host;
  };
  // Each case breaks one check only: the first has the right address but a CA that did not sign,
  // the second the right CA but a host name missing from the certificate.
  const Case cases[] = {
      {"a CA that did not sign the certificate", broker_->OtherCaFile(), "127.0.0.1"},
      {"a name the certificate does not carry", broker_->CaFile(), "localhost"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The clients share the recorder, so the ERROR of the previous case has to go, or the wait
    // below would end at once.
    events.states.clear();
    Start(broker_->Settings().password, c.caFile, c.host);
    ASSERT_TRUE(events.WaitUntil([&] { return !events.states.empty(); }));
    EXPECT_EQ(events.Read<std::vector<NetWorkState>>([&] { return events.states; }),
              std::vector<NetWorkState>{NetWorkState::ERROR});
    client.reset();
    EXPECT_EQ(events.connected, 0);
  }
}

}  // namespace
}  // namespace cv::mqtt
