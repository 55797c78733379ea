/*
 * Checks when the automatic sender transmits, and what a written state does to the object that
 * reads it. The sending tests run frames on a manual clock and inspect the packets a recording
 * role collected, so the pattern of calls is exact. The remaining tests skip the network: they
 * write one syncer's state into bytes and feed these to a second syncer, in the order OnSerialize,
 * then OnReceivedSync where the test needs it.
 */
#include "match/objectsync/state_syncers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "match/objectsync/sync_manager.h"
#include "match/objectsync/testing/sync_testing.h"
#include "platform/physics/physics.h"
#include "platform/scene/engine.h"

namespace cv {
namespace {

using namespace synctest;

// A connected client (peer 4) whose transmits are recorded, on a manual
// clock of 0.1 s frames: one automatic call a frame at the defaults.
class StateSyncersTest : public ::testing::Test {
 protected:
  // Sync state outlives a single test, so it is reset here and again in TearDown. The reset comes
  // before the recorder is installed and the handshake is processed.
  void SetUp() override {
    Time::SetFixedDeltaTime(0.02f);
    ResetSyncState();
    role = &InstallRecorder();
    // Stands in for the server's answer and gives this client its peer id, on which ownership of
    // the objects depends.
    SyncPacket_Handshake handshake;
    handshake.peerId = 4;
    SyncManager::Process(handshake);
  }
  void TearDown() override { ResetSyncState(); }

  // Builds the object with its syncer listed in _syncBehaviours but doesn't register it. That
  // happens in the first frame, or by hand when a test wants another owner.
  template <typename T>
  T* MakeSynced(const char* name, SyncObject** objOut = nullptr) {
    GameObject* go = GameObject::Create(name);
    auto* obj = go->AddComponent<SyncObject>();
    obj->_templateResourcePath = "Test/Synced";
    T* syncer = go->AddComponent<T>();
    obj->_syncBehaviours.push_back(Ref<SyncBehaviour>(syncer));
    if (objOut) *objOut = obj;
    return syncer;
  }

  // The states sent during one frame of `dt`.
  std::vector<Sent*> Frame(double dt = 0.1) {
    // Packets from earlier frames are skipped by position, and other kinds, such as spawns, by
    // type. The pointers lead into role->sent, so the tests read them before running another
    // frame.
    const std::size_t before = role->sent.size();
    runtime.Step(dt);
    std::vector<Sent*> out;
    for (std::size_t i = before; i < role->sent.size(); ++i)
      if (dynamic_cast<SyncPacket_Sync*>(role->sent[i].packet.get())) out.push_back(&role->sent[i]);
    return out;
  }

  // The unchecked cast relies on Frame() having kept nothing but sync packets.
  static const SyncPacket_Sync& Packet(const Sent* s) { return static_cast<const SyncPacket_Sync&>(*s->packet); }

  Runtime runtime;
  RecordingRole* role = nullptr;
};

// The two half frames at the start add up to one interval, which lines up the following 0.1 s
// frames with one call each. The resting call doesn't count, so the moving calls have counts 0 to
// 9, and 0 and 5 are the reliable ones.
TEST_F(StateSyncersTest, AMovingObjectSendsReliablyToAllEveryFifthCallAndNearbyOtherwise) {
  TransformSyncer* syncer = MakeSynced<TransformSyncer>("Mover");
  Frame(0.05);  // spawns and starts sending: the first call is one interval away
  ASSERT_TRUE(syncer->IsAutoSyncing());
  // The first call has nothing to compare with: the state goes out as at rest.
  ASSERT_EQ(Frame(0.05).size(), 1u);

  // One second of movement: ten calls, R U U U U R U U U U.
  std::string pattern;
  for (int i = 0; i < 10; ++i) {
    syncer->transform()->SetPosition({static_cast<float>(i + 1), 0, 0});
    const auto sent = Frame();
    ASSERT_EQ(sent.size(), 1u) << "call " << i;
    const SyncPacket_Sync& p = Packet(sent[0]);
    // The channel used for sending must agree with the flag inside the packet.
    EXPECT_EQ(sent[0]->reliable, p.reliable);
    if (sent[0]->reliable) {
      EXPECT_FALSE(p.filter.has_value());
      pattern += 'R';
    } else {
      ASSERT_TRUE(p.filter.has_value());
      EXPECT_EQ(p.filter->bitmask, SyncFilter::AllBits);
      ASSERT_TRUE(p.filter->point.has_value());
      // The filter is centred on where the object is at the moment of the call, so it follows the
      // movement.
      EXPECT_FLOAT_EQ(p.filter->point->x, static_cast<float>(i + 1));
      EXPECT_FLOAT_EQ(p.filter->radius, 15.0f);
      pattern += 'U';
    }
  }
  EXPECT_EQ(pattern, "RUUUURUUUU");
  // Half an interval sends nothing.
  syncer->transform()->SetPosition({20, 0, 0});
  EXPECT_TRUE(Frame(0.05).empty());
}

// The first resting call sends without counting, so resting call n, from 1 on, sees count n + 1.
// Calls 24 and 49 therefore meet 25 and 50, and sixty calls end before 75.
TEST_F(StateSyncersTest, AtRestTheFirstCallSendsReliablyThenEveryTwentyFifth) {
  TransformSyncer* syncer = MakeSynced<TransformSyncer>("Rester");
  Frame(0.05);
  // With no earlier state this goes out as at rest and leaves the count at 0.
  Frame(0.05);  // first call
  // Two moving calls (counts 0 and 1), then rest from count 2 on.
  for (int i = 0; i < 2; ++i) {
    syncer->transform()->SetPosition({static_cast<float>(i + 1), 0, 0});
    Frame();
  }
  std::vector<int> sendingCalls;
  for (int call = 0; call < 60; ++call) {
    const auto sent = Frame();
    if (sent.empty()) continue;
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0]->reliable);
    sendingCalls.push_back(call);
  }
  // Call 0 is the first at rest; then the running count reaches 25 and 50.
  EXPECT_EQ(sendingCalls, (std::vector<int>{0, 24, 49}));
}

