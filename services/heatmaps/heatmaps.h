#pragma once
// Tap heatmaps: where players touch each screen, counted per cell of a
// coarse grid, one capture per screen from its showing to its replacement,
// reported to the heatmaps service with a game session per run (and per
// return after 30 minutes away) and a screenshot per new capture.
//
// One persistent object "Vosk.Heatmaps" carries, in this order, the module
// (`Heatmaps`, also the static facade), the session manager, the capture
// manager and the touch recorder (heatmaps_input_manager.h).
//
// Screens and dialogs: a scene change pushes the scene's name, a panel shown
// pushes the panel's name as a dialog; only the last 32 entries are kept.
// A capture is posted when it closes if scene changes are captured or it
// belonged to a dialog: with scene-change captures off (as the game runs it)
// only a dialog's capture is posted, when it closes or is replaced.
//
// Screenshots never show personal data: none is taken while a view marked
// `PersonalDataView` (chat, profiles) or a text field is up, nor without the
// player's consent; headless (nothing drawn) none is taken at all.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/math/vector2.h"
#include "platform/scene/component.h"
#include "services/heatmaps/heatmaps_data.h"
#include "services/heatmaps/heatmaps_records.h"

namespace cv {

class HeatmapsInputManager;
class Scene;

class HeatmapsGameSessionManager final : public Component {
 public:
  static GameSession* CurrentSession();
  // Sends the current session unless the service has it already.
  void Sync();
  static constexpr double NewSessionAfterMinutes = 30.0;

 protected:
  void Awake() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

 private:
  void NewSession();
};

class HeatmapsCaptureManager final : public Component {
 public:
  static constexpr std::size_t MaxStackEntries = 32;

  // The capture of the screen shown; none between screens while paused.
  static Capture* CurrentCapture();

  void AddResponsivePoint(HeatmapPoint point);
  void AddResponsivePoints(const std::vector<HeatmapPoint>& points);
  void AddUnresponsivePoint(HeatmapPoint point);
  void AddUnresponsivePoints(const std::vector<HeatmapPoint>& points);

  void OnActiveSceneChanged(const std::string& sceneName);
  void MarkPanelShowed(const std::string& name);
  void MarkLastPanelClosed();
  void OnResolutionChanged();
  void PauseCaptures();
  void ResumeCaptures();
  bool IsPaused() const { return paused_; }

  const std::vector<std::string>& ScreenStack() const { return screens_; }
  const std::vector<bool>& DialogStack() const { return dialogs_; }

  // A screen name as the service sees it: without a final "(Clone)".
  static std::string ScreenName(std::string name);
  // Whether anything on screen may not be photographed.
  static bool ShowsPersonalData();

 protected:
  void OnDestroy() override;

 private:
  bool TopDialog() const { return !dialogs_.empty() && dialogs_.back(); }
  void OnScreenChanged(const std::string& name, bool isDialog);
  void OpenCapture(const std::string& name);
  void PostCapture(std::unique_ptr<Capture> capture);
  void AddPoints(const std::vector<HeatmapPoint>& points, PointType type);
  void RequestScreenshot(const Capture& capture);
  Routine TakeScreenshot(std::string url, std::int32_t width, std::int32_t height);
  void PushScreen(std::string screen);
  void PushDialog(bool dialog);

  std::vector<std::string> screens_;
  std::vector<bool> dialogs_;
  bool paused_ = false;
};

class Heatmaps final : public Component {
 public:
  static constexpr const char* ConfigKey = "VoskHeatmaps";
  static constexpr const char* ObjectName = "Vosk.Heatmaps";

  static void Initialize();
  // The module; none (warned) before Initialize.
  static Heatmaps* SharedInstance();
  // The record under "VoskHeatmaps", read once and held.
  static HeatmapsConfig& Config();
  // The packaged access data (HeatmapsData), its defaults when none is authored.
  static const HeatmapsData& Data();

  static inline std::string APIUrl;
  static inline std::string APILogin;
  static inline std::string APIPassword;

  bool IsCapturesPaused() const;
  void PauseCaptures();
  void ResumeCaptures();
  void MarkValidTap(const Vector2& position);
  void MarkValidGesture();
  void MarkPanelShowed(const std::string& name);
  void MarkLastPanelClosed();
  void EnableAutoCaptures();
  void DisableAutoCaptures();

  HeatmapsCaptureManager& CaptureManager() const { return *captureManager_; }
  HeatmapsInputManager& InputManager() const { return *inputManager_; }

  // Tests run several application lifetimes in one process: the module,
  // its held record and its access data go.
  static void Reset();

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  void WatchScenes();
  void CheckActiveScene();

  HeatmapsCaptureManager* captureManager_ = nullptr;
  HeatmapsInputManager* inputManager_ = nullptr;
  EventToken sceneLoadedToken_ = 0;
  int activeSceneHandle_ = 0;
  static inline Heatmaps* instance_ = nullptr;
  static inline std::optional<HeatmapsConfig> config_;
  static inline bool accessLoaded_ = false;
};

}  // namespace cv
