#pragma once
// The client's match screen on a desktop: the screen framework with the
// match screens' templates, a factory and wireframe over in-memory caches
// for the player, and the match screen presented over the device's match
// scene, flown through the HUD's key, mouse and gamepad bindings. The
// screen starts the device match itself. Continue on the end screen leaves
// for the hangar, which on this program ends it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/factory/app_delegate.h"
#include "app/model/in_memory_caches.h"
#include "combat/match/match_controller_client.h"
#include "match/flow/match_data.h"
#include "platform/scene/component.h"

namespace cv {

class MatchViewController;
struct ScreenMakers;
class ViewControllerFactory;
class SceneWireframe;
class PurchasableData;
class JetHealthData;

class MatchScreenSession final : public IAppDelegate {
 public:
  struct Options {
    std::string playerId;
    // The match's configuration documents (JSON object), as the device scene takes them.
    std::string config{};
    std::int64_t softCurrency = 1000;
    std::int64_t hardCurrency = 20;
    // Once the hangar is reached (Continue), with the caches as the match left them.
    std::function<void(const InMemoryCacheCollection&)> onHangar{};
    // Changes to the match screens' makers (another match screen).
    std::function<void(ScreenMakers&)> screens{};
  };

  MatchScreenSession(MatchData& matchData, Options options);
  ~MatchScreenSession() override;

  // Call before the match scene loads: the screen framework's scene and templates.
  void Prepare();
  // Whether the packaged strings have loaded (they load over a few frames
  // after Prepare); a screen presented before shows their keys.
  bool StringsLoaded() const { return stringsLoaded_; }
  // Presents the match screen over the loaded match scene; it initialises the
  // controller. False when the screen found none.
  bool Present();

  MatchViewController* Screen() const;
  const InMemoryCacheCollection& Caches() const { return caches_; }

  void RestartGame() override;
  ViewControllerFactory* GetViewControllerFactory() override;

 private:
  struct Parts;
  MatchData& matchData_;
  Options options_;
  InMemoryCacheCollection caches_;
  std::unique_ptr<Parts> parts_;
  bool hangarReached_ = false;
  bool stringsLoaded_ = false;
};

// Flies the own jet by the HUD's keys as a person at the keyboard would:
// full throttle, turns one way then the other, missiles and flares now and
// then, and once, early in the match, a dive into the sea; presses Continue on the end screen
// after `continueAfter` seconds.
class ScriptedKeys final : public Component {
 public:
  MatchScreenSession* session = nullptr;
  float continueAfter = 2.0f;

 protected:
  void Update() override;

 private:
  float time_ = 0.0f;
  float endShownFor_ = 0.0f;
  float played_ = 0.0f;  // seconds of the match under way
  bool dived_ = false;
};

// Prints what the screen shows as it shows it: the countdown's labels, the
// kill feed's lines, the respawn screen, the end screen and, when it is on,
// each new ping line.
class ScreenProbe final : public Component {
 public:
  MatchScreenSession* session = nullptr;

 protected:
  void Update() override;

 private:
  std::string countdown_, pingLine_;
  std::int64_t feedLines_ = 0;
  bool respawnShown_ = false, endShown_ = false;
};

}  // namespace cv
