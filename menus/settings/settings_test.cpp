// The settings screen presented through the factory and the wireframe: the
// toggles as the store holds them, what a tap writes and sets going, and the
// account sync with the real login controller over the test backend on
// loopback and the desktop sign-in stand-in.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/audio/audio_manager.h"
#include "app/factory/view_controller_factory.h"
#include "shell/log/logger.h"
#include "app/model/in_memory_caches.h"
#include "app/model/in_memory_chat_client.h"
#include "app/rendering/quality_system.h"
#include "shell/settings/env_player_prefs.h"
#include "app/testing/manual_main_thread.h"
#include "shell/text/localization.h"
#include "shell/text/localization_utils.h"
#include "app/ui/loading/loading_view.h"
#include "app/ui/popups/generic_popup.h"
#include "app/ui/templates/view_template.h"
#include "app/ui/templates/framework_templates.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "app/testing/counting_app_delegate.h"
#include "app/testing/packaged_strings.h"
#include "platform/draw/drawer.h"
#include "platform/draw/testing/draw_fixture.h"
#include "platform/text/culture.h"
#include "platform/files/json.h"
#include <fstream>
#include "platform/ui/canvas.h"
#include "menus/settings/setting_pickers.h"
#include "menus/settings/settings_screens.h"
#include "menus/settings/settings_view_controller.h"
#include "metagame/client/backend_routes.h"
#include "metagame/testing/backend_test_fixture.h"
#include "platform/audio/sound_engine.h"
#include "platform/core/console.h"
#include "platform/device/desktop_bridges.h"
#include "platform/render/screen.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"
#include "platform/tween/tween.h"
#include "protos/associate_account_response.pb.h"
#include "protos/player_info_response.pb.h"

