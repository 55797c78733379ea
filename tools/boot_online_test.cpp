// The client's boot against the scripted game backend on loopback (TLS with
// a CA made for the test): a first start creates the account and reaches the
// hangar, a second logs in with the stored credentials; a maintenance answer
// shows its popup, whose retry logs in; a connection dropped in the hangar
// brings the disconnected popup, whose button reconnects. The hangar's menu
// shows the aircraft the backend lists as selected. A round through the
// screens (loading, hub, battle, a practice match's HUD, its end) is drawn
// offscreen into build/screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <mutex>
#include <thread>

#include "shell/core/frame_thread_dispatcher.h"
#include "app/environment/environment.h"
#include "app/factory/stand_in_screens.h"
#include "app/model/tick_system.h"
#include "shell/settings/env_player_prefs.h"
#include "app/ui/loading/loading_view.h"
#include "shell/settings/prefs_store.h"
#include "app/ui/popups/generic_popup.h"
#include "combat/visuals/aircraft_customization.h"
#include "combat/match/device_match_scene.h"
#include "firstrun/onboarding/onboarding_config.h"
#include "firstrun/onboarding/onboarding_controller.h"
#include "hangar/battle/battle_view_controller.h"
#include "hangar/menu/hangar_jet.h"
#include "hangar/menu/hangar_view_controller.h"
#include "menus/profile/change_name_view_controller.h"
#include "hud/gameplay_view.h"
#include "hud/hud_bindings.h"
#include "hud/screens/match_end_view.h"
#include "hud/screens/match_view_controller.h"
#include "metagame/client/backend_routes.h"
#include "metagame/data/iap.h"
#include "metagame/testing/scripted_backend.h"
#include "platform/draw/drawer.h"
#include "platform/draw/testing/draw_fixture.h"
#include "platform/files/files.h"
#include "platform/physics/physics.h"
#include "platform/render/screen.h"
#include "platform/scene/game_object.h"
#include "platform/scene/runtime.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_certificates.h"
#include "platform/testing/ui_driver.h"
#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "app/startup/platform_modules.h"
#include "app/ui/type_name.h"
#include "platform/files/json.h"
#include "services/analytics/analytics_manager.h"
#include "services/analytics/analytics_module.h"
#include "services/analytics/json_lines_analytics_logger.h"
#include "platform/testing/test_http_server.h"
#include "services/heatmaps/heatmaps.h"
#include "services/net/secure_networking.h"
#include "tools/boot_composition.h"
#include "tools/metagame_autopilot.h"
#include "tools/online_session_parts.h"
#include "tools/testing/online_boot_fixture.h"
#include "app/ui/topbar/top_bar.h"
#include "app/widgets/settings_tab.h"
#include "chat/screens/chat_view_controller.h"
#include "chat/service/chat_message_json.h"
#include "platform/testing/mosquitto_fixture.h"
#include "platform/ui/input_field.h"
#include "shell/text/localization_utils.h"

namespace cv {
namespace {

using testing::BackendReply;
using testing::ScriptedBackend;

// Boots the whole client in-process against servers on loopback and checks what the player would
// see. SetUp starts the backend and registers the boot scene; a test then loads "Boot", pumps
// frames until the session reaches a state, and looks at the hub, the popups, the requests that
// arrived or the drawn pixels. Two records are shared: log, filled by the backend's callback under
// mutex, and states, filled by the session's own signal. Backend handlers, hosts and certificate
// files are set before the scene loads, because the first connection already depends on them.
class BootOnlineTest : public testing::OnlineBootFixture {
 protected:
  void SetUp() override {
    // The base fixture comes first: the steps below write into its folder and use its certificates
    // and its composition.
    OnlineBootFixture::SetUp();
    // The backend's player has "f1" selected.
    std::ofstream(folder / "corvantis.json")
        << R"({"version":1,"Aircrafts":{"a0":{"Tier":2,"PrefabIdentifier":"a0-model"},)"
           R"("f1":{"Tier":1,"PrefabIdentifier":"f1-model"}}})";
    // The player has been through the guided first run, so the hub offers
    // every entry; the guided run has its own test below.
    std::map<std::string, std::int32_t> onboarded;
    // The steps are read from the package, not listed here, so a step added there is marked done
    // as well.
    for (const std::string& step : PackagedOnboardingSteps()) onboarded[step] = 1;
    // The configuration file is complete by now, since the temporary stream that wrote it closed
    // at the end of its statement. Onboarded is read here, so a derived fixture has to set it
    // before SetUp runs.
    backend = std::make_unique<ScriptedBackend>(
        testing::ScriptedBackendOptions{.playerIds = {"p-1"},
                                        .configFile = (folder / "corvantis.json").string(),
                                        .onboarding = Onboarded ? onboarded : std::map<std::string, std::int32_t>{}},
        certificates);
    // Set before Start so that no line is missed. The callback takes the mutex because Logged
    // reads the same vector from the test's side.
    backend->SetLog([this](const std::string& line) {
      std::lock_guard lock(mutex);
      log.push_back(line);
    });
    backend->Start();
    // The port is taken from the started backend and handed to the client before any scene loads,
    // so the first connection already goes there.
    UseBackendPort(backend->Port());
    // The last link of a chain by name: "f1" has the PrefabIdentifier "f1-model" in the
    // configuration, the entry below maps that to "F1HangarModel", and this template is what gets
    // cloned in the hangar. If one name changes alone, the model is not found.
    Templates::Register("F1HangarModel", [](GameObject& root) { root.AddComponent<AircraftCustomization>(); });
    composition.aircraftModels().aircraftPrefabs = {{"f1-model", "", "F1HangarModel"}};
    // Subscribes as soon as a session is announced, so its early states are recorded too. The
    // vector is not cleared between sessions of one test.
    RegisterBootScene(false, [this](AppDelegate& delegate) {
      delegate.SessionCreated.Add([this](GameInitializer& session) {
        session.StateChanged.Add([this](SessionState state) { states.push_back(state); });
      });
    });
  }
  void StopBackend() override { backend->Stop(); }

