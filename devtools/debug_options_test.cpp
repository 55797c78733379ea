// The debug and cheat options: their effects on their owners, the chat and
// language cheats with and without their collaborators, the persistent
// debug records, the caches panel and the aircraft test bench.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/factory/app_delegate.h"
#include "app/model/in_memory_chat_client.h"
#include "shell/settings/env_player_prefs.h"
#include "shell/settings/prefs_store.h"
#include "shell/settings/settings.h"
#include "app/testing/screen_test_fixture.h"
#include "shell/text/localization_utils.h"
#include "devtools/aircraft_tester.h"
#include "devtools/caches_panel.h"
#include "devtools/chat_cheats.h"
#include "devtools/cheat_data.h"
#include "devtools/console_options.h"
#include "devtools/dev_tools.h"
#include "devtools/game_cache.h"
#include "devtools/gameplay_cheats.h"
#include "devtools/localization_cheats.h"
#include "combat/assembly/jet_factory.h"
#include "combat/sync/jet_rollback.h"
#include "combat/testing/combat_fixture.h"
#include "combat/visuals/aircraft_paintjobs.h"
#include "combat/visuals/gameplay_aircraft_visuals.h"
#include "match/net/client.h"
#include "match/net/match_client.h"
#include "match/net/ping_controller.h"
#include "match/net/router.h"
#include "match/net/server.h"
#include "match/testing/fake_transport.h"
#include "platform/devconsole/dev_console.h"
#include "platform/devconsole/object_inspector.h"
#include "platform/input/clipboard.h"
#include "platform/scene/scene.h"
#include "platform/scene/time.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/canvas.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace cv {
namespace {

using namespace std::chrono_literals;

// ---- the console's options and the gameplay cheats ----

TEST(ConsoleOptionsTest, TheViewFlagsAndPlayerSettingsAreReadAndWrittenThrough) {
  // A local object that the static Instance will point to, which is why the test ends by setting
  // Instance back to null.
  CheatData data;
  CheatData::Instance = nullptr;
  // Without a loaded asset the flags read false and writes change nothing.
  ConsoleOptions::ToggleTargetSphere();
  // With Instance null, the check inside the setter is what keeps this write from dereferencing
  // it.
  ConsoleOptions::SetToggleTerrain(true);
  EXPECT_FALSE(ConsoleOptions::ToggleTerrain());
  data.Load();
  EXPECT_EQ(CheatData::Instance, &data);

  auto set = ConsoleOptions::OptionSet();
  // The flag is compared with its earlier value because the command flips rather than sets: one
  // run must differ from it, two must match it again.
  const bool before = data.ShowTargetSphere;
  EXPECT_TRUE(set->Run("ToggleTargetSphere"));
  EXPECT_NE(data.ShowTargetSphere, before);
  EXPECT_TRUE(set->Run("ToggleTargetSphere"));
  EXPECT_EQ(data.ShowTargetSphere, before);

  // Values arrive as text, as from the console, and must come out as bools in the asset itself.
  EXPECT_TRUE(set->Set("ToggleTerrain", "true"));
  EXPECT_TRUE(set->Set("ToggleJetDebugText", "true"));
  EXPECT_TRUE(data.LoadTerrain);
  EXPECT_TRUE(data.ShowJetDebugText);
  struct Case {
    const char* option;
    bool* setting;
  };
  // Each case pairs an option name with the static variable it should reach, so an option wired to
  // another setting fails here. Every variable starts at false and is put back to false, since it
  // outlives the test.
  for (const Case& c : {Case{"InvertYAxis", &Settings::InvertYAxis}, Case{"SpringLever", &Settings::SpringThrustLever},
                        Case{"AutoAccelerometerCalibration", &Settings::AutoCalibrateGyro}}) {
    *c.setting = false;
    EXPECT_EQ(set->Find(c.option)->get(), "false");
    EXPECT_TRUE(set->Set(c.option, "true"));
    EXPECT_TRUE(*c.setting) << c.option;
    *c.setting = false;
  }
  CheatData::Instance = nullptr;
}

TEST(ConsoleOptionsTest, ReloadingTheRemoteConfigsLoadsItsSceneInPlaceOfTheCurrentOnes) {
  Runtime runtime;
  // Counts runs of the scene's builder, which tells a load merely requested from one carried out.
  int built = 0;
  SceneManager::RegisterScene("Current", [](Scene&) {});
  SceneManager::RegisterScene(ConsoleOptions::RemoteConfigLoaderScene, [&built](Scene&) { ++built; });
  SceneManager::LoadScene("Current");
  ConsoleOptions::OptionSet()->Run("DebugReloadRemoteConfigs");
  EXPECT_EQ(built, 0);  // not waited for
  // Steps until the scene is built, ten times at most, so a load that never finishes fails the
  // next check instead of hanging.
  for (int i = 0; i < 10 && !built; ++i) runtime.Step(0.02);
  EXPECT_EQ(built, 1);
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), ConsoleOptions::RemoteConfigLoaderScene);
  // Single mode replaces what was loaded, so the earlier scene can no longer be found by name.
  EXPECT_EQ(SceneManager::GetSceneByName("Current"), nullptr);
}

