#pragma once
// The debug start-up panel of object sync and the component that keeps the
// local peer's context at its own position.
//
// Headless (batch mode) the panel starts the server at once; in a release
// build with hosts it connects to the first. Otherwise, while no role runs,
// it draws (immediate-mode GUI, pixels from the top left):
//   "Nickname:" text area (100, 200) 200x80   nickname field (300, 200) 400x80
//   "Start Server" button (100, 300) 600x80
//   "Connect to " + alias, one button per host at (100, 400 + 100 i) 600x80
// black on white text, font size 32, text areas and fields centred.
#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/object.h"

namespace cv {

class Text;

struct SyncHost {
  std::string alias;
  std::string address;
  int port = 0;
};

class SyncStartupHUD final : public Component {
 public:
  static constexpr const char* NicknameKey = "Nickname";

  std::string nickname = "Pilot";
  int serverPort = 0;
  // The connection key; a setting of the scene, never logged.
  std::string password;
  bool isRelease = false;
  std::vector<SyncHost> availableHost;
  Ref<Text> pingIndicator;

  int _lastLoad = 0;
  int _estimatedLoadPerSecond = 0;

  static SyncStartupHUD* Instance() { return instance_.Get(); }
  // "Ping P :: Loss L :: Load X.XXkb/s".
  std::string StatusLine() const;
  void UpdateLoadEstimate();

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnGUI() override;
  void OnDestroy() override;

 private:
  void Connect(const SyncHost& host);
  static inline Ref<SyncStartupHUD> instance_;
  float untilLoadUpdate_ = 1.0f;
};

// Every frame sets the local peer's context to all groups at its position.
class LocalPeerContextSetter final : public Component {
 protected:
  void Update() override;
};

}  // namespace cv
