#pragma once
// The composition root of the client's screens: every screen and system
// popup is made here, from its view template looked up by name in the view
// bundle, with the collaborators its constructor asks for, and returned
// unpresented. The catalogues come once with the constructor; the session's
// services with each Inject.
//
// Most screens belong to folders above app/; their makers fill the slots of
// ScreenMakers. An empty slot makes a stand-in: a controller over the
// operation's template that keeps the collaborators in the constructor's
// order (arguments()) and does only what the app shell itself relies on:
// - the hangar restarts the game when presented without a connected backend
//   client, and otherwise presents the rating popup when its rule holds;
// - the tutorial offers its end (EndTutorial: the tutorial is marked
//   finished, then the game restarts);
// - the chat overlay is an IChatViewController; the quick message keeps its text.
// A template missing from the bundle is logged with the operation and the
// template's name, and no controller is made.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/data/flag_collection.h"
#include "app/data/league_collection.h"
#include "app/factory/app_delegate.h"
#include "app/factory/screen_makers.h"
#include "app/model/chat_client.h"
#include "app/model/metagame_caches.h"
#include "app/model/metagame_client.h"
#include "app/model/metagame_config_collection.h"
#include "app/model/metagame_requestors.h"
#include "shell/text/clan_badge_collection.h"
#include "app/ui/loading/loading_view.h"
#include "app/ui/popups/generic_popup.h"
#include "app/ui/popups/option_popups.h"
#include "app/ui/popups/rank_up_popup.h"
#include "app/ui/popups/rating_popup.h"
#include "app/ui/view_controller_implementation.h"
#include "app/ui/wireframe/scene_wireframe.h"

namespace cv {

class AircraftPrefabsCollection;
class ConsumableCollection;
class LootboxCollection;
class DecalCollection;
class PaintJobCollection;
struct MatchData;

// The view templates authored with the boot scene.
class ViewBundle {
 public:
  std::vector<View*> views;
  // The first template whose object is named `name`; none otherwise.
  View* GetByName(const std::string& name) const;
  // Every registered template of these names, in order.
  static ViewBundle FromTemplates(const std::vector<std::string>& names);
};

// The hangar scene's 3D controller, as the factory reaches it.
class IHangarController {
 public:
  virtual ~IHangarController() = default;
  virtual void Inject(const MetagameCacheCollection& caches, LootboxCollection* lootboxes) = 0;
};

// One constructor argument of a stand-in, named as the screen's constructor names it.
struct Collaborator {
  std::string name;
  std::any value;
};
using Collaborators = std::vector<Collaborator>;

class StandInViewController : public ViewControllerImplementation<View> {
 public:
  StandInViewController(const cv::View* viewTemplate, std::string operation, Collaborators arguments)
      : ViewControllerImplementation(viewTemplate), operation_(std::move(operation)), arguments_(std::move(arguments)) {}
  const std::string& operation() const { return operation_; }
  const Collaborators& arguments() const { return arguments_; }
  // The argument of that name and type; none when absent.
  template <typename T>
  T Argument(const std::string& name) const {
    for (const auto& a : arguments_)
      if (a.name == name)
        if (const T* v = std::any_cast<T>(&a.value)) return *v;
    return T{};
  }

 protected:
  void Present() override {}
  void Dismiss() override {}

 private:
  std::string operation_;
  Collaborators arguments_;
};

// The view of templates that no folder registered.
class StandInView : public RegularView {};

struct FactoryCatalogues {
  FlagCollection* flags = nullptr;
  AircraftPrefabsCollection* aircraft = nullptr;
  ConsumableCollection* consumables = nullptr;
  LootboxCollection* lootboxes = nullptr;
  LeagueCollection* leagues = nullptr;
  DecalCollection* decals = nullptr;
  PaintJobCollection* paintJobs = nullptr;
  ClanBadgeCollection* badges = nullptr;
  MatchData* match = nullptr;
};

class ViewControllerFactory final : public IBasicViewControllerFactory {
 public:
  ViewControllerFactory(ViewBundle viewBundle, FactoryCatalogues catalogues, const LoadingView* loadingViewTemplate,
                        const GenericPopupView* genericPopupViewTemplate, const View* quickMessageViewTemplate,
                        IAppDelegate* appDelegate, ScreenMakers makers = {});

  void Inject(std::shared_ptr<IMetagameClient> client, ISceneWireframe* wireframe, MetagameCacheCollection caches,
              MetagameRequestorCollection requestors, MetagameConfigCollection* configs,
              std::shared_ptr<IChatClient> chat);
  // Finds the hangar's 3D controller in the loaded scenes and hands it the caches.
  void Refresh3DControllers();
  ScreenMakers& Makers() { return makers_; }