  SessionState State() const {
    // Before the boot component has made its session this reads as Created, so a wait may begin
    // right after LoadScene.
    GameInitializer* session = Session();
    return session ? session->State() : SessionState::Created;
  }
  bool Reaches(SessionState state) {
    // Looks at the state only when Pump checks its condition. A state that comes and goes between
    // two checks can be missed here; states holds the full sequence.
    return Pump([&] { return State() == state; });
  }
  bool Logged(const std::string& line) {
    std::lock_guard lock(mutex);
    // Compares whole lines, so the caller gives the line exactly as the backend logs it, with the
    // player's id and any suffix.
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  // The popup presented over the current screen, or null when no screen is current, nothing is
  // presented or the presented view is of another type. It needs a live session with its
  // wireframe.
  GenericPopupView* Popup() {
    // Gives the popup time to be presented and settle before it is looked up and clicked.
    PumpSeconds(0.6);
    auto current = std::dynamic_pointer_cast<ViewController>(
        app->gameInitializer()->wireframe()->CurrentViewController());
    if (!current || !current->PresentedViewController()) return nullptr;
    return dynamic_cast<GenericPopupView*>(current->PresentedViewController()->View());
  }

  // The account's onboarding record is complete; false: a new player's.
  bool Onboarded = true;
  // The log callback uses mutex and log, which are declared later and so destroyed earlier than
  // the backend. The backend therefore has to be stopped before the fixture is destroyed.
  std::unique_ptr<ScriptedBackend> backend;
  std::mutex mutex;
  std::vector<std::string> log;
  std::vector<SessionState> states;
};

// A new player's first hub: the guided first run hides the entries that lead
// elsewhere and opens the change-name popup over it.
class BootNewPlayerTest : public BootOnlineTest {
 protected:
  // Set in the constructor because the test framework runs it before SetUp, where the flag chooses
  // between the full onboarding record and an empty one.
  BootNewPlayerTest() { Onboarded = false; }
};

TEST_F(BootNewPlayerTest, TheFirstHubHidesItsEntriesAndOpensTheChangeNamePopup) {
  SceneManager::LoadScene("Boot");
  ASSERT_TRUE(Reaches(SessionState::Running)) << SessionStateName(State());
  // Running alone is not enough: the hub may not exist yet, and its popup is presented later
  // still, so both are awaited together.
  ASSERT_TRUE(Pump([&] {
    auto hub = Hub();
    return hub && dynamic_cast<ChangeNameViewController*>(hub->PresentedViewController()) != nullptr;
  }));
  auto hub = Hub();
  // activeSelf reads the button's own switch, not that of its parents, so the result does not
  // depend on whether the popup hides the hub behind it.
  EXPECT_FALSE(hub->TView()->battleButton->gameObject()->activeSelf());
  EXPECT_FALSE(hub->TView()->storeButton->gameObject()->activeSelf());
  EXPECT_TRUE(hub->TView()->lootboxButton->gameObject()->activeSelf());
}

TEST_F(BootOnlineTest, AFirstStartCreatesTheAccountAndASecondLogsInWithTheStoredCredentials) {
  SceneManager::LoadScene("Boot");
  ASSERT_TRUE(Reaches(SessionState::Running)) << SessionStateName(State());
  EXPECT_TRUE(Logged("createAccount p-1"));
  EXPECT_TRUE(Logged("getConfigs p-1 sent corvantis"));
  auto hub = Hub();
  ASSERT_NE(hub, nullptr);
  // The index counts in the ordered list, not in the order of the configuration, so the id is
  // looked up through that same list.
  EXPECT_EQ(hub->OrderedAircrafts().at(hub->CurrentAircraftIndex()).Id, "f1");
  auto* jet = FindObjectOfType<HangarJet>();
  ASSERT_NE(jet, nullptr);
  // Exactly one child: a model left over from an earlier selection would make it two.
  ASSERT_EQ(jet->transform()->childCount(), 1);
  EXPECT_EQ(jet->transform()->GetChild(0)->gameObject()->name(), "F1HangarModel(Clone)");
  // Lets go of the test's own reference, so the old hub is not kept alive through the restart
  // below.
  hub.reset();
  EXPECT_FALSE(app->gameInitializer()->wireframe()->IsLoadingShown());
  EXPECT_TRUE(boot->GetComponent<TickSystem>()->enabled());
  EXPECT_EQ(app->gameInitializer()->cacheCollection().Player->PlayerId(), "p-1");
  // The guide was handed the session, and the screens reach it.
  ASSERT_NE(OnboardingController::Instance(), nullptr);
  EXPECT_TRUE(OnboardingController::Instance()->IsSetUp());
  EXPECT_EQ(OnboardingService::Instance(), OnboardingController::Instance());

  // Starts a new session in the same process. The stored credentials are the only thing that tells
  // it to authenticate and not to create an account, which the log line below proves.
  app->RestartGame();
  ASSERT_TRUE(Reaches(SessionState::Running)) << SessionStateName(State());
  EXPECT_TRUE(Logged("authenticate p-1"));
  EXPECT_NE(Hub(), nullptr);
}

// The game's analytics with the events file on: the session's facts once
// logged in, and one "ScreenDisplayed" per screen presented.
TEST_F(BootOnlineTest, TheEventsFileHoldsTheSessionsFactsAndEveryScreenShown) {
  // A fresh module, as at the start of a process, writing to the file.
  AnalyticsManager::Reset();
  // Analytics state is shared by the whole process, so earlier tests may have left it initialised.
  // It is taken down before the boot, which initialises the module again.
  AnalyticsModule::Shutdown();
  ConsentHelper::Reset();
  const std::filesystem::path events = folder / "events.jsonl";
  // Named before the scene loads, so that the events sent during login are in the file.
  JsonLinesAnalyticsLogger::SetFile(events);
  SceneManager::LoadScene("Boot");
  ASSERT_TRUE(Reaches(SessionState::Running)) << SessionStateName(State());
  auto hub = Hub();
  ASSERT_NE(hub, nullptr);
  hub->PresentViewController(app->GetViewControllerFactory()->CreateSettingsViewController());
  PumpSeconds(0.2);
  // Takes the file off the logger before it is read back. The setting is static, so leaving it
  // would also make later tests write into this test's folder.
  JsonLinesAnalyticsLogger::SetFile({});

  std::vector<Json> lines;
  std::ifstream in(events);
  for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
  const auto named = [&](const std::string& id) {
    std::vector<Json> found;
    for (const Json& line : lines)
      if (line["event"] == id) found.push_back(line);
    return found;
  };
  for (const char* id : {"DeviceSettings", "PlayerStatus", "VelmoraConnected"}) {
    const auto found = named(id);
    // Fatal, because the next line indexes the first entry. It also catches an event sent twice in
    // one session.
    ASSERT_EQ(found.size(), 1u) << id;
    const Json& parameters = found[0]["parameters"];
    // A missing parameter reads as an empty string, so it fails the comparison with a clear
    // message.
    EXPECT_EQ(parameters.value("PlayerId", ""), "p-1") << id;
    EXPECT_EQ(parameters.value("SessionId", ""), AnalyticsManager::Instance()->SessionId()) << id;
    EXPECT_TRUE(parameters.contains("UTCTimestampMs")) << id;
  }
  EXPECT_EQ(named("PlayerStatus")[0]["parameters"].value("CurrentAircraft", ""), "f1");
  std::vector<std::string> screens;
  // Keeps the file's order, so the comparison below checks the sequence as well as the names: the
  // hub's view first, then the settings opened over it.
  for (const Json& line : named("ScreenDisplayed")) screens.push_back(line["parameters"].value("ScreenName", ""));
  // The loading overlay came before the manager: the session starts it once logged in.
  EXPECT_EQ(screens, (std::vector<std::string>{ShortTypeName(typeid(*hub->View())), "SettingsView"}));
}

// The heatmaps service on loopback HTTPS (the test CA): what reached it.
class HeatmapsService {
 public:
  // Routes are set before the server starts, and the client's settings are registered after, when
  // the base address is known. The handlers capture this, so the object must stay in place while
  // the server runs.
  explicit HeatmapsService(const testing::TestCertificates& certificates) : server_(certificates) {
    auto& r = server_.Routes();
    // Each connection is closed after one request, so no idle one keeps a server thread busy when
    // the service stops.
    r.set_keep_alive_max_count(1);
    auto record = [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      // Only the first 200 characters of a body are kept. A test that searches a body, as the one
      // for game_id does, relies on the text being within them.
      arrived_.push_back(req.method + " " + req.path + " " + req.body.substr(0, 200));
      res.status = 201;
    };
    r.Post("/client/game-sessions", record);
    r.Post("/client/captures", record);
    r.Get("/client/screenshots/presigned-url", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mutex_);
        arrived_.push_back("GET " + req.path + " screen=" + req.get_param_value("screen"));
      }
      // The answer is a JSON string, hence the inner quotes, and points back to this server, so
      // the upload arrives at the PUT route below.
      res.set_content("\"" + server_.BaseUrl() + "/upload/hub.jpg\"", "application/json");
    });
    r.Put("/upload/hub.jpg", [this](const httplib::Request& req, httplib::Response&) {
      std::lock_guard lock(mutex_);
      // The line and the picture are stored under one lock, so once Arrived finds the PUT line,
      // Jpg returns the complete upload.
      arrived_.push_back("PUT " + req.path + " " + std::to_string(req.body.size()));
      jpg_ = req.body;
    });
    server_.Start();
    // The address is captured by value, since the maker may run after this constructor has
    // returned.
    DataAssets::Register<HeatmapsData>("HeatmapsData", [url = server_.BaseUrl()](HeatmapsData& data) {
      data.Access.ProductionUrl = url;
    });
  }
  ~HeatmapsService() {
    // Stopped first, because the handlers use the mutex and the strings, which are destroyed
    // before server_. Registering the plain data again then keeps later tests from calling an
    // address where nobody listens.
    server_.Stop();
    DataAssets::Register<HeatmapsData>("HeatmapsData");
  }
  // The first request whose line starts with `prefix`, or empty.
  std::string Arrived(const std::string& prefix) {
    // Returns a copy made under the lock, so the caller can use the line while more requests
    // arrive.
    std::lock_guard lock(mutex_);
    for (const std::string& line : arrived_)
      if (line.rfind(prefix, 0) == 0) return line;
    return {};
  }
  std::string Jpg() {
    std::lock_guard lock(mutex_);
    return jpg_;
  }

