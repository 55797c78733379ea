/*
 * Drives the object layer inside one process: scene objects spawn by stepping a Runtime, and other
 * peers' traffic is played by handing hand-built packets to SyncObjectManager::Process. Tests that
 * look at outgoing traffic install a recording role and read what was sent from `role.sent`. The
 * uid registry is static and the role is reached through static calls, so the fixture resets both
 * around each test. A second fixture registers a remote call that logs its runs, to check where a
 * call executes and whether it is sent.
 */
#include "match/objectsync/sync_object.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "match/objectsync/sync_manager.h"
#include "match/objectsync/sync_rpc.h"
#include "match/objectsync/testing/sync_testing.h"
#include "platform/core/console.h"
#include "platform/scene/engine.h"

namespace cv {
namespace {

using namespace synctest;

// Gives the local side its peer id through the same packet a connection would deliver. After
// Handshake(0) it acts as the server; after Handshake(4) it is a client whose objects get uids (4,
// 0), (4, 1) and so on.
void Handshake(std::uint64_t peerId) {
  SyncPacket_Handshake handshake;
  handshake.peerId = peerId;
  SyncManager::Process(handshake);
}

// State is reset on both sides of a test because statics outlive the fixture. The reset in
// TearDown runs while `runtime` still exists, since gtest destroys the fixture's members only
// afterwards.
class SyncObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Equal to the 0.02 s the tests pass to runtime.Step, as objects that could not spawn at their
    // start try again on physics steps.
    Time::SetFixedDeltaTime(0.02f);
    ResetSyncState();
    RegisterTemplates();
  }
  void TearDown() override { ResetSyncState(); }

  // Builds the spawn a remote peer would send. `data` comes from a writer of its own and holds one
  // int32, which the template's Marker reads back as its `value`, so the payload must change
  // whenever Marker's serialization does.
  SyncPacket_Spawn SpawnOf(const Uid& uid, std::int32_t value, const char* path = BothTemplate) {
    SyncPacket_Spawn spawn;
    spawn.templateName = path;
    spawn.uid = uid;
    SchemeWriter w;
    w.Write(value);
    spawn.data = w.ToBinary();
    return spawn;
  }

  Runtime runtime;
};

TEST_F(SyncObjectTest, AClientObjectInTheServersSceneDiesAtItsStart) {
  SyncObject* clientOnly = CreateObject(SpawnType::Client, "ClientOnly");
  SyncObject* both = CreateObject(SpawnType::Both, "Both");
  // Refs are taken before the step because a raw pointer could not tell whether its object was
  // destroyed; a Ref turns false.
  Ref<SyncObject> clientRef(clientOnly), bothRef(both);
  ASSERT_TRUE(SyncManager::StartServer(0, "key"));
  EXPECT_TRUE(SyncManager::IsServer());
  EXPECT_EQ(SyncManager::LocalPeerId, 0u);
  runtime.Step(0.02);
  EXPECT_FALSE(clientRef);
  ASSERT_TRUE(bothRef);
  ASSERT_TRUE(bothRef->IsOnline());
  // Owner 0 is the server, and serial 0 shows that the refused client object used up no number.
  EXPECT_EQ(*bothRef->GetUid(), Uid(0, 0));
  // A second start while a role exists does nothing.
  EXPECT_FALSE(SyncManager::StartServer(0, "key"));
  EXPECT_FALSE(SyncManager::StartClient("127.0.0.1", 1, "key"));
}

