/*
 * Runs one session from its connection to its teardown. Online, Initialize connects, each
 * connection starts the account flow, and a barrier of two tasks turns its success into
 * InitializeGame and StartGame; an account or connection failure leads to a popup that offers a
 * way on. The offline path skips the network and goes straight to the tutorial screen. Work that
 * finishes later holds a weak copy of alive_ and checks it before touching the session, because
 * Destroy resets that token first. One of the two initialisers has to run before the game steps,
 * since they create the wireframe.
 */
#include "app/session/game_initializer.h"

#include <algorithm>
#include <exception>

#include "shell/audio/audio_manager.h"
#include "app/badges/badge_system.h"
#include "app/environment/environment.h"
#include "shell/log/logger.h"
#include "app/model/account_flow.h"
#include "app/model/tick_system.h"
#include "app/session/session_stand_ins.h"
#include "app/ui/popups/store_page.h"
#include "app/ui/view.h"
#include "platform/scene/component.h"
#include "platform/scene/scene.h"
#include "platform/scene/time.h"

namespace cv {

namespace {

constexpr const char* kConnectionTask = "connection";
constexpr const char* kPlayerAccountTask = IAccountFlow::kPlayerAccountTask;
constexpr const char* kLoadConfigsTask = IAccountFlow::kLoadConfigsTask;
// Loading views are asked for and dismissed under these names. OnDisconnected and OnKicked present
// under this one, and StartGame has to use the same name to take that view away.
constexpr const char* kMetagameRequester = "metagame";
constexpr const char* kStartingRequester = "starting";

bool ActiveSceneIs(const char* name) {
  Scene* scene = SceneManager::GetActiveScene();
  return scene && scene->name() == name;
}

}  // namespace

const char* SessionStateName(SessionState state) {
  switch (state) {
    case SessionState::Created: return "Created";
    case SessionState::Connecting: return "Connecting";
    case SessionState::LoggingIn: return "LoggingIn";
    case SessionState::LoadingConfiguration: return "LoadingConfiguration";
    case SessionState::Running: return "Running";
    case SessionState::AccountFailed: return "AccountFailed";
    case SessionState::ConnectionFailed: return "ConnectionFailed";
    case SessionState::Disconnected: return "Disconnected";
    case SessionState::Kicked: return "Kicked";
    case SessionState::Background: return "Background";
    case SessionState::Tutorial: return "Tutorial";
    case SessionState::Destroyed: return "Destroyed";
  }
  return "Unknown";
}

// Members are initialised in the order the class declares them, whatever this list says: parts_
// must be declared before the members built from it, and cacheCollection_ before
// notificationsManager_ and chatClient_. The argument is moved from, so later entries use parts_.
GameInitializer::GameInitializer(IAppDelegate* appDelegate, ViewControllerFactory& viewControllerFactory,
                                 MetagameConfigCollection& remoteConfigCollection, TickSystem* tickSystem,
                                 FlagCollection* flagCollection, ConsumableCollection* consumableCollection,
                                 const LootboxCollection* lootboxCollection, Component& routineHost,
                                 SessionParts parts)
    : appDelegate_(appDelegate),
      parts_(WithStandIns(std::move(parts))),
      cacheCollection_(parts_.Caches(remoteConfigCollection, tickSystem, flagCollection)),
      remoteConfigCollection_(remoteConfigCollection),
      notificationsManager_(
          std::make_unique<NotificationsManager>(cacheCollection_, &remoteConfigCollection, lootboxCollection)),
      skAdNetworkManager_(parts_.AdNetworkAttribution),
      chatClient_(parts_.Chat(cacheCollection_)),
      consumableCollection_(consumableCollection),
      viewControllerFactory_(viewControllerFactory),
      tickSystem_(tickSystem),
      routineHost_(routineHost) {}

GameInitializer::~GameInitializer() {
  // Destroy may have been called already. A second run would empty the shared factory again, even
  // if another session had filled it meanwhile.
  if (state_ != SessionState::Destroyed) Destroy();
}

void GameInitializer::Initialize(InitializationProgress progress) {
  auto console = std::make_shared<ConsoleLogger>();
  console->SetLogLevel(LogLevel::Error);
  Logger::Install(console);
  Framework::SetRootScene(SceneManager::GetActiveScene());
  wireframe_ = std::make_unique<SceneWireframe>(viewControllerFactory_);
  // The loading handlers are added before Start, so that a loading view it shows already stops the
  // ticking; the scene handler comes after SetActiveScene and does not hear of that first scene.
  presentedLoadingToken_ = wireframe_->PresentedLoading().Add([this] { SetTickSystemEnabled(false); });
  dismissedLoadingToken_ = wireframe_->DismissedLoading().Add([this] { SetTickSystemEnabled(true); });
  wireframe_->SetActiveScene(kHangarScene);
  wireframe_->Start(progress.progressMap);
  sceneChangedToken_ = wireframe_->OnSceneChanged.Add([this](const std::string& name) { OnSceneChanged(name); });

  std::shared_ptr<TaskBarrier> barrier = progress.taskBarrier;
  barrier->AddTask(kConnectionTask);
  InitializeClient([this, barrier] {
    barrier->TaskDone(kConnectionTask);
    InitializeGame();
    StartGame();
  });
}

void GameInitializer::InitializeClient(std::function<void()> firstConnectionCallback) {
  SetState(SessionState::Connecting);
  wireframe_->ShowProgressMessage("connectingToServers");
  backend_ = parts_.Backend(EnvironmentChooser::VelmoraServerURL(), EnvironmentChooser::VelmoraServerPort());
  if (!backend_.client) {
    Logger::Error("[GameInitializer] No backend client was built");
    return;
  }
  statusHandler_ = std::make_shared<MetagameClientStatusEventHandler>();
  backend_.client->SetStatusHandler(statusHandler_);
  // Both events share one handler: a reconnection runs the account flow again and, when that
  // succeeds, the same callback with InitializeGame and StartGame. The handlers are all added
  // before Connect, so an event raised during that call is not lost.
  auto connected = [this, firstConnectionCallback](IMetagameClient&) { Connected(firstConnectionCallback); };
  statusHandler_->OnConnectedEvent.Add(connected);
  statusHandler_->OnReconnectedEvent.Add(connected);
  statusHandler_->OnFailedToConnectEvent.Add([this](IMetagameClient&, const NetworkError&) { OnFailedToConnect(); });
  statusHandler_->OnDisconnectedEvent.Add([this](IMetagameClient&, const NetworkError&) { OnDisconnected(); });
  statusHandler_->OnKickedEvent.Add([this](IMetagameClient&) { OnKicked(); });
  if (backend_.listen) backend_.listen(statusHandler_);
  backend_.client->Connect();
}

void GameInitializer::Connected(std::function<void()> firstLoadCompleted) {
  if (analytics_ && analytics_->Initialized()) analytics_->VelmoraConnected();
  if (!requestorCollection_) {
    requestorCollection_ = parts_.Requestors(backend_, cacheCollection_, remoteConfigCollection_,
                                             consumableCollection_, tickSystem_, chatClient_);
  }
  auto barrier = std::make_shared<TaskBarrier>(std::vector<std::string>{kPlayerAccountTask, kLoadConfigsTask});
  barrier->AddCompletion(std::move(firstLoadCompleted));
  AccountFlow(alive_, barrier);
}

// The token and the barrier are taken by value, so the coroutine's frame owns them across the
// wait; the session itself is not kept alive. The outcome travels through the barrier, since
// Connected does not keep the returned Task.
Task<void> GameInitializer::AccountFlow(std::weak_ptr<bool> alive, std::shared_ptr<ITaskBarrier> barrier) {
  std::optional<MetagameError> failure;
  bool unexpected = false;
  try {
    // The metagame's account flow; without one (the stand-ins, a bare app/)
    // the same flow over the collection's account clients.
    std::shared_ptr<IAccountFlow> flow = requestorCollection_->Account;
    // The local pointer holds the flow until the coroutine ends, even if the session and its
    // requestors go away while it waits.
    if (!flow) {
      const auto& authentication = requestorCollection_->Authentication;
      const auto& configuration = requestorCollection_->Configuration;
      if (!authentication || !configuration) throw std::runtime_error("the account clients are missing");
      flow = std::make_shared<cv::AccountFlow>(authentication, configuration, parts_.HasLocalAuthData);
    }
    // A std::function, not a bare closure: a closure type in a coroutine's
    // frame is a -Wsubobject-linkage warning in unity batches.
    IAccountFlow::Progress progress = [this, alive](const std::string& key) {
      if (alive.expired()) return;
      SetState(key == IAccountFlow::kLoadingConfigsProgress ? SessionState::LoadingConfiguration
                                                            : SessionState::LoggingIn);
      wireframe_->ShowProgressMessage(key);
    };
    // The barrier is the session's to mark: a session gone meanwhile marks nothing.
    Task<AccountFlowResult> running = flow->RunAccountFlow(progress, nullptr);
    AccountFlowResult result = co_await running;
    if (alive.expired()) co_return;
    failure = result.Error;
  } catch (const std::exception& e) {
    unexpected = true;
    if (!alive.expired()) Logger::Error(e, "[GameInitializer] The account flow failed");
  } catch (...) {
    unexpected = true;
    if (!alive.expired()) Logger::Error("[GameInitializer] The account flow failed");
  }
  if (alive.expired()) co_return;
  // Whatever ended the flow, the player gets a way out: an unexpected error
  // is a server error with its retry.
  if (unexpected) failure = MetagameError();
  // On failure one of the barrier's two tasks is done and the configuration task stays open, so
  // the completion that starts the game cannot run; on success both are marked and it does.
  barrier->TaskDone(kPlayerAccountTask);
  if (failure) {
    AccountFailure(*barrier, failure->Code.value_or(""));
    co_return;
  }
  barrier->TaskDone(kLoadConfigsTask);
}

// Picks the way out by the code: maintenance and unlisted errors can be retried, a required update
// leads to the store page. The callbacks are cleared first so that this barrier can no longer
// start the game.
void GameInitializer::AccountFailure(ITaskBarrier& barrier, const std::string& code) {
  barrier.ClearCompletionCallbacks();
  if (auto current = wireframe_->CurrentViewController(); current && current->IsPresentingViewController())
    current->DismissPresentedViewController();
  std::weak_ptr<bool> alive = alive_;
  auto retry = [this, alive] {
    if (!alive.expired()) ReconnectAfterOneSecond();
  };
  SetState(SessionState::AccountFailed);
  if (code == kMaintenanceCode) {
    Logger::Error("GameInitializer: Maintenance Break");
    PresentOnTop(viewControllerFactory_.CreateMaintenancePopup(retry));
  } else if (code == kUpdateRequiredCode) {
    Logger::Error("GameInitializer: Update Required");
    PresentOnTop(viewControllerFactory_.CreateForceUpdatePopup([] { StorePage::Open(); }));
  } else {
    PresentOnTop(viewControllerFactory_.CreateServerErrorPopup(retry));
  }
  backend_.client->Disconnect();
}

void GameInitializer::OnFailedToConnect() {
  if (CurrentIsPresentingPopup()) return;
  SetState(SessionState::ConnectionFailed);
  std::weak_ptr<bool> alive = alive_;
  PresentOnTop(viewControllerFactory_.CreateNetworkFailPopup([this, alive] {
    if (!alive.expired()) ReconnectAfterOneSecond();
  }));
}

void GameInitializer::OnDisconnected() {
  if (analytics_ && analytics_->Initialized()) analytics_->VelmoraDisconnected();
  // In a match or the tutorial the hangar screen deals with it when next presented.
  if (!ActiveSceneIs(kHangarScene)) return;
  SetState(SessionState::Disconnected);
  wireframe_->DismissViewController();
  // The loading view goes up before the popup, because PresentOnTop attaches the popup to
  // whichever screen is current at that moment.
  wireframe_->PresentLoadingView(kMetagameRequester);
  if (CurrentIsPresentingPopup()) return;
  std::weak_ptr<bool> alive = alive_;
  PresentOnTop(viewControllerFactory_.CreateDisconnectedPopup([this, alive] {
    if (!alive.expired()) ReconnectAfterOneSecond();
  }));
}

// Unlike OnDisconnected this acts in whatever scene is active and does not stop for a popup that
// is already shown.
void GameInitializer::OnKicked() {
  SetState(SessionState::Kicked);
  wireframe_->PresentLoadingView(kMetagameRequester);
  std::weak_ptr<bool> alive = alive_;
  PresentOnTop(viewControllerFactory_.CreateDisconnectedPopup([this, alive] {
    if (!alive.expired()) ReconnectAfterOneSecond();
  }));
}

// Needs requestorCollection_, which Connected builds, and reads it without a check. Since a
// reconnection comes through here too, each step has to bear being run again.
void GameInitializer::InitializeGame() {
  isOfflineMode_ = false;
  parts_.RegionFinder(*requestorCollection_);
  HandOverToFactory();
  analytics_ = parts_.Analytics();
  if (analytics_) {
    analytics_->Initialize();
    analytics_->Setup(cacheCollection_, &remoteConfigCollection_);
  }
  parts_.Heatmaps();
  notificationsManager_->Initialize();
  skAdNetworkManager_.Initialize(routineHost_);
  if (analytics_) {
    // A reconnection reported it on connecting already: it goes twice then.
    analytics_->VelmoraConnected();
    analytics_->SendDeviceSettings();
    analytics_->SendPlayerStatus();
  }
  parts_.Onboarding(OnboardingSetup{wireframe_.get(), &viewControllerFactory_, cacheCollection_,
                                    *requestorCollection_, consumableCollection_});
  BadgeSystem::Initialize(cacheCollection_, &remoteConfigCollection_, chatClient_);
}

// Points the long-lived factory at this session. Without requestors the screens get an empty
// collection, and the refresh comes last so that it works with the new values.
void GameInitializer::HandOverToFactory() {
  viewControllerFactory_.Inject(backend_.client, wireframe_.get(), cacheCollection_,
                                requestorCollection_.value_or(MetagameRequestorCollection{}),
                                &remoteConfigCollection_, chatClient_);
  viewControllerFactory_.Refresh3DControllers();
}

// The loading views must be dismissed first, as LoadGameMenu gives up while one is shown.
// Listeners hear Running before LoadGameMenu creates the hangar screen.
void GameInitializer::StartGame() {
  wireframe_->DismissLoading(kMetagameRequester);
  wireframe_->DismissLoading(kStartingRequester);
  parts_.DisableHeatmapAutoCaptures();
  SetState(SessionState::Running);
  LoadGameMenu();
}

void GameInitializer::LoadGameMenu() {
  if (wireframe_->IsLoadingShown() || !wireframe_->isStarting()) return;
  auto hangar = std::dynamic_pointer_cast<ViewController>(viewControllerFactory_.CreateHangarViewController());
  if (!hangar) return;
  wireframe_->PresentViewController(hangar);
  AudioManager::PlaySound(AudioManager::MusicHangar);
}

void GameInitializer::OnApplicationFocus(bool focus) {
  if (wireframe_) wireframe_->OnApplicationFocus(focus);
}

// A pause schedules the notifications and notes the time and the state; a resume either restarts
// the whole session or goes back to that state. The tutorial has no backend, so neither applies to
// it.
void GameInitializer::OnApplicationPause(bool pause) {
  if (isOfflineMode_ || state_ == SessionState::Tutorial) return;
  if (pause) {
    notificationsManager_->ScheduleRetentionNotifications();
    notificationsManager_->ScheduleMetagameNotifications();
    timeBeforeBackground_ = Time::realtimeSinceStartup();
    // Two pauses in a row would otherwise save Background as the state to return to.
    if (state_ != SessionState::Background) stateBeforeBackground_ = state_;
    SetState(SessionState::Background);
  } else {
    const float elapsed = Time::realtimeSinceStartup() - timeBeforeBackground_;
    // The minimum is a floor: a smaller configured value is raised to it and a larger one stands.
    // A pause exactly as long as the limit does not restart by itself, as the comparison is
    // strict.
    const int limit =
        std::max(kMinForceReconnectSeconds, remoteConfigCollection_.constantsData.ForceReconnectSeconds());
    if (elapsed > static_cast<float>(limit) || !backend_.client || backend_.client->IsDisconnected()) {
      // The restart destroys this session: nothing may follow.
      if (appDelegate_) appDelegate_->RestartGame();
      return;
    }
    // A connection event may have changed the state during the pause, and that newer state must
    // not be overwritten.
    if (state_ == SessionState::Background) SetState(stateBeforeBackground_);
  }
  if (chatClient_) chatClient_->OnApplicationPause(pause);
  if (wireframe_) wireframe_->OnApplicationPause(pause);
  if (requestorCollection_) requestorCollection_->OnApplicationPause(pause);
}

void GameInitializer::OnApplicationQuit() {
  notificationsManager_->ScheduleRetentionNotifications();
  notificationsManager_->ScheduleMetagameNotifications();
}

void GameInitializer::ForceDisconnect() {
  if (backend_.client) backend_.client->ForceDisconnect();
}

void GameInitializer::OnInitializationCompleted() {
  InitializeGame();
  StartGame();
}

// The requestors are built over an empty backend, and before InitializeGameOffline, which hands
// them to the factory. No loading or scene handlers are attached here, so the wireframe does not
// switch the tick system.
void GameInitializer::InitializeOfflineOnboarding() {
  Logger::Install(std::make_shared<ConsoleLogger>());
  requestorCollection_ = parts_.Requestors(SessionBackend{}, cacheCollection_, remoteConfigCollection_,
                                           consumableCollection_, tickSystem_, chatClient_);
  Framework::SetRootScene(SceneManager::GetActiveScene());
  wireframe_ = std::make_unique<SceneWireframe>(viewControllerFactory_);
  InitializeGameOffline();
  SetState(SessionState::Tutorial);
  if (wireframe_->IsLoadingShown() || !wireframe_->isStarting()) return;
  if (auto tutorial = std::dynamic_pointer_cast<ViewController>(viewControllerFactory_.CreateTutorialViewController()))
    wireframe_->PresentViewController(tutorial);
}

void GameInitializer::InitializeGameOffline() {
  // Set first, so that a pause is ignored even before the state becomes Tutorial.
  isOfflineMode_ = true;
  HandOverToFactory();
  analytics_ = parts_.Analytics();
  if (analytics_) {
    analytics_->Initialize();
    analytics_->Setup(cacheCollection_, &remoteConfigCollection_);
    analytics_->SendDeviceSettings();
  }
}

void GameInitializer::Destroy() {
  // Reset first: popup buttons, the delayed reconnect and a waiting account flow find the token
  // expired from here on and leave the session alone.
  alive_.reset();
  if (wireframe_) {
    // The handlers are removed before the wireframe is destroyed, else a loading view closing with
    // it could switch the tick system on again.
    wireframe_->OnSceneChanged.Remove(sceneChangedToken_);
    wireframe_->PresentedLoading().Remove(presentedLoadingToken_);
    wireframe_->DismissedLoading().Remove(dismissedLoadingToken_);
  }
  if (tickSystem_) tickSystem_->ClearRunners();
  if (chatClient_) chatClient_->Dispose();
  if (wireframe_) wireframe_->Destroy();
  if (backend_.client) {
    backend_.client->Disconnect();
    backend_.client->Destroy();
  }
  // The factory outlives the session: it must not keep this one's wireframe and client.
  viewControllerFactory_.Inject(nullptr, nullptr, MetagameCacheCollection{}, MetagameRequestorCollection{},
                                &remoteConfigCollection_, nullptr);
  // Set last, since the destructor takes this state as proof that the teardown has run.
  SetState(SessionState::Destroyed);
}

void GameInitializer::OnSceneChanged(const std::string& sceneName) {
  const bool hangar = sceneName == kHangarScene;
  if (!hangar) wireframe_->DismissChat();
  const bool loading = std::dynamic_pointer_cast<ILoadingViewController>(wireframe_->CurrentViewController()) != nullptr;
  // Ticking needs the hangar and no loading view: entering the hangar under a loading view gives
  // false, and the handler of DismissedLoading turns it on later.
  SetTickSystemEnabled(hangar && !loading);
}

void GameInitializer::PresentOnTop(const std::shared_ptr<IGenericPopupViewController>& popup) {
  if (!popup) return;
  if (auto current = wireframe_->CurrentViewController()) current->PresentViewController(popup);
}

bool GameInitializer::CurrentIsPresentingPopup() const {
  auto current = wireframe_->CurrentViewController();
  return current && current->IsPresentingViewController();
}

void GameInitializer::ReconnectAfterOneSecond() { routineHost_.StartRoutine(DelayedReconnect(this, alive_)); }

// Runs on the host component, so it can outlast the session; the token is tested before the plain
// pointer is used.
Routine GameInitializer::DelayedReconnect(GameInitializer* session, std::weak_ptr<bool> alive) {
  co_await WaitForSeconds(1.0f);
  if (alive.expired() || !session->backend_.client) co_return;
  session->SetState(SessionState::Connecting);
  session->backend_.client->Reconnect();
}

void GameInitializer::SetTickSystemEnabled(bool enabled) {
  if (tickSystem_) tickSystem_->SetEnabled(enabled);
}

void GameInitializer::SetState(SessionState state) {
  // Repeated states raise no event: two progress keys in a row that both mean LoggingIn give one.
  // The field is set before the event, so a handler that asks State() gets the new value.
  if (state_ == state) return;
  state_ = state;
  StateChanged.Raise(state);
}

}  // namespace cv