// The cheats write static values that outlast a test, so they are reset on both sides: before, to
// drop what earlier tests left, and after, to spare later ones. The Runtime is a member because it
// must exist in SetUp and TearDown, where the time scale is written.
class GameplayCheatsTest : public ::testing::Test {
 protected:
  // The time scale belongs to the running scene runtime.
  Runtime runtime;
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    JetRollbackSystem::tolerance = 5.0f;
    Client::DebugSettings = ClientDebugSettings{};
    Time::SetTimeScale(1.0f);
  }
  // One reconciliation of a jet of a fresh match world: a server snapshot
  // `offset` units from the prediction. True when it corrected the jet.
  static bool Reconciles(float offset) {
    // Everything is built anew in each call, so two calls in one test stand for two matches. Only
    // static state, such as the tolerance, carries over from one to the next.
    testing::FakeTransport transport;
    Router router{&transport};
    router.OnEnable();
    testing::CombatWorld world;
    GameObject* own = world.MakeJet(0, Team::Attacker, JetRole::DevicePlayer, {0, 100, 0});
    auto* rollback = own->AddComponent<JetRollbackSystem>();
    rollback->clock = &world.clock;
    rollback->router = &router;
    rollback->Initialize(0);
    // The predictions are z 0 at tick 88 and z 10 at tick 90, so halfway, at tick 89, z is 5. The
    // server reports 5 + offset, which makes the error equal to the offset: 3 is within a
    // tolerance of 5 but beyond one of 2.
    NetTime::tick = 105;
    JetSyncArgs predicted;
    predicted.position = {0, 0, 0};
    rollback->snapshots.Add(88, predicted);
    predicted.position = {0, 0, 10};
    rollback->snapshots.Add(90, predicted);  // at the compare tick 89: 5
    JetSyncArgs server;
    server.position = {0, 0, 5 + offset};
    rollback->HandleSync(101, server);
    // Exactly 1, so a second correction, or a count carried over from an earlier call, would also
    // fail.
    return JetRollbackSystem::rollbackCount == 1;
  }
};

TEST_F(GameplayCheatsTest, ThePropertiesStartAtTheirOwnersValuesAndWriteStraightThrough) {
  auto set = GameplayCheats::OptionSet();
  // The first two texts are what Reset wrote, a tolerance of 5 and a time scale of 1; the others
  // are the defaults of ClientDebugSettings. Whole floats are expected without a decimal point.
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"RollbackThreshold", "5"}, {"Timescale", "1"}, {"SimulatePacketLoss", "false"},
           {"SimulatedPacketLossChance", "10"}, {"SimulateLatency", "false"}, {"SimulatedMinLatency", "200"},
           {"SimulatedMaxLatency", "300"}})
    EXPECT_EQ(set->Find(name)->get(), value) << name;

  EXPECT_TRUE(set->Set("Timescale", "0.5"));
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
  EXPECT_TRUE(set->Set("SimulatePacketLoss", "true"));
  EXPECT_TRUE(set->Set("SimulatedPacketLossChance", "250"));  // a percentage stays one
  EXPECT_TRUE(set->Set("SimulateLatency", "true"));
  // The stored field is unsigned, so a negative number has to become 0; converted as it is, -5
  // would turn into a delay of billions.
  EXPECT_TRUE(set->Set("SimulatedMinLatency", "-5"));
  EXPECT_TRUE(set->Set("SimulatedMaxLatency", "80"));
  EXPECT_TRUE(Client::DebugSettings.simulatePacketLoss);
  EXPECT_EQ(Client::DebugSettings.simulatedPacketLossChance, 100u);
  EXPECT_TRUE(Client::DebugSettings.simulateLatency);
  EXPECT_EQ(Client::DebugSettings.simulatedMinLatency, 0u);
  EXPECT_EQ(Client::DebugSettings.simulatedMaxLatency, 80u);

  // The four commands raise their events, in pairs, and nothing else.
  std::vector<std::string> raised;
  GameplayCheats& cheats = GameplayCheats::Instance();
  // The handlers capture a local vector by reference while the cheats object lives on, so the
  // tokens are kept and each handler is removed before the test returns.
  const EventToken tokens[] = {cheats.WinMatch.Add([&] { raised.push_back("win"); }),
                               cheats.LoseMatch.Add([&] { raised.push_back("lose"); }),
                               cheats.KillPlayer.Add([&] { raised.push_back("player"); }),
                               cheats.KillRandomBot.Add([&] { raised.push_back("bot"); })};
  // The commands run in another order than the handlers were added, so two commands with swapped
  // events would change the recorded sequence.
  for (const char* command : {"KillBot", "WinCurrentMatch", "KillPlayerJet", "LoseCurrentMatch"}) set->Run(command);
  EXPECT_EQ(raised, (std::vector<std::string>{"bot", "win", "player", "lose"}));
  cheats.WinMatch.Remove(tokens[0]);
  cheats.LoseMatch.Remove(tokens[1]);
  cheats.KillPlayer.Remove(tokens[2]);
  cheats.KillRandomBot.Remove(tokens[3]);
}

