#include "tools/boot_composition.h"

#include "tools/data_set_catalogues.h"

#include "app/factory/screen_makers.h"
#include "app/factory/view_controller_factory.h"
#include "app/model/tick_system.h"
#include "app/ui/loading/loading_view.h"
#include "app/ui/popups/generic_popup.h"
#include "app/ui/popups/rank_up_popup.h"
#include "app/ui/popups/rating_popup.h"
#include "app/ui/templates/framework_templates.h"
#include "chat/screens/chat_screens.h"
#include "clans/competition/competition_screens.h"
#include "clans/badge/clan_badge_view.h"
#include "clans/info/clan_screens.h"
#include "clans/quests/quests_screens.h"
#include "combat/assembly/device_jet_model.h"
#include "firstrun/screens/first_run_screens.h"
#include "firstrun/onboarding/onboarding_controller.h"
#include "firstrun/tutorial/tutorial_scene.h"
#include "hangar/battle/battle_screen.h"
#include "hangar/battle/matchmaking_screen.h"
#include "hangar/lootbox/lootbox_screens.h"
#include "hangar/menu/hangar_menu_screens.h"
#include "hangar/scene/hangar_scene.h"
#include "hud/match_screens.h"
#include "menus/aircraft/aircraft_screens.h"
#include "menus/customisation/customisation_screens.h"
#include "menus/upgrades/upgrade_screens.h"
#include "menus/store/store_screens.h"
#include "menus/fuel/fuel_screens.h"
#include "menus/inventory/inventory_screens.h"
#include "menus/profile/profile_screens.h"
#include "menus/settings/settings_screens.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "services/localization/localization_manager.h"
#include "services/localization/localization_wrapper.h"
#include "services/analytics/analytics_data.h"
#include "services/analytics/analytics_manager.h"
#include "services/analytics/analytics_module.h"
#include "services/modules/attribution/attribution_module.h"
#include "services/modules/attribution/vosk_sk_ad_network.h"
#include "services/modules/notifications/notifications_module.h"