namespace cv {
namespace {
using testing::CountingAppDelegate;

using testing::BackendReply;

// Paths for UiDriver. The popup path lies under the settings view, so it finds a popup only while
// that view holds it; RootPopupText looks under other screens.
constexpr const char* kView = "SettingsView(Clone)";
constexpr const char* kPopup = "SettingsView(Clone)/GenericPopupView(Clone)/Panel";

// An account side whose sign-in throws: the flow's unexpected end.
class ThrowingLoginController final : public ILoginController {
 public:
  // Throws out of Login instead of calling Failure, so the error takes neither of the flow's
  // regular exits.
  void Login(ProviderType, LoginSuccess, Failure) override { throw std::runtime_error("bridge gone"); }
  bool Logout(ProviderType) override { return false; }
  Task<RecoverAccountResult> RecoverAccount(ProviderType) override { co_return RecoverAccountResult{}; }
  Task<std::optional<MetagameError>> AssociateAccountToPlayer(ProviderType) override { co_return std::nullopt; }
};

// An account side whose recovery answers when the test says so.
class PendingLoginController final : public ILoginController {
 public:
  // Signs in at once, which brings the flow straight to the recovery; there it waits until the
  // test completes the source below.
  void Login(ProviderType, LoginSuccess success, Failure) override { success(PlayerInfoFromProvider{"fb-1", "t"}); }
  bool Logout(ProviderType) override { return false; }
  Task<RecoverAccountResult> RecoverAccount(ProviderType) override { return recovery.GetTask(); }
  Task<std::optional<MetagameError>> AssociateAccountToPlayer(ProviderType) override { co_return std::nullopt; }
  TaskCompletionSource<RecoverAccountResult> recovery;
};

// Two build-time languages; a selection completes when the test says so.
class HeldLanguageSource final : public ILanguageSource {
 public:
  std::string SelectedLanguageCode() const override { return selected; }
  std::vector<LanguageInfo> BuildTimeLanguages() const override { return {{"en-US", "English"}, {"de-DE", "Deutsch"}}; }
  // Only records the code and keeps the callback. The test calls done itself, so it can look at
  // the state between the request and its completion.
  bool SetSelectedLanguage(const std::string& code, std::function<void()> whenDone) override {
    requested = code;
    done = std::move(whenDone);
    return true;
  }
  std::string selected = "en-US";
  std::string requested;
  std::function<void()> done;
};

class SettingsTest : public testing::BackendTestFixture {
 protected:
  void SetUp() override {
    BackendTestFixture::SetUp();
    StartProtobufSession();
    // The capture is in place before the console logger, so that a test can search what was
    // logged.
    console = std::make_unique<ScopedConsoleCapture>();
    Logger::Install(std::make_shared<ConsoleLogger>());
    LocalizationService::Install(localization);
    localization->Set("errorAccountSyncLoginMessage", "login: {0}");
    localization->Set("errorAccountSyncRecoveryMessage", "recovery: {0}");
    localization->Set("errorAccountSyncAssociationMessage", "association: {0}");
    localization->Set("unexpectedErrorMessage", "unexpected");
    localization->Set("playerId", "ID");
    // The store is a fresh one for each test, so every setting reads as its default until the test
    // writes it.
    EnvPlayerPrefs::SetStore(prefs);
    SoundEngine::SetSink(sounds);
    Screen::SetResolution(1280, 720);
    // The root scene carries the AudioManager component, and is loaded before
    // AudioManager::Initialize is called.
    SceneManager::RegisterScene("HangarScene", [](Scene& scene) {
      scene.CreateGameObject("Audio")->AddComponent<AudioManager>();
    });
    Framework::SetRootScene(SceneManager::LoadScene("HangarScene", LoadSceneMode::Additive));
    AudioManager::Initialize();
    RegisterFrameworkViewTemplates();
    UiDriver::Events();
    // The quality level is global; starting at Medium makes a later High a real change.
    QualitySystem::Reset();
    QualitySystem::SetLevel(QualityLevel::Medium);

    // Made after the session: it keeps the main-thread dispatcher the session installs.
    requestFactory = std::make_unique<MetagameRequestFactory>();
    requestHandler = std::make_unique<MetagameRequestHandler>(*client, *requestFactory);
    std::map<ProviderType, std::shared_ptr<ILoginProvider>> providers;
    providers[ProviderType::Facebook] = std::make_shared<FacebookProvider>(Logger::Get(), facebook);
    login = std::make_shared<LoginController>(
        *requestHandler, Logger::Get(), AccountRecoveryHooksBuilder(std::make_shared<HookProtobufSerializer>()),
        providers);
    requestors.AccountSync = login;
    // Records the player even when it then reports an error. An empty string means the credentials
    // were written; other text is the reason they were not.
    requestors.ReplaceCredentials = [this](const Player& p) {
      stored.push_back(p);
      return credentialsError;
    };
    // Sixteen characters, longer than the eight the screen shows, so the shortening can be seen.
    caches.Player->Update([](auto& v) { v.PlayerId = "0123456789abcdef"; });

    ScreenMakers makers;
    RegisterSettingsScreens(makers);
    ViewControllerFactory::RegisterStandInTemplates();
    // The factory is given the addresses of flags, leagues and delegate, which are fixture members
    // and so outlive it.
    factory = std::make_unique<ViewControllerFactory>(
        ViewBundle::FromTemplates(ViewControllerFactory::TemplateNames()),
        FactoryCatalogues{.flags = &flags, .leagues = &leagues}, Templates::Get<LoadingView>("LoadingView"),
        Templates::Get<GenericPopupView>("GenericPopupView"), nullptr, &delegate, makers);
    wireframe = std::make_unique<SceneWireframe>(*factory);
  }
  void TearDown() override {
    screen.reset();
    if (wireframe) wireframe->Destroy();
    wireframe.reset();
    factory.reset();
    // The collection shares ownership of the login controller, so it must let go as well before
    // login.reset() can end its life.
    requestors = {};
    login.reset();
    requestHandler.reset();
    requestFactory.reset();
    DOTween::KillAll();
    Templates::UnregisterAll();
    SoundEngine::SetSink(nullptr);
    EnvPlayerPrefs::SetStore(nullptr);
    // Settings holds static values such as InvertYAxis, which would outlast the test; they are
    // loaded again once the test's store is gone.
    Settings::Load();
    QualitySystem::Reset();
    LocalizationService::Install(nullptr);
    LocalizationUtils::SetLanguageSource(nullptr);
    Logger::Install(nullptr);
    console.reset();
    BackendTestFixture::TearDown();
    ThreadDispatcher::ResetDefaultDispatcher();
  }