TEST_F(SyncObjectTest, AClientNumbersItsObjectsFromZeroAgainAfterAReset) {
  RecordingRole& role = InstallRecorder();
  Handshake(4);
  SyncObject* a = CreateObject(SpawnType::Both, "A");
  SyncObject* b = CreateObject(SpawnType::Both, "B");
  SyncObject* serverOnly = CreateObject(SpawnType::Server, "S");
  Ref<SyncObject> serverRef(serverOnly);
  runtime.Step(0.02);
  EXPECT_EQ(*a->GetUid(), Uid(4, 0));
  EXPECT_EQ(*b->GetUid(), Uid(4, 1));
  EXPECT_FALSE(serverRef);  // not a client's to create
  // Two spawns for three objects: the server-only one is destroyed without being announced.
  ASSERT_EQ(role.Of<SyncPacket_Spawn>().size(), 2u);
  EXPECT_EQ(role.Of<SyncPacket_Spawn>()[0]->templateName, BothTemplate);
  EXPECT_TRUE(role.sent[0].reliable);

  // The objects themselves survive a reset and lose only their uids, so they can spawn again under
  // a later connection.
  SyncManager::Reset();
  EXPECT_FALSE(a->IsOnline());
  EXPECT_FALSE(b->IsOnline());
  runtime.Step(0.02);  // not connected: stays offline
  EXPECT_FALSE(a->IsOnline());
  Handshake(4);
  runtime.Step(0.02);
  // Compared as a set, so the test accepts either object respawning first; what counts is that the
  // serials start again at 0 instead of going on with 2 and 3.
  std::set<std::uint64_t> serials{a->GetUid()->Serial(), b->GetUid()->Serial()};
  EXPECT_EQ(serials, (std::set<std::uint64_t>{0, 1}));
  EXPECT_EQ(a->GetUid()->OwnerPeerId(), 4u);
}

TEST_F(SyncObjectTest, OnlyTheOwnerSendsStatesUnlessOwnershipIsIgnored) {
  RecordingRole& role = InstallRecorder();
  Handshake(4);
  // The object belongs to peer 7, while the syncer id 0 says that the server delivered it. Local
  // peer 4 is therefore not its owner.
  SyncObject* theirs = SyncObjectManager::Process(SpawnOf(Uid(7, 0), 5), 0);
  ASSERT_NE(theirs, nullptr);
  EXPECT_EQ(MarkerOf(theirs)->value, 5);
  // OnStartOnline has run once by the time Process returns, with no step of the runtime.
  EXPECT_EQ(MarkerOf(theirs)->startedOnline, 1);
  theirs->SyncAllBehaviours();
  MarkerOf(theirs)->Sync();
  // Both the whole-object and the single-behaviour form drop the state silently when the local
  // peer is not the owner.
  EXPECT_TRUE(role.sent.empty());

  MarkerOf(theirs)->value = 6;
  // The three options combine as bits, 2 | 1 | 4 = 7, and each is checked below: the packet exists
  // at all, it is unreliable, and it is marked to bypass the server.
  theirs->Sync(SyncBehaviour::IgnoreOwnership | SyncBehaviour::Unreliable | SyncBehaviour::BypassServer,
               SyncFilter(2, std::nullopt, std::nullopt));
  ASSERT_EQ(role.Of<SyncPacket_Sync>().size(), 1u);
  const SyncPacket_Sync& sync = *role.Of<SyncPacket_Sync>()[0];
  EXPECT_EQ(sync.uid, Uid(7, 0));
  EXPECT_FALSE(sync.reliable);
  EXPECT_TRUE(sync.bypass);
  EXPECT_EQ(sync.index, 0);
  ASSERT_TRUE(sync.filter);
  EXPECT_EQ(sync.filter->bitmask, 2u);
  // Reliability shows up twice, as a flag inside the packet and as the way the role was asked to
  // send it; the two must agree.
  EXPECT_FALSE(role.sent[0].reliable);
}

// Between the second spawn and the end of the frame two objects carry uid (7, 0). Unregister must
// compare the object as well as the uid, or the first one's late destruction would remove the
// second one's entry.
TEST_F(SyncObjectTest, ASpawnForARegisteredUidReplacesItAndTheLateDestructionKeepsTheNewEntry) {
  InstallRecorder();
  Handshake(4);
  ScopedConsoleCapture log;
  SyncObject* first = SyncObjectManager::Process(SpawnOf(Uid(7, 0), 1), 0);
  SyncObject* second = SyncObjectManager::Process(SpawnOf(Uid(7, 0), 2), 0);
  Ref<SyncObject> firstRef(first), secondRef(second);
  EXPECT_EQ(SyncObjectManager::GetSyncObject(Uid(7, 0)), second);
  runtime.Step(0.02);  // the first is destroyed at the frame's end
  EXPECT_FALSE(firstRef);
  ASSERT_TRUE(secondRef);
  EXPECT_EQ(SyncObjectManager::GetSyncObject(Uid(7, 0)), second);
  EXPECT_EQ(MarkerOf(second)->value, 2);
  // Being replaced by a spawn counts as the network's decision, so the first object goes without
  // the warning that a local destruction of someone else's object gives below.
  EXPECT_FALSE(log.Contains("without authority"));

  // Destroyed here without the network's word: warned, and unregistered.
  Destroy(second->gameObject());
  runtime.Step(0.02);
  EXPECT_TRUE(log.Contains("[SyncObject] Destroyed an object without authority"));
  EXPECT_EQ(SyncObjectManager::GetSyncObject(Uid(7, 0)), nullptr);
}

