/*
 * Records where players touch each screen and sends the result to a server. Initialize makes one
 * object that outlives scene loads and carries the module and its session, capture and input
 * managers. Scene changes, noticed by polling in Update, and reported dialogs close the open
 * capture, which is posted or dropped, and open the next. A new capture may also request an upload
 * address and send a screenshot there, subject to chance, consent and what is on show. The current
 * session and capture sit in process-wide slots that the managers empty when destroyed.
 */
#include "services/heatmaps/heatmaps.h"

#include <algorithm>

#include "services/modules/remote_config/remote_config_data.h"
#include "shell/device/build_info.h"
#include "app/startup/platform_modules.h"
#include "app/time/app_date_time.h"
#include "app/ui/personal_data_view.h"
#include "platform/core/console.h"
#include "platform/core/random.h"
#include "platform/files/json.h"
#include "platform/input/input.h"
#include "platform/net/http_client.h"
#include "platform/render/screen.h"
#include "platform/render/screen_capture.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/ui/event_system.h"
#include "platform/ui/input_field.h"
#include "services/analytics/analytics_module.h"
#include "services/heatmaps/heatmaps_input_manager.h"
#include "services/net/secure_networking.h"

namespace cv {

namespace {

// The module's log lines carry no prefix.
void HeatmapsLog(const std::string& line) { Console::Log(line); }
void HeatmapsWarn(const std::string& line) { Console::LogWarning(line); }

// The session is owned here, outside the component, so that static callers can reach it. A pointer
// from CurrentSession is dead after the next NewSession or OnDestroy.
std::unique_ptr<GameSession>& SessionSlot() {
  static std::unique_ptr<GameSession> session;
  return session;
}

std::unique_ptr<Capture>& CaptureSlot() {
  static std::unique_ptr<Capture> capture;
  return capture;
}

std::string OsName() {
  switch (ModuleData::CurrentPlatform()) {
    case ModulePlatform::Android: return "Android";
    case ModulePlatform::IPhone: return "IPhonePlayer";
    case ModulePlatform::Other: break;
  }
  return "LinuxPlayer";
}

std::string DeviceName() { return Input::touchScreen() ? "Handheld" : "Desktop"; }

std::string AnswerText(const SecureNetworking::Response& response) {
  return std::to_string(response.StatusCode) + ": " + response.DataAsText();
}

// Any other status, a refusal included, counts as no, so without one of these two values a
// screenshot is neither requested nor taken.
bool ConsentAllowsScreenshots() {
  const ConsentStatus status = ConsentHelper::Status();
  return status == ConsentStatus::ConsentGranted || status == ConsentStatus::ConsentNotApplicable;
}

}  // namespace

// --- Game sessions ---

GameSession* HeatmapsGameSessionManager::CurrentSession() { return SessionSlot().get(); }

void HeatmapsGameSessionManager::Awake() {
  NewSession();
  Sync();
}

void HeatmapsGameSessionManager::OnDestroy() { SessionSlot().reset(); }

void HeatmapsGameSessionManager::NewSession() {
  // Data also fills in the address and login that Sync needs, one more reason why Awake makes the
  // session before syncing it.
  const HeatmapsData& data = Heatmaps::Data();
  SessionSlot() = std::make_unique<GameSession>(GameSession::Create(
      AppDateTime::UtcNow(), data.GameID, BuildInfo::AppVersion() + " (" + BuildInfo::BuildNumber() + ")",
      AnalyticsModule::Initialized() && AnalyticsModule::IsFirstSession(), OsName(), DeviceName()));
}

void HeatmapsGameSessionManager::Sync() {
  GameSession* session = CurrentSession();
  if (!session || session->IsSynced) return;
  SecureNetworking::Post(Heatmaps::APIUrl, "client/game-sessions", Heatmaps::APILogin, Heatmaps::APIPassword,
                         session->ToJson(), [](std::optional<SecureNetworking::Response> response) {
                           if (!response) {
                             HeatmapsWarn("Error trying to sync session: Unable to reach the endpoint.");
                           } else if (response->IsSuccess()) {
                             if (GameSession* current = CurrentSession()) current->IsSynced = true;
                             HeatmapsLog("Game session synced successfully");
                           } else {
                             HeatmapsWarn("Error trying to sync session: " + AnswerText(*response));
                           }
                         });
}

void HeatmapsGameSessionManager::OnApplicationPause(bool paused) {
  if (paused) {
    Sync();
    return;
  }
  GameSession* session = CurrentSession();
  if (!session) return;
  // The age runs from the session's creation, not from the pause: a short pause late in a long
  // session also starts a new one.
  if ((AppDateTime::UtcNow() - session->created_at).Ticks() <
      static_cast<std::int64_t>(NewSessionAfterMinutes * TimeSpan::TicksPerMinute))
    return;
  // The last chance to send the old session, as NewSession replaces it in the slot.
  Sync();
  NewSession();
  Sync();
}

// --- Captures over screens and dialogs ---

Capture* HeatmapsCaptureManager::CurrentCapture() { return CaptureSlot().get(); }

void HeatmapsCaptureManager::OnDestroy() { CaptureSlot().reset(); }

std::string HeatmapsCaptureManager::ScreenName(std::string name) {
  static const std::string clone = "(Clone)";
  // The size check comes first, as the subtraction would wrap around on a name shorter than the
  // suffix. "HangarView(Clone)" becomes "HangarView"; just one suffix is cut, so "A(Clone)(Clone)"
  // keeps one.
  if (name.size() >= clone.size() && name.compare(name.size() - clone.size(), clone.size(), clone) == 0)
    name.erase(name.size() - clone.size());
  return name;
}

bool HeatmapsCaptureManager::ShowsPersonalData() {
  return FindObjectOfType<PersonalDataView>() != nullptr || FindObjectOfType<InputField>() != nullptr;
}

// A long session keeps only its recent entries: the oldest go first.
void HeatmapsCaptureManager::PushScreen(std::string screen) {
  screens_.push_back(std::move(screen));
  if (screens_.size() > MaxStackEntries) screens_.erase(screens_.begin(), screens_.end() - MaxStackEntries);
}

void HeatmapsCaptureManager::PushDialog(bool dialog) {
  dialogs_.push_back(dialog);
  if (dialogs_.size() > MaxStackEntries) dialogs_.erase(dialogs_.begin(), dialogs_.end() - MaxStackEntries);
}

// The flag of the new screen is pushed after OnScreenChanged, so TopDialog still answers for the
// screen being left, whose capture is the one to post or drop.
void HeatmapsCaptureManager::OnActiveSceneChanged(const std::string& sceneName) {
  const std::string name = ScreenName(sceneName);
  PushScreen(name);
  OnScreenChanged(name, Heatmaps::Config().CaptureSceneChanges ? true : TopDialog());
  PushDialog(false);
}

// With scene captures off, take the scene Hangar and a panel Shop. Showing Shop drops Hangar's
// capture, as its flag is false, and pushes true; closing Shop then finds true, posts Shop's
// capture and opens a new one for Hangar.
void HeatmapsCaptureManager::MarkPanelShowed(const std::string& panelName) {
  const std::string name = ScreenName(panelName);
  PushScreen(name);
  OnScreenChanged(name, TopDialog());
  PushDialog(true);
}

void HeatmapsCaptureManager::MarkLastPanelClosed() {
  // Two entries are needed because the one below the closed panel becomes the current screen, and
  // back() on an empty vector is undefined.
  if (screens_.size() < 2) {
    HeatmapsWarn("It is necessary to have at least two scenes inside the stack.");
    return;
  }
  screens_.pop_back();
  // The panel's flag must still be on top here; popping it earlier would judge its capture by the
  // flag of the screen below.
  OnScreenChanged(screens_.back(), TopDialog());
  if (!dialogs_.empty()) dialogs_.pop_back();
}

// A capture is tied to the width and height it was opened with, so a new size closes it and opens
// another under the same name. Both stacks stay as they are.
void HeatmapsCaptureManager::OnResolutionChanged() {
  if (screens_.empty()) return;
  OnScreenChanged(screens_.back(), TopDialog());
}

void HeatmapsCaptureManager::OnScreenChanged(const std::string& name, bool isDialog) {
  // The slot is emptied before anything else, so while captures are paused the old capture still
  // closes but none takes its place.
  std::unique_ptr<Capture> closing = std::move(CaptureSlot());
  if (closing && (Heatmaps::Config().CaptureSceneChanges || isDialog)) PostCapture(std::move(closing));
  closing.reset();
  if (!paused_) OpenCapture(name);
}

void HeatmapsCaptureManager::OpenCapture(const std::string& name) {
  GameSession* session = HeatmapsGameSessionManager::CurrentSession();
  CaptureSlot() = std::make_unique<Capture>(session ? session->id : std::string(), name, Screen::width(),
                                            Screen::height(), Heatmaps::Config().PointsLowResPercent);
  RequestScreenshot(*CaptureSlot());
}

void HeatmapsCaptureManager::PauseCaptures() {
  if (paused_) {
    HeatmapsWarn("Captures has already paused.");
    return;
  }
  // The open capture stays in its slot; AddPoints ignores points until ResumeCaptures.
  paused_ = true;
}

void HeatmapsCaptureManager::ResumeCaptures() {
  if (!paused_) {
    HeatmapsWarn("Captures has already resumed.");
    return;
  }
  paused_ = false;
  // The capture left open at the pause is closed first. If the screen changed meanwhile,
  // OnScreenChanged has already taken it and the slot is empty.
  std::unique_ptr<Capture> open = std::move(CaptureSlot());
  if (open && (Heatmaps::Config().CaptureSceneChanges || TopDialog())) PostCapture(std::move(open));
  if (!screens_.empty()) OpenCapture(screens_.back());
}

void HeatmapsCaptureManager::PostCapture(std::unique_ptr<Capture> capture) {
  // The body is built from the capture here and the handler keeps nothing of it, so a failed post
  // is logged and not repeated.
  SecureNetworking::Post(Heatmaps::APIUrl, "client/captures", Heatmaps::APILogin, Heatmaps::APIPassword,
                         capture->ToJson(), [](std::optional<SecureNetworking::Response> response) {
                           if (!response)
                             HeatmapsWarn("Error trying to post capture: Unable to reach the endpoint.");
                           else if (response->IsSuccess())
                             HeatmapsLog("Capture posted successfully");
                           else
                             HeatmapsWarn("Error trying to post capture: " + AnswerText(*response));
                         });
}

void HeatmapsCaptureManager::AddPoints(const std::vector<HeatmapPoint>& points, PointType type) {
  if (paused_) return;
  for (const HeatmapPoint& point : points) {
    if (Capture* capture = CurrentCapture())
      capture->AddPoint(point, type);
    else
      HeatmapsWarn("Capture is null when trying to add point.");
  }
}

void HeatmapsCaptureManager::AddResponsivePoint(HeatmapPoint point) { AddPoints({point}, PointType::Responsive); }
void HeatmapsCaptureManager::AddResponsivePoints(const std::vector<HeatmapPoint>& points) {
  AddPoints(points, PointType::Responsive);
}
void HeatmapsCaptureManager::AddUnresponsivePoint(HeatmapPoint point) {
  AddPoints({point}, PointType::Unresponsive);
}
void HeatmapsCaptureManager::AddUnresponsivePoints(const std::vector<HeatmapPoint>& points) {
  AddPoints(points, PointType::Unresponsive);
}

// --- Screenshots ---

void HeatmapsCaptureManager::RequestScreenshot(const Capture& capture) {
  // The setting is a percentage: at 25 a draw above 0.25 ends here, before any request is made.
  if (Random::value() > Heatmaps::Config().ScreenshotChancePercent / 100.0f) return;
  if (!ScreenCapture::drawing()) {
    static bool told = false;
    if (!told) HeatmapsLog("Heatmaps takes no screenshots: nothing draws the screen");
    told = true;
    return;
  }
  // Asked here and once more in TakeScreenshot, since consent may change while the address is on
  // its way.
  if (!ConsentAllowsScreenshots()) return;
  const GameSession* session = HeatmapsGameSessionManager::CurrentSession();
  NameValueCollection query{{"gameId", session ? session->game_id : std::string()},
                            {"version", session ? session->app_version : std::string()},
                            {"screen", capture.screen},
                            {"width", std::to_string(capture.width)},
                            {"height", std::to_string(capture.height)}};
  // The answer can come after this component or the capture is gone. The handler therefore tests
  // self before using it and has its own copies of the width and height.
  Ref<HeatmapsCaptureManager> self(this);
  const std::int32_t width = capture.width, height = capture.height;
  SecureNetworking::Get(Heatmaps::APIUrl, "/client/screenshots/presigned-url", Heatmaps::APILogin,
                        Heatmaps::APIPassword,
                        [self, width, height](std::optional<SecureNetworking::Response> response) {
                          if (!response) {
                            HeatmapsWarn("Error trying to get screenshot presigned URL: Unable to reach the endpoint.");
                            return;
                          }
                          if (!response->IsSuccess()) {
                            HeatmapsWarn("Error trying get screenshot presigned URL: " + AnswerText(*response));
                            return;
                          }
                          // Exceptions are off, so text that isn't JSON gives a discarded value;
                          // that isn't a string either and ends the attempt silently.
                          const Json body = Json::parse(response->DataAsText(), nullptr, false);
                          if (!body.is_string()) return;
                          const std::string url = body.get<std::string>();
                          if (url.find("://") == std::string::npos || !self) return;
                          self->StartRoutine(self->TakeScreenshot(url, width, height));
                        },
                        &query);
}

Routine HeatmapsCaptureManager::TakeScreenshot(std::string url, std::int32_t width, std::int32_t height) {
  co_await WaitForSeconds(Heatmaps::Config().ScreenshotDelaySecs);
  co_await WaitForEndOfFrame();
  // Checked after both waits, directly before the capture, because a form may have opened or the
  // consent changed during the delay.
  if (ShowsPersonalData() || !ConsentAllowsScreenshots()) co_return;
  ScreenCapture::CaptureScreenshotAsTexture([url, width, height](std::shared_ptr<Texture2D> image) {
    if (!image) return;  // nothing drawn after all
    if (image->width() != width || image->height() != height) return;  // the screen changed meanwhile
    std::vector<std::uint8_t> jpg = ImageConversion::EncodeToJPG(*image);
    image.reset();
    if (!SecureNetworking::IsAllowedAddress(url)) {
      HeatmapsWarn("Refused to upload a screenshot to a plain address");
      return;
    }
    // A presigned address carries its own permission, so the request goes through HttpClient
    // without the API login.
    HttpRequest put;
    put.method = "PUT";
    put.url = url;
    put.body.assign(jpg.begin(), jpg.end());
    put.headers = {{"Content-Type", "image/jpeg"}};
    put.caFile = SecureNetworking::CaFile();
    HttpClient::Shared().Send(std::move(put), [](HttpResponse answer) {
      if (!answer.IsSuccess())
        HeatmapsWarn(answer.Completed() ? "HTTP/1.1 " + std::to_string(answer.status) : answer.error);
      else
        HeatmapsLog("Put screenshot complete!");
    });
  });
}

// --- The module ---

HeatmapsConfig& Heatmaps::Config() {
  // Read once and kept, so a later change of the remote values has no effect until Reset.
  if (!config_) config_ = RemoteConfig::Get<HeatmapsConfig>(ConfigKey, HeatmapsConfig{});
  return *config_;
}

const HeatmapsData& Heatmaps::Data() {
  static HeatmapsData defaults;
  const HeatmapsData* data = ModuleData::Load<HeatmapsData>();
  if (!accessLoaded_) {
    const HeatmapsData& source = data ? *data : defaults;
    APIUrl = source.Access.ProductionUrl;
    APILogin = source.Access.ProductionUserName;
    APIPassword = source.Access.ProductionPassword;
    accessLoaded_ = true;
  }
  return data ? *data : defaults;
}

void Heatmaps::Initialize() {
  // When disabled, instance_ stays null, so callers of SharedInstance have to expect a null
  // pointer.
  if (!Config().Enable) {
    HeatmapsWarn("Heatmaps is disabled on RemoteConfig");
    return;
  }
  if (instance_) {
    HeatmapsWarn("Heatmaps already initialized");
    return;
  }
  HeatmapsLog("Initializing Heatmaps");
  Data();
  GameObject* object = GameObject::Create(ObjectName);
  DontDestroyOnLoad(object);
  Heatmaps* module = object->AddComponent<Heatmaps>();
  instance_ = module;
  object->AddComponent<HeatmapsGameSessionManager>();
  module->captureManager_ = object->AddComponent<HeatmapsCaptureManager>();
  module->inputManager_ = object->AddComponent<HeatmapsInputManager>();
  // Comes last: it checks the active scene straight away and so needs captureManager_ set.
  module->WatchScenes();
}

Heatmaps* Heatmaps::SharedInstance() {
  if (!instance_) HeatmapsWarn("You should call Heatmaps.Initialize first");
  return instance_;
}

void Heatmaps::WatchScenes() {
  sceneLoadedToken_ = SceneManager::sceneLoaded().Add([](Scene* scene, LoadSceneMode) {
    if (!scene) return;
    for (GameObject* root : scene->GetRootGameObjects())
      if (root && root->GetComponent<EventSystem>()) return;
    Scene* previous = SceneManager::GetActiveScene();
    // The new object is meant for the loaded scene, so that one is made active for a moment.
    // CheckActiveScene polls and doesn't see the switch, so it isn't taken for a change of screen.
    SceneManager::SetActiveScene(scene);
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    if (previous && previous != scene) SceneManager::SetActiveScene(previous);
  });
  CheckActiveScene();
}

void Heatmaps::CheckActiveScene() {
  Scene* active = SceneManager::GetActiveScene();
  if (!active || active->handle() == activeSceneHandle_) return;
  activeSceneHandle_ = active->handle();
  captureManager_->OnActiveSceneChanged(active->name());
}

void Heatmaps::Update() { CheckActiveScene(); }

void Heatmaps::OnDestroy() {
  SceneManager::sceneLoaded().Remove(sceneLoadedToken_);
  if (instance_ == this) instance_ = nullptr;
}

void Heatmaps::Reset() {
  // Destroyed at once, so that the managers' OnDestroy has emptied the session and capture slots
  // before the fields below are cleared.
  if (instance_) DestroyImmediate(instance_->gameObject());
  instance_ = nullptr;
  config_.reset();
  accessLoaded_ = false;
  APIUrl.clear();
  APILogin.clear();
  APIPassword.clear();
}

bool Heatmaps::IsCapturesPaused() const { return captureManager_->IsPaused(); }
void Heatmaps::PauseCaptures() { captureManager_->PauseCaptures(); }
void Heatmaps::ResumeCaptures() { captureManager_->ResumeCaptures(); }
void Heatmaps::MarkValidTap(const Vector2& position) { inputManager_->MarkValidTap(position); }
void Heatmaps::MarkValidGesture() { inputManager_->MarkValidGesture(); }
void Heatmaps::MarkPanelShowed(const std::string& name) { captureManager_->MarkPanelShowed(name); }
void Heatmaps::MarkLastPanelClosed() { captureManager_->MarkLastPanelClosed(); }
// Changes the kept copy of the config, so it holds until Reset and acts on the next screen change.
void Heatmaps::EnableAutoCaptures() { Config().CaptureSceneChanges = true; }
void Heatmaps::DisableAutoCaptures() { Config().CaptureSceneChanges = false; }

}  // namespace cv
