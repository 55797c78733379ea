// The online session along its state table, on a scripted backend client,
// scripted account clients and a manual clock; and the offline tutorial.
#include "app/session/game_initializer.h"

#include <gtest/gtest.h>

#include "app/environment/environment.h"
#include "app/factory/stand_in_screens.h"
#include "app/model/account_flow.h"
#include "app/model/in_memory_caches.h"
#include "app/model/in_memory_chat_client.h"
#include "app/model/tick_system.h"
#include "app/session/session_stand_ins.h"
#include "shell/settings/env_player_prefs.h"
#include "app/testing/fixed_trusted_clock.h"
#include "app/testing/manual_main_thread.h"
#include "app/testing/recording_requestors.h"
#include "app/testing/screen_test_fixture.h"
#include "app/testing/scripted_metagame_client.h"
#include "app/ui/loading/loading_view.h"
#include "app/ui/popups/generic_popup.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/text.h"
#include "app/testing/counting_app_delegate.h"

namespace cv {
namespace {
using testing::CountingAppDelegate;

// Adds nothing to Component; it gives SetUp a concrete type to attach to the boot object and pass
// to the session as its routine host.
class HostComponent final : public Component {};

// A login whose answer the test gives.
class PendingAuthentication final : public IMetagameAuthenticationClient {
 public:
  Task<AuthenticationResult> Authenticate() override { return Next(); }
  Task<AuthenticationResult> Create() override { return Next(); }
  // Empty until Authenticate or Create has been called, so a test may complete it only after
  // RaiseConnected. Each call replaces the source, and a task from an earlier call can then no
  // longer be completed from here.
  std::optional<TaskCompletionSource<AuthenticationResult>> source;

 private:
  Task<AuthenticationResult> Next() {
    source.emplace();
    return source->GetTask();
  }
};

// Fails in the two ways a task-returning call can: Authenticate throws before there is any task,
// Create returns a task that already carries the exception. The session must turn both into
// AccountFailed.
class ThrowingAuthentication final : public IMetagameAuthenticationClient {
 public:
  Task<AuthenticationResult> Authenticate() override { throw std::runtime_error("credentials file unreadable"); }
  Task<AuthenticationResult> Create() override {
    return Task<AuthenticationResult>::FromException(std::make_exception_ptr(std::runtime_error("disk full")));
  }
};

// The account side's flow as the collection gives it: reports both steps and
// ends with the result the test sets.
class ScriptedAccountFlow final : public IAccountFlow {
 public:
  // Both reports and the result come synchronously, so the session passes LoggingIn and
  // LoadingConfiguration and reaches its end state inside RaiseConnected, with no frame in
  // between. The steps are reported even when the result carries an error.
  Task<AccountFlowResult> RunAccountFlow(Progress progress, ITaskBarrier*) override {
    ++runs;
    if (progress) progress(kLoggingInProgress);
    if (progress) progress(kLoadingConfigsProgress);
    return Task<AccountFlowResult>::FromResult(result);
  }
  AccountFlowResult result;
  int runs = 0;
};

// Runs real sessions over scripted parts. The slot lambdas capture the fixture and read its
// members when called, so a test can replace client, requestors or analytics between sessions
// without filling the slots again.
class SessionTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    EnvPlayerPrefs::SetStore(prefs);
    clock = std::make_unique<FixedTrustedClock>(DateTime(2026, 12, 26, 12, 0, 0, 0, DateTimeKind::Utc));
    // Comes before the factory is built, because the factory's arguments look these templates up
    // by name.
    ViewControllerFactory::RegisterStandInTemplates();
    factory = std::make_unique<ViewControllerFactory>(
        ViewBundle::FromTemplates(ViewControllerFactory::TemplateNames()), FactoryCatalogues{},
        Templates::Get<LoadingView>("LoadingView"), Templates::Get<GenericPopupView>("GenericPopupView"),
        Templates::Get<View>("QuickMessageView"), &app);
    SceneManager::RegisterScene("HangarScene", [](Scene&) {});
    SceneManager::RegisterScene("MatchScene", [](Scene&) {});
    // The hangar becomes the active scene first, since the boot object below is created in
    // whichever scene is active.
    SceneManager::SetActiveScene(SceneManager::LoadScene("HangarScene", LoadSceneMode::Additive));
    GameObject* host = SceneManager::GetActiveScene()->CreateGameObject("Boot");
    routineHost = host->AddComponent<HostComponent>();
    tickSystem = host->AddComponent<TickSystem>();