  // Injects the session as it stands now, so requestors must be changed before this call. It may
  // be called again for a second screen. The assertion on the controller ends only this helper,
  // not the test.
  void Open() {
    factory->Inject(nullptr, wireframe.get(), caches.Collection(), requestors, &configs, chat);
    screen = std::dynamic_pointer_cast<SettingsViewController>(factory->CreateSettingsViewController());
    ASSERT_NE(screen, nullptr);
    wireframe->PresentViewController(screen);
    Frames(10);
  }
  // Each step is a sixteenth of a second: 10 frames make 0.625 s and 20 make 1.25 s. Work posted
  // to the main thread runs after each step, so what it changes is seen by the following one.
  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      runtime.Step(0.0625);
      mainThread.RunPending();
    }
  }
  // Runs the queued main-thread work before each look at the condition; without that, replies
  // handed to the main thread would never reach the screen while waiting.
  bool Until(const std::function<bool()>& done) {
    return Pump([&] {
      mainThread.RunPending();
      return done();
    });
  }
  // The path is relative to the settings view. One frame follows the click, so its direct effects
  // are visible to the next line; anything that waits for the server needs Until.
  void Tap(const std::string& path) {
    ASSERT_TRUE(UiDriver::Click(std::string(kView) + "/" + path)) << path;
    Frames(1);
  }
  SettingsView* View() const { return screen->TView(); }
  // Asks whether the key exists, which tells a written value from a default that merely reads the
  // same.
  bool Stored(const char* key) const { return prefs->HasKey(EnvPlayerPrefs::GetPrefsKey(key)); }
  // A missing or hidden popup reads as an empty string, so this can be polled before the popup
  // appears and does not report the text of a closed one.
  std::string PopupText() const {
    GameObject* message = UiDriver::Find(std::string(kPopup) + "/Message");
    return message && message->activeInHierarchy() ? message->GetComponent<Text>()->text() : "";
  }
  // The message of a popup attached to whatever screen is the root now.
  std::string RootPopupText() const {
    // Each lookup may come up empty while screens change; all such cases give an empty string,
    // which lets Until keep polling.
    auto* root = dynamic_cast<ViewController*>(wireframe->CurrentViewController().get());
    cv::View* view = root ? root->View() : nullptr;
    if (!view) return "";
    Transform* message = view->transform()->Find("GenericPopupView(Clone)/Panel/Message");
    return message && message->gameObject()->activeInHierarchy() ? message->GetComponent<Text>()->text() : "";
  }
  // Only prepares the result the bridge will give; the sign-in itself starts with a tap on the
  // sync button.
  void SignedInFacebook() {
    facebook->loginResult.rawResult = "{\"access_token\":\"fb-token\"}";
    facebook->loginResult.accessToken = FacebookAccessToken{"fb-user-9", "fb-token"};
  }
  // Sets the server's answer to the lookup of a player by provider account. An empty id and token
  // stand for an account that belongs to no player, which leads the flow on to the association.
  void AnswerRecovery(const std::string& playerId, const std::string& token) {
    protos::PlayerInfoResponse answer;
    answer.set_playerid(playerId);
    answer.set_playeraccesstoken(token);
    server->On(BackendRoutes::AccountRecoveryGetPlayerByProvider, BackendReply::Answer(answer.SerializeAsString()));
  }

  ManualMainThread mainThread;
  std::unique_ptr<ScopedConsoleCapture> console;
  std::shared_ptr<TableLocalization> localization = std::make_shared<TableLocalization>();
  std::shared_ptr<MemoryPrefsStore> prefs = std::make_shared<MemoryPrefsStore>();
  std::shared_ptr<RecordingSoundSink> sounds = std::make_shared<RecordingSoundSink>();
  std::shared_ptr<DesktopFacebookBridge> facebook = std::make_shared<DesktopFacebookBridge>();
  std::unique_ptr<MetagameRequestFactory> requestFactory;
  std::unique_ptr<MetagameRequestHandler> requestHandler;
  std::shared_ptr<LoginController> login;
  MetagameRequestorCollection requestors;
  // Players passed to ReplaceCredentials, in order, including those it refused.
  std::vector<Player> stored;
  // Read at the time of the call, so a test may set it at any point before the switch.
  std::string credentialsError;
  InMemoryCacheCollection caches;
  MetagameConfigCollection configs;
  FlagCollection flags;
  LeagueCollection leagues;
  CountingAppDelegate delegate;
  std::shared_ptr<InMemoryChatClient> chat = std::make_shared<InMemoryChatClient>();
  std::unique_ptr<ViewControllerFactory> factory;
  std::unique_ptr<SceneWireframe> wireframe;
  std::shared_ptr<SettingsViewController> screen;
};