TEST_F(StateSyncersTest, ASyncerOfAnotherPeersObjectStopsOnItsFirstCall) {
  SyncObject* obj = nullptr;
  TransformSyncer* syncer = MakeSynced<TransformSyncer>("Theirs", &obj);
  // The id names peer 9 while the local peer is 4, so the object is somebody else's.
  SyncObjectManager::Register(*obj, Uid(9, 0));  // starts it online
  ASSERT_TRUE(syncer->IsAutoSyncing());
  // The move gives the syncer a changed state, yet the one call in the next frame must send
  // nothing and end the timer.
  syncer->transform()->SetPosition({5, 0, 0});
  EXPECT_TRUE(Frame().empty());
  EXPECT_FALSE(syncer->IsAutoSyncing());
}

TEST_F(StateSyncersTest, CompressionSkipsAxesWithoutBitsAndQuantisesTheOthers) {
  CustomVectorCompression compression;
  // Sixteen bits divide the range of 200 into 65535 steps of about 0.003, which is the tolerance
  // used for x below. No bits leave y out, and 32 carry z as a plain float.
  compression.bits = {16, 0, 32};
  compression.min = {-100, -100, -100};
  compression.max = {100, 100, 100};

  GameObject* sender = GameObject::Create("Sender");
  auto* out = sender->AddComponent<TransformSyncer>();
  out->positionCompression = &compression;
  sender->transform()->SetPosition({12.345f, 50, -7.25f});
  GameObject* receiver = GameObject::Create("Receiver");
  auto* in = receiver->AddComponent<TransformSyncer>();
  in->positionCompression = &compression;
  // The receiver's y differs from the sender's 50, so a transmitted y would show.
  receiver->transform()->SetPosition({0, 3, 0});

  SchemeWriter writer;
  std::optional<SyncFilter> none;
  out->OnSerialize(writer, false, 4, none);
  const auto bytes = writer.ToBinary();
  SchemeReader reader(bytes);
  in->OnSerialize(reader, false, 4, none);
  const Vector3 got = receiver->transform()->position();
  EXPECT_NEAR(got.x, 12.345f, 200.0f / 65535.0f);
  EXPECT_NE(got.x, 12.345f);  // quantised, not a float
  EXPECT_EQ(got.y, 3.0f);     // untouched
  EXPECT_EQ(got.z, -7.25f);   // a whole float
}

// A received state applied as the network applies it.
void ReceiveTransformState(TransformSyncer& syncer, const Vector3& position) {
  // A throwaway syncer with default settings writes the state, so the receiving syncer must have
  // default flags and no compression. The rotation is copied from the receiver to make the
  // position the sole jump.
  GameObject* source = GameObject::Create("Source");
  auto* from = source->AddComponent<TransformSyncer>();
  source->transform()->SetPosition(position);
  source->transform()->SetRotation(syncer.transform()->rotation());
  SchemeWriter writer;
  std::optional<SyncFilter> none;
  from->OnSerialize(writer, false, 4, none);
  const auto bytes = writer.ToBinary();
  SchemeReader reader(bytes);
  syncer.OnSerialize(reader, false, 4, none);
  syncer.OnReceivedSync(0.0f);
  Destroy(source);
}