 private:
  testing::TestHttpServer server_;
  std::mutex mutex_;
  std::vector<std::string> arrived_;
  std::string jpg_;
};

TEST_F(BootOnlineTest, TheHeatmapsGetTheGameSessionOnceLoggedInAndNoScreenshotHeadless) {
  // Set before the service is contacted, as its certificate comes from the test's own CA and would
  // otherwise be refused.
  SecureNetworking::SetCaFile((folder / "ca.pem").string());
  HeatmapsService service(certificates);
  SceneManager::LoadScene("Boot");
  ASSERT_TRUE(Reaches(SessionState::Running)) << SessionStateName(State());
  ASSERT_TRUE(Pump([&] { return !service.Arrived("POST /client/game-sessions").empty(); }));
  EXPECT_NE(service.Arrived("POST /client/game-sessions").find("\"game_id\":\"example\""), std::string::npos);
  ASSERT_NE(Heatmaps::SharedInstance(), nullptr);
  EXPECT_FALSE(Heatmaps::Config().CaptureSceneChanges);
  // An absence can only be watched for a while: these frames give an unwanted screenshot or
  // capture time to arrive before the two checks.
  PumpSeconds(1.5);
  EXPECT_TRUE(service.Arrived("GET /client/screenshots").empty());
  EXPECT_TRUE(service.Arrived("POST /client/captures").empty());
}