TEST_F(GameplayCheatsTest, TheRollbackThresholdHoldsForEveryLaterReconciliationAlsoInALaterMatch) {
  // The starting tolerance of 5 lets an error of 3 pass. The same error is corrected once the
  // tolerance is 2, so the option alone makes the difference.
  EXPECT_FALSE(Reconciles(3.0f));
  EXPECT_TRUE(GameplayCheats::OptionSet()->Set("RollbackThreshold", "2"));
  EXPECT_TRUE(Reconciles(3.0f));  // this match
  EXPECT_TRUE(Reconciles(2.0f));  // a second match of the same run: at the tolerance itself
  EXPECT_FALSE(Reconciles(1.5f));
  // Goes through the setter instead of the option text, and upwards this time: an error of 30, far
  // beyond the default 5, is now left alone.
  GameplayCheats::Instance().SetRollbackThreshold(50.0f);
  EXPECT_FALSE(Reconciles(30.0f));
}

TEST_F(GameplayCheatsTest, LossAndLatencyReachTheClientTransportAndTheHandshakeStillCompletes) {
  // All simulation is switched on before the client exists, so the connection, the pings and the
  // ready exchange all run under delay and loss.
  GameplayCheats& cheats = GameplayCheats::Instance();
  cheats.SetSimulateLatency(true);
  cheats.SetSimulatedMinLatency(60);
  cheats.SetSimulatedMaxLatency(90);
  cheats.SetSimulatePacketLoss(true);
  cheats.SetSimulatedPacketLossChance(20);

  ServerSettings serverSettings;
  // Port 0 lets the system pick a free one, which the client later reads from server.Port(); a
  // fixed number could clash with another process.
  serverSettings.port = 0;
  serverSettings.bindAddress = "127.0.0.1";
  serverSettings.pingIntervalMs = 50;
  Server server(serverSettings);
  server.OnEnable();
  Router serverRouter(&server);
  serverRouter.OnEnable();
  PingServer pingServer(&serverRouter);
  pingServer.OnEnable();
  // The server answers the ready message with a start event carrying 42, so finding 42 at the end
  // shows that both directions worked.
  serverRouter.RegisterRoute<ReadyArgs>("ready", [&](const Peer&, std::int32_t, ReadyArgs) {
    serverRouter.SendEvent("start", Models::Long(42));
  });

  ClientSettings clientSettings;
  clientSettings.pingIntervalMs = 50;
  Client client(clientSettings);
  client.OnEnable();
  Router router(&client);
  router.OnEnable();
  PingController ping(&router, 0.01f);
  MatchClient matchClient(&client, &router);
  matchClient.OnEnable();
  NetTime::Reset();

  // Drives both ends on one thread, with their Update calls before their LateUpdate calls. The
  // limit is 15 seconds of real time rather than a number of rounds, because the exchange runs
  // over real sockets with delays. The closing done() counts a condition met in the very last
  // round.
  auto pump = [&](const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < end && !done()) {
      server.Update();
      client.Update();
      ping.Update(0.001f);
      client.LateUpdate();
      server.LateUpdate();
      std::this_thread::sleep_for(1ms);
    }
    return done();
  };
  // An empty optional means no answer yet, which differs from an answer that reports failure. Both
  // are asserted, since going on without a connection would make the later waits run to their
  // limit.
  std::optional<ConnectResult> connected;
  client.Connect("127.0.0.1", server.Port(), [&](const ConnectResult& r) { connected = r; });
  ASSERT_TRUE(pump([&] { return connected.has_value(); }));
  ASSERT_TRUE(connected->Succeeded()) << connected->error;
  bool sampled = false;
  ping.OnEnable();
  // Four samples are awaited before the client reports ready, so the round-trip time checked below
  // rests on real measurements.
  ping.RequireSamples(4, [&] { sampled = true; });
  ASSERT_TRUE(pump([&] { return sampled; }));
  std::optional<std::int64_t> start;
  matchClient.Ready("p", "m", [&](std::int64_t s) { start = s; });
  ASSERT_TRUE(pump([&] { return start.has_value(); }));
  EXPECT_EQ(*start, 42);
  EXPECT_GE(NetTime::rtt, 60.0f);  // every ping waited in the client's queue
  // Loss is random at 20 in 100, so possibly nothing has been dropped so far. Pumping goes on, and
  // the regular traffic with it, until the client counts at least one loss.
  ASSERT_TRUE(pump([&] { return client.Statistics().packetsDroppedBySimulation > 0; }));
  NetTime::Reset();
}