// Covers the first visit: nothing is stored, so each control shows its default. Setting the
// toggles while presenting must not count as a tap, or the store would fill with values nobody
// chose.
TEST_F(SettingsTest, AnEmptyStoreShowsTheDefaultsAndPresentingWritesNothing) {
  Open();
  SettingsView* v = View();
  EXPECT_TRUE(v->automaticServerSetting->IsOn());
  EXPECT_FALSE(v->naServerSetting->IsOn());
  EXPECT_FALSE(v->asiaServerSetting->IsOn());
  EXPECT_TRUE(v->dynamicRadarSetting->IsOn());
  EXPECT_FALSE(v->fixedRadarSetting->IsOn());
  EXPECT_TRUE(v->sfxSetting->IsOn());
  EXPECT_TRUE(v->musicSetting->IsOn());
  EXPECT_TRUE(v->basicControlsSetting->IsSelected());
  EXPECT_FALSE(v->advancedControlsSetting->IsSelected());
  EXPECT_TRUE(v->sixtyFpsSetting->IsOn());
  EXPECT_FALSE(v->thirtyFpsSetting->IsOn());
  EXPECT_FALSE(v->autoCalibrateGyroSetting->IsOn());
  EXPECT_FALSE(v->invertYAxisSetting->IsOn());
  EXPECT_FALSE(v->stabilizeThrustLeverSetting->IsOn());
  // The sounds toggle was just found on, so a missing key shows that the value is a default and
  // was not written back.
  EXPECT_FALSE(Stored("settings.soundsOn"));
  // The first eight characters of the id; only Facebook is offered.
  EXPECT_EQ(v->playerIdText->text(), "ID: 01234567");
  EXPECT_TRUE(v->facebookSyncSetting->gameObject()->activeSelf());
  EXPECT_FALSE(v->googleSyncSetting->gameObject()->activeSelf());
  EXPECT_FALSE(v->appleSyncSetting->gameObject()->activeSelf());

  // A short id is shown whole.
  screen.reset();
  caches.Player->Update([](auto& v) { v.PlayerId = "p-7"; });
  Open();
  EXPECT_EQ(View()->playerIdText->text(), "ID: p-7");
}

// Shows that one save writes the whole set of settings and not just the tapped one. The inverted
// axis is what gets tapped, yet the radar type and the control scheme are in the store afterwards.
TEST_F(SettingsTest, ATapWritesItsKeyAtOnceAndAStoredFullMapIsSavedAsDynamic) {
  // The screen has toggles for dynamic and fixed radar only, so a stored full map is shown as
  // dynamic.
  EnvPlayerPrefs::SetRadarType(static_cast<int>(RadarType::FullMap));
  Open();
  EXPECT_TRUE(View()->dynamicRadarSetting->IsOn());
  Tap("Tabs/Controls");
  // The control scheme alone writes nothing.
  Tap("Controls/AdvancedControls");
  EXPECT_TRUE(View()->advancedControlsSetting->IsSelected());
  // The scheme is held by the view until some other control causes a save.
  EXPECT_FALSE(Stored("settings.controlScheme"));
  Tap("Controls/InvertYAxis");
  EXPECT_TRUE(EnvPlayerPrefs::InvertYAxis());
  // The save replaced the stored full map with what the toggle showed, value 0.
  EXPECT_EQ(EnvPlayerPrefs::RadarType(), 0);
  // The advanced button picked earlier is stored as Hybrid, carried along by the axis tap.
  EXPECT_EQ(EnvPlayerPrefs::ControlScheme(), static_cast<int>(ControlScheme::Hybrid));
  // The running game's static settings follow the tap as well, not just the store.
  EXPECT_TRUE(Settings::InvertYAxis);

  Tap("Tabs/General");
  Tap("General/AsiaPacific");
  EXPECT_EQ(EnvPlayerPrefs::GameplayRegion(), static_cast<int>(GameplayRegion::AsiaPacific));
  // The region toggles exclude each other: choosing Asia Pacific switched the automatic one off.
  EXPECT_FALSE(View()->automaticServerSetting->IsOn());
}

TEST_F(SettingsTest, MusicOffSavesThenStopsTheMusicAndOnSavesBeforeTheStartPasses) {
  Open();
  // Drops the sounds made while opening, so the lists below hold only what the taps caused.
  sounds->Clear();
  Tap("General/Music");
  EXPECT_FALSE(EnvPlayerPrefs::MusicOn());
  // The whole list is compared, so an extra sound or a repeated stop fails the test too.
  EXPECT_EQ(sounds->Names(), std::vector<std::string>{AudioManager::StopMusicHangar});
  Tap("General/Music");
  EXPECT_TRUE(EnvPlayerPrefs::MusicOn());
  EXPECT_EQ(sounds->Names(),
            (std::vector<std::string>{AudioManager::StopMusicHangar, AudioManager::MusicHangar}));
}

// Switching from one quality toggle to another changes two toggles. Only the one switched on may
// report a level; a report from the one switched off would appear as a second entry.
TEST_F(SettingsTest, MediumToHighSavesAndAppliesHighOnce) {
  EnvPlayerPrefs::SetGraphicsLevel(static_cast<int>(QualityLevel::Medium));
  Open();
  std::vector<QualityLevel> applied;
  // Added after Open, so a report made while presenting is not counted.
  View()->OnQualityLevelChange.Add([&](QualityLevel level) { applied.push_back(level); });
  Tap("Tabs/Graphics");
  Tap("Graphics/High");
  EXPECT_EQ(applied, std::vector<QualityLevel>{QualityLevel::High});
  EXPECT_EQ(QualitySystem::GetLevel(), QualityLevel::High);
  EXPECT_EQ(EnvPlayerPrefs::GraphicsLevel(), static_cast<int>(QualityLevel::High));
  EXPECT_FALSE(View()->midGraphicsSetting->IsOn());
}