TEST_F(BootOnlineTest, InAWindowTheHubsScreenshotReachesTheUpload) {
  auto drawer = draw::OffscreenDrawer::Create(1280, 720);
  if (!drawer) GTEST_SKIP() << "no offscreen GL context";
  // The layout's resolution must equal the drawer's, or positions on the screen would not match
  // pixels in the picture.
  Screen::SetResolution(1280, 720);
  SecureNetworking::SetCaFile((folder / "ca.pem").string());
  HeatmapsService service(certificates);
  SceneManager::LoadScene("Boot");
  ASSERT_TRUE(Reaches(SessionState::Running)) << SessionStateName(State());
  // Each check draws a frame, since the screenshot is taken from drawn output. On a timeout the
  // message shows whether the upload address was at least asked for.
  ASSERT_TRUE(Pump([&] {
    drawer->Draw();
    return !service.Arrived("PUT /upload/hub.jpg").empty();
  })) << service.Arrived("GET");
  EXPECT_NE(service.Arrived("GET /client/screenshots/presigned-url"), "");
  const std::string jpg = service.Jpg();
  // Guards the two reads below, which expect FF D8, the marker every JPEG starts with.
  ASSERT_GE(jpg.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(jpg[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(jpg[1]), 0xD8);
}

TEST_F(BootOnlineTest, AMaintenanceAnswerShowsItsPopupWhoseRetryLogsIn) {
  // Shared ownership keeps the counter alive as long as the handler. With 1, the first request
  // finds 1 > 0 and is refused; the second finds 0 and gets the backend's ordinary answer.
  auto refusals = std::make_shared<int>(1);
  backend->On(BackendRoutes::AuthenticationCreateAccount, [this, refusals](const testing::ArrivedRequest& request) {
    if ((*refusals)-- > 0) return BackendReply::Error("CV-503", "maintenance");
    return backend->Answer(request);
  });
  SceneManager::LoadScene("Boot");
  ASSERT_TRUE(Reaches(SessionState::AccountFailed)) << SessionStateName(State());
  GenericPopupView* popup = Popup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->titleText->text(), "MAINTENANCE");  // the packaged English, upper-cased
  ASSERT_TRUE(UiDriver::Click(popup->oneButtonComponent->gameObject()));
  ASSERT_TRUE(Reaches(SessionState::Running)) << SessionStateName(State());
  EXPECT_TRUE(Logged("createAccount p-1"));
  EXPECT_NE(Hub(), nullptr);
}

TEST_F(BootOnlineTest, AConnectionDroppedInTheHangarBringsTheDisconnectedPopupWhichReconnects) {
  SceneManager::LoadScene("Boot");
  ASSERT_TRUE(Reaches(SessionState::Running)) << SessionStateName(State());
  ASSERT_TRUE(app->gameInitializer()->requestorCollection().has_value());
  // Holding this reference also makes the pointer comparison at the end sound: the old object
  // cannot be freed and its address reused by a new one.
  const std::shared_ptr<IMetagameRequestor> firstRequestors = app->gameInitializer()->requestorCollection()->All;
  ASSERT_NE(firstRequestors, nullptr) << "built at the first connection";
  ASSERT_NE(app->gameInitializer()->requestorCollection()->Player, nullptr);
  EXPECT_TRUE(Iap::Initialized()) << "the store's prices are readable once online";
  // Cuts the connection but leaves the server running, so the popup's button finds a backend to
  // reconnect to.
  backend->Server().Drop();
  ASSERT_TRUE(Reaches(SessionState::Disconnected)) << SessionStateName(State());
  EXPECT_TRUE(app->gameInitializer()->wireframe()->IsLoadingShown());
  GenericPopupView* popup = Popup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->titleText->text(), "DISCONNECTED");
  ASSERT_TRUE(UiDriver::Click(popup->oneButtonComponent->gameObject()));
  ASSERT_TRUE(Reaches(SessionState::Running)) << SessionStateName(State());
  // The reconnection logs in again, with the credentials the first start stored.
  EXPECT_TRUE(Logged("authenticate p-1"));
  EXPECT_NE(Hub(), nullptr);
  EXPECT_EQ(app->gameInitializer()->requestorCollection()->All, firstRequestors) << "reused after the reconnection";
}

