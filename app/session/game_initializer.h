#pragma once
// One session of the client: from the moment the boot component has loaded
// the hangar scenes until a restart destroys it. It connects, logs in (or
// creates the account), loads the configuration documents, starts the
// services of a logged-in player, lifts the loading overlay and presents the
// hangar; it answers every status of the backend connection with its popup
// and retry, and decides on resume whether the whole session starts over.
// The same object runs the offline tutorial, with no backend at all.
//
//   state          entered by                     left by
//   Connecting     Initialize, a popup's retry    connected -> LoggingIn; failed -> ConnectionFailed
//   LoggingIn      (re)connected                  player -> LoadingConfiguration; error -> AccountFailed
//   LoadingConfig. player received                documents -> Running; error -> AccountFailed
//   Running        both account tasks done        disconnect in "HangarScene" -> Disconnected;
//                                                 kick -> Kicked; pause -> Background
//   AccountFailed  "CV-503" maintenance, "CV-426" forced update (no retry), else server error;
//                  the client is disconnected until the popup's retry (after 1 s)
//   ConnectionFailed, Disconnected, Kicked: their popup's retry (after 1 s) -> Connecting
//   Background     pause                          resume within the limit -> the state before;
//                                                 otherwise RestartGame -> Destroyed
//
// What it builds of the folders above app/ comes from SessionParts. Main
// thread only.
#include <memory>
#include <optional>
#include <string>

#include "shell/core/task_barrier.h"
#include "app/factory/view_controller_factory.h"
#include "app/model/metagame_client_status_event_handler.h"
#include "app/notifications/notifications_manager.h"
#include "app/session/session_parts.h"
#include "app/startup/startup_services.h"
#include "app/ui/load_progress.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "platform/core/event.h"
#include "platform/core/routine.h"
#include "platform/core/task.h"

namespace cv {

class Component;
class LootboxCollection;
class TickSystem;

// The start-up record of an online session.
struct InitializationProgress {
  std::shared_ptr<cv::LoadProgressMap> progressMap = std::make_shared<cv::LoadProgressMap>();
  std::shared_ptr<TaskBarrier> taskBarrier = NewBarrier();

 private:
  static std::shared_ptr<TaskBarrier> NewBarrier() {
    auto barrier = std::make_shared<TaskBarrier>();
    barrier->DestroyCompletionAfterExecution();
    return barrier;
  }
};

enum class SessionState {
  Created,
  Connecting,
  LoggingIn,
  LoadingConfiguration,
  Running,
  AccountFailed,
  ConnectionFailed,
  Disconnected,
  Kicked,
  Background,
  Tutorial,
  Destroyed,
};
const char* SessionStateName(SessionState state);

class GameInitializer {
 public:
  static constexpr const char* kHangarScene = "HangarScene";
  static constexpr const char* kMaintenanceCode = "CV-503";
  static constexpr const char* kUpdateRequiredCode = "CV-426";
  // The least time in the background that restarts the session, in seconds.
  static constexpr int kMinForceReconnectSeconds = 10;

  GameInitializer(IAppDelegate* appDelegate, ViewControllerFactory& viewControllerFactory,
                  MetagameConfigCollection& remoteConfigCollection, TickSystem* tickSystem,
                  FlagCollection* flagCollection, ConsumableCollection* consumableCollection,
                  const LootboxCollection* lootboxCollection, Component& routineHost, SessionParts parts);
  ~GameInitializer();
  GameInitializer(const GameInitializer&) = delete;
  GameInitializer& operator=(const GameInitializer&) = delete;

  void Initialize(InitializationProgress progress);
  void InitializeOfflineOnboarding();
  void OnApplicationFocus(bool focus);
  void OnApplicationPause(bool pause);
  void OnApplicationQuit();
  void ForceDisconnect();
  void Destroy();
  void OnInitializationCompleted();

  SessionState State() const { return state_; }
  // Raised with each new state.
  Event<SessionState> StateChanged;

  // For the tests and the program's status lines.
  SceneWireframe* wireframe() const { return wireframe_.get(); }
  const std::shared_ptr<IMetagameClient>& client() const { return backend_.client; }
  const MetagameCacheCollection& cacheCollection() const { return cacheCollection_; }
  const std::optional<MetagameRequestorCollection>& requestorCollection() const { return requestorCollection_; }
  bool isOfflineMode() const { return isOfflineMode_; }

 private:
  void InitializeClient(std::function<void()> firstConnectionCallback);
  void Connected(std::function<void()> firstLoadCompleted);
  Task<void> AccountFlow(std::weak_ptr<bool> alive, std::shared_ptr<ITaskBarrier> barrier);
  void AccountFailure(ITaskBarrier& barrier, const std::string& code);
  void OnFailedToConnect();
  void OnDisconnected();
  void OnKicked();
  void InitializeGame();
  void InitializeGameOffline();
  void StartGame();
  void LoadGameMenu();
  void OnSceneChanged(const std::string& sceneName);
  void HandOverToFactory();
  void PresentOnTop(const std::shared_ptr<IGenericPopupViewController>& popup);
  bool CurrentIsPresentingPopup() const;
  void ReconnectAfterOneSecond();
  static Routine DelayedReconnect(GameInitializer* session, std::weak_ptr<bool> alive);
  void SetTickSystemEnabled(bool enabled);
  void SetState(SessionState state);

  IAppDelegate* appDelegate_;
  SessionParts parts_;
  MetagameCacheCollection cacheCollection_;
  MetagameConfigCollection& remoteConfigCollection_;
  std::unique_ptr<NotificationsManager> notificationsManager_;
  SKAdNetworkManager skAdNetworkManager_;
  std::shared_ptr<IChatClient> chatClient_;
  SessionBackend backend_;
  ConsumableCollection* consumableCollection_;
  std::optional<MetagameRequestorCollection> requestorCollection_;
  ViewControllerFactory& viewControllerFactory_;
  TickSystem* tickSystem_;
  Component& routineHost_;
  std::unique_ptr<SceneWireframe> wireframe_;
  float timeBeforeBackground_ = 0;
  bool isOfflineMode_ = false;

  std::shared_ptr<MetagameClientStatusEventHandler> statusHandler_;
  std::shared_ptr<ISessionAnalytics> analytics_;
  EventToken sceneChangedToken_ = 0, presentedLoadingToken_ = 0, dismissedLoadingToken_ = 0;
  SessionState state_ = SessionState::Created;
  SessionState stateBeforeBackground_ = SessionState::Created;
  // Expires with the session, so late callbacks and routines find it gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace cv