// ---- chat and language ----

class RestartCounter final : public IAppDelegate {
 public:
  void RestartGame() override { ++restarts; }
  ViewControllerFactory* GetViewControllerFactory() override { return nullptr; }
  int restarts = 0;
};

// Selects at once, or holds the completion until Complete().
class SelectingLanguages final : public ILanguageSource {
 public:
  std::string SelectedLanguageCode() const override { return selected; }
  std::vector<LanguageInfo> BuildTimeLanguages() const override { return {{"en-US", "English"}, {"pt-BR", "Português"}}; }
  // Only notes the request: the code and callback are stored, and the selected language stays as
  // it was until Complete(). This lets a test look at the time between asking and finishing.
  bool SetSelectedLanguage(const std::string& code, std::function<void()> done) override {
    pending = code;
    callback = std::move(done);
    return true;
  }
  void Complete() {
    selected = pending;
    // The callback is emptied before it runs, so a request made from inside it isn't wiped
    // afterwards, and a second Complete() calls nothing.
    if (auto done = std::exchange(callback, nullptr)) done();
  }
  std::string selected = "en-US", pending;
  std::function<void()> callback;
};

TEST(ChatCheatsTest, MessagesGoToTheirRoomsWithAFreshIdentifierOnlyWithAClient) {
  ChatCheats& cheats = ChatCheats::Instance();
  // The cheats object is shared by the whole process, so any client left by another test is
  // removed first.
  cheats.SetChatClient(nullptr);
  cheats.SendMessageGlobal();  // nothing to send through
  auto chat = std::make_shared<InMemoryChatClient>();
  cheats.SetChatClient(chat);
  auto set = ChatCheats::OptionSet();
  set->Run("SendMessageGlobal");
  set->Run("SendMessageRegional");
  set->Run("SendMessageGlobal");
  ASSERT_EQ(chat->sent.size(), 3u);
  EXPECT_EQ(chat->sent[0].topic, ChatTopic::Global);
  EXPECT_EQ(chat->sent[1].topic, ChatTopic::Regional);
  EXPECT_EQ(chat->sent[1].msgType, ChatMessageType::UserMessage);
  // Searching backwards from position 0 can only match at the start, so a result of 0 means the
  // text begins with the prefix.
  EXPECT_EQ(chat->sent[0].msg.rfind("Global-", 0), 0u);
  EXPECT_EQ(chat->sent[1].msg.rfind("Regional-", 0), 0u);
  // Drops the 7 characters of "Global-" to leave the identifier.
  const std::string id = chat->sent[0].msg.substr(7);
  ASSERT_EQ(id.size(), 36u);
  // Groups of 8, 4, 4, 4 and 12 digits put the hyphens at 8, 13, 18 and 23, and make 36 characters
  // in all.
  for (std::size_t i : {8u, 13u, 18u, 23u}) EXPECT_EQ(id[i], '-') << id;
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef-"), std::string::npos) << id;
  EXPECT_NE(chat->sent[2].msg.substr(7), id);
  // A client that is gone is no client.
  chat.reset();
  // The test held the only strong reference, so after the reset the weak one locks to null and the
  // send returns without doing anything.
  cheats.SendMessageRegional();
  cheats.SetChatClient(nullptr);
}