namespace cv {

namespace {

// The screens built so far (registering their templates); the factory keeps
// its stand-ins for the others. The store's prices come from `storeProducts`.
ScreenMakers BuiltScreens(IStoreProductCatalogue* storeProducts) {
  ScreenMakers makers;
  // Before the hub: its template takes the quests widget from them.
  RegisterClanScreens(makers);
  RegisterQuestsScreens(makers);
  RegisterCompetitionScreens(makers);
  RegisterFirstRunScreens(makers);
  RegisterHangarMenuScreens(makers);
  RegisterMatchmakingScreen(makers);
  RegisterLootboxScreens(makers);
  RegisterStoreScreens(makers, storeProducts);
  RegisterAircraftScreens(makers);
  RegisterUpgradeScreens(makers);
  RegisterCustomisationScreens(makers);
  RegisterBattleScreen(makers);
  RegisterInventoryScreens(makers);
  RegisterFuelScreens(makers);
  RegisterSettingsScreens(makers);
  RegisterProfileScreens(makers);
  RegisterMatchScreens(makers);
  RegisterChatScreens(makers);
  return makers;
}

}  // namespace

BootComposition::BootComposition() {
  // The item catalogues hold every id of the document the backend serves.
  AuthorFromDataSet(BuiltDataSet(),
                    {&consumables_, &lootboxes_, &decals_, &paintJobs_, &leagues_, &aircraft_, &flags_});
}

void BootComposition::RegisterScenesAndTemplates() {
  HangarScene::Register();
  // The metagame scene holds nothing of its own yet.
  SceneManager::RegisterScene(AppDelegate::kMetagameScene,
                              [](Scene& scene) { scene.CreateGameObject(std::string(AppDelegate::kMetagameScene) + "Root"); });
  RegisterTutorialScene();
  RegisterFrameworkViewTemplates();
  RegisterRatingViewTemplate();
  RegisterRankUpViewTemplate();
  RegisterBattleViewTemplates();
  RegisterInventoryViewTemplates();
  RegisterFuelViewTemplates();
  // Every aircraft model slot's hangar model; a drawing program dresses its body.
  RegisterPresentationModels(BuiltDataSet(), [](GameObject& root, const std::string& prefab) {
    DeviceJetModel::BuildPresentation(root, prefab);
  });
  BuiltScreens(nullptr);
  ViewControllerFactory::RegisterStandInTemplates();
}

void BootComposition::StartAnalytics(SessionParts& parts) {
  // Authored with the build: the one further sink, the events file, writes
  // only where the program's settings name a file.
  if (!DataAssets::IsRegistered("AnalyticsData"))
    DataAssets::Register<AnalyticsData>("AnalyticsData", [](AnalyticsData& data) {
      data.AvailableAnalyticsLoggers = {{"JsonLinesAnalyticsLogger", true}};
    });
  AnalyticsModule::Initialize();
  // The attribution SDK starts with the app; the desktop's bridge records it.
  if (!DataAssets::IsRegistered("AttributionData")) DataAssets::Register<AttributionData>("AttributionData");
  AttributionModule::Initialize();
  // The game's notification providers reach the module from now on.
  NotificationsModule::Install();
  if (!parts.AdNetworkAttribution) parts.AdNetworkAttribution = [] { VoskSKAdNetwork::Initialize(); };
  if (!parts.Analytics)
    parts.Analytics = [] {
      static const auto analytics = std::make_shared<SessionAnalytics>();
      return analytics;
    };
}

AppDelegate& BootComposition::AddAppDelegate(GameObject& boot, SessionParts parts) {
  StartAnalytics(parts);
  // The first-run guide lives on the boot object; the online start-up sets
  // it up after every (re)connection.
  OnboardingController* onboarding = boot.GetComponent<OnboardingController>();
  if (!onboarding) onboarding = boot.AddComponent<OnboardingController>();
  if (!parts.Onboarding)
    parts.Onboarding = [weak = Ref<OnboardingController>(onboarding)](const OnboardingSetup& setup) {
      if (OnboardingController* controller = weak.Get())
        controller->Setup(setup.wireframe, setup.factory, setup.caches, setup.requestors, setup.consumables);
    };
  AppDelegateReferences references;
  references.genericPopupViewTemplate = Templates::Get<GenericPopupView>("GenericPopupView");
  references.loadingViewTemplate = Templates::Get<LoadingView>("LoadingView");
  references.quickMessageViewTemplate = Templates::Get<View>("QuickMessageView");
  references.viewBundle = ViewBundle::FromTemplates(ViewControllerFactory::TemplateNames());
  references.matchData = &match_;
  references.tickSystem = boot.AddComponent<TickSystem>();
  references.flagCollection = &flags_;
  references.aircraftPrefabsCollection = {&aircraft_, [](AircraftPrefabsCollection& c) { c.Initialize(); }};
  references.mapTexturesAsset = &mapTextures_;
  references.remoteConfigCollection = &configs_.collection;
  references.consumableCollection = {&consumables_, [](ConsumableCollection& c) { c.Initialize(); }};
  references.lootboxCollection = &lootboxes_;
  references.decalCollection = {&decals_, [](DecalCollection& c) { c.Initialize(); }};
  references.leagueCollection = &leagues_;
  AuthorClanBadges(clanBadges_);
  references.clanBadgeCollection = &clanBadges_;
  references.paintJobCollection = {&paintJobs_, [](PaintJobCollection& c) { c.Initialize(); }};
  references.sessionParts = std::move(parts);
  references.screenMakers = BuiltScreens(&storeProducts_);
  // The manager lives on the boot object, kept for the whole run; the boot
  // component starts it, and its session once the strings have loaded.
  if (!boot.GetComponent<LocalizationManager>()) boot.AddComponent<LocalizationManager>();
  references.startLocalization = [](std::function<void()> loaded) { LocalizationWrapper::Initialize(std::move(loaded)); };
  return *boot.AddComponent<AppDelegate>(std::move(references));
}

}  // namespace cv