TEST_F(SettingsTest, PickingALanguageRestartsOnceItIsSet) {
  auto languages = std::make_shared<HeldLanguageSource>();
  // Must be installed before Open, since the dropdown's options checked below come from this
  // source.
  LocalizationUtils::SetLanguageSource(languages);
  Open();
  Dropdown* dropdown = View()->languageSelectionDropdown.Get();
  ASSERT_EQ(dropdown->options.size(), 2u);
  EXPECT_EQ(dropdown->value(), 0);
  EXPECT_EQ(dropdown->captionText->text(), "English");
  // Opens the list with a real click; the option is then chosen directly on the dropdown, where
  // index 1 is Deutsch.
  ASSERT_TRUE(UiDriver::Click(std::string(kView) + "/General/Language"));
  Frames(1);
  dropdown->SelectOption(1);
  Frames(1);
  EXPECT_EQ(languages->requested, "de-DE");
  // The language has been requested but not yet set, so a restart here would come too early.
  EXPECT_EQ(delegate.restarts, 0);
  // Calling an empty std::function throws, so the test stops here if no callback was handed over.
  ASSERT_TRUE(languages->done);
  languages->done();
  EXPECT_EQ(delegate.restarts, 1);
}

// The full path for an account without a player: sign-in, a lookup that finds nobody, then the
// association with the current player. The player stays the same, so no credentials are replaced
// and no restart follows.
TEST_F(SettingsTest, AProviderAccountOfNoPlayerIsAssociatedAndTheButtonLinked) {
  SignedInFacebook();
  AnswerRecovery("", "");
  protos::AssociateAccountResponse answer;
  answer.set_playerid("0123456789abcdef");
  server->On(BackendRoutes::AccountRecoveryAssociateAccountToPlayer, BackendReply::Answer(answer.SerializeAsString()));
  Open();
  Tap("General/FacebookSync");
  // A tap while the flow runs starts nothing more.
  Tap("General/FacebookSync");
  ASSERT_TRUE(Until([&] { return View()->facebookSyncSetting->IsConnected(); }));
  EXPECT_EQ(facebook->Count("LogInWithReadPermissions"), 1);
  // One lookup and one association. A second flow started by the extra tap would have added to
  // this count and to the sign-ins above.
  EXPECT_EQ(server->Arrived().size(), 2u);
  EXPECT_EQ(View()->facebookSyncSetting->background->color(), (Color{0.2f, 1.0f, 0.2f, 1.0f}));
  EXPECT_TRUE(View()->facebookSyncSetting->connectedText->activeSelf());
  EXPECT_FALSE(View()->facebookSyncSetting->toConnectText->activeSelf());
  EXPECT_TRUE(stored.empty());
  // Stored with the next save.
  Tap("General/Sounds");
  EXPECT_TRUE(EnvPlayerPrefs::FacebookConnected());
  EXPECT_EQ(delegate.restarts, 0);
}

// Runs the flow twice on one screen. The first answer is no, on the left button, and must leave
// the player, the flag and the credentials alone; the second is yes, on the right button, and
// switches the player.
TEST_F(SettingsTest, AnotherPlayersProviderAccountSwitchesOnYesAndNoChangesNothing) {
  SignedInFacebook();
  AnswerRecovery("p-other", "tok-other");
  Open();
  Tap("General/FacebookSync");
  ASSERT_TRUE(Until([&] { return UiDriver::Find(std::string(kPopup) + "/TwoButtons/LeftButton") != nullptr; }));
  // Gives the popup 0.625 s to finish opening before its button is clicked.
  Frames(10);
  ASSERT_TRUE(UiDriver::Click(std::string(kPopup) + "/TwoButtons/LeftButton"));
  // Leaves 1.25 s for the popup to close, so that the second run's search does not find the old
  // one.
  Frames(20);
  EXPECT_TRUE(stored.empty());
  EXPECT_EQ(EnvPlayerPrefs::PlayerId(), "");
  EXPECT_FALSE(EnvPlayerPrefs::FacebookConnected());
  EXPECT_EQ(delegate.restarts, 0);

  // This starts a new flow only if answering no has ended the first; taps during a running flow
  // are ignored.
  Tap("General/FacebookSync");
  ASSERT_TRUE(Until([&] { return UiDriver::Find(std::string(kPopup) + "/TwoButtons/RightButton") != nullptr; }));
  Frames(10);
  ASSERT_TRUE(UiDriver::Click(std::string(kPopup) + "/TwoButtons/RightButton"));
  Frames(1);
  // Exactly one entry, holding the id and token the server gave: the refusal earlier handed
  // nothing over.
  EXPECT_EQ(stored, (std::vector<Player>{{"p-other", "tok-other"}}));
  EXPECT_EQ(EnvPlayerPrefs::PlayerId(), "p-other");
  EXPECT_TRUE(EnvPlayerPrefs::FacebookConnected());
  EXPECT_EQ(delegate.restarts, 1);
}

