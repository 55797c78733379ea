/*
 * Drives the application from start to session. Start loads the settings, prepares the catalogues
 * and the view controller factory, then loads the scenes; a session is created once both the
 * scenes and the localized strings are ready, whichever comes last. A restart destroys the session
 * and goes through the scene loading again, while the factory and catalogues stay. The callbacks
 * may arrive late, so they check modeChoice_ or stringsLoaded_ before acting.
 */
#include "app/session/app_delegate.h"

#include <utility>

#include "shell/core/thread_dispatcher.h"
#include "app/data/map_textures_asset.h"
#include "shell/log/logger.h"
#include "app/rendering/quality_system.h"
#include "shell/settings/env_player_prefs.h"
#include "shell/settings/settings.h"
#include "app/startup/startup_services.h"
#include "platform/render/screen.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"
#include "platform/scene/scene.h"

namespace cv {

AppDelegate::AppDelegate(AppDelegateReferences references) : references_(std::move(references)) {}

AppDelegate::~AppDelegate() = default;

// The Single scene loads in ChooseMode would otherwise destroy this object.
void AppDelegate::Awake() { DontDestroyOnLoad(gameObject()); }

void AppDelegate::Start() {
  Screen::SetSleepTimeout(SleepTimeout::NeverSleep);
  Settings::Load();
  ApplyGraphicsTier();
  CrashReportingManager::Initialize();
  if (references_.startLocalization) {
    Ref<AppDelegate> self(this);
    references_.startLocalization([self] {
      // Only the first callback counts. If it runs at once, inside Start, no session is waiting
      // yet and it just sets the flag; otherwise exchange takes the waiting mode and clears it, so
      // it starts one session.
      if (!self || self->stringsLoaded_) return;
      self->stringsLoaded_ = true;
      if (const std::optional<bool> online = std::exchange(self->sessionWaitingForStrings_, std::nullopt))
        self->StartSession(*online);
    });
  } else {
    stringsLoaded_ = true;
  }
  InitializeCatalogues();
  const AppDelegateReferences& r = references_;
  FactoryCatalogues catalogues{.flags = r.flagCollection,
                               .aircraft = r.aircraftPrefabsCollection.asset,
                               .consumables = r.consumableCollection.asset,
                               .lootboxes = r.lootboxCollection,
                               .leagues = r.leagueCollection,
                               .decals = r.decalCollection.asset,
                               .paintJobs = r.paintJobCollection.asset,
                               .badges = r.clanBadgeCollection,
                               .match = r.matchData};
  // Must exist before ChooseMode, because StartSession dereferences it.
  viewControllerFactory_ = std::make_unique<ViewControllerFactory>(
      r.viewBundle, catalogues, r.loadingViewTemplate, r.genericPopupViewTemplate, r.quickMessageViewTemplate, this,
      r.screenMakers);
  ChooseMode();
}

void AppDelegate::ApplyGraphicsTier() {
  // Measured on the first start only: the tier is stored at once.
  if (Settings::GraphicsLevel == QualityLevel::Unset) {
    Settings::GraphicsLevel = QualitySystem::GetQualityForSystem();
    Settings::Save();
  }
  QualitySystem::SetLevel(Settings::GraphicsLevel);
  QualitySystem::SetContext(QualityContext::Game);
}

void AppDelegate::InitializeCatalogues() {
  // Catalogues held by pointer may be absent and are skipped; the others are initialized
  // unconditionally.
  const AppDelegateReferences& r = references_;
  if (r.flagCollection) r.flagCollection->Initialize();
  r.aircraftPrefabsCollection.Initialize();
  r.consumableCollection.Initialize();
  if (r.lootboxCollection) r.lootboxCollection->Initialize();
  if (r.leagueCollection) r.leagueCollection->Initialize();
  if (r.clanBadgeCollection) r.clanBadgeCollection->Initialize();
  if (r.mapTexturesAsset) r.mapTexturesAsset->Initialize();
  r.decalCollection.Initialize();
  r.paintJobCollection.Initialize();
}

void AppDelegate::ChooseMode() {
  // Numbers this attempt so that an overtaken one can be recognised: if a load captured 1 and a
  // restart raises the counter to 2, the first load's completion sees 1 != 2 and starts nothing.
  const int choice = ++modeChoice_;
  Ref<AppDelegate> self(this);
  auto completed = [self, choice](bool online) {
    if (!self || self->modeChoice_ != choice) return;
    if (!self->stringsLoaded_) {
      // The scenes won the race; the mode is kept for the localization callback to pick up.
      self->sessionWaitingForStrings_ = online;
      return;
    }
    self->StartSession(online);
  };
  if (EnvPlayerPrefs::FinishedOfflineTutorial()) {
    // Single clears the earlier scenes and Additive keeps the hangar; in the reverse order the
    // hangar would remove the metagame scene.
    SceneManager::LoadSceneAsync(kHangarScene, LoadSceneMode::Single);
    // Loads complete in the order they start: this one ends last.
    SceneManager::LoadSceneAsync(kMetagameScene, LoadSceneMode::Additive,
                                 [completed](AsyncOperation&) { completed(true); });
  } else {
    SceneManager::LoadSceneAsync(kTutorialScene, LoadSceneMode::Single,
                                 [completed](AsyncOperation&) { completed(false); });
  }
}

void AppDelegate::StartSession(bool online) {
  const AppDelegateReferences& r = references_;
  if (!r.remoteConfigCollection) {
    Logger::Error("[AppDelegate] No configuration collection was authored; no session starts");
    return;
  }
  gameInitializer_ = std::make_unique<GameInitializer>(this, *viewControllerFactory_, *r.remoteConfigCollection,
                                                       r.tickSystem, r.flagCollection, r.consumableCollection.asset,
                                                       r.lootboxCollection, *this, r.sessionParts);
  // Raised before initialization, so listeners can attach to the session before it does any work.
  SessionCreated.Raise(*gameInitializer_);
  if (online)
    gameInitializer_->Initialize(InitializationProgress{});
  else
    gameInitializer_->InitializeOfflineOnboarding();
}

void AppDelegate::RestartGame() {
  DestroySession();
  ChooseMode();
}

void AppDelegate::DestroySession() {
  if (!gameInitializer_) return;
  // Kept until this call returns: the restart may come from inside the session.
  std::unique_ptr<GameInitializer> old = std::move(gameInitializer_);
  // The member is already empty here, so a nested DestroySession or a focus event during Destroy
  // finds no session.
  old->Destroy();
  // The empty task only holds ownership; shared_ptr makes the lambda copyable, which a captured
  // unique_ptr would not.
  MainThreadDispatcher::Dispatch([keep = std::shared_ptr<GameInitializer>(std::move(old))] {});
}

void AppDelegate::OnDestroy() {
  // Invalidates scene loads still under way, so their completion cannot start a session on this
  // object.
  ++modeChoice_;
  if (gameInitializer_) {
    gameInitializer_->Destroy();
    gameInitializer_.reset();
  }
}

void AppDelegate::OnApplicationFocus(bool focus) {
  if (gameInitializer_) gameInitializer_->OnApplicationFocus(focus);
}

void AppDelegate::OnApplicationPause(bool pause) {
  if (gameInitializer_) gameInitializer_->OnApplicationPause(pause);
}

}  // namespace cv