// With no backend to reach, the autopilot presses the retry popup as often
// as its setting allows; the next failure ends the program with the reason.
TEST_F(BootOnlineTest, TheAutopilotRetriesAFailedConnectionABoundedNumberOfTimesThenExitsWithTheReason) {
  // Stopped before the boot, so the client has a port to try but nobody answers there.
  backend->Stop();
  // The autopilot presses through the event system, as a finger would.
  GameObject* events = GameObject::Create("EventSystem");
  events->AddComponent<EventSystem>();
  // Loading the boot scene would otherwise remove the object, and the autopilot's presses would
  // reach nothing.
  DontDestroyOnLoad(events);
  SceneManager::LoadScene("Boot");
  // Added after LoadScene, which is when the boot object and the app it needs exist.
  auto* pilot = boot->AddComponent<MetagameAutopilot>();
  pilot->app = app;
  pilot->settle = 0.2f;
  pilot->connectRetries = 2;
  std::vector<std::string> said;
  pilot->print = [&said](const std::string& line) { said.push_back(line); };
  // A longer limit than the default, because several failed connections and the pauses between
  // them have to fit in.
  ASSERT_TRUE(Pump([&] { return runtime.quitRequested(); }, std::chrono::seconds(60)))
      << SessionStateName(State()) << ", said: " << (said.empty() ? "" : said.back());
  EXPECT_EQ(runtime.exitCode(), 1);
  EXPECT_EQ(std::count(states.begin(), states.end(), SessionState::ConnectionFailed), 3) << "a first try and two retries";
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.back(),
            "WAY gave up: the session failed to connect 3 times (2 retries): NO CONNECTION: Could not reach the servers. "
            "Check your internet connection and try again.");
}

// The node's box on the screen (pixels, y from the bottom).
struct ScreenBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// Gives a box of zeros for a null node or one without a rectangle, which DrawnOnScreen rejects as
// too small.
ScreenBox BoxOf(const GameObject* node) {
  auto* rect = node ? node->GetComponent<RectTransform>() : nullptr;
  if (!rect) return {};
  // Applies pending layout first, so the corners are those of the current frame.
  Canvas::ForceUpdateCanvases();
  const auto corners = rect->GetWorldCorners();
  Canvas* canvas = node->GetComponentInParent<Canvas>();
  const Vector2 a = RectTransformUtility::WorldToScreenPoint(canvas ? canvas->eventCamera() : nullptr, corners[0]);
  const Vector2 b = RectTransformUtility::WorldToScreenPoint(canvas ? canvas->eventCamera() : nullptr, corners[2]);
  // Corners 0 and 2 are opposite ones. Taking the smaller and larger of each axis keeps x0 <= x1
  // and y0 <= y1 even for a mirrored node.
  return {static_cast<int>(std::min(a.x, b.x)), static_cast<int>(std::min(a.y, b.y)),
          static_cast<int>(std::max(a.x, b.x)), static_cast<int>(std::max(a.y, b.y))};
}

// The centre of a picture's pixel box.
Color32 Sample(const draw::Picture& p, int x, int y) { return p.At(x, p.height - 1 - y); }