  // Fields, for the makers.
  const ViewBundle& viewBundle() const { return viewBundle_; }
  const FactoryCatalogues& catalogues() const { return catalogues_; }
  IAppDelegate* appDelegate() const { return appDelegate_; }
  const std::shared_ptr<IMetagameClient>& client() const { return client_; }
  ISceneWireframe* wireframe() const { return wireframe_; }
  const MetagameCacheCollection& cacheCollection() const { return caches_; }
  const MetagameRequestorCollection& requestorCollection() const { return requestors_; }
  MetagameConfigCollection* configCollection() const { return configs_; }
  const std::shared_ptr<IChatClient>& chatClient() const { return chat_; }
  IHangarController* hangarController() const { return hangar_; }
  // The bundle's template of that name with view class V; none (logged) otherwise.
  template <typename V>
  const V* Template(const std::string& operation, const std::string& name) const {
    View* view = viewBundle_.GetByName(name);
    auto* typed = dynamic_cast<V*>(view);
    if (!typed) LogMissingTemplate(operation, name);
    return typed;
  }

  // The wireframe's operations.
  std::shared_ptr<IChatViewController> CreateChatViewController() override;
  std::shared_ptr<ILoadingViewController> CreateLoadingViewController() override;
  std::shared_ptr<IGenericPopupViewController> CreateGenericPopupViewController() override;
  std::shared_ptr<IQuickMessageViewController> CreateQuickMessage() override;

  ViewControllerPtr CreateHangarViewController();
  ViewControllerPtr CreateBattleViewController();
  ViewControllerPtr CreateMatchmakingViewController();
  ViewControllerPtr CreateLootboxInventoryViewController();
  ViewControllerPtr CreateLootboxPopupViewController();
  ViewControllerPtr CreateLootboxOpeningViewController(LootboxModel* boxModel);

  ViewControllerPtr CreateStoreViewController();
  ViewControllerPtr CreateAircraftStoreViewController();
  ViewControllerPtr CreateUpgradeStoreViewController();
  ViewControllerPtr CreateInventoryViewController();
  ViewControllerPtr CreateFuelDetailsViewController();
  ViewControllerPtr CreateCustomizationViewController();
  ViewControllerPtr CreatePlayerProfileViewController(const std::string& playerId);
  ViewControllerPtr CreateSettingsViewController();
  ViewControllerPtr CreateChangeNameViewController();
  ViewControllerPtr CreateChangeFlagViewController();

  ViewControllerPtr CreateLeaderboardViewController(LeaderboardType initialTab);
  ViewControllerPtr CreateRanksViewController();
  ViewControllerPtr CreateLeagueProgressionViewController();
  ViewControllerPtr CreateLeagueChangeViewController();
  ViewControllerPtr CreateQuestsViewController();
  ViewControllerPtr CreateJoinClanViewController();
  ViewControllerPtr CreateSearchClanViewController();
  ViewControllerPtr CreatePlayerClanViewController();
  ViewControllerPtr CreateClanViewController(MetagameClan* clan);
  ViewControllerPtr CreateCreateClanViewController();
  ViewControllerPtr CreateClanBadgeCreationViewController(ClanBadgeInfo* clanBadge);
  ViewControllerPtr CreateAttachableClanInfoViewController();
  ViewControllerPtr CreateAttachableSearchClanViewController();
  ViewControllerPtr CreateClanWarsViewController();
  ViewControllerPtr CreateClanWarsRewardsViewController();
  ViewControllerPtr CreateAttachableClanWarsHistoryViewController();

  // The match screen, returned as the gameplay screen's base.
  ViewControllerPtr CreateGameplayViewController();
  ViewControllerPtr CreateShipProgressionViewController();
  ViewControllerPtr CreateDeathLogViewController(TeamComponent* teamComponent);
  ViewControllerPtr CreateTimerViewController(std::int32_t totalMatchPlayers);
  ViewControllerPtr CreateMatchEndViewController();
  ViewControllerPtr CreateScoreTableViewController();
  ViewControllerPtr CreateRespawnViewController();
  ViewControllerPtr CreatePingViewController();
  ViewControllerPtr CreateDebugViewController();
  ViewControllerPtr CreateFullMapViewController();

  ViewControllerPtr CreateTutorialViewController();
  ViewControllerPtr CreateTutorialOverlayViewController();
  ViewControllerPtr CreateTutorialEndViewController();
  ViewControllerPtr CreateTutorialObjectiveViewController();
  ViewControllerPtr CreateTutorialSpeedWarningViewController();
  ViewControllerPtr CreateTutorialMoveUpIndicatorViewController();
  ViewControllerPtr CreateTutorialSkipButtonViewController();
  ViewControllerPtr CreateFadeScreenViewController();
  ViewControllerPtr CreateOnboardingInfoViewController(const std::string& title, const std::vector<std::string>& messages,
                                                       float delay);

