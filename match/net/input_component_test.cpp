/*
 * Tests of the input path, from the live buffer to what the systems see and from a device to the
 * server. The InputTest cases drive one InputComponent through a shared Clock and log its events
 * in order. The InputReplicationTest cases add a sending and a receiving system over fake
 * transports, with datagrams passed on by hand. Device and server share the global NetTime::tick,
 * so a case sets it to whichever side is acting.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/log/logger.h"
#include "match/net/input_component.h"
#include "match/net/input_flush_system.h"
#include "match/net/input_remote_system.h"
#include "match/net/input_sync_args.h"
#include "match/net/input_sync_system.h"
#include "match/net/net_time.h"
#include "match/net/router.h"
#include "match/testing/fake_transport.h"
#include "platform/core/console.h"
#include "platform/scene/engine.h"

namespace cv {
namespace {

using ::testing::ElementsAre;
using Snapshot = InputComponent::Snapshot;

// The target id serves as a label by which a trace shows which snapshot was in force.
Snapshot WithId(std::int32_t id) {
  Snapshot s;
  s.targetId = id;
  return s;
}

std::vector<std::int32_t> StoredTicks(const InputComponent& input) {
  std::vector<std::int32_t> ticks;
  for (const auto& p : input.snapshots.GetRange(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()))
    ticks.push_back(p.tick);
  return ticks;
}

class InputTest : public ::testing::Test {
 protected:
  // Reset on both sides of a case, as the tick is global and would leak into other tests.
  void SetUp() override { NetTime::Reset(); }
  void TearDown() override { NetTime::Reset(); }

  InputComponent* MakeInput(const char* name = "Jet") {
    auto* go = GameObject::Create(name);
    auto* input = go->AddComponent<InputComponent>();
    input->SetClock(&clock);
    return input;
  }
  // The clock reaching `tick`, as the Clock raises it.
  void TickTo(std::int32_t tick) {
    // The delta has to be taken before the tick is overwritten. The tick is then set before the
    // raise, because OnTick reads it as the tick reached.
    const std::int32_t d = tick - NetTime::tick;
    NetTime::tick = tick;
    clock.OnTick.Raise(d);
  }

  Clock clock;  // outlives the jets of the runtime
  Runtime runtime;
};

// Records what the systems would see, in order.
struct Trace {
  // The handlers hold this object's address and are not removed, so a Trace must stay where it is,
  // and the input must raise nothing once it is gone.
  explicit Trace(InputComponent& input) {
    input.OnSnapshot.Add([this](const Snapshot& s) { log.push_back("snap" + std::to_string(s.targetId)); });
    input.OnLateSnapshot.Add([this] { ++late; });
    input.OnAutoDestruct.Add([this] { log.push_back("destruct"); });
    input.OnUseFlare.Add([this] { log.push_back("flare"); });
    input.OnUseEnhancement.Add([this](const std::string& id) { log.push_back("enh:" + id); });
    input.OnShootMissile.Add([this](std::int32_t slot, std::int32_t shot, std::int32_t tick, std::int32_t rush) {
      log.push_back("missile " + std::to_string(slot) + "," + std::to_string(shot) + "," + std::to_string(tick) + "," +
                    std::to_string(rush));
    });
  }
  std::vector<std::string> log;
  int late = 0;
};

TEST_F(InputTest, TickEventReplaysEachTickOnceAndRunsActionsBeforeTheirTick) {
  InputComponent* input = MakeInput();
  NetTime::tick = 10;
  for (int t = 10; t <= 13; ++t) input->Push(t, WithId(t));
  input->UseFlare(12);
  Trace trace(*input);

  TickTo(13);  // a jump from 10 to 13
  EXPECT_THAT(trace.log, ElementsAre("snap10", "snap11", "flare", "snap12"));
  // One for each replayed tick: 10, 11 and 12. Tick 13 was reached but not yet replayed.
  EXPECT_EQ(trace.late, 3);

  // An action at the tick just reached runs last in the event that reaches
  // it... and tick 13 itself is replayed at the next event.
  trace.log.clear();
  input->AutoDestruct(14);
  TickTo(14);
  EXPECT_THAT(trace.log, ElementsAre("snap13", "destruct"));
  trace.log.clear();
  TickTo(15);
  EXPECT_THAT(trace.log, ElementsAre("snap13"));  // the snapshot at 13 stays in force
}

// On the timeline, a later entry for the same tick comes out first. The event from 9 to 10 looks
// only at ticks 9 and 10, so the flare at 5 is not run, and it is removed along with the rest up
// to 10.
TEST_F(InputTest, ActionsOfOneTickRunLatestScheduledFirstAndPastOnesNeverRun) {
  InputComponent* input = MakeInput();
  NetTime::tick = 9;
  Trace trace(*input);
  input->UseEnhancement("first", 10);
  input->UseEnhancement("second", 10);
  input->UseFlare(5);  // already passed
  TickTo(10);
  EXPECT_THAT(trace.log, ElementsAre("enh:second", "enh:first"));
  trace.log.clear();
  TickTo(12);
  EXPECT_TRUE(trace.log.empty());
}

TEST_F(InputTest, TicksBeforeTheFirstSnapshotAreSkippedAndHistoryIsPruned) {
  InputComponent* input = MakeInput();
  input->rollbackLimit = 4;
  Trace trace(*input);
  input->Push(3, WithId(3));
  input->Push(5, WithId(5));
  // Replays ticks 0 to 5. Nothing is in force at 0, 1 and 2; the snapshot at 3 serves ticks 3 and
  // 4, and the one at 5 serves tick 5.
  TickTo(6);
  EXPECT_THAT(trace.log, ElementsAre("snap3", "snap3", "snap5"));
  input->Push(8, WithId(8));
  // Prunes at 20 - 4 = 16. The snapshot at 8 is older than that but still in force at 16, so it
  // has to survive, while 3 and 5 go.
  TickTo(20);
  // Only what replays from tick 16 on is kept: the snapshot in force then.
  EXPECT_THAT(StoredTicks(*input), ElementsAre(8));
}

TEST_F(InputTest, RollbackReplaysSnapshotsOnlyUpToTheTickBeforeTheClock) {
  InputComponent* input = MakeInput();
  NetTime::tick = 20;
  input->Push(10, WithId(10));
  input->Push(14, WithId(14));
  input->UseFlare(21);
  Trace trace(*input);
  // Replays ticks 12 to 19, eight in all: the snapshot at 10 serves 12 and 13, the one at 14
  // serves the other six. The flare stays on its timeline, since a rollback does not touch
  // actions.
  input->Rollback(12);
  EXPECT_THAT(trace.log, ElementsAre("snap10", "snap10", "snap14", "snap14", "snap14", "snap14", "snap14", "snap14"));
  EXPECT_EQ(trace.late, 8);
}

TEST_F(InputTest, LocalActionsTakeEffectFourTicksLaterAndTellTheSender) {
  InputComponent* input = MakeInput();
  NetTime::tick = 50;
  Trace trace(*input);
  std::vector<std::string> pushed;
  input->OnShootMissilePushed.Add([&](std::int32_t slot, std::int32_t shot) {
    pushed.push_back(std::to_string(slot) + "," + std::to_string(shot));
  });
  // Noting the size of the trace proves the order: 1 means the destruct was already seen when the
  // sender was told.
  input->OnAutoDestructPushed.Add([&] { pushed.push_back("destruct pushed, seen " + std::to_string(trace.log.size())); });

  input->ShootMissile(2);
  NetTime::tick = 52;
  input->ShootMissile(2);
  EXPECT_THAT(pushed, ElementsAre("2,0", "2,1"));
  EXPECT_EQ(input->shootMissileCount, 2);

  input->AutoDestruct();  // at once, before it is sent
  EXPECT_THAT(trace.log, ElementsAre("destruct"));
  EXPECT_EQ(pushed.back(), "destruct pushed, seen 1");

  trace.log.clear();
  // The shots made at 50 and 52 are due at 54 and 56. One event from 52 to 56 runs both, each with
  // its own due tick rather than the tick of the event.
  TickTo(56);
  EXPECT_THAT(trace.log, ElementsAre("missile 2,0,54,0", "missile 2,1,56,0"));
}

TEST_F(InputTest, FlushSystemFlushesEverySecondTickAndOnceAfterAJump) {
  InputComponent* input = MakeInput();
  // Has to be added after the InputComponent, which it looks up on its own object when it awakes.
  auto* flush = input->gameObject()->AddComponent<InputFlushSystem>();
  flush->SetClock(&clock);
  std::vector<std::int32_t> flushed;
  input->OnFlush.Add([&](const Snapshot&) { flushed.push_back(NetTime::tick); });
  for (int t = 1; t <= 5; ++t) TickTo(t);
  TickTo(9);
  TickTo(10);
  TickTo(11);
  // Ticks 1, 3, 5 and 10 come less than two ticks after the last flush, counting from 0 at the
  // start. The jump from 5 to 9 gives one flush, not two.
  EXPECT_THAT(flushed, ElementsAre(2, 4, 9, 11));
  // The flushes at 9 and 11 are stored four ticks on.
  EXPECT_THAT(StoredTicks(*input), ::testing::IsSupersetOf({13, 15}));

  flush->SetEnabled(false);
  TickTo(20);
  EXPECT_EQ(flushed.size(), 4u);
}

// Whoever writes the buffer (the computer pilot's look-ahead asks for a
// vertical stick of 4), the systems and the sender only see values in range.
TEST_F(InputTest, FlushStoresAndSendsTheBufferClampedToItsRanges) {
  InputComponent* input = MakeInput();
  input->buffer.inputScheme = InputScheme::Basic;
  input->buffer.steerDirection = {0.3f, 4.0f};
  input->buffer.rotation = {0.0f, 0.0f, -3.0f};
  input->buffer.propulsion = 1.5f;
  std::vector<Snapshot> flushed, seen;
  input->OnFlush.Add([&](const Snapshot& s) { flushed.push_back(s); });
  input->OnSnapshot.Add([&](const Snapshot& s) { seen.push_back(s); });
  NetTime::tick = 10;
  input->Flush();
  // The flush at 10 is in force from 14, and tick 14 is replayed only by the event that reaches
  // 15.
  TickTo(15);
  ASSERT_EQ(flushed.size(), 1u);
  ASSERT_FALSE(seen.empty());
  for (const Snapshot& s : {flushed[0], seen.back()}) {
    EXPECT_FLOAT_EQ(s.steerDirection.x, 0.3f);
    EXPECT_FLOAT_EQ(s.steerDirection.y, 1.0f);
    EXPECT_FLOAT_EQ(s.rotation.z, -1.0f);
    EXPECT_FLOAT_EQ(s.propulsion, 1.0f);
    EXPECT_EQ(s.inputScheme, InputScheme::Basic);
  }
  // The producer's own record is left as it wrote it.
  EXPECT_FLOAT_EQ(input->buffer.steerDirection.y, 4.0f);
}

TEST(InputSyncArgsTest, PayloadIsFortyThreeBytesWithTheFlagsAfterTheScheme) {
  Snapshot s;
  s.inputScheme = InputScheme::Hybrid;
  s.invertAxisY = true;
  s.shooting = true;
  s.propulsion = 0.5f;
  s.targetId = 7;
  s.steerDirection = {0.25f, -1.0f};
  const auto bytes = Rpc::Serialize(InputSyncArgs::From(s));
  // Two bytes of scheme, low byte first, one byte of flags, then ten numbers of four bytes: 2 + 1
  // + 40 = 43.
  ASSERT_EQ(bytes.size(), 43u);
  EXPECT_EQ(bytes[0], 2);
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(bytes[2], 0b1001);  // invertAxisY and shooting
  const Snapshot back = Rpc::Deserialize<InputSyncArgs>(bytes).ToSnapshot();
  EXPECT_EQ(back.inputScheme, InputScheme::Hybrid);
  // The two flags left unset are checked as well, so a flag read from the wrong bit is noticed.
  EXPECT_TRUE(back.invertAxisY && back.shooting && !back.braking && !back.steerActive);
  EXPECT_EQ(back.targetId, 7);
  EXPECT_EQ(back.steerDirection.y, -1.0f);
}

TEST(InputSnapshotTest, ClampedBringsEveryValueIntoItsRange) {
  Snapshot s;
  s.inputScheme = static_cast<InputScheme>(-3);
  s.propulsion = 7.0f;
  // NaN has no nearest bound and becomes 0; the infinite tilt below does the same instead of going
  // to -1.
  s.steerDirection = {-9.0f, std::numeric_limits<float>::quiet_NaN()};
  s.rotation = {0.5f, 2.0f, -std::numeric_limits<float>::infinity()};
  s.targetPosition = {1.0f, std::numeric_limits<float>::infinity(), 3.0f};
  const Snapshot c = s.Clamped();
  EXPECT_EQ(c.inputScheme, InputScheme::Disabled);
  EXPECT_EQ(c.propulsion, 1.0f);
  EXPECT_EQ(c.steerDirection.x, -1.0f);
  EXPECT_EQ(c.steerDirection.y, 0.0f);
  EXPECT_EQ(c.rotation.x, 0.5f);
  EXPECT_EQ(c.rotation.y, 1.0f);
  EXPECT_EQ(c.rotation.z, 0.0f);
  // Each component is judged alone: y falls to 0 while z keeps its 3. A target position has no
  // range, so finite values pass as they are.
  EXPECT_EQ(c.targetPosition.y, 0.0f);
  EXPECT_EQ(c.targetPosition.z, 3.0f);

  // Values already in range must come back exactly, hence the plain equality on floats.
  Snapshot ok;
  ok.inputScheme = InputScheme::Basic;
  ok.propulsion = 0.3f;
  ok.steerDirection = {0.2f, -0.7f};
  const Snapshot same = ok.Clamped();
  EXPECT_EQ(same.inputScheme, InputScheme::Basic);
  EXPECT_EQ(same.propulsion, 0.3f);
  EXPECT_EQ(same.steerDirection.y, -0.7f);
}

// A device and a server, the device's sends delivered by hand.
class InputReplicationTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    deviceRouter.OnEnable();
    serverRouter.OnEnable();
    device = MakeInput("DeviceJet");
    sync = device->gameObject()->AddComponent<InputSyncSystem>();
    sync->router = &deviceRouter;
    sync->Initialize(3);
    // Switching off and on runs the enabling again, now that the router and the id are set.
    sync->SetEnabled(false);
    sync->SetEnabled(true);

    server = MakeInput("ServerJet");
    remote = server->gameObject()->AddComponent<InputRemoteSystem>();
    // Both sides must use the same id, as it is part of the route name, for example input#3/sync.
    // Initialize ties the receiver to the connection of this player.
    remote->id = 3;
    remote->Initialize(&serverRouter, player->Id());
  }

  void TearDown() override {
    // The jets go before the routers they are registered with.
    DestroyImmediate(device->gameObject());
    DestroyImmediate(server->gameObject());
    InputTest::TearDown();
  }

  // Flushes the device at `tick` and returns the datagram it sent.
  std::vector<std::uint8_t> FlushAt(std::int32_t tick, std::int32_t targetId) {
    NetTime::tick = tick;
    device->buffer.targetId = targetId;
    device->Flush();
    return deviceTransport.sent.back().bytes;
  }
  void Deliver(const std::vector<std::uint8_t>& bytes, const std::shared_ptr<testing::FakeConnection>& from) {
    serverTransport.Deliver(from, bytes);
  }

  // Declared before the routers, which keep pointers to them, so that they are built first and
  // destroyed last.
  testing::FakeTransport deviceTransport, serverTransport;
  Router deviceRouter{&deviceTransport}, serverRouter{&serverTransport};
  std::shared_ptr<testing::FakeConnection> player = std::make_shared<testing::FakeConnection>(5);
  std::shared_ptr<testing::FakeConnection> stranger = std::make_shared<testing::FakeConnection>(6);
  InputComponent* device = nullptr;
  InputComponent* server = nullptr;
  InputSyncSystem* sync = nullptr;
  InputRemoteSystem* remote = nullptr;
};

TEST_F(InputReplicationTest, InputMadeAtTick100AppliesAt104OnTheDeviceAnd116OnTheServer) {
  const auto datagram = FlushAt(100, 1);
  EXPECT_THAT(StoredTicks(*device), ElementsAre(104));
  EXPECT_EQ(deviceTransport.sent.back().mode, DeliveryMode::Unreliable);
  EXPECT_EQ(datagram.size(), 1u + 12u + 4u + 48u);  // the first datagram carries one message
  Deliver(datagram, player);
  EXPECT_THAT(StoredTicks(*server), ElementsAre(116));
  // One past the newest stamp taken, 100; anything stamped lower counts as already received.
  EXPECT_EQ(remote->nextTick, 101);
}

TEST_F(InputReplicationTest, RepeatedFlushesArePushedOnceAndAGapIsFilledFromTheNextDatagram) {
  FlushAt(92, 92);
  const auto upTo94 = FlushAt(94, 94);
  FlushAt(96, 96);
  FlushAt(98, 98);
  // A datagram repeats the last four flushes, so a flush is lost only if four datagrams in a row
  // are.
  const auto upTo100 = FlushAt(100, 100);  // 94..100
  const auto upTo102 = FlushAt(102, 102);  // 96..102
  // 17 bytes of header plus four messages of 48: 17 + 192 = 209.
  EXPECT_EQ(upTo102.size(), 209u);

  Deliver(upTo94, player);
  // The stamp 94 was taken from the datagram before and is skipped. 96, 98 and 100 are new and
  // land at 112, 114 and 116.
  Deliver(upTo100, player);  // 96 and 98 were lost on their own: filled here
  std::vector<std::int32_t> before = StoredTicks(*server);
  Deliver(upTo102, player);
  EXPECT_THAT(before, ElementsAre(108, 110, 112, 114, 116));
  EXPECT_THAT(StoredTicks(*server), ElementsAre(108, 110, 112, 114, 116, 118));

  Deliver(upTo100, player);  // late and old: nothing
  EXPECT_EQ(StoredTicks(*server).size(), 6u);
}

TEST_F(InputReplicationTest, ActionsTravelReliablyAndRunSixteenTicksAfterTheirStamp) {
  Trace trace(*server);
  NetTime::tick = 40;
  device->ShootMissile(1);
  device->UseFlare();
  device->UseEnhancement("enh_attack");
  device->AutoDestruct();
  ASSERT_EQ(deviceTransport.sent.size(), 4u);
  for (const auto& d : deviceTransport.sent) {
    EXPECT_EQ(d.mode, DeliveryMode::ReliableUnordered);
    Deliver(d.bytes, player);
  }
  TickTo(57);
  // All four are stamped 40 and due at 56, so they run in reverse order of arrival. The missile
  // reports a rush of 28, where a local shot reports 0.
  EXPECT_THAT(trace.log, ElementsAre("destruct", "enh:enh_attack", "flare", "missile 1,0,56,28"));
}

TEST_F(InputReplicationTest, InputFromAnotherConnectionIsIgnored) {
  const auto datagram = FlushAt(100, 1);
  Deliver(datagram, stranger);
  EXPECT_TRUE(server->snapshots.Empty());
  // Still 0: a datagram from another connection must not advance the count either, or the player's
  // own input would be taken for old.
  EXPECT_EQ(remote->nextTick, 0);
}

TEST_F(InputReplicationTest, InputStampedMoreThanASecondAheadIsDroppedAndDoesNotShutOutRealInput) {
  const auto forged = FlushAt(1000, 1);
  // Back to the server's time. The stamp was made at 1000, but the receiver compares it with the
  // tick at delivery.
  NetTime::tick = 100;
  Deliver(forged, player);
  EXPECT_TRUE(server->snapshots.Empty());
  // Had the stamp 1000 been counted, everything the player sent up to then would be refused.
  EXPECT_EQ(remote->nextTick, 0);

  NetTime::tick = 100;
  deviceTransport.sent.clear();
  // Otherwise the next datagram would repeat the flush stamped 1000 alongside the new one.
  sync->buffer.clear();
  const auto atLimit = FlushAt(140, 2);  // one second ahead: still accepted
  NetTime::tick = 100;
  Deliver(atLimit, player);
  EXPECT_THAT(StoredTicks(*server), ElementsAre(156));

  // The same limit holds for actions: 200 is 100 ticks ahead, where 40 are allowed. Ticking to 300
  // goes well past 216, when the flare would have run.
  Trace trace(*server);
  NetTime::tick = 200;
  device->UseFlare();
  NetTime::tick = 100;
  Deliver(deviceTransport.sent.back().bytes, player);
  TickTo(300);
  EXPECT_THAT(trace.log, ::testing::Not(::testing::Contains("flare")));
}

// A seated device that stamps thousands of messages ahead gets one line a
// second, not one per message.
TEST_F(InputReplicationTest, InputAheadIsLoggedOnceASecondWithWhatWasLeftOut) {
  Logger::Install(std::make_shared<ConsoleLogger>());
  ScopedConsoleCapture console;
  SchemeWriter w;
  const std::vector<std::uint8_t> none;
  // The count in the header has to match the 500 messages written below.
  datagram::WriteHeader(w, "input#3/useFlare", 500);
  for (int i = 0; i < 500; ++i) datagram::WriteMessage(w, 5000, none);
  const std::vector<std::uint8_t> flood = w.ToBinary();
  NetTime::tick = 100;
  Deliver(flood, player);
  Deliver(flood, player);
  EXPECT_EQ(console.Lines().size(), 1u);
  // At 40 ticks a second, tick 140 is one second after the first line, so a new one is due. Two
  // floods made 1000 messages, one of them logged, which leaves 999 to report.
  NetTime::tick = 140;
  Deliver(flood, player);
  ASSERT_EQ(console.Lines().size(), 2u);
  EXPECT_NE(console.Lines()[1].text.find("ahead of tick 140 (999 more left out)"), std::string::npos)
      << console.Lines()[1].text;
  // The logger is installed globally, so it is taken out again for the tests that follow.
  Logger::Install(nullptr);
}

TEST_F(InputReplicationTest, ServerClampsTheValuesItReceives) {
  device->buffer.propulsion = 50.0f;
  device->buffer.inputScheme = static_cast<InputScheme>(77);
  device->buffer.steerDirection = {3.0f, -3.0f};
  const auto datagram = FlushAt(100, 1);
  Deliver(datagram, player);
  Snapshot seen;
  server->OnSnapshot.Add([&](const Snapshot& s) { seen = s; });
  // Input stamped 100 is in force on the server from 116. Starting there makes the event to 117
  // replay just that tick.
  NetTime::tick = 116;
  TickTo(117);
  EXPECT_EQ(seen.propulsion, 1.0f);
  EXPECT_EQ(seen.inputScheme, InputScheme::Disabled);
  EXPECT_EQ(seen.steerDirection.x, 1.0f);
  EXPECT_EQ(seen.steerDirection.y, -1.0f);
}

// Disabling the sender leaves the device's own flush and actions working and stops only the
// sending. Disabling the receiver takes its routes off the router, and enabling it puts them back.
TEST_F(InputReplicationTest, DisabledSystemsNeitherSendNorReceive) {
  sync->SetEnabled(false);
  NetTime::tick = 10;
  device->Flush();
  device->UseFlare();
  EXPECT_TRUE(deviceTransport.sent.empty());

  sync->SetEnabled(true);
  const auto datagram = FlushAt(12, 1);
  remote->SetEnabled(false);
  EXPECT_FALSE(serverRouter.HasRoute("input#3/sync"));
  Deliver(datagram, player);
  EXPECT_TRUE(server->snapshots.Empty());
  remote->SetEnabled(true);
  EXPECT_TRUE(serverRouter.HasRoute("input#3/useEnhancement"));
}

}  // namespace
}  // namespace cv