// Shown, wholly inside the picture, and drawn: not one flat colour (a label
// or an edge is enough).
::testing::AssertionResult DrawnOnScreen(const draw::Picture& p, const GameObject* node) {
  if (!node || !node->activeInHierarchy()) return ::testing::AssertionFailure() << "not shown";
  const ScreenBox b = BoxOf(node);
  // x1 and y1 are exclusive in the loops below, so a box may end exactly at the picture's width or
  // height.
  if (b.x1 - b.x0 < 4 || b.y1 - b.y0 < 4 || b.x0 < 0 || b.y0 < 0 || b.x1 > p.width || b.y1 > p.height)
    return ::testing::AssertionFailure() << node->name() << " at (" << b.x0 << "," << b.y0 << ")-(" << b.x1 << ","
                                         << b.y1 << ") is not inside the " << p.width << "x" << p.height << " screen";
  // The box counts y from the bottom and the picture from the top: in a picture 720 high, y 0 is
  // row 719. This corner pixel is the reference the others are compared with.
  const Color32 first = p.At(b.x0, p.height - 1 - b.y0);
  int differing = 0;
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x) differing += draw::Near(p.At(x, p.height - 1 - y), first, 24) ? 0 : 1;
  // Asks for one differing pixel in 200, at most 200 in all: a 100x40 box needs 20, and boxes of
  // 40000 pixels or more need 200.
  if (differing < std::min(200, (b.x1 - b.x0) * (b.y1 - b.y0) / 200))
    return ::testing::AssertionFailure() << node->name() << " at (" << b.x0 << "," << b.y0 << ")-(" << b.x1 << ","
                                         << b.y1 << ") is drawn in one flat colour (" << differing << " pixels differ)";
  return ::testing::AssertionSuccess();
}

// A fresh install's round in pictures: the loading screen, the hub with the
// selected aircraft, the battle screen, a practice match's HUD and its end
// screen, each pressed on through the event system.
TEST_F(BootOnlineTest, TheScreensOfARoundAreDrawn) {
  auto drawer = draw::OffscreenDrawer::Create(1280, 720);
  if (!drawer) GTEST_SKIP() << "no offscreen GL context";
  Screen::SetResolution(1280, 720);
  MatchControllerClient* controller = nullptr;
  // The maker runs later, when the battle screen starts the match, and fills controller through
  // the reference. Until then it stays null, which the wait for the HUD checks.
  SceneManager::RegisterScene("MatchScene", [&](Scene& scene) {
    DeviceMatchSceneOptions options;
    options.computerPilotsOwnJet = true;
    // A short practice: the end screen comes within seconds.
    options.config = R"({"Convoys": {"StartingEta": 2}})";
    controller = BuildDeviceMatchScene(scene, composition.matchData(), "p-1", options);
    if (controller) controller->matchOfflineStartDelay = 0;
  });
  auto shoot = [&](const std::string& name) {
    drawer->Draw();
    draw::Picture picture = drawer->Capture();
    draw::SaveUnderBuild(picture, name);
    return picture;
  };
  // Follows the presented controllers to the topmost one, or returns null without a current
  // screen. The pointer is not owning, so it is asked for again after frames have run.
  auto top = [&]() -> ViewController* {
    auto current = std::dynamic_pointer_cast<ViewController>(app->gameInitializer()->wireframe()->CurrentViewController());
    ViewController* shown = current.get();
    while (shown && shown->PresentedViewController()) shown = shown->PresentedViewController();
    return shown;
  };

  // The account waits for the loading screen's picture.
  auto pictured = std::make_shared<std::atomic<bool>>(false);
  backend->On(BackendRoutes::AuthenticationCreateAccount, [this, pictured](const testing::ArrivedRequest& request) {
    // Holds the answer for at most 2000 x 5 ms, about 10 seconds, so a test that fails before
    // taking the picture does not block the backend for good. The flag is atomic because another
    // thread sets it.
    for (int i = 0; i < 2000 && !*pictured; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return backend->Answer(request);
  });
  SceneManager::LoadScene("Boot");
  ASSERT_TRUE(Pump([&] {
    GameInitializer* session = app->gameInitializer();
    return session && session->wireframe() && session->wireframe()->IsLoadingShown() &&
           State() == SessionState::LoggingIn;
  }));
  PumpSeconds(0.3);
  const draw::Picture loading = shoot("round_loading.png");
  *pictured = true;
  auto* loadingView = FindObjectOfType<LoadingView>();
  ASSERT_NE(loadingView, nullptr);
  ASSERT_NE(loadingView->loadingText.Get(), nullptr);
  // The session's step, written over the dimmed hangar.
  EXPECT_EQ(loadingView->loadingText->text(), "Logging in...");
  EXPECT_TRUE(DrawnOnScreen(loading, loadingView->loadingText->gameObject()));

  ASSERT_TRUE(Reaches(SessionState::Running)) << SessionStateName(State());
  PumpSeconds(0.6);
  const draw::Picture hub = shoot("round_hub.png");
  auto* jet = FindObjectOfType<HangarJet>();
  ASSERT_NE(jet, nullptr);
  ASSERT_EQ(jet->transform()->childCount(), 1);
  EXPECT_EQ(jet->transform()->GetChild(0)->gameObject()->name(), "F1HangarModel(Clone)") << "the selected aircraft";
  ASSERT_NE(Hub(), nullptr);
  ASSERT_NE(Hub()->TView(), nullptr);
  GameObject* battleButton = Hub()->TView()->battleButton->gameObject();
  EXPECT_TRUE(DrawnOnScreen(hub, battleButton));

  ASSERT_TRUE(UiDriver::Click(battleButton));
  ASSERT_TRUE(Pump([&] { return dynamic_cast<BattleViewController*>(top()) != nullptr; }));
  PumpSeconds(0.6);
  auto* battle = dynamic_cast<BattleViewController*>(top());
  ASSERT_NE(battle, nullptr);
  BattleView* battleView = battle->TView();
  ASSERT_NE(battleView, nullptr);
  // The screen may open on a mode without the attack button. The offline mode is then chosen
  // first, as the practice match starts from there.
  if (!battleView->attackButton->gameObject()->activeInHierarchy()) {
    ASSERT_TRUE(UiDriver::Click(battleView->offlineButton->gameObject()));
    PumpSeconds(0.6);
  }
  const draw::Picture battlePicture = shoot("round_battle.png");
  EXPECT_TRUE(DrawnOnScreen(battlePicture, battleView->attackButton->gameObject()));

  ASSERT_TRUE(UiDriver::Click(battleView->attackButton->gameObject()));
  MatchViewController* match = nullptr;
  // Waits for the player's jet as well as the HUD, and for nearly full alpha: a HUD still fading
  // in would spoil the picture's checks.
  ASSERT_TRUE(Pump([&] {
    match = dynamic_cast<MatchViewController*>(top());
    return match && controller && controller->playerJet && match->TView() &&
           match->TView()->hud->gameObject()->activeInHierarchy() && match->TView()->hud->alpha() > 0.99f;
  }));
  PumpSeconds(0.5);
  const draw::Picture frame = shoot("round_match.png");
  GameplayView* hud = match->TView();
  EXPECT_TRUE(DrawnOnScreen(frame, hud->analogStickSystem->stick->gameObject())) << "the stick";
  EXPECT_TRUE(DrawnOnScreen(frame, hud->missileButtonView->missileLaunchButton->gameObject())) << "the launch button";
  EXPECT_TRUE(DrawnOnScreen(frame, hud->lever.Get())) << "the throttle lever";

  ASSERT_TRUE(Pump([&] {
    MatchEndView* end = match->MatchEnd();
    return end && end->continueButton.Get() && end->continueButton->gameObject()->activeInHierarchy();
  }));
  PumpSeconds(0.6);
  const draw::Picture end = shoot("round_end.png");
  GameObject* continueButton = match->MatchEnd()->continueButton->gameObject();
  EXPECT_TRUE(DrawnOnScreen(end, continueButton));
  // Continue (again on a win's rewards page) leads back to the hub.
  ASSERT_TRUE(Pump([&] {
    if (auto* still = dynamic_cast<MatchViewController*>(top()))
      if (MatchEndView* shown = still->MatchEnd(); shown && shown->continueButton->gameObject()->activeInHierarchy())
        UiDriver::Click(shown->continueButton->gameObject());
    // Every check presses Continue while it is shown, however many pages there are, and ends once
    // the hub is on top.
    return dynamic_cast<HangarViewController*>(top()) != nullptr;
  }));
}

}  // namespace
}  // namespace cv