    parts.Caches = [this](MetagameConfigCollection&, TickSystem*, FlagCollection*) { return caches.Collection(); };
    parts.Chat = [this](const MetagameCacheCollection&) { return chat; };
    // Every session of a test gets whatever client the fixture holds at that moment. Unless the
    // test replaces it, call counts therefore add up over several sessions.
    parts.Backend = [this](const std::string& host, int port) {
      endpoint = host + ":" + std::to_string(port);
      return SessionBackend{client, nullptr, nullptr};
    };
    parts.Requestors = [this](const SessionBackend& backend, const MetagameCacheCollection&,
                              MetagameConfigCollection&, ConsumableCollection*, TickSystem*,
                              std::shared_ptr<IChatClient>) {
      // Counted because the requestors belong to the first connection: a reconnection must leave
      // this at 1. The flag beside it tells an online build from the tutorial's, which has no
      // client.
      ++requestorBuilds;
      requestorsHadClient = backend.client != nullptr;
      MetagameRequestorCollection collection = requestors.Collection();
      // The recording clients stay in place unless a test has set its own; an override lasts until
      // the test changes it, even when requestors is replaced.
      if (authentication) collection.Authentication = authentication;
      if (accountFlow) collection.Account = accountFlow;
      return collection;
    };
    parts.HasLocalAuthData = [this] { return hasCredentials; };
    parts.Analytics = [this] { return analytics; };
    parts.Onboarding = [this](const OnboardingSetup& setup) {
      ++onboardingSetups;
      EXPECT_EQ(setup.factory, factory.get());
    };
  }
  // The session goes first because it holds a reference to the factory. The frame then runs while
  // the clock and the preferences store are still set, so whatever it executes finds both.
  void TearDown() override {
    session.reset();
    factory.reset();
    Frames(1);
    clock.reset();
    EnvPlayerPrefs::SetStore(nullptr);
    ScreenTest::TearDown();
  }

  void Start() {
    // The new session is constructed before the assignment releases the old one. Tests that start
    // several therefore call Destroy at the end of each round, so that two live sessions never
    // share the factory and tick system.
    session = std::make_unique<GameInitializer>(&app, *factory, configs, tickSystem, nullptr, nullptr, nullptr,
                                                *routineHost, parts);
    // Subscribed before Initialize, which already enters Connecting; any later and states would
    // lack its first entry.
    session->StateChanged.Add([this](SessionState s) { states.push_back(s); });
    session->Initialize(InitializationProgress{});
  }
  // Connects and completes the account flow.
  void StartRunning() {
    // Needs account clients that answer at once, as the recording ones do: Running is expected
    // straight after RaiseConnected, without a frame.
    Start();
    client->RaiseConnected();
    ASSERT_EQ(session->State(), SessionState::Running);
  }

  // Null when the wireframe has no current controller or it is not a ViewController, so callers
  // test the result before using it.
  std::shared_ptr<ViewController> Current() const {
    return std::dynamic_pointer_cast<ViewController>(session->wireframe()->CurrentViewController());
  }
  // The popup presented on the current controller, once faded in.
  GenericPopupView* Popup() {
    // Each call lets 0.6 s pass, and so do PopupTitle and ClickPopupButton through it. That time
    // lies before the click, so a retry delay measured afterwards starts at the click itself.
    Seconds(0.6);
    auto current = Current();
    if (!current || !current->PresentedViewController()) return nullptr;
    return dynamic_cast<GenericPopupView*>(current->PresentedViewController()->View());
  }
  // Gives an empty string when no popup is up, so comparing with a real title also proves that the
  // popup is there.
  std::string PopupTitle() {
    GenericPopupView* popup = Popup();
    return popup ? popup->titleText->text() : "";
  }
  void ClickPopupButton() {
    GenericPopupView* popup = Popup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(UiDriver::Click(popup->oneButtonComponent->gameObject()));
  }
  std::string CurrentOperation() const {
    auto standIn = std::dynamic_pointer_cast<StandInViewController>(session->wireframe()->CurrentViewController());
    return standIn ? standIn->operation() : "";
  }
  // Counts over the life of the analytics object, not of one session: two sessions sharing it that
  // each connect once give 2.
  int Count(const std::string& event) const {
    int n = 0;
    for (const auto& e : analytics->Events()) n += e == event;
    return n;
  }