// The switch is confirmed, but writing the credentials fails. The player id, the linked flag and
// the running session must then all stay as they were, since a restart would otherwise begin with
// a player whose token was not kept.
TEST_F(SettingsTest, CredentialsThatCannotBeWrittenShowTheErrorAndChangeNothing) {
  SignedInFacebook();
  AnswerRecovery("p-other", "tok-other");
  credentialsError = "disk full";
  Open();
  Tap("General/FacebookSync");
  ASSERT_TRUE(Until([&] { return UiDriver::Find(std::string(kPopup) + "/TwoButtons/RightButton") != nullptr; }));
  Frames(10);
  ASSERT_TRUE(UiDriver::Click(std::string(kPopup) + "/TwoButtons/RightButton"));
  // The recovery text wraps the reason given by ReplaceCredentials: "recovery: {0}" with "disk
  // full" filled in.
  ASSERT_TRUE(Until([&] { return PopupText() == "recovery: disk full"; }));
  EXPECT_EQ(EnvPlayerPrefs::PlayerId(), "");
  EXPECT_FALSE(EnvPlayerPrefs::FacebookConnected());
  EXPECT_FALSE(View()->facebookSyncSetting->IsConnected());
  EXPECT_EQ(delegate.restarts, 0);
}

// Two failures on the same screen, told apart by the prefix of their texts. The second also shows
// that a failed flow leaves the button ready for another try.
TEST_F(SettingsTest, EachFailingStepShowsItsOwnText) {
  // The sign-in.
  facebook->loginResult.cancelled = true;
  facebook->loginResult.rawResult = "x";
  Open();
  Tap("General/FacebookSync");
  ASSERT_TRUE(Until([&] { return PopupText() == "login: Facebook: Failed to log in. Cancelled"; }));
  // A cancelled sign-in ends the flow before any request goes out.
  EXPECT_TRUE(server->Arrived().empty());
  Frames(10);
  // An error popup has a single button; it is closed here so that the next text read belongs to
  // the next error.
  ASSERT_TRUE(UiDriver::Click(std::string(kPopup) + "/OneButton/Button"));
  Frames(20);

  // The recovery.
  facebook->loginResult = {};
  SignedInFacebook();
  // The text of the popup is the message of this error, not its code.
  server->On(BackendRoutes::AccountRecoveryGetPlayerByProvider,
             BackendReply::Error("CV-404", "nobody", std::map<std::string, std::string>{}));
  Tap("General/FacebookSync");
  ASSERT_TRUE(Until([&] { return PopupText() == "recovery: nobody"; }));
  EXPECT_FALSE(View()->facebookSyncSetting->IsConnected());
}

// The button starts out linked, so the refusal has something to undo. Starting from an unlinked
// button, the last check would pass without the flow doing anything.
TEST_F(SettingsTest, AnAssociationRefusedMarksTheButtonNotLinked) {
  SignedInFacebook();
  AnswerRecovery("", "");
  server->On(BackendRoutes::AccountRecoveryAssociateAccountToPlayer,
             BackendReply::Error("CV-409", "taken", std::map<std::string, std::string>{}));
  // Stored before Open, because the screen takes the button's state from the store when it is
  // presented.
  EnvPlayerPrefs::SetFacebookConnected(true);
  Open();
  EXPECT_TRUE(View()->facebookSyncSetting->IsConnected());
  Tap("General/FacebookSync");
  ASSERT_TRUE(Until([&] { return PopupText() == "association: taken"; }));
  EXPECT_FALSE(View()->facebookSyncSetting->IsConnected());
}

TEST_F(SettingsTest, AnErrorEscapingTheFlowIsLoggedAndShown) {
  // Replaces the real controller before Open, which passes the requestors on.
  requestors.AccountSync = std::make_shared<ThrowingLoginController>();
  Open();
  Tap("General/FacebookSync");
  ASSERT_TRUE(Until([&] { return PopupText() == "unexpected"; }));
  // The popup shows only the general text; the cause itself goes to the log.
  EXPECT_TRUE(console->Contains("bridge gone"));
  // The running mark is cleared after an exception too. If it stayed, later taps on the sync
  // button would be ignored.
  EXPECT_FALSE(screen->IsAccountSyncRunning());
}