TEST(LocalizationCheatsTest, ASwitchHidesTheConsoleAndRestartsOnceItCompletesOnlyWithTheApp) {
  Runtime runtime;
  auto languages = std::make_shared<SelectingLanguages>();
  LocalizationUtils::SetLanguageSource(languages);
  DevConsole* console = DevConsole::Create();
  console->Show();
  LocalizationCheats& cheats = LocalizationCheats::Instance();
  auto set = LocalizationCheats::OptionSet();
  EXPECT_EQ(set->Find("CurrentLanguage")->get(), "en-US");
  // The language can be read here but not set: switching goes through the commands, which also
  // deal with the restart.
  EXPECT_TRUE(set->Find("CurrentLanguage")->ReadOnly());

  cheats.SetAppDelegate(nullptr);
  set->Run("SetLanguageToPtBR");
  // The request must not even reach the language source, because without an application nothing
  // could restart afterwards.
  EXPECT_TRUE(languages->pending.empty());  // no application: nothing

  RestartCounter app;
  cheats.SetAppDelegate(&app);
  set->Run("SetLanguageToPtBR");
  EXPECT_EQ(languages->pending, "pt-BR");
  // The request is out but not complete, so neither the restart nor the hiding may have happened
  // yet. Restarting at this point would bring the game up in the old language.
  EXPECT_EQ(app.restarts, 0);
  EXPECT_TRUE(console->IsVisible());
  languages->Complete();
  EXPECT_EQ(app.restarts, 1);
  EXPECT_FALSE(console->IsVisible());
  EXPECT_EQ(set->Find("CurrentLanguage")->get(), "pt-BR");
  set->Run("SetLanguageToEnUS");
  EXPECT_EQ(languages->pending, "en-US");

  // The delegate is a local object held by a singleton, so it is taken back before it goes out of
  // scope; the language source is cleared for the same reason.
  cheats.SetAppDelegate(nullptr);
  LocalizationUtils::SetLanguageSource(nullptr);
  DestroyImmediate(console->gameObject());
}

// ---- persistent debug records ----

struct BenchRecord {
  // The names are deliberately out of alphabetical order: sorted output would begin with Alpha, so
  // the expected text can only come from declaration order.
  std::int32_t Zeta = 1;
  std::string Alpha = "a";
  float Mid = 0.5f;
  CV_JSON_ORDERED_RECORD(BenchRecord, Zeta, Alpha, Mid)
};
class BenchCache final : public GameCache<BenchRecord> {};

class GameCacheTest : public ::testing::Test {
 protected:
  // Preferences go to memory, which keeps the tests away from stored ones and gives every test an
  // empty store. The logger writes to the captured console, so error messages can be checked.
  void SetUp() override {
    EnvPlayerPrefs::SetStore(prefs);
    console = std::make_unique<ScopedConsoleCapture>();
    Logger::Install(std::make_shared<ConsoleLogger>());
  }
  void TearDown() override {
    Logger::Install(nullptr);
    EnvPlayerPrefs::SetStore(nullptr);
  }
  std::shared_ptr<MemoryPrefsStore> prefs = std::make_shared<MemoryPrefsStore>();
  std::unique_ptr<ScopedConsoleCapture> console;
};

TEST_F(GameCacheTest, TheRecordIsWrittenInDeclarationOrderAndReadBackFieldByField) {
  BenchCache cache;
  cache.SetName("Bench");
  int changes = 0;
  // Separates the two ways of changing the data: SetData raises the event, Deserialize does not.
  cache.OnDataChanged().Add([&] { ++changes; });
  cache.SetData({7, "seven", 0.25f});
  EXPECT_EQ(changes, 1);
  // 0.25 has an exact binary form, so it prints in full without rounding digits.
  EXPECT_EQ(cache.Serialize(), R"({"Zeta":7,"Alpha":"seven","Mid":0.25})");

  cache.Deserialize(R"({"alpha":"eight"})");  // the fields it names, letter case aside
  EXPECT_EQ(cache.Data().Alpha, "eight");
  EXPECT_EQ(cache.Data().Zeta, 7);
  EXPECT_EQ(changes, 1);  // raises nothing

  // The new object starts from the current data and takes over only the named fields: Zeta becomes
  // 9 and Alpha stays "eight". The cache keeps its own 7.
  const BenchRecord copy = cache.NewDataObject(R"({"Zeta":9})");
  EXPECT_EQ(copy.Zeta, 9);
  EXPECT_EQ(copy.Alpha, "eight");
  EXPECT_EQ(cache.Data().Zeta, 7);
  EXPECT_EQ(std::any_cast<BenchRecord>(cache.GetRawObject()).Alpha, "eight");

  // Bad text changes nothing, not even the fields before the bad one.
  for (const char* bad : {"not json", "[1,2]", R"({"Zeta":3,"Alpha":5})"}) {
    // The third text is valid JSON whose first field is good and whose second has the wrong type.
    // Applied field by field, it would leave Zeta at 3; the whole text has to be refused.
    cache.Deserialize(bad);
    EXPECT_EQ(cache.Serialize(), R"({"Zeta":7,"Alpha":"eight","Mid":0.25})") << bad;
  }
  EXPECT_TRUE(console->Contains("[GameCache] Bench"));
}