  std::shared_ptr<MemoryPrefsStore> prefs = std::make_shared<MemoryPrefsStore>();
  std::unique_ptr<FixedTrustedClock> clock;
  ManualMainThread mainThread;
  CountingAppDelegate app;
  std::unique_ptr<ViewControllerFactory> factory;
  MetagameConfigCollection configs;
  HostComponent* routineHost = nullptr;
  TickSystem* tickSystem = nullptr;
  InMemoryCacheCollection caches;
  std::shared_ptr<InMemoryChatClient> chat = std::make_shared<InMemoryChatClient>();
  std::shared_ptr<ScriptedMetagameClient> client = std::make_shared<ScriptedMetagameClient>();
  RecordingRequestorCollection requestors;
  // Null means the recording client from requestors is used.
  std::shared_ptr<IMetagameAuthenticationClient> authentication;
  std::shared_ptr<IAccountFlow> accountFlow;
  std::shared_ptr<StandInSessionAnalytics> analytics = std::make_shared<StandInSessionAnalytics>();
  // Passed to each session by value, so all sessions of a test work on copies of the same lambdas.
  SessionParts parts;
  bool hasCredentials = false;
  int requestorBuilds = 0, onboardingSetups = 0;
  bool requestorsHadClient = false;
  std::string endpoint;
  // Keeps growing over the sessions of a test; clear it before comparing with an exact sequence.
  std::vector<SessionState> states;
  std::unique_ptr<GameInitializer> session;
};

TEST_F(SessionTest, ConnectsLogsInOrCreatesLoadsTheConfigurationAndPresentsTheHangar) {
  for (bool credentials : {false, true}) {
    SCOPED_TRACE(credentials ? "with credentials" : "first start");
    hasCredentials = credentials;
    // Fresh recorders, so the login and configuration counts below start at zero each round. The
    // client and analytics are kept and add up instead.
    requestors = RecordingRequestorCollection();
    states.clear();
    Start();
    EXPECT_EQ(endpoint, EnvironmentChooser::VelmoraServerURL() + ":" +
                            std::to_string(EnvironmentChooser::VelmoraServerPort()));
    // The first round has no credentials and makes call 1; the second uses the same client and
    // makes call 2.
    EXPECT_EQ(client->connectCalls, credentials ? 2 : 1);
    EXPECT_TRUE(session->wireframe()->IsLoadingShown());
    // Nothing may tick before the session is running; the check after the connection expects the
    // opposite.
    EXPECT_FALSE(tickSystem->enabled());

    client->RaiseConnected();
    EXPECT_EQ(requestors.Authentication->createCalls, credentials ? 0 : 1);
    EXPECT_EQ(requestors.Authentication->authenticateCalls, credentials ? 1 : 0);
    ASSERT_EQ(requestors.Configuration->calls.size(), 1u);
    // The configuration request must carry the id and token of the player the login returned.
    EXPECT_EQ(requestors.Configuration->calls[0], std::make_pair(std::string("player-1"), std::string("token-1")));
    // Compares the whole sequence, so a skipped, repeated or additional state fails too.
    EXPECT_EQ(states, (std::vector<SessionState>{SessionState::Connecting, SessionState::LoggingIn,
                                                 SessionState::LoadingConfiguration, SessionState::Running}));
    EXPECT_FALSE(session->wireframe()->IsLoadingShown());
    EXPECT_EQ(CurrentOperation(), "CreateHangarViewController");
    EXPECT_TRUE(tickSystem->enabled());
    EXPECT_EQ(factory->wireframe(), session->wireframe());
    EXPECT_EQ(factory->client(), client);
    session->Destroy();
  }
  EXPECT_EQ(Count("VelmoraConnected"), 2);
  EXPECT_EQ(Count("PlayerStatus"), 2);
  EXPECT_EQ(onboardingSetups, 2);
}