// The flow outlives its screen. It is held at the recovery while the hangar takes over as root,
// and then fails; the message must appear on the hangar's view, since the settings view is no
// longer the one shown.
TEST_F(SettingsTest, AFlowEndingAfterTheScreenClosedShowsItsErrorOverTheCurrentRoot) {
  auto pending = std::make_shared<PendingLoginController>();
  requestors.AccountSync = pending;
  Open();
  Tap("General/FacebookSync");
  ASSERT_TRUE(screen->IsAccountSyncRunning());
  // The fixture's own pointer keeps the settings controller alive past this point, so its state
  // can still be asked at the end.
  wireframe->PresentViewController(std::dynamic_pointer_cast<ViewController>(factory->CreateHangarViewController()));
  Frames(10);
  // Without this the error could show up on the settings view and the test would prove nothing.
  ASSERT_NE(wireframe->CurrentViewController().get(), screen.get());
  // No player and an error: the recovery itself fails, hence the "recovery:" prefix below.
  pending->recovery.TrySetResult(RecoverAccountResult{std::nullopt, MetagameError("CV-500", "gone", std::nullopt)});
  ASSERT_TRUE(Until([&] { return RootPopupText() == "recovery: gone"; }));
  EXPECT_FALSE(screen->IsAccountSyncRunning());
}

// As a player reads it: on every tab each label is a text of the packaged
// strings (no key, no node name), and each row's switch or box, each tab and
// panel is drawn with the game's art (no white box, no missing-art check).
TEST_F(SettingsTest, EveryTabReadsInTheStringsWordsAndDrawsItsControlsWithArt) {
  auto drawer = draw::OffscreenDrawer::Create(1280, 720);
  ASSERT_NE(drawer, nullptr) << "no offscreen GL context";
  // Fills the table before Open, so that the labels are made from the packaged strings. The
  // returned keys serve further down to spot a label that shows its key.
  const std::vector<std::string> keys = testing::LoadPackagedEnglish(*localization, CORVANTIS_ASSETS_DIR);
  ASSERT_FALSE(keys.empty());
  std::vector<std::string> words;
  {
    std::ifstream file(std::string(CORVANTIS_ASSETS_DIR) + "/Localization/en-US.json");
    // With exceptions turned off, a missing or broken file gives a value that is not an object,
    // which the next line catches.
    const Json strings = Json::parse(file, nullptr, false);
    ASSERT_TRUE(strings.is_object());
    for (const auto& [key, text] : strings.items())
      if (text.is_string()) words.push_back(ToUpper(text.get<std::string>(), ""));
  }
  // A text of the strings, in any casing, or one with its "{0}" filled, or a
  // string followed by ": " and a value (the player id, the version).
  const auto isWords = [&](const std::string& shown) {
    const std::string text = ToUpper(shown, "");
    for (const std::string& w : words) {
      // An empty string would match an empty label and let it pass as worded.
      if (w.empty()) continue;
      // Searching backwards from position 0 tests for a prefix: "ID: 01234567" passes because it
      // starts with "ID: ".
      if (text == w || text.rfind(w + ": ", 0) == 0) return true;
      const auto hole = w.find("{0}");
      // The hole "{0}" takes 3 characters, so size minus 3 is the length of the fixed text. For
      // "LOGIN: {0}" that is 7, and a label needs at least 8 characters, so an unfilled hole does
      // not pass. The length check also keeps the start and the end from matching the same
      // characters.
      if (hole != std::string::npos && text.size() > w.size() - 3 && text.rfind(w.substr(0, hole), 0) == 0 &&
          text.ends_with(w.substr(hole + 3)))
        return true;
    }
    return false;
  };
  Open();
  for (const char* tab : {"General", "Graphics", "Controls"}) {
    Tap(std::string("Tabs/") + tab + "/Button");
    Frames(4);
    // Brings the layout up to date after the tab change, so the picture shows the panel as it
    // stands now.
    Canvas::ForceUpdateCanvases();
    drawer->Draw();
    // Keeps a picture of each tab for looking at by eye; the checks do not read it.
    draw::SaveUnderBuild(drawer->Capture(), std::string("settings_") + tab + ".png");
    EXPECT_TRUE(drawer->drawer().missingArt().empty()) << tab << ": " << ::testing::PrintToString(drawer->drawer().missingArt());
    // The tab bar is checked again for every tab, since its look may depend on which one is
    // selected.
    for (const char* part : {"Tabs", tab}) {
      Transform* node = View()->transform()->Find(part);
      ASSERT_NE(node, nullptr) << part;
      for (Text* label : node->gameObject()->GetComponentsInChildren<Text>()) {
        // Hidden labels are skipped, as a player cannot read them.
        if (!label->gameObject()->activeInHierarchy()) continue;
        EXPECT_TRUE(isWords(label->text())) << tab << " > " << label->transform()->parent()->gameObject()->name() << "/" << label->gameObject()->name() << ": \"" << label->text() << "\"";
        // A label equal to a key means the lookup failed and the key itself came through.
        for (const std::string& key : keys) EXPECT_NE(label->text(), key) << tab;
      }
      for (Image* image : node->gameObject()->GetComponentsInChildren<Image>()) {
        // A fully transparent image draws nothing, so it may go without a sprite.
        if (!image->gameObject()->activeInHierarchy() || image->color().a == 0.0f) continue;
        EXPECT_NE(image->sprite(), nullptr) << tab << " > " << image->gameObject()->name() << " is a plain box";
      }
    }
  }
}