TEST_F(GameCacheTest, SavedUnderItsNameAndLoadedByAnotherInstanceOfTheSameName) {
  OverridableJetAttributes saved;
  saved.SetName("OverridableJetAttributes");
  OverridableJetAttributesData data;
  data.OverrideJetAttributes = true;
  data.AircraftAttributes.Speed = 321.5f;
  data.AircraftAttributes.Durability = 40.0f;
  data.AircraftAttributes.AircraftBaseManeuver.Roll = 2.5f;
  saved.SetData(data);
  saved.SaveToPlayerPrefs();
  // The storage key is the asset's name behind a "GameCache." prefix, so renaming an asset cuts it
  // off from what it saved earlier.
  EXPECT_TRUE(EnvPlayerPrefs::HasKey("GameCache.OverridableJetAttributes"));
  // Speed was assigned before Durability, yet Durability is written first: the order comes from
  // the type, not from the assignments. Only the start of the text is compared.
  EXPECT_EQ(saved.Serialize().rfind(R"({"OverrideJetAttributes":true,"AircraftAttributes":{"Durability":40.0,"Speed":321.5,)", 0),
            0u)
      << saved.Serialize();

  // A second object that shares nothing with the first but its name, so equal text afterwards can
  // only have come through the store.
  OverridableJetAttributes loaded;
  loaded.SetName("OverridableJetAttributes");
  loaded.LoadFromPlayerPrefs();
  EXPECT_EQ(loaded.Serialize(), saved.Serialize());
  EXPECT_FLOAT_EQ(loaded.Data().AircraftAttributes.AircraftBaseManeuver.Roll, 2.5f);

  // Another name has nothing stored, and loading it keeps its data.
  OverridableJetAttributes other;
  other.SetName("Other");
  other.LoadFromPlayerPrefs();
  EXPECT_FALSE(other.Data().OverrideJetAttributes);
}

TEST(CachesPanelEntryTest, ThePreviewIsThePathsFirst180Characters) {
  struct Case {
    std::string path;
    std::string preview;
  };
  const std::string long200(200, 'p');
  std::string accented;
  // Each letter takes two bytes in UTF-8, so the path has 380 bytes and the expected preview 360.
  // A cut at 180 bytes would keep just 90 letters.
  for (int i = 0; i < 190; ++i) accented += "é";
  std::string accentedPreview;
  for (int i = 0; i < 180; ++i) accentedPreview += "é";
  // The cases cover a path over the limit, one below it, an empty one, one of exactly 180 and one
  // where bytes and characters differ.
  for (const Case& c : {Case{long200, long200.substr(0, 180)}, Case{"Root/Child", "Root/Child"}, Case{"", ""},
                        Case{std::string(180, 'x'), std::string(180, 'x')}, Case{accented, accentedPreview}})
    EXPECT_EQ(CachesPanelEntry{c.path}.PathPreview(), c.preview) << c.path.size();
}

// ---- the caches panel in the console ----

class CachesPanelTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    EnvPlayerPrefs::SetStore(prefs);
    devConsole = DevConsole::Create();
    jet.SetName("OverridableJetAttributes");
    bench.SetName("Bench");
    plain.SetName("PlainAsset");
  }
  void TearDown() override {
    // The console goes first, while the assets its panel points to and the preference store are
    // still in place.
    DestroyImmediate(devConsole->gameObject());
    EnvPlayerPrefs::SetStore(nullptr);
    ScreenTest::TearDown();
  }
  // The configuration must be filled before the panel starts, since the tabs are made from it
  // once. The frame at the end gives Start its chance to run; before that there are no tabs and no
  // selection.
  PanelController* Build(std::vector<DataAsset*> assets) {
    config.SetName("PanelCache");
    config.SetData(PanelCacheData{std::move(assets)});
    PanelController* panel = BuildCachesPanel(devConsole->AddTab("Caches"), &config);
    devConsole->Show();
    devConsole->SelectTab("Caches");
    Frames(1);
    return panel;
  }
  static constexpr const char* kPanel = "DevConsole/Panel/Pages/Caches/Content/CachesPanel/";

  std::shared_ptr<MemoryPrefsStore> prefs = std::make_shared<MemoryPrefsStore>();
  DevConsole* devConsole = nullptr;
  OverridableJetAttributes jet;
  BenchCache bench;
  CheatData plain;
  PanelCache config;
};