TEST_F(SyncObjectTest, ReceivedStatesDestroysAndLostPeers) {
  RecordingRole& role = InstallRecorder();
  Handshake(4);
  SyncObject* mine = CreateObject(SpawnType::Both, "Mine");
  runtime.Step(0.02);
  SyncObject* a = SyncObjectManager::Process(SpawnOf(Uid(7, 0), 1), 0);
  SyncObject* b = SyncObjectManager::Process(SpawnOf(Uid(7, 1), 1), 0);
  SyncObject* c = SyncObjectManager::Process(SpawnOf(Uid(8, 0), 1), 0);
  Ref<SyncObject> aRef(a), bRef(b), cRef(c), mineRef(mine);

  SyncPacket_Sync sync;
  sync.uid = Uid(8, 0);
  SchemeWriter w;
  w.Write(std::int32_t{42});
  sync.data = w.ToBinary();
  // `index` is left at 0, the place of the Marker in the object's behaviour list, and Process
  // returns the behaviour that took the state.
  EXPECT_EQ(SyncObjectManager::Process(sync, 0), MarkerOf(c));
  EXPECT_EQ(MarkerOf(c)->value, 42);
  sync.index = 1;  // no such behaviour: the datagram fails
  EXPECT_THROW(SyncObjectManager::Process(sync, 0), std::exception);
  sync.uid = Uid(9, 9);  // unknown: ignored
  // `index` is still 1, which threw for a known object. Null here shows that an unknown uid ends
  // the work before the index is used.
  EXPECT_EQ(SyncObjectManager::Process(sync, 0), nullptr);
  EXPECT_THROW(SyncObjectManager::Process(SpawnOf(Uid(7, 5), 1, "Sync/Nothing"), 0), std::exception);
  SyncPacket_Spawn cut = SpawnOf(Uid(7, 6), 1);
  cut.data.resize(2);  // the state does not read: no object is left behind
  EXPECT_THROW(SyncObjectManager::Process(cut, 0), SchemeError);
  EXPECT_EQ(SyncObjectManager::GetSyncObject(Uid(7, 6)), nullptr);

  // Losing peer 7 takes both of its objects, (7, 0) and (7, 1), by owner id; the object of peer 8
  // needs its own destroy packet.
  SyncPacket_DestroyPeer peer;
  peer.peerId = 7;
  SyncObjectManager::Process(peer);
  SyncPacket_Destroy destroy;
  destroy.uid = Uid(8, 0);
  SyncObjectManager::Process(destroy);
  // Drops the spawn recorded for `mine`, so that the emptiness check covers only what the
  // destructions cause.
  role.sent.clear();
  runtime.Step(0.02);
  EXPECT_FALSE(aRef);
  EXPECT_FALSE(bRef);
  EXPECT_FALSE(cRef);
  EXPECT_TRUE(mineRef);
  EXPECT_TRUE(role.sent.empty());  // the network's destructions are not echoed

  // The owner's own destruction goes out.
  Destroy(mine->gameObject());
  runtime.Step(0.02);
  ASSERT_EQ(role.Of<SyncPacket_Destroy>().size(), 1u);
  EXPECT_EQ(role.Of<SyncPacket_Destroy>()[0]->uid, Uid(4, 0));
}