// The model is a child of the ship and would jump with it unless the anti-flicker held it back.
// The first jump, of 2, stays under the default limit of 3; the second, from 2 to 6, exceeds it.
TEST_F(StateSyncersTest, AnAntiFlickerModelGlidesAfterASmallJumpAndSnapsAfterALargeOne) {
  GameObject* ship = GameObject::Create("Ship");
  auto* syncer = ship->AddComponent<TransformSyncer>();
  auto* flicker = ship->AddComponent<AntiFlicker>();
  GameObject* model = GameObject::Create("Model", ship->transform());
  flicker->model = Ref<Transform>(model->transform());
  syncer->antiFlicker = Ref<AntiFlicker>(flicker);
  int received = 0;
  syncer->onReceivedSync.push_back([&](float) { ++received; });
  // One frame passes with the ship still at the origin, before the first state arrives.
  runtime.Step(0.02);

  ReceiveTransformState(*syncer, {2, 0, 0});
  EXPECT_EQ(received, 1);
  EXPECT_FLOAT_EQ(ship->transform()->position().x, 2.0f);
  EXPECT_NEAR(flicker->SmoothPosition().x, 0.0f, 1e-5f);  // drawn where it was
  float last = 0.0f;
  // The drawn x must grow in each frame and stay below 2: no standstill, no step back and no
  // overshoot.
  for (int i = 0; i < 20; ++i) {
    runtime.Step(0.02);
    const float x = model->transform()->position().x;
    EXPECT_GT(x, last);
    EXPECT_LT(x, 2.0f);
    last = x;
  }
  // Four more seconds let the remaining offset fade to under 0.01.
  for (int i = 0; i < 200; ++i) runtime.Step(0.02);
  EXPECT_NEAR(model->transform()->position().x, 2.0f, 0.01f);

  ReceiveTransformState(*syncer, {6, 0, 0});  // 4 units: beyond 3
  // A single frame must be enough here, as the offset is dropped instead of smoothed.
  runtime.Step(0.02);
  EXPECT_NEAR(model->transform()->position().x, 6.0f, 1e-4f);
}

// Serialises as a spawn, so velocity, spin and mass are carried along with the pose. The
// extrapolation is then tried twice from the received state, first with a free path and then
// against a wall.
TEST_F(StateSyncersTest, ARigidbodySpawnCarriesTheBodyAndAStateIsCarriedOnByItsDelay) {
  Physics physics;
  GameObject* sender = GameObject::Create("Sender");
  auto* senderBody = sender->AddComponent<Rigidbody>();
  auto* out = sender->AddComponent<RigidbodySyncer>();
  sender->transform()->SetPosition({1, 2, 3});
  senderBody->velocity = {10, 0, 0};
  senderBody->angularVelocity = {0, 0.5f, 0};
  senderBody->SetMass(4.0f);

  GameObject* receiver = GameObject::Create("Receiver");
  auto* body = receiver->AddComponent<Rigidbody>();
  // Gives the body a shape for the sweep; its radius enters the wall distance below.
  receiver->AddComponent<SphereCollider>()->SetRadius(0.5f);
  auto* in = receiver->AddComponent<RigidbodySyncer>();
  ASSERT_EQ(in->_rigidbody.Get(), body);  // found on its own object
  in->_extrapolatedPrediction = true;

  SchemeWriter writer;
  std::optional<SyncFilter> none;
  out->OnSerialize(writer, true, 4, none);
  auto bytes = writer.ToBinary();
  SchemeReader reader(bytes);
  in->OnSerialize(reader, true, 4, none);
  EXPECT_EQ(receiver->transform()->position(), Vector3(1, 2, 3));
  EXPECT_EQ(body->velocity, Vector3(10, 0, 0));
  EXPECT_FLOAT_EQ(body->mass(), 4.0f);

  // 0.1 s late in open air: 1 unit on.
  in->OnReceivedSync(0.1f);
  // From x = 1, speed 10 for 0.1 s leads to 2. The spin grows by its own value times the delay:
  // 0.5 + 0.05.
  EXPECT_NEAR(receiver->transform()->position().x, 2.0f, 1e-4f);
  EXPECT_NEAR(body->angularVelocity.y, 0.55f, 1e-5f);

  // A wall 0.6 ahead of the surface: half of that.
  GameObject* wall = GameObject::Create("Wall");
  // The wall is 2 thick, so its face is at 3.1. The ball at 2 has its surface at 2.5, and the gap
  // of 0.6 lies within the reach of 1; half of it leads to 2.3.
  wall->transform()->SetPosition({2.5f + 0.6f + 1.0f, 2, 3});
  wall->AddComponent<BoxCollider>()->SetSize({2, 20, 20});
  physics.SyncTransforms();
  in->OnReceivedSync(0.1f);
  EXPECT_NEAR(receiver->transform()->position().x, 2.3f, 0.005f);
}

}  // namespace
}  // namespace cv