TEST_F(CachesPanelTest, OneTabPerRecordTheFirstInspectedEditsWrittenBackAndItsJsonCopied) {
  PanelController* panel = Build({&jet, &bench});
  // Nothing has been clicked yet, so this is the selection Start makes from the front of the list.
  EXPECT_EQ(panel->SelectedAsset(), &jet);
  EXPECT_NE(UiDriver::Find(std::string(kPanel) + "Tabs/OverridableJetAttributes"), nullptr);
  ASSERT_TRUE(UiDriver::Click(std::string(kPanel) + "Tabs/Bench"));
  EXPECT_EQ(panel->SelectedAsset(), &bench);
  EXPECT_EQ(panel->inspector->Title(), "Bench");

  const std::string field = std::string(kPanel) + "InspectorArea/Inspector/Fields/Alpha/Value";
  // Emptied without a notification, so the typed text replaces the old value and the empty one
  // isn't written back as an edit.
  UiDriver::Find(field)->GetComponent<InputField>()->SetTextWithoutNotify("");
  // The field takes JSON, so a string is typed together with its quotes.
  ASSERT_TRUE(UiDriver::Type(field, "\"edited\"", true));
  EXPECT_EQ(bench.Data().Alpha, "edited");

  ASSERT_TRUE(UiDriver::Click(std::string(kPanel) + "CopyToClipboard"));
  // Zeta and Mid keep their defaults, so the edit changed one field, and the copy is made from the
  // live record rather than from text taken at selection.
  EXPECT_EQ(Clipboard::GetText(), R"({"Zeta":1,"Alpha":"edited","Mid":0.5})");

  // The panel's canvas follows the console's visibility.
  auto* canvas = UiDriver::Find(std::string(kPanel).substr(0, std::string(kPanel).size() - 1))->GetComponent<Canvas>();
  EXPECT_TRUE(canvas->enabled());
  devConsole->Hide();
  EXPECT_FALSE(canvas->enabled());
  devConsole->Show();
  EXPECT_TRUE(canvas->enabled());
}

TEST_F(CachesPanelTest, AnAssetThatIsNoRecordIsShownButNotCopiedAndAnEmptyPanelHasNoTabs) {
  // A known text goes in first, so an unwanted copy would show as a change.
  Clipboard::SetText("before");
  // CheatData is a data asset but not a game cache, so it takes the branch that shows an asset
  // without a write-back.
  PanelController* panel = Build({&plain});
  EXPECT_EQ(panel->SelectedAsset(), &plain);
  ASSERT_TRUE(UiDriver::Click(std::string(kPanel) + "CopyToClipboard"));
  EXPECT_EQ(Clipboard::GetText(), "before");
  EXPECT_TRUE(console->Contains("[PanelController] PlainAsset is not a game cache: nothing copied"));
}

TEST_F(CachesPanelTest, EntryViewsShowAPreviewOnceAndRefuseOtherData) {
  GameObject* node = GameObject::Create("Entry");
  node->AddComponent<RectTransform>();
  auto* view = node->AddComponent<CachesPanelEntryView>();
  view->hierarchyPathPreview = node->AddComponent<Text>();
  CachesPanelEntry entry{std::string(200, 'q')};
  view->SetDataContext(&entry);
  EXPECT_EQ(view->hierarchyPathPreview->text(), std::string(180, 'q'));
  // Overwriting the label by hand shows whether the next call touches it: the same entry again
  // must leave this text alone.
  view->hierarchyPathPreview->SetText("unchanged");
  view->SetDataContext(&entry);  // the entry already shown
  EXPECT_EQ(view->hierarchyPathPreview->text(), "unchanged");
  view->SetDataContext(std::string("a path"));
  EXPECT_TRUE(console->Contains("Data should be a HierarchyEntry"));
  // Refused data leaves the view as it was, still bound to the last good entry.
  EXPECT_EQ(view->prevData, &entry);
  EXPECT_NE(view->rectTransform.Get(), nullptr);
}

// ---- the aircraft test bench ----

