#pragma once
// The boot component, root of everything the client builds. On start it
// prepares the process-wide state (screen sleep, player settings, graphics
// tier, crash reporting, localisation, the authored catalogues), builds the
// screen factory, and then chooses the mode: the offline tutorial until the
// player finished it, else the online session over "HangarScene" and
// "MetagameScene". It owns the current session and forwards focus, pause and
// its own destruction to it; RestartGame replaces the session and nothing
// else.
#include <functional>
#include <optional>
#include <memory>

#include "app/factory/app_delegate.h"
#include "app/factory/screen_makers.h"
#include "app/factory/view_controller_factory.h"
#include "app/session/game_initializer.h"
#include "app/session/session_parts.h"
#include "platform/core/event.h"
#include "platform/scene/component.h"

namespace cv {

class AircraftPrefabsCollection;
class ConsumableCollection;
class DecalCollection;
class MapTexturesAsset;
class PaintJobCollection;
class TickSystem;
struct MatchData;

// A catalogue whose type app/ does not link (above it, or the jets' models in
// combat/): the composition says how it is initialised.
template <typename T>
struct AuthoredCatalogue {
  T* asset = nullptr;
  std::function<void(T&)> initialize;
  void Initialize() const {
    if (asset && initialize) initialize(*asset);
  }
};

// What the boot scene authors for the component; the composition root fills it.
struct AppDelegateReferences {
  const GenericPopupView* genericPopupViewTemplate = nullptr;
  const LoadingView* loadingViewTemplate = nullptr;
  const View* quickMessageViewTemplate = nullptr;
  ViewBundle viewBundle;
  MatchData* matchData = nullptr;
  TickSystem* tickSystem = nullptr;
  FlagCollection* flagCollection = nullptr;
  AuthoredCatalogue<AircraftPrefabsCollection> aircraftPrefabsCollection;
  MapTexturesAsset* mapTexturesAsset = nullptr;
  MetagameConfigCollection* remoteConfigCollection = nullptr;
  AuthoredCatalogue<ConsumableCollection> consumableCollection;
  LootboxCollection* lootboxCollection = nullptr;
  AuthoredCatalogue<DecalCollection> decalCollection;
  LeagueCollection* leagueCollection = nullptr;
  ClanBadgeCollection* clanBadgeCollection = nullptr;
  AuthoredCatalogue<PaintJobCollection> paintJobCollection;
  // The screens of the folders above app/, and the session's parts (the
  // first-run guide among them).
  ScreenMakers screenMakers;
  SessionParts sessionParts;
  // Starts the localisation with the saved language; the strings load in the
  // background and `loaded` runs once they have (or could not be read). The
  // session starts only then: a screen made before would keep its keys.
  std::function<void(std::function<void()> loaded)> startLocalization;
};

class AppDelegate final : public Component, public IAppDelegate {
 public:
  static constexpr const char* kHangarScene = "HangarScene";
  static constexpr const char* kMetagameScene = "MetagameScene";
  static constexpr const char* kTutorialScene = "TutorialScene";

  explicit AppDelegate(AppDelegateReferences references);
  ~AppDelegate() override;

  void RestartGame() override;
  ViewControllerFactory* GetViewControllerFactory() override { return viewControllerFactory_.get(); }

  GameInitializer* gameInitializer() const { return gameInitializer_.get(); }
  // Raised with each new session, before it starts.
  Event<GameInitializer&> SessionCreated;

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnApplicationFocus(bool focus) override;
  void OnApplicationPause(bool pause) override;

 private:
  void ApplyGraphicsTier();
  void InitializeCatalogues();
  void ChooseMode();
  void StartSession(bool online);
  void DestroySession();

  AppDelegateReferences references_;
  std::unique_ptr<ViewControllerFactory> viewControllerFactory_;
  std::unique_ptr<GameInitializer> gameInitializer_;
  // A mode choice whose scenes are still loading is dropped by the next one.
  int modeChoice_ = 0;
  bool stringsLoaded_ = false;
  // The mode whose scenes loaded before the strings did (online or not).
  std::optional<bool> sessionWaitingForStrings_;
};

}  // namespace cv