TEST_F(SettingsTest, CyclicPickersWrapBothWaysAndTheAutomaticRegionNamesTheClosest) {
  localization->Set("regionNorthAmerica", "North America");
  localization->Set("regionAsiaPacific", "Asia Pacific");
  localization->Set("regionAutomatic", "Automatic ({0})");
  GameObject* node = Framework::RootScene()->CreateGameObject("Pickers");
  // Inactive while it is put together: the pickers attach their listeners in OnEnable and Awake
  // and skip buttons that are null. On an active node they would run before the buttons were
  // assigned, and RegionSetting would stay unwired.
  node->SetActive(false);
  ViewTemplate::MakeRoot(*node, {.sortingOrder = 50, .fades = false});
  Transform* t = node->transform();
  auto* choice = node->AddComponent<ChoiceSetting>();
  choice->previousButton = ViewTemplate::AddButton("ChoicePrevious", t, "<", {-500, 200}, {80, 80});
  choice->nextButton = ViewTemplate::AddButton("ChoiceNext", t, ">", {-300, 200}, {80, 80});
  choice->label = ViewTemplate::AddText("ChoiceLabel", t, "", {-400, 100}, {200, 80});
  choice->values = {"low", "mid", "high"};
  auto* region = node->AddComponent<RegionSetting>();
  region->previousButton = ViewTemplate::AddButton("RegionPrevious", t, "<", {300, 200}, {80, 80});
  region->nextButton = ViewTemplate::AddButton("RegionNext", t, ">", {500, 200}, {80, 80});
  region->label = ViewTemplate::AddText("RegionLabel", t, "", {400, 100}, {200, 80});
  node->SetActive(true);
  // The choice label is written by Update, so it needs a frame here and after each click.
  Frames(1);
  EXPECT_EQ(choice->label->text(), "low");
  ASSERT_TRUE(UiDriver::Click("Pickers/ChoicePrevious"));
  Frames(1);
  // From 0 the click gives -1, which wraps to 2, the last entry.
  EXPECT_EQ(choice->label->text(), "high");
  // Two steps from 2 give 4, and 4 modulo 3 is 1, "mid". The result is the same whether the wrap
  // comes after each click or once at the end.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(UiDriver::Click("Pickers/ChoiceNext"));
  Frames(1);
  EXPECT_EQ(choice->label->text(), "mid");

  // Without names a step changes no label.
  ASSERT_TRUE(UiDriver::Click("Pickers/RegionNext"));
  EXPECT_EQ(region->label->text(), "");
  // The names are resolved here and stored as plain text, the automatic one already with its
  // region filled in.
  region->SetRegionNames({UIRegionName::GetRegionName(GameplayRegion::NorthAmerica),
                          UIRegionName::GetRegionName(GameplayRegion::AsiaPacific),
                          UIRegionName::GetRegionName(GameplayRegion::Automatic)});
  // Overwrites the step counted while there were no names; -1 wraps to 2, the automatic entry.
  region->SetIndex(-1);
  EXPECT_EQ(region->Index(), 2);
  // No finder has measured anything here: the region it starts from.
  EXPECT_EQ(region->label->text(), "Automatic (North America)");
  ASSERT_TRUE(UiDriver::Click("Pickers/RegionNext"));
  // From 2 the step gives 3, which wraps to 0. No frame is needed, as the region picker relabels
  // within the click.
  EXPECT_EQ(region->label->text(), "North America");
  // -4 % 3 is -1, and adding 3 gives 2.
  EXPECT_EQ(FlooredModulo(-4, 3), 2);
  EXPECT_EQ(FlooredModulo(7, 3), 1);
}

}  // namespace
}  // namespace cv