TEST_F(SessionTest, ProgressMessagesFollowTheFlowOnTheOverlay) {
  auto pending = std::make_shared<PendingAuthentication>();
  authentication = pending;
  Start();
  auto overlay = std::dynamic_pointer_cast<LoadingViewController>(session->wireframe()->CurrentViewController());
  ASSERT_NE(overlay, nullptr);
  auto* view = dynamic_cast<LoadingView*>(overlay->View());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->loadingText->text(), "connectingToServers");
  // The login is still open, which holds the session in LoggingIn long enough to read that step's
  // text. With the recording client it would already be Running here.
  client->RaiseConnected();
  EXPECT_EQ(session->State(), SessionState::LoggingIn);
  EXPECT_EQ(view->loadingText->text(), "loggingIn");
  // Completing the source resumes the flow inside this call: the configuration loads and Running
  // is reached before the next line.
  pending->source->TrySetResult({Player{"p", "t"}, std::nullopt});
  EXPECT_EQ(session->State(), SessionState::Running);
  EXPECT_EQ(requestors.Configuration->calls.at(0).first, "p");
}

// With the account side's flow in the collection the session runs that one,
// not its own over the account clients: its steps move the states, its
// failure code picks the popup.
TEST_F(SessionTest, TheAccountSidesFlowRunsInPlaceOfTheAccountClients) {
  struct Case {
    std::optional<MetagameError> error;
    SessionState state;
    std::string popup;
  };
  const Case cases[] = {
      {std::nullopt, SessionState::Running, ""},
      {MetagameError("CV-503", "down", MetagameMetadata{}), SessionState::AccountFailed, "maintenanceTitle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error ? "failed" : "succeeded");
    auto flow = std::make_shared<ScriptedAccountFlow>();
    flow->result.Player = Player{"p-9", "t-9"};
    flow->result.Error = c.error;
    accountFlow = flow;
    client = std::make_shared<ScriptedMetagameClient>();
    requestors = RecordingRequestorCollection();
    states.clear();
    Start();
    client->RaiseConnected();
    EXPECT_EQ(flow->runs, 1);
    // Neither login nor creation may reach the session's own account clients, and the
    // configuration client must stay unused as well.
    EXPECT_EQ(requestors.Authentication->authenticateCalls + requestors.Authentication->createCalls, 0);
    EXPECT_TRUE(requestors.Configuration->calls.empty());
    EXPECT_EQ(session->State(), c.state);
    // The failing flow has reported both steps before its error, so this case shows the popup
    // appearing even after LoadingConfiguration.
    if (c.error) {
      EXPECT_EQ(PopupTitle(), c.popup);
    } else {
      EXPECT_EQ(states, (std::vector<SessionState>{SessionState::Connecting, SessionState::LoggingIn,
                                                   SessionState::LoadingConfiguration, SessionState::Running}));
      EXPECT_EQ(CurrentOperation(), "CreateHangarViewController");
    }
    session->Destroy();
  }
}

// Each case fails the login with one code, checks popup, log and disconnect, then clears the error
// and clicks. An empty logLine means that no extra line is looked for.
TEST_F(SessionTest, AccountErrorsShowTheirPopupAndDisconnectAndOnlyRetriesReconnect) {
  struct Case {
    std::string code;
    std::string title;
    std::string logLine;
    bool retries;
  };
  const Case cases[] = {
      {"CV-503", "maintenanceTitle", "GameInitializer: Maintenance Break", true},
      {"CV-426", "forceUpdateTitle", "GameInitializer: Update Required", false},
      {"CV-404", "serverErrorTitle", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    client = std::make_shared<ScriptedMetagameClient>();
    requestors = RecordingRequestorCollection();
    analytics = std::make_shared<StandInSessionAnalytics>();
    requestors.Authentication->error = MetagameError(c.code, "down {0} now", MetagameMetadata{});
    // Log lines of the previous case would otherwise satisfy the checks of this one.
    console->Clear();
    Start();
    client->RaiseConnected();
    EXPECT_EQ(session->State(), SessionState::AccountFailed);
    EXPECT_EQ(client->disconnectCalls, 1);
    // The server's text stands as it came, braces included.
    EXPECT_TRUE(console->Contains("Player account error: Code: " + c.code + " / Message: down {0} now"));
    if (!c.logLine.empty()) {
      EXPECT_TRUE(console->Contains(c.logLine));
    }
    EXPECT_EQ(PopupTitle(), c.title);
    // The overlay is still current, so no hangar has been presented beneath the popup.
    EXPECT_EQ(CurrentOperation(), "");
    EXPECT_EQ(Count("PlayerStatus"), 0);

    // Cleared before the click so that the login after the reconnection can succeed.
    requestors.Authentication->error.reset();
    ClickPopupButton();
    // The retry waits one second. At 0.5 s no reconnect may have happened; after 0.6 s more, 1.1 s
    // in all, there is exactly one, or still none for the forced update.
    Seconds(0.5);
    EXPECT_EQ(client->reconnectCalls, 0);
    Seconds(0.6);
    EXPECT_EQ(client->reconnectCalls, c.retries ? 1 : 0);
    if (c.retries) {
      EXPECT_EQ(session->State(), SessionState::Connecting);
      client->RaiseReconnected();
      EXPECT_EQ(session->State(), SessionState::Running);
      EXPECT_EQ(CurrentOperation(), "CreateHangarViewController");
    }
    session->Destroy();
  }
}

// The login succeeds here and only the documents fail. The overlay must stay, and steps of the
// game start such as the first-run guide and the device settings must not have run.
TEST_F(SessionTest, AConfigurationErrorStopsTheSessionFromStarting) {
  requestors.Configuration->error = MetagameError("CV-500", "no documents", MetagameMetadata{});
  Start();
  client->RaiseConnected();
  EXPECT_TRUE(console->Contains("Config loading error: Code: CV-500 / Message: no documents"));
  EXPECT_EQ(PopupTitle(), "serverErrorTitle");
  EXPECT_TRUE(session->wireframe()->IsLoadingShown());
  EXPECT_EQ(onboardingSetups, 0);
  EXPECT_EQ(Count("DeviceSettings"), 0);
}

TEST_F(SessionTest, AnUnexpectedAccountFlowErrorStillOffersTheRetry) {
  // With credentials the session calls Authenticate, which throws; without them it calls Create,
  // which returns the faulted task.
  for (bool credentials : {true, false}) {
    SCOPED_TRACE(credentials ? "thrown" : "faulted task");
    hasCredentials = credentials;
    client = std::make_shared<ScriptedMetagameClient>();
    authentication = std::make_shared<ThrowingAuthentication>();
    Start();
    client->RaiseConnected();
    EXPECT_TRUE(console->Contains("[GameInitializer] The account flow failed"));
    EXPECT_EQ(session->State(), SessionState::AccountFailed);
    EXPECT_EQ(client->disconnectCalls, 1);
    EXPECT_EQ(PopupTitle(), "serverErrorTitle");
    ClickPopupButton();
    Seconds(1.1);
    EXPECT_EQ(client->reconnectCalls, 1);
    session->Destroy();
  }
}

TEST_F(SessionTest, AFailedConnectionShowsOnePopupWhoseRetryReconnects) {
  Start();
  client->RaiseFailedToConnect(NetworkError{"timeout", "no answer"});
  EXPECT_EQ(PopupTitle(), "failedToConnectTitle");
  // A second failure arrives while the popup is still up. The state must hold, and the single
  // click below must lead to a single reconnect.
  client->RaiseFailedToConnect(NetworkError{"timeout", "no answer"});
  EXPECT_EQ(session->State(), SessionState::ConnectionFailed);
  ClickPopupButton();
  Seconds(1.1);
  EXPECT_EQ(client->reconnectCalls, 1);
  client->RaiseReconnected();
  EXPECT_EQ(CurrentOperation(), "CreateHangarViewController");
}

TEST_F(SessionTest, ADisconnectInTheHangarDropsTheScreenAndTheReconnectionBringsANewHangar) {
  StartRunning();
  // Holding the first hangar keeps it alive, so the new one cannot get the same address and the
  // inequality at the end is meaningful.
  auto firstHangar = Current();
  client->RaiseDisconnected(NetworkError{"closed", "peer closed"});
  EXPECT_EQ(session->State(), SessionState::Disconnected);
  EXPECT_TRUE(session->wireframe()->IsLoadingShown());
  EXPECT_EQ(PopupTitle(), "disconnectedTitle");
  EXPECT_EQ(Count("VelmoraDisconnected"), 1);
  EXPECT_FALSE(tickSystem->enabled());

  ClickPopupButton();
  Seconds(1.1);
  ASSERT_EQ(client->reconnectCalls, 1);
  client->RaiseReconnected();
  EXPECT_EQ(session->State(), SessionState::Running);
  EXPECT_FALSE(session->wireframe()->IsLoadingShown());
  EXPECT_EQ(CurrentOperation(), "CreateHangarViewController");
  EXPECT_NE(Current(), firstHangar);
  // The requestors survive the reconnection, while the configuration is loaded again: one request
  // per connection makes two.
  EXPECT_EQ(requestorBuilds, 1);
  EXPECT_EQ(requestors.Configuration->calls.size(), 2u);
  // Once for the first connection; twice for the reconnection (on
  // connecting, and again as the game is set up).
  EXPECT_EQ(Count("VelmoraConnected"), 3);
}

TEST_F(SessionTest, ADisconnectDuringAMatchShowsNothing) {
  StartRunning();
  auto hangar = Current();
  // The scene manager and the wireframe each keep an active scene, and the test moves both to the
  // match. A disconnect outside the hangar must leave state, overlay and screen as they were.
  SceneManager::SetActiveScene(SceneManager::LoadScene("MatchScene", LoadSceneMode::Additive));
  session->wireframe()->SetActiveScene("MatchScene");
  // Nothing ticks during a match.
  EXPECT_FALSE(tickSystem->enabled());
  client->RaiseDisconnected(NetworkError{"closed", "peer closed"});
  EXPECT_EQ(session->State(), SessionState::Running);
  EXPECT_FALSE(session->wireframe()->IsLoadingShown());
  EXPECT_EQ(Current(), hangar);
  EXPECT_FALSE(hangar->IsPresentingViewController());
  // Only the wireframe goes back to the hangar; the scene manager still has the match active.
  // Ticking resumes all the same, so it follows the scene the wireframe reports.
  session->wireframe()->SetActiveScene("HangarScene");
  EXPECT_TRUE(tickSystem->enabled());
}

TEST_F(SessionTest, AfterAKickTheOldScreenStaysAndNoSecondHangarComes) {
  StartRunning();
  auto hangar = Current();
  client->RaiseKicked();
  EXPECT_EQ(session->State(), SessionState::Kicked);
  EXPECT_TRUE(session->wireframe()->IsLoadingShown());
  EXPECT_EQ(PopupTitle(), "disconnectedTitle");
  ClickPopupButton();
  Seconds(1.1);
  client->RaiseReconnected();
  EXPECT_FALSE(session->wireframe()->IsLoadingShown());
  // Unlike a disconnect, a kick keeps the hangar that was on screen: once reconnected, the overlay
  // lifts and the very same controller is current again.
  EXPECT_EQ(Current(), hangar);
  EXPECT_EQ(session->State(), SessionState::Running);
}

TEST_F(SessionTest, AResumeRestartsOnlyPastTheLimitOfAtLeastTenSeconds) {
  struct Case {
    int forceReconnectSeconds;
    int limit;
  };
  // The limit is the larger of the configured value and ten: 0 and 7 both give 10, while 25
  // stands.
  for (const Case& c : {Case{0, 10}, Case{7, 10}, Case{25, 25}}) {
    SCOPED_TRACE(c.forceReconnectSeconds);
    configs.constantsData.MutableConfig().ForceReconnectSeconds = c.forceReconnectSeconds;
    app.restarts = 0;
    client = std::make_shared<ScriptedMetagameClient>();
    requestors = RecordingRequestorCollection();
    StartRunning();
    session->OnApplicationPause(true);
    EXPECT_EQ(session->State(), SessionState::Background);
    // Exactly the limit is not yet past it, so this resume returns to Running and is passed on to
    // matchmaking.
    Seconds(c.limit);
    session->OnApplicationPause(false);
    EXPECT_EQ(app.restarts, 0);
    EXPECT_EQ(session->State(), SessionState::Running);
    EXPECT_EQ(requestors.Matchmaking->resumes, 1);

    session->OnApplicationPause(true);
    Seconds(c.limit);
    // One frame more than the limit tips the second pause over, and the resume asks for a restart.
    Frames(1);
    session->OnApplicationPause(false);
    EXPECT_EQ(app.restarts, 1);
    session->Destroy();
  }
}

TEST_F(SessionTest, AResumeWithADisconnectedClientRestarts) {
  StartRunning();
  // No time passes between pause and resume, so the limit cannot be the cause: the lost connection
  // alone forces the restart.
  session->OnApplicationPause(true);
  client->SetConnected(false);
  session->OnApplicationPause(false);
  EXPECT_EQ(app.restarts, 1);
}

TEST_F(SessionTest, TheOfflineTutorialPresentsTheTutorialAndIgnoresPauses) {
  // Built by hand, because Start would call Initialize and begin connecting.
  session = std::make_unique<GameInitializer>(&app, *factory, configs, tickSystem, nullptr, nullptr, nullptr,
                                              *routineHost, parts);
  session->InitializeOfflineOnboarding();
  EXPECT_EQ(session->State(), SessionState::Tutorial);
  EXPECT_EQ(CurrentOperation(), "CreateTutorialViewController");
  EXPECT_EQ(requestorBuilds, 1);
  // The requestors are built for the tutorial as well, but from a backend without a client.
  EXPECT_FALSE(requestorsHadClient);
  EXPECT_EQ(factory->client(), nullptr);
  EXPECT_EQ(Count("DeviceSettings"), 1);
  session->OnApplicationPause(true);
  // Three times the ten-second minimum, yet the tutorial must neither restart nor change its
  // state.
  Seconds(30);
  session->OnApplicationPause(false);
  EXPECT_EQ(app.restarts, 0);
  EXPECT_EQ(session->State(), SessionState::Tutorial);
  session->Destroy();
  // The tutorial never took this client, so destroying the session must not touch it.
  EXPECT_EQ(client->destroyCalls, 0);
}

TEST_F(SessionTest, DestroyClearsTheTickRunnersDisposesChatAndDropsTheClient) {
  struct Runner final : ITickRunner {
    void ExecuteOnTick() override {}
  } runner;
  StartRunning();
  tickSystem->AddRunner(&runner);
  session->Destroy();
  // The tick system belongs to the boot object and outlives the session. It holds plain pointers
  // to its runners, so they must be gone before their owners are.
  EXPECT_TRUE(tickSystem->Runners().empty());
  EXPECT_EQ(client->disconnectCalls, 1);
  EXPECT_EQ(client->destroyCalls, 1);
  // The factory outlives the session too and must not keep pointing at its wireframe or client.
  EXPECT_EQ(factory->wireframe(), nullptr);
  EXPECT_EQ(factory->client(), nullptr);
  EXPECT_EQ(session->State(), SessionState::Destroyed);
}

}  // namespace
}  // namespace cv