// As the server, a refusal is a null result and not an exception. Peer 3 may not spawn a server
// template, and peer 5 may not write an object owned by peer 3 until its authority is Everyone.
TEST_F(SyncObjectTest, TheServerRefusesServerTemplatesAndStatesFromNonOwners) {
  InstallRecorder();
  Handshake(0);
  EXPECT_EQ(SyncObjectManager::Process(SpawnOf(Uid(3, 0), 1, ServerTemplate), 3), nullptr);
  SyncObject* obj = SyncObjectManager::Process(SpawnOf(Uid(3, 1), 1), 3);
  ASSERT_NE(obj, nullptr);
  SyncPacket_Sync sync;
  sync.uid = Uid(3, 1);
  SchemeWriter w;
  w.Write(std::int32_t{9});
  sync.data = w.ToBinary();
  EXPECT_EQ(SyncObjectManager::Process(sync, 5), nullptr);
  EXPECT_EQ(MarkerOf(obj)->value, 1);
  // Authority is read from the receiving object at each state, so the very same packet that was
  // refused now sets the value to 9.
  obj->authorityType = AuthorityType::Everyone;
  EXPECT_NE(SyncObjectManager::Process(sync, 5), nullptr);
  EXPECT_EQ(MarkerOf(obj)->value, 9);
}

// Only the uid crosses the wire; the reading side finds the component again through the registry,
// which works here because writer and reader share one.
TEST_F(SyncObjectTest, AReferenceTravelsAsItsObjectsUid) {
  InstallRecorder();
  Handshake(4);
  SyncObject* obj = SyncObjectManager::Process(SpawnOf(Uid(7, 3), 1), 0);
  Uid::Reference<Marker> ref;
  EXPECT_FALSE(ref.HasValue());
  ref.SetValue(MarkerOf(obj));
  ASSERT_TRUE(ref.HasValue());
  SchemeWriter w;
  ref.OnSerialize(w);
  SchemeReader r(w.Data());
  Uid::Reference<Marker> back;
  back.OnSerialize(r);
  EXPECT_EQ(back.Value(), MarkerOf(obj));
  EXPECT_EQ(*back.uid, Uid(7, 3));

  Uid::Reference<Marker> empty;
  SchemeWriter w2;
  empty.OnSerialize(w2);
  SchemeReader r2(w2.Data());
  // `back` still refers to (7, 3), so this shows that reading an absent reference clears the old
  // uid and the cached component.
  back.OnSerialize(r2);
  EXPECT_FALSE(back.uid);
  EXPECT_EQ(back.Value(), nullptr);
}

// ---- remote calls ----

std::vector<std::string> gCalls;

// Logs its text in gCalls each time it executes. Only `text` is serialized; `server` and `client`
// steer the local decision and would be back at their defaults in a copy read from the wire.
struct CountingCall : SyncRPC {
  std::string text;
  bool server = true, client = true;
  void OnSerialize(Scheme& scheme, std::uint64_t, std::optional<SyncFilter>&) override { scheme.Set(text); }
  void OnExecute(float) override { gCalls.push_back(text); }
  bool ShouldServerExecute() override { return server; }
  bool ShouldClientExecute() override { return client; }
  bool ShouldServerAcceptClientRequests() override { return true; }
};

class SyncCallTest : public SyncObjectTest {
 protected:
  // The call type is registered after the base reset, and gCalls is cleared because it is a global
  // shared by the tests.
  void SetUp() override {
    SyncObjectTest::SetUp();
    gCalls.clear();
    SyncManager::RegisterRPC<CountingCall>();
  }
  void Call(std::uint8_t options, bool clientExecutes = true) {
    CountingCall call;
    call.text = "go";
    call.client = clientExecutes;
    call.Execute(options);
  }
};