namespace cv {
namespace {

// The hub's chat button opens the overlay on a loopback broker: the player's
// own message in a bubble on the right, another player's on the left, and
// the regional tab titled with the language's name.
TEST_F(BootOnlineTest, TheChatOverlayOverTheHubShowsOwnBubblesRightAndOthersLeft) {
  auto drawer = draw::OffscreenDrawer::Create(1280, 720);
  if (!drawer) GTEST_SKIP() << "no offscreen GL context";
  testing::MosquittoFixture::Options brokerOptions;
  brokerOptions.anyUser = true;
  testing::MosquittoFixture broker(brokerOptions);
  std::string error;
  ASSERT_TRUE(broker.Start(&error)) << error;
  // Starts from the current hosts and changes only the chat's, so the backend address from SetUp
  // stays. It must precede the boot, which connects the chat.
  EnvironmentHosts hosts = EnvironmentChooser::Hosts();
  hosts.prodChatHost = "127.0.0.1";
  hosts.prodChatPort = broker.Port();
  hosts.chatBrokerCaFile = broker.CaFile();
  hosts.chatHistoryCaFile = broker.CaFile();
  EnvironmentChooser::SetHosts(hosts);
  EnvPlayerPrefs::SetChatDisclaimerSeen(true);
  RegisterBootScene(true);
  SceneManager::LoadScene("Boot");
  ASSERT_TRUE(Reaches(SessionState::Running)) << SessionStateName(State());
  std::shared_ptr<IChatClient> chat = app->GetViewControllerFactory()->chatClient();
  ASSERT_NE(chat, nullptr);
  ASSERT_TRUE(Pump([&] { return chat->IsConnected(); })) << broker.Log();
  // The message below is not retained, so a broker passes it only to clients already subscribed.
  // The pause leaves time for the subscriptions after connecting.
  PumpSeconds(0.5);

  // Another player writes in the Global room.
  ChatMessage other;
  other.id = "m-other";
  other.timestamp = DateTime::UtcNow().ToUnixTimeSeconds();
  other.type = ChatMessageType::UserMessage;
  other.player = ChatMessage::UserInfo{};
  other.player->publicID = "p-2";
  other.player->name = "Wingman";
  other.player->countryCode = "fr";
  other.message = "Anyone up for a round?";
  // The JSON stands between single quotes for the shell, so the name and the message must not
  // contain an apostrophe.
  const std::string publish = "mosquitto_pub -h 127.0.0.1 -p " + std::to_string(broker.Port()) + " --cafile '" +
                              broker.CaFile() + "' -u other -P other -V mqttv31 -q 1 -t '" +
                              ChatUtils::ParseTopicToString(ChatTopic::Global, "") + "' -m '" +
                              ChatMessageJson::Write(other) + "'";
  // With -q 1 the tool waits for the broker's acknowledgement, so an exit code of 0 means the
  // message was accepted.
  ASSERT_EQ(std::system(publish.c_str()), 0) << publish;
  ASSERT_TRUE(Pump([&] { return chat->GetMessages(ChatTopic::Global).size() == 1; }));

  ASSERT_NE(Hub(), nullptr);
  ASSERT_TRUE(UiDriver::Click(Hub()->TView()->TopBar()->chatButton->gameObject()));
  PumpSeconds(0.7);
  auto overlay = std::dynamic_pointer_cast<ChatViewController>(app->gameInitializer()->wireframe()->ChatViewController());
  ASSERT_NE(overlay, nullptr);
  ChatView* view = overlay->TView();
  ASSERT_TRUE(view->gameObject()->activeInHierarchy());

  // The player answers through the overlay.
  ASSERT_TRUE(UiDriver::Type(view->inputField->gameObject(), "Count me in"));
  ASSERT_TRUE(UiDriver::Click(view->submitButton->gameObject()));
  // Two rows: the other player's message and the answer just sent.
  ASSERT_TRUE(Pump([&] { return overlay->GetScrollView(ChatTopic::Global)->totalItemCount() == 2; }));
  PumpSeconds(1.0);
  drawer->Draw();
  const draw::Picture picture = drawer->Capture();
  draw::SaveUnderBuild(picture, "chat_overlay.png");

  // The bubble of the row showing that text.
  auto bubble = [&](const std::string& text) -> GameObject* {
    // Searches only rows that currently have a cell, and skips negative indices. The text must
    // match exactly; null means that no such row is shown.
    for (const auto& [index, item] : overlay->GetScrollView(ChatTopic::Global)->indexToItem()) {
      auto* cell = static_cast<ChatMessageView*>(item);
      if (index >= 0 && cell->MessageText()->text() == text)
        return cell->playerMessageItem->bubbleRectTransform->gameObject();
    }
    return nullptr;
  };
  GameObject* otherBubble = bubble("Anyone up for a round?");
  GameObject* ownBubble = bubble("Count me in");
  ASSERT_NE(otherBubble, nullptr);
  ASSERT_NE(ownBubble, nullptr);
  EXPECT_TRUE(DrawnOnScreen(picture, otherBubble));
  EXPECT_TRUE(DrawnOnScreen(picture, ownBubble));
  const ScreenBox others = BoxOf(otherBubble), own = BoxOf(ownBubble);
  const ScreenBox list = BoxOf(overlay->GetScrollView(ChatTopic::Global)->gameObject());
  // Sides are judged by centres: in a list from 0 to 400 the middle is 200, so a bubble from 20 to
  // 220 has its centre at 120 and counts as left even though it crosses the middle.
  const int middle = (list.x0 + list.x1) / 2;
  EXPECT_LT((others.x0 + others.x1) / 2, middle) << "another player's bubble on the left";
  EXPECT_GT((own.x0 + own.x1) / 2, middle) << "the player's own bubble on the right";
  // Each bubble in its own colour: the light one for others, the yellow one for the player.
  const Color32 otherColour = Sample(picture, others.x0 + 10, (others.y0 + others.y1) / 2);
  // Both samples lie 10 pixels in from the left edge at half height, past the bubble's border; for
  // a box from (700,300) to (900,340) that is (710,320).
  const Color32 ownColour = Sample(picture, own.x0 + 10, (own.y0 + own.y1) / 2);
  EXPECT_TRUE(draw::Near(otherColour, Color32{236, 238, 242, 255}, 40));
  // The two expected colours differ most in blue, 242 against 160, which is more than twice the
  // tolerance, so swapped bubbles would be noticed.
  EXPECT_TRUE(draw::Near(ownColour, Color32{255, 236, 160, 255}, 40));

  EXPECT_EQ(view->regionalTopicButton->title->text(), LocalizationUtils::GetCurrentLanguageTitle());
  EXPECT_NE(view->regionalTopicButton->title->text(), "en-US") << "the language's name, not its code";
  EXPECT_TRUE(DrawnOnScreen(picture, view->regionalTopicButton->gameObject()));
  // Reports each name as its own non-fatal failure, so one run lists all the missing pictures.
  if (auto* missing = &drawer->drawer().missingArt(); !missing->empty())
    for (const std::string& name : *missing) ADD_FAILURE() << "no art for " << name;
}

}  // namespace
}  // namespace cv