  std::shared_ptr<RatingViewController> CreateRatingViewController();
  std::shared_ptr<RankUpViewController> CreateRankUpViewController();
  std::shared_ptr<ToggleOptionPopupViewController> CreateToggleOptionPopupViewController(
      const std::string& popupTitle, const std::vector<std::string>& optionTitles, int selectedOptionIndex,
      std::function<void(const ToggleOptionPopup::ChooseOptionInfo&)> onChooseOption);
  std::shared_ptr<ButtonOptionPopupViewController> CreateButtonOptionPopupViewController(
      const std::string& popupTitle, const std::vector<std::string>& optionTitles,
      const std::vector<std::string>& redOptions, int selectedOptionIndex,
      std::function<void(const ButtonOptionPopup::ChooseOptionInfo&)> onChooseOption);

  // System popups: texts are localisation keys, resolved now (title and
  // button labels upper-cased).
  std::shared_ptr<IGenericPopupViewController> CreateNetworkFailPopup(std::function<void()> onRetry);
  std::shared_ptr<IGenericPopupViewController> CreateDisconnectedPopup(std::function<void()> onReconnect);
  std::shared_ptr<IGenericPopupViewController> CreateDisconnectedFromMatchPopup(std::function<void()> onReconnect);
  std::shared_ptr<IGenericPopupViewController> CreateMaintenancePopup(std::function<void()> onRetry);
  // No close action: the popup is left only through its button.
  std::shared_ptr<IGenericPopupViewController> CreateForceUpdatePopup(std::function<void()> onUpdate);
  std::shared_ptr<IGenericPopupViewController> CreateServerErrorPopup(std::function<void()> onRetry);
  // `message` is shown as it is, not as a key.
  std::shared_ptr<IGenericPopupViewController> CreatePurchaseResultPopup(const std::string& message);
  std::shared_ptr<IGenericPopupViewController> CreateConfirmPurchasePopup(const std::string& itemName,
                                                                          const std::string& currencyType,
                                                                          std::int64_t currencyAmount,
                                                                          std::function<void()> onConfirm,
                                                                          std::function<void()> onDecline);
  std::shared_ptr<IGenericPopupViewController> CreateNotEnoughCurrencyPopup(const std::string& currencyType,
                                                                            std::int64_t currencyAmount,
                                                                            std::function<void()> onConfirm,
                                                                            std::function<void()> onDecline);
  std::shared_ptr<IGenericPopupViewController> CreateConfirmLeaveClanPopup(const std::string& clanName,
                                                                           std::function<void()> onConfirm,
                                                                           std::function<void()> onDecline);
  std::shared_ptr<IGenericPopupViewController> CreateConfirmKickMemberPopup(const std::string& playerName,
                                                                            std::function<void()> onConfirm,
                                                                            std::function<void()> onDecline);

  // Registers a bare stand-in template for every operation's template name
  // that no folder has registered.
  static void RegisterStandInTemplates();
  static const std::vector<std::string>& TemplateNames();

 private:
  enum class Kind;
  Collaborator Of(Kind kind);
  Collaborators With(std::initializer_list<Kind> kinds);
  static void LogMissingTemplate(const std::string& operation, const std::string& name);

  template <typename R, typename... A>
  std::shared_ptr<R> Make(const char* operation, const char* templateName, const ScreenMaker<R, A...>& maker,
                          Collaborators arguments, A... args);
  std::shared_ptr<IGenericPopupViewController> OneButtonPopup(const char* title, const std::string& message,
                                                               bool messageIsKey, GenericPopupButtonColor color, const char* label,
                                                               std::function<void()> action,
                                                               std::function<void()> close);
  std::shared_ptr<IGenericPopupViewController> TwoButtonPopup(const std::string& title, const std::string& message,
                                                               const std::string& leftLabel,
                                                               GenericPopupButtonColor rightColor,
                                                               const std::string& rightLabel,
                                                               std::function<void()> onConfirm,
                                                               std::function<void()> onDecline);

  std::shared_ptr<IGenericPopupViewController> ConfirmClanActionPopup(const char* titleKey, const char* messageKey,
                                                                       const std::string& name,
                                                                       std::function<void()> onConfirm,
                                                                       std::function<void()> onDecline);

  ViewBundle viewBundle_;
  FactoryCatalogues catalogues_;
  const LoadingView* loadingViewTemplate_;
  const GenericPopupView* genericPopupViewTemplate_;
  const View* quickMessageViewTemplate_;
  IAppDelegate* appDelegate_;
  ScreenMakers makers_;

  std::shared_ptr<IMetagameClient> client_;
  ISceneWireframe* wireframe_ = nullptr;
  MetagameCacheCollection caches_;
  MetagameRequestorCollection requestors_;
  MetagameConfigCollection* configs_ = nullptr;
  std::shared_ptr<IChatClient> chat_;
  IHangarController* hangar_ = nullptr;
};

}  // namespace cv