TEST_F(SyncCallTest, ExecuteRunsHereSendsOrLoopsBackByTheOptions) {
  struct Case {
    const char* name;
    std::uint64_t peer;  // 0 the server, else a client
    std::uint8_t options;
    bool clientExecutes;
    bool runsHere;
    bool sent;
    bool loopback;
  };
  // On a client, loopback puts off the local run until the server's echo: not run here, sent with
  // the flag. Adding DoNotExecuteLocally also clears the flag, so no echo is asked for. The server
  // has nobody to wait for and runs at once. With `client` false, a server call has no receiver
  // and is not sent.
  const Case cases[] = {
      {"client plain", 4, SyncRPC::None, true, true, true, false},
      {"client not locally", 4, SyncRPC::DoNotExecuteLocally, true, false, true, false},
      {"client loopback", 4, SyncRPC::LoopbackExecute, true, false, true, true},
      {"client loopback, not locally", 4, SyncRPC::LoopbackExecute | SyncRPC::DoNotExecuteLocally, true, false, true, false},
      {"server loopback runs at once", 0, SyncRPC::LoopbackExecute, true, true, true, true},
      {"server call for itself only", 0, SyncRPC::None, false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the previous case's role, so each case starts with a fresh recorder and its own peer
    // id.
    SyncManager::Stop();
    RecordingRole& role = InstallRecorder();
    Handshake(c.peer);
    gCalls.clear();
    Call(c.options, c.clientExecutes);
    EXPECT_EQ(gCalls.size(), c.runsHere ? 1u : 0u);
    ASSERT_EQ(role.Of<SyncPacket_RPC>().size(), c.sent ? 1u : 0u);
    if (!c.sent) continue;
    const SyncPacket_RPC& rpc = *role.Of<SyncPacket_RPC>()[0];
    EXPECT_EQ(rpc.loopback, c.loopback);
    EXPECT_EQ(rpc.peerId, c.peer);
    EXPECT_TRUE(rpc.reliable);
    EXPECT_EQ(rpc.index, SyncManager::IndexOfRPC(typeid(CountingCall)));
  }
  // Not connected: it runs here and goes nowhere.
  SyncManager::Stop();
  gCalls.clear();
  Call(SyncRPC::LoopbackExecute);
  // A loopback call waits for an echo, and without a connection it does not fall back to running
  // locally.
  EXPECT_EQ(gCalls.size(), 0u);
  Call(SyncRPC::None);
  EXPECT_EQ(gCalls.size(), 1u);
}

// Each N makes a distinct type, and so a distinct entry in the call table.
template <int N>
struct NumberedCall : SyncRPC {
  void OnSerialize(Scheme&, std::uint64_t, std::optional<SyncFilter>&) override {}
  void OnExecute(float) override {}
  bool ShouldServerExecute() override { return true; }
  bool ShouldClientExecute() override { return true; }
  bool ShouldServerAcceptClientRequests() override { return true; }
};

template <int... N>
void RegisterNumbered(std::integer_sequence<int, N...>) {
  (SyncManager::RegisterRPC<NumberedCall<N>>(), ...);
}

TEST_F(SyncCallTest, CallTypesAreSortedByNameAndOver256RefuseToStart) {
  const auto& types = SyncManager::GetSupportedRPCs();
  ASSERT_EQ(types.size(), 2u);  // the debug call and ours
  // "cv::(anonymous namespace)::CountingCall" before "cv::RPC_SyncManager_Debug".
  EXPECT_EQ(types[0], std::type_index(typeid(CountingCall)));
  EXPECT_EQ(types[1], std::type_index(typeid(RPC_SyncManager_Debug)));
  // The 2 types already there plus 254 make 256, which fills the indices 0 to 255 that the
  // packet's one-byte `index` can hold.
  RegisterNumbered(std::make_integer_sequence<int, 254>{});
  ASSERT_EQ(SyncManager::GetSupportedRPCs().size(), 256u);
  // Registration order does not matter: NumberedCall<10> sorts before <2>.
  EXPECT_LT(SyncManager::IndexOfRPC(typeid(NumberedCall<10>)), SyncManager::IndexOfRPC(typeid(NumberedCall<2>)));
  ASSERT_TRUE(SyncManager::StartClient("127.0.0.1", 1, "key"));
  SyncManager::Stop();
  // The 257th type. Registering it is accepted; the limit is enforced when a role starts, which
  // must fail and leave none running.
  SyncManager::RegisterRPC<NumberedCall<1000>>();
  ScopedConsoleCapture log;
  EXPECT_FALSE(SyncManager::StartServer(0, "key"));
  EXPECT_FALSE(SyncManager::IsRunning());
  EXPECT_TRUE(log.Contains("remote-call types"));
}

}  // namespace
}  // namespace cv