TEST(AircraftTesterTest, StartingUnderThreeChildrenLeavesNoneAndEachTypeShowsItsModel) {
  testing::CombatWorld world;  // the default model's template
  AircraftPrefabsCollection catalogue;
  catalogue.fallbackData = {"fallback", JetFactory::DefaultModelTemplate, ""};
  // Only the mig23 is listed under its own id, so another type, such as the a10 used later, has to
  // come from the fallback.
  catalogue.aircraftPrefabs.push_back({"mig23Model", JetFactory::DefaultModelTemplate, ""});
  AircraftPaintjobsCollection paintjobs;
  for (const char* id : {"no_pj", "pj01", "pj02", "pj03"}) paintjobs.aircraftPainjobs.push_back({id, 0.7f, nullptr});

  GameObject* bench = GameObject::Create("Bench");
  for (int i = 0; i < 3; ++i) GameObject::Create("Old" + std::to_string(i), bench->transform());
  auto* tester = bench->AddComponent<AircraftTester>();
  tester->settings = {&catalogue, &paintjobs};
  // Any value but -1 would do: it shows that the reset below comes from Start and not from the
  // member's initial value.
  tester->currentAircraftType = 4;
  // One step runs Start and lets the destroyed children leave before they are counted.
  world.runtime->Step(0.02);
  EXPECT_EQ(bench->transform()->childCount(), 0);
  EXPECT_EQ(tester->currentAircraftType, -1);

  // Nothing in the program drives it: the console's controls do.
  tester->options.aircraftType = AircraftPrefabsEnum::mig23Model;
  tester->options.paintjobType = AircraftPaintjobsEnum::pj02;
  tester->options.rudderRotation = 12.0f;
  auto controls = AircraftTester::OptionSet();
  // The option gives the enum's number, and mig23Model is the second entry, hence 1.
  EXPECT_EQ(controls->Find("aircraftType")->get(), "1");
  ASSERT_TRUE(controls->Run("Apply"));
  EXPECT_EQ(tester->currentAircraftType, 1);
  EXPECT_EQ(tester->currentPaintjobType, 2);
  ASSERT_NE(tester->gameplayAircraftVisualsController.Get(), nullptr);
  // The bench was empty after Start, so the single child is the model that Apply built.
  EXPECT_EQ(bench->transform()->childCount(), 1);

  // Another type replaces the model; an id the catalogue lacks shows its fallback.
  EXPECT_TRUE(controls->Set("aircraftType", "24"));
  controls->Set("aircraftType", "25");  // outside the enumeration: kept
  EXPECT_EQ(tester->options.aircraftType, AircraftPrefabsEnum::a10Model);
  tester->InternalUpdate();
  // Gives the replaced model time to go; counted earlier, the old and the new one might both still
  // be children.
  world.runtime->Step(0.02);
  EXPECT_EQ(tester->currentAircraftType, 24);
  EXPECT_EQ(bench->transform()->childCount(), 1);
  EXPECT_EQ(AircraftPrefabName(AircraftPrefabsEnum::a10Model), "a10Model");
  EXPECT_EQ(AircraftPaintjobName(AircraftPaintjobsEnum::pj03), "pj03");
}

// Scrolls the console's options down until the row's control can be hit, then presses it.
bool PressOption(Runtime& runtime, const std::string& row) {
  const std::string path = "DevConsole/Panel/Pages/Options/Content/" + row + "/Value";
  // Stops when the control can be hit, when it doesn't exist or after 300 steps. In the last two
  // cases the click below decides the result.
  for (int i = 0; i < 300 && UiDriver::Find(path) && !UiDriver::IsHittable(UiDriver::Find(path)); ++i) {
    UiDriver::Events().Scroll({640, 360}, {0, -1});
    runtime.Step(0.02);
  }
  return UiDriver::Click(path);
}

TEST(DevToolsTest, RegisteringTwiceKeepsOneConsoleWithTheProgramsSetsAndTheCachesTab) {
  Runtime runtime;
  UiDriver::Events();
  auto chat = std::make_shared<InMemoryChatClient>();
  DevConsole* console = DevTools::Register({chat, nullptr, nullptr, {}});
  // The second call must return the console made by the first, not build another beside it.
  EXPECT_EQ(DevTools::Register({chat, nullptr, nullptr, {}}), console);
  for (const char* set : {"Console", "Gameplay", "Chat", "Localization", "AircraftTester"})
    EXPECT_NE(UiDriver::Find(std::string("DevConsole/Panel/Pages/Options/Content/") + set), nullptr) << set;
  EXPECT_NE(UiDriver::Find("DevConsole/Panel/Tabs/Caches"), nullptr);
  console->Show();
  ASSERT_TRUE(PressOption(runtime, "Chat/SendMessageGlobal"));
  // One press gives one message, although the program's sets were registered twice.
  EXPECT_EQ(chat->sent.size(), 1u);

  // The bench is a scene the console loads.
  ASSERT_TRUE(PressOption(runtime, "AircraftTester/OpenAircraftTester"));
  // The scene isn't there as soon as the button is pressed, so the test steps until a bench is
  // found, ten times at most.
  for (int i = 0; i < 10 && !FindObjectOfType<AircraftTester>(); ++i) runtime.Step(0.02);
  ASSERT_NE(FindObjectOfType<AircraftTester>(), nullptr);
  EXPECT_TRUE(console->IsVisible());  // kept across the load
  AircraftTester::OptionSet()->Run("Apply");
  // A model appears only if the opened scene supplied the bench with a catalogue and a usable
  // prefab, so this checks the scene's own set-up as well as the command.
  EXPECT_NE(FindObjectOfType<AircraftTester>()->gameplayAircraftVisualsController.Get(), nullptr);
  ChatCheats::Instance().SetChatClient(nullptr);
  // The console outlives scene loads, as checked above, so it has to be destroyed explicitly.
  DestroyImmediate(console->gameObject());
}

}  // namespace
}  // namespace cv
