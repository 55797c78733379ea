#include "app/factory/view_controller_factory.h"

#include "app/factory/stand_in_screens.h"
#include "shell/log/logger.h"
#include "shell/text/format_utils.h"
#include "shell/text/localization.h"
#include "shell/text/text_utils.h"
#include "app/ui/templates/view_template.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"

namespace cv {

// Scans the views in order and compares the name of the object each view sits on. Null entries and
// views without an object are passed over, so a partly filled bundle can still be searched. The
// returned pointer stays owned elsewhere.
View* ViewBundle::GetByName(const std::string& name) const {
  for (View* view : views)
    if (view && view->gameObject() && view->gameObject()->name() == name) return view;
  return nullptr;
}

// Names that are not registered, or whose template yields no View, are left out without a message.
// Three names with the second unregistered give two views, so positions in the bundle do not match
// positions in the list. A gap shows up later, when an operation looks for the template.
ViewBundle ViewBundle::FromTemplates(const std::vector<std::string>& names) {
  ViewBundle bundle;
  for (const std::string& name : names)
    if (Templates::IsRegistered(name))
      if (View* view = Templates::Get<View>(name)) bundle.views.push_back(view);
  return bundle;
}

// Selects a collaborator for With. The order of the values has no meaning, since Of maps each one
// through a switch; a new value needs a case there, or it yields an unnamed, empty collaborator.
enum class ViewControllerFactory::Kind {
  Wireframe, Factory, Caches, Requestors, Configs, Client, Chat, App, Hangar, Match,
  Flags, Aircraft, Consumables, Lootboxes, Leagues, Decals, PaintJobs, Badges,
};

// Stores what lasts for the factory's whole life. The catalogues, the three templates and the
// delegate are plain pointers that are not owned here, so they must outlive the factory. Client,
// wireframe, configs, chat and hangar stay null until Inject and Refresh3DControllers set them.
ViewControllerFactory::ViewControllerFactory(ViewBundle viewBundle, FactoryCatalogues catalogues,
                                             const LoadingView* loadingViewTemplate,
                                             const GenericPopupView* genericPopupViewTemplate,
                                             const View* quickMessageViewTemplate, IAppDelegate* appDelegate,
                                             ScreenMakers makers)
    : viewBundle_(std::move(viewBundle)),
      catalogues_(catalogues),
      loadingViewTemplate_(loadingViewTemplate),
      genericPopupViewTemplate_(genericPopupViewTemplate),
      quickMessageViewTemplate_(quickMessageViewTemplate),
      appDelegate_(appDelegate),
      makers_(std::move(makers)) {}

// Replaces the whole session in one go; a null argument overwrites the earlier value. The hangar
// controller is left alone and still holds whatever caches it was last handed, so a new session
// needs Refresh3DControllers afterwards.
void ViewControllerFactory::Inject(std::shared_ptr<IMetagameClient> client, ISceneWireframe* wireframe,
                                   MetagameCacheCollection caches, MetagameRequestorCollection requestors,
                                   MetagameConfigCollection* configs, std::shared_ptr<IChatClient> chat) {
  client_ = std::move(client);
  wireframe_ = wireframe;
  caches_ = std::move(caches);
  requestors_ = std::move(requestors);
  configs_ = configs;
  chat_ = std::move(chat);
}

void ViewControllerFactory::Refresh3DControllers() {
  // Assigned even when nothing is found, so a controller from an earlier scene is not kept.
  // Screens made before this call hold the older pointer in their arguments.
  hangar_ = FindObjectOfType<IHangarController>();
  if (hangar_) hangar_->Inject(caches_, catalogues_.lootboxes);
}

Collaborator ViewControllerFactory::Of(Kind kind) {
  switch (kind) {
    case Kind::Wireframe: return {"wireframe", wireframe_};
    case Kind::Factory: return {"factory", this};
    // The cast fixes the type kept in the std::any. Argument must ask for exactly const
    // MetagameCacheCollection*; asking for the non-const pointer finds nothing. The pointer refers
    // to the factory's own field, so a screen sees the caches of a later Inject too.
    case Kind::Caches: return {"caches", static_cast<const MetagameCacheCollection*>(&caches_)};
    case Kind::Requestors: return {"requestors", static_cast<const MetagameRequestorCollection*>(&requestors_)};
    case Kind::Configs: return {"configs", configs_};
    // A raw pointer, so the collaborator does not keep the client alive. A later Inject changes
    // the factory's field but not the pointers already given out; the same goes for the chat
    // client below.
    case Kind::Client: return {"client", client_.get()};
    case Kind::Chat: return {"chat", chat_.get()};
    case Kind::App: return {"app", appDelegate_};
    case Kind::Hangar: return {"hangar", hangar_};
    case Kind::Match: return {"match", catalogues_.match};
    case Kind::Flags: return {"flags", catalogues_.flags};
    case Kind::Aircraft: return {"aircraft", catalogues_.aircraft};
    case Kind::Consumables: return {"consumables", catalogues_.consumables};
    case Kind::Lootboxes: return {"lootboxes", catalogues_.lootboxes};
    case Kind::Leagues: return {"leagues", catalogues_.leagues};
    case Kind::Decals: return {"decals", catalogues_.decals};
    case Kind::PaintJobs: return {"paintJobs", catalogues_.paintJobs};
    case Kind::Badges: return {"badges", catalogues_.badges};
  }
  // Reached only by a value without a case; the result has an empty name and an empty value.
  return {};
}

// Keeps the given order and any repeats, because arguments() has to list the collaborators as the
// screen's constructor takes them. Each value is read from the fields at this moment.
Collaborators ViewControllerFactory::With(std::initializer_list<Kind> kinds) {
  Collaborators out;
  for (Kind kind : kinds) out.push_back(Of(kind));
  return out;
}

// Template also comes here when a view of that name exists but has another class, so the message
// can mean a wrong view type as well as an absent one.
void ViewControllerFactory::LogMissingTemplate(const std::string& operation, const std::string& name) {
  Logger::Error("[ViewControllerFactory] {0}: the view bundle has no template {1}", operation, name);
}

template <typename R, typename... A>
std::shared_ptr<R> ViewControllerFactory::Make(const char* operation, const char* templateName,
                                               const ScreenMaker<R, A...>& maker, Collaborators arguments,
                                               A... args) {
  View* viewTemplate = viewBundle_.GetByName(templateName);
  // Checked before the slot, so a missing template yields null even when a maker is registered.
  // Callers have to test the result.
  if (!viewTemplate) {
    LogMissingTemplate(operation, templateName);
    return nullptr;
  }
  if (maker) return maker(*this, args...);
  // Copied into a string so that the comparisons below test the text; comparing two const char*
  // would compare addresses.
  const std::string op = operation;
  // Decided at compile time because a plain StandInViewController is no IChatViewController, and
  // the returns of the other branch would not compile for that R.
  if constexpr (std::is_same_v<R, IChatViewController>) {
    return std::make_shared<ChatStandInViewController>(viewTemplate, op, std::move(arguments));
  } else {
    if (op == "CreateHangarViewController")
      return std::make_shared<HangarStandInViewController>(viewTemplate, op, std::move(arguments), *this);
    if (op == "CreateTutorialViewController")
      return std::make_shared<TutorialStandInViewController>(viewTemplate, op, std::move(arguments));
    return std::make_shared<StandInViewController>(viewTemplate, op, std::move(arguments));
  }
}

// Here Chat means two things: makers_.Chat is the slot, while the bare Chat in the list is the
// Kind value for the chat client.
std::shared_ptr<IChatViewController> ViewControllerFactory::CreateChatViewController() {
  using enum Kind;
  return Make("CreateChatViewController", "ChatView", makers_.Chat, With({Caches, Chat, Flags, Configs, Factory, App}));
}

// The template comes from the constructor and not from the bundle, so there is no lookup and no
// missing-template message. Each call makes a new controller.
std::shared_ptr<ILoadingViewController> ViewControllerFactory::CreateLoadingViewController() {
  return std::make_shared<LoadingViewController>(loadingViewTemplate_);
}

std::shared_ptr<IGenericPopupViewController> ViewControllerFactory::CreateGenericPopupViewController() {
  return std::make_shared<GenericPopupViewController>(genericPopupViewTemplate_);
}

std::shared_ptr<IQuickMessageViewController> ViewControllerFactory::CreateQuickMessage() {
  if (makers_.QuickMessage) return makers_.QuickMessage(*this);
  return std::make_shared<QuickMessageStandInViewController>(quickMessageViewTemplate_, "CreateQuickMessage",
                                                             Collaborators{});
}

#define CV_SCREEN(Operation, Template, Slot, ...)                    \
  ViewControllerPtr ViewControllerFactory::Operation() {             \
    using enum Kind;                                                 \
    return Make(#Operation, Template, makers_.Slot, With(__VA_ARGS__)); \
  }

CV_SCREEN(CreateHangarViewController, "HangarView", Hangar,
          {Client, Chat, App, Wireframe, Factory, Caches, Configs, Requestors, Leagues, Lootboxes, Flags, Decals,
           PaintJobs, Badges, Hangar})
CV_SCREEN(CreateBattleViewController, "BattleView", Battle, {Wireframe, Factory, Caches, Configs, Consumables, Match})
CV_SCREEN(CreateMatchmakingViewController, "MatchmakingView", Matchmaking,
          {Wireframe, Factory, Caches, Requestors, Match})
CV_SCREEN(CreateLootboxInventoryViewController, "LootboxInventoryView", LootboxInventory,
          {Wireframe, Factory, Hangar, Caches, Requestors, Configs, Lootboxes, Flags, Leagues})
CV_SCREEN(CreateLootboxPopupViewController, "LootboxPopupView", LootboxPopup,
          {Lootboxes, Caches, Requestors, Configs, Factory})
CV_SCREEN(CreateStoreViewController, "StoreView", Store,
          {Wireframe, Factory, Caches, Configs, Flags, Consumables, Lootboxes, Leagues, Requestors})
CV_SCREEN(CreateAircraftStoreViewController, "AircraftStoreView", AircraftStore,
          {Wireframe, Factory, Configs, Caches, Flags, Leagues, Decals, PaintJobs, Aircraft, Requestors, Hangar})
CV_SCREEN(CreateUpgradeStoreViewController, "UpgradeStoreView", UpgradeStore,
          {Factory, Configs, Caches, Flags, Leagues, Hangar, Requestors, App, Wireframe})
CV_SCREEN(CreateInventoryViewController, "InventoryView", Inventory, {Caches, Configs, Requestors, Consumables})
CV_SCREEN(CreateFuelDetailsViewController, "FuelDetailsView", FuelDetails, {Factory, Caches, Requestors, Configs})
CV_SCREEN(CreateCustomizationViewController, "CustomizationView", Customization,
          {Wireframe, Factory, Configs, Caches, Flags, Decals, PaintJobs, Leagues, Requestors, Hangar})
CV_SCREEN(CreateSettingsViewController, "SettingsView", Settings,
          {Wireframe, Factory, Requestors, Caches, Configs, Flags, Leagues, App})
CV_SCREEN(CreateChangeNameViewController, "ChangeNameView", ChangeName, {Caches, Requestors, Configs, App, Factory})
CV_SCREEN(CreateChangeFlagViewController, "ChangeFlagView", ChangeFlag, {Caches, Requestors, Flags})
CV_SCREEN(CreateRanksViewController, "RanksView", Ranks, {Wireframe, Factory, Caches, Configs, Flags, Leagues})
CV_SCREEN(CreateLeagueProgressionViewController, "LeagueProgressionView", LeagueProgression, {Caches, Configs, Leagues})
CV_SCREEN(CreateLeagueChangeViewController, "LeagueChangeView", LeagueChange, {Caches, Leagues, Lootboxes})
CV_SCREEN(CreateQuestsViewController, "QuestsView", Quests,
          {Factory, Wireframe, Caches, Configs, Flags, Lootboxes, Requestors, Leagues})
CV_SCREEN(CreateJoinClanViewController, "JoinClanView", JoinClan, {Wireframe, Factory, Caches, Configs, Flags, Leagues})
CV_SCREEN(CreateSearchClanViewController, "SearchClanView", SearchClan,
          {Wireframe, Factory, Caches, Configs, Flags, Leagues})
CV_SCREEN(CreatePlayerClanViewController, "PlayerClanView", PlayerClan,
          {Wireframe, Factory, Caches, Configs, Flags, Leagues})
CV_SCREEN(CreateCreateClanViewController, "CreateClanView", CreateClan,
          {Wireframe, Factory, Configs, Caches, Flags, Requestors, Badges, Leagues})
CV_SCREEN(CreateAttachableClanInfoViewController, "AttachableClanInfoView", AttachableClanInfo,
          {Factory, Caches, Configs, Badges, Flags, Requestors, Factory, Wireframe})
CV_SCREEN(CreateAttachableSearchClanViewController, "AttachableSearchClanView", AttachableSearchClan,
          {Factory, Configs, Caches, Requestors, Badges})
CV_SCREEN(CreateClanWarsViewController, "ClanWarsView", ClanWars,
          {Wireframe, Factory, Caches, Requestors, Configs, Flags, Leagues, Badges, Lootboxes})
CV_SCREEN(CreateClanWarsRewardsViewController, "ClanWarsRewardsView", ClanWarsRewards, {Caches, Configs, Badges, Lootboxes})
CV_SCREEN(CreateAttachableClanWarsHistoryViewController, "AttachableClanWarsHistoryView", AttachableClanWarsHistory,
          {Factory, Badges, Caches, Configs})
CV_SCREEN(CreateGameplayViewController, "GameplayView", Gameplay,
          {Wireframe, Factory, Caches, Requestors, Configs, Aircraft, Consumables, Flags, Lootboxes, Leagues, Decals,
           PaintJobs, Match})
CV_SCREEN(CreateShipProgressionViewController, "ShipProgressionView", ShipProgression, {})
CV_SCREEN(CreateMatchEndViewController, "MatchEndView", MatchEnd, {Factory})
CV_SCREEN(CreateScoreTableViewController, "ScoreTableView", ScoreTable, {})
CV_SCREEN(CreateRespawnViewController, "RespawnView", Respawn, {})
CV_SCREEN(CreatePingViewController, "PingView", Ping, {})
CV_SCREEN(CreateDebugViewController, "DebugView", Debug, {})
CV_SCREEN(CreateFullMapViewController, "FullMapView", FullMap, {})
CV_SCREEN(CreateTutorialViewController, "GameplayView", Tutorial,
          {Wireframe, App, Factory, Caches, Requestors, Configs, Aircraft, Consumables})
CV_SCREEN(CreateTutorialOverlayViewController, "TutorialOverlayView", TutorialOverlay, {})
CV_SCREEN(CreateTutorialEndViewController, "TutorialEndView", TutorialEnd, {})
CV_SCREEN(CreateTutorialObjectiveViewController, "TutorialObjectiveView", TutorialObjective, {})
CV_SCREEN(CreateTutorialSpeedWarningViewController, "TutorialSpeedWarningView", TutorialSpeedWarning, {})
CV_SCREEN(CreateTutorialMoveUpIndicatorViewController, "TutorialMoveUpIndicatorView", TutorialMoveUpIndicator, {})
CV_SCREEN(CreateTutorialSkipButtonViewController, "TutorialSkipButtonView", TutorialSkipButton, {})
CV_SCREEN(CreateFadeScreenViewController, "FadeScreenView", FadeScreen, {})

#undef CV_SCREEN

ViewControllerPtr ViewControllerFactory::CreateLootboxOpeningViewController(LootboxModel* boxModel) {
  Collaborators args = With({Kind::Consumables});
  args.push_back({"boxModel", boxModel});
  return Make("CreateLootboxOpeningViewController", "LootboxOpeningView", makers_.LootboxOpening, std::move(args),
              boxModel);
}

ViewControllerPtr ViewControllerFactory::CreatePlayerProfileViewController(const std::string& playerId) {
  using enum Kind;
  // The id comes first in this screen's order, so the shared collaborators are appended behind it.
  // The entry holds its own std::string, and is read back with Argument<std::string>.
  Collaborators args{{"playerId", playerId}};
  for (auto& c : With({Wireframe, Factory, Caches, Configs, Flags, Aircraft, Requestors, Leagues, Badges, PaintJobs,
                       Decals}))
    args.push_back(std::move(c));
  // The template arguments are spelled out because playerId alone would be deduced as std::string,
  // which conflicts with the const std::string& of the slot. The maker gets a reference to the
  // caller's string and must copy it to keep it beyond the call.
  return Make<ViewController, const std::string&>("CreatePlayerProfileViewController", "PlayerProfileView",
                                                  makers_.PlayerProfile, std::move(args), playerId);
}

ViewControllerPtr ViewControllerFactory::CreateLeaderboardViewController(LeaderboardType initialTab) {
  using enum Kind;
  Collaborators args = With({Wireframe, Factory, Caches, Configs, Flags, Leagues});
  // Stored with its enum type, so a lookup has to ask for LeaderboardType; asking for an int would
  // return 0 whatever the tab is.
  args.push_back({"initialTab", initialTab});
  return Make("CreateLeaderboardViewController", "LeaderboardView", makers_.Leaderboard, std::move(args), initialTab);
}

ViewControllerPtr ViewControllerFactory::CreateClanViewController(MetagameClan* clan) {
  using enum Kind;
  // The clan sits between the flags and the leagues, so the list is built in three steps and
  // Leagues is added alone through Of.
  Collaborators args = With({Wireframe, Factory, Caches, Configs, Flags});
  args.push_back({"clan", clan});
  args.push_back(Of(Leagues));
  return Make("CreateClanViewController", "ClanView", makers_.Clan, std::move(args), clan);
}

ViewControllerPtr ViewControllerFactory::CreateClanBadgeCreationViewController(ClanBadgeInfo* clanBadge) {
  // Only the badge catalogue is shared state here; the badge being edited follows as a raw pointer
  // that may be null, as nothing here reads it.
  Collaborators args = With({Kind::Badges});
  args.push_back({"clanBadge", clanBadge});
  return Make("CreateClanBadgeCreationViewController", "ClanBadgeCreationView", makers_.ClanBadgeCreation,
              std::move(args), clanBadge);
}

ViewControllerPtr ViewControllerFactory::CreateDeathLogViewController(TeamComponent* teamComponent) {
  // No factory field is passed on, so this works the same before and after Inject.
  return Make("CreateDeathLogViewController", "DeathLogView", makers_.DeathLog,
              Collaborators{{"teamComponent", teamComponent}}, teamComponent);
}

ViewControllerPtr ViewControllerFactory::CreateTimerViewController(std::int32_t totalMatchPlayers) {
  // The count is kept as std::int32_t in the list. With 12 players,
  // Argument<std::int32_t>("totalMatchPlayers") gives 12, while asking for a 64-bit integer gives
  // 0.
  return Make("CreateTimerViewController", "TimerView", makers_.Timer,
              Collaborators{{"totalMatchPlayers", totalMatchPlayers}}, totalMatchPlayers);
}

ViewControllerPtr ViewControllerFactory::CreateOnboardingInfoViewController(const std::string& title,
                                                                           const std::vector<std::string>& messages,
                                                                           float delay) {
  // Spelled out for the same reason as in the player profile: title and messages would otherwise
  // be deduced by value and not match the slot. The list holds copies of both, while a maker
  // receives references that are only sure to last for this call.
  return Make<ViewController, const std::string&, const std::vector<std::string>&, float>(
      "CreateOnboardingInfoViewController", "OnboardingInfoView", makers_.OnboardingInfo,
      Collaborators{{"title", title}, {"messages", messages}, {"delay", delay}}, title, messages, delay);
}

std::shared_ptr<RatingViewController> ViewControllerFactory::CreateRatingViewController() {
  if (const auto* view = Template<RatingView>("CreateRatingViewController", "RatingView"))
    return std::make_shared<RatingViewController>(view);
  return nullptr;
}

// Follows the rating popup: a null result means that the template lookup failed and was logged.
std::shared_ptr<RankUpViewController> ViewControllerFactory::CreateRankUpViewController() {
  if (const auto* view = Template<RankUpView>("CreateRankUpViewController", "RankUpView"))
    return std::make_shared<RankUpViewController>(view);
  return nullptr;
}

std::shared_ptr<ToggleOptionPopupViewController> ViewControllerFactory::CreateToggleOptionPopupViewController(
    const std::string& popupTitle, const std::vector<std::string>& optionTitles, int selectedOptionIndex,
    std::function<void(const ToggleOptionPopup::ChooseOptionInfo&)> onChooseOption) {
  // The view is checked before the popup is built, so on failure onChooseOption is dropped without
  // being called.
  const auto* view = Template<ToggleOptionPopupView>("CreateToggleOptionPopupViewController", "ToggleOptionPopupView");
  if (!view) return nullptr;
  auto popup = std::make_shared<ToggleOptionPopupViewController>(view);
  // The content is set before the popup is handed out, so the caller only has to present it. The
  // selected index is passed on as given, without a comparison with the number of titles.
  popup->SetupView({popupTitle, optionTitles, selectedOptionIndex, std::move(onChooseOption)});
  return popup;
}

std::shared_ptr<ButtonOptionPopupViewController> ViewControllerFactory::CreateButtonOptionPopupViewController(
    const std::string& popupTitle, const std::vector<std::string>& optionTitles,
    const std::vector<std::string>& redOptions, int selectedOptionIndex,
    std::function<void(const ButtonOptionPopup::ChooseOptionInfo&)> onChooseOption) {
  // Works as the toggle popup does, with the red options as one more list. The braces fill the
  // setup data by position, so the order of the values matters.
  const auto* view = Template<ButtonOptionPopupView>("CreateButtonOptionPopupViewController", "ButtonOptionPopupView");
  if (!view) return nullptr;
  auto popup = std::make_shared<ButtonOptionPopupViewController>(view);
  popup->SetupView({popupTitle, optionTitles, redOptions, selectedOptionIndex, std::move(onChooseOption)});
  return popup;
}

namespace {

// Used for titles and button labels. The span only refers to the caller's arguments, so their
// array has to stay alive until the call returns.
std::string Upper(const std::string& key, std::span<const FormatArg> args = {}) {
  return LocalizationService::Localize(key, LocalizationPreprocess::AllUpperCase, args);
}
// Used for message bodies, which keep the case of the localised text.
std::string Plain(const std::string& key, std::span<const FormatArg> args = {}) {
  return LocalizationService::Localize(key, LocalizationPreprocess::None, args);
}
// The currency arguments of the purchase messages: icon, colour, amount.
std::array<FormatArg, 3> CurrencyArgs(const std::string& currencyType, std::int64_t amount) {
  // The position of each value matters, as the messages receive them as a list. For "hard" and 250
  // the result is the icon for "hard", "#67D3FF" and 250 as formatted text; any other currency
  // name, including "Hard", gets "#EBC732".
  return {FormatArg(TextUtils::GetCurrencyIcon(currencyType)), FormatArg(currencyType == "hard" ? "#67D3FF" : "#EBC732"),
          FormatArg(FormatUtils::FormatInteger(amount))};
}

}  // namespace

// Builds the popups with a single choice. The title and label are always localisation keys, while
// messageIsKey tells whether the message is one. The action belongs to the button and close to
// leaving the popup another way, so a caller wanting the same effect passes its callback twice.
std::shared_ptr<IGenericPopupViewController> ViewControllerFactory::OneButtonPopup(
    const char* title, const std::string& message, bool messageIsKey, GenericPopupButtonColor color, const char* label,
    std::function<void()> action, std::function<void()> close) {
  auto popup = CreateGenericPopupViewController();
  // Resolved in the order title, message, label.
  std::string titleText = Upper(title);
  // Separate variables settle the order of the lookups, since C++ does not fix the order in which
  // the arguments of one call are evaluated. The label follows in a later statement.
  std::string messageText = messageIsKey ? Plain(message) : message;
  GenericPopupStyle style(std::move(titleText), std::move(messageText));
  popup->SetupSingleButton(style, GenericPopupButtonData(color, Upper(label), std::move(action)), std::move(close));
  return popup;
}

// Unlike OneButtonPopup, this takes finished texts, so callers localise them first, with their
// format arguments. The left button is always white and declines; the right one confirms in the
// given colour.
std::shared_ptr<IGenericPopupViewController> ViewControllerFactory::TwoButtonPopup(
    const std::string& title, const std::string& message, const std::string& leftLabel,
    GenericPopupButtonColor rightColor, const std::string& rightLabel, std::function<void()> onConfirm,
    std::function<void()> onDecline) {
  auto popup = CreateGenericPopupViewController();
  // onDecline serves both the left button and the close action, so closing the popup counts as
  // declining. It is passed without std::move both times, because moving it for one use could
  // leave the other with an empty function.
  popup->SetupTwoButtons(GenericPopupStyle(title, message),
                         GenericPopupButtonData(GenericPopupButtonColor::White, leftLabel, onDecline),
                         GenericPopupButtonData(rightColor, rightLabel, std::move(onConfirm)), onDecline);
  return popup;
}

// The retry is both the button's action and the close action, so dismissing the popup retries as
// well. The callback is passed twice and therefore not moved.
std::shared_ptr<IGenericPopupViewController> ViewControllerFactory::CreateNetworkFailPopup(std::function<void()> onRetry) {
  return OneButtonPopup("failedToConnectTitle", "failedToConnectMessage", true, GenericPopupButtonColor::Yellow,
                        "tryAgain", onRetry, onRetry);
}

// Closing reconnects just as the button does.
std::shared_ptr<IGenericPopupViewController> ViewControllerFactory::CreateDisconnectedPopup(
    std::function<void()> onReconnect) {
  return OneButtonPopup("disconnectedTitle", "disconnectedMessage", true, GenericPopupButtonColor::Yellow, "reconnect",
                        onReconnect, onReconnect);
}

// Differs from CreateDisconnectedPopup only in the message and the "ok" label; both ways out still
// call onReconnect.
std::shared_ptr<IGenericPopupViewController> ViewControllerFactory::CreateDisconnectedFromMatchPopup(
    std::function<void()> onReconnect) {
  return OneButtonPopup("disconnectedTitle", "disconnectedMessage2", true, GenericPopupButtonColor::Yellow, "ok",
                        onReconnect, onReconnect);
}

std::shared_ptr<IGenericPopupViewController> ViewControllerFactory::CreateMaintenancePopup(std::function<void()> onRetry) {
  // Shares the retry label and behaviour of the network popup; only the title and message keys
  // differ.
  return OneButtonPopup("maintenanceTitle", "maintenanceMessage", true, GenericPopupButtonColor::Yellow, "tryAgain",
                        onRetry, onRetry);
}

std::shared_ptr<IGenericPopupViewController> ViewControllerFactory::CreateForceUpdatePopup(std::function<void()> onUpdate) {
  // The callback has a single use here, so it can be moved. The null close action is what sets
  // this popup apart from the retry popups, where closing runs the callback.
  return OneButtonPopup("forceUpdateTitle", "forceUpdateMessage", true, GenericPopupButtonColor::Green, "update",
                        std::move(onUpdate), nullptr);
}

std::shared_ptr<IGenericPopupViewController> ViewControllerFactory::CreateServerErrorPopup(std::function<void()> onRetry) {
  // Closing retries too, as with the network failure.
  return OneButtonPopup("serverErrorTitle", "serverErrorMessage", true, GenericPopupButtonColor::Yellow, "tryAgain",
                        onRetry, onRetry);
}

std::shared_ptr<IGenericPopupViewController> ViewControllerFactory::CreatePurchaseResultPopup(const std::string& message) {
  // The close action is an empty lambda and not null: null stands for no close action, as in the
  // forced update, while this popup may be closed with nothing further happening.
  return OneButtonPopup("store", message, false, GenericPopupButtonColor::Yellow, "ok", [] {}, [] {});
}

// The item name goes into the title and the price into the message. For "hard" and 250, the
// message receives the icon, "#67D3FF" and the formatted 250. The purchase itself is left to
// onConfirm.
std::shared_ptr<IGenericPopupViewController> ViewControllerFactory::CreateConfirmPurchasePopup(
    const std::string& itemName, const std::string& currencyType, std::int64_t currencyAmount,
    std::function<void()> onConfirm, std::function<void()> onDecline) {
  const FormatArg titleArgs[] = {FormatArg(itemName)};
  std::string title = Upper("confirmPurchaseTitle", titleArgs);
  // Kept in a named variable because Plain takes a span that refers to this array.
  const auto args = CurrencyArgs(currencyType, currencyAmount);
  std::string message = Plain("confirmPurchaseMessage", args);
  std::string cancel = Upper("cancel");
  std::string confirm = Upper("confirm");
  return TwoButtonPopup(title, message, cancel, GenericPopupButtonColor::Green, confirm, std::move(onConfirm),
                        std::move(onDecline));
}

// Uses the same currency arguments as the purchase confirmation, but the right button is yellow
// and labelled as the store. Going there is up to the caller's onConfirm; nothing is opened here.
std::shared_ptr<IGenericPopupViewController> ViewControllerFactory::CreateNotEnoughCurrencyPopup(
    const std::string& currencyType, std::int64_t currencyAmount, std::function<void()> onConfirm,
    std::function<void()> onDecline) {
  std::string title = Upper("notEnoughCurrencyTitle");
  const auto args = CurrencyArgs(currencyType, currencyAmount);
  std::string message = Plain("notEnoughCurrencyMessage", args);
  std::string cancel = Upper("cancel");
  // The label is composed before TwoButtonPopup, which takes texts as they are. The icon is joined
  // outside the localised string, so the translation of "store" needs no placeholder for it.
  std::string store = TextUtils::GetIconMesh(TextUtils::IconStore, false) + " " + Upper("store");
  return TwoButtonPopup(title, message, cancel, GenericPopupButtonColor::Yellow, store, std::move(onConfirm),
                        std::move(onDecline));
}

// The clan confirmations: a red confirm over a message naming the clan or the member.
std::shared_ptr<IGenericPopupViewController> ViewControllerFactory::ConfirmClanActionPopup(
    const char* titleKey, const char* messageKey, const std::string& name, std::function<void()> onConfirm,
    std::function<void()> onDecline) {
  // The title is resolved without arguments; only the message receives the name.
  std::string title = Upper(titleKey);
  const FormatArg args[] = {FormatArg(name)};
  std::string message = Plain(messageKey, args);
  std::string cancel = Upper("cancel");
  std::string confirm = Upper("confirm");
  return TwoButtonPopup(title, message, cancel, GenericPopupButtonColor::Red, confirm, std::move(onConfirm),
                        std::move(onDecline));
}

// The clan's name fills the message; onConfirm has to do the leaving.
std::shared_ptr<IGenericPopupViewController> ViewControllerFactory::CreateConfirmLeaveClanPopup(
    const std::string& clanName, std::function<void()> onConfirm, std::function<void()> onDecline) {
  return ConfirmClanActionPopup("confirmLeaveClanTitle", "confirmLeaveClanMessage", clanName, std::move(onConfirm),
                                std::move(onDecline));
}

// Passes the member's name where the leave popup passes the clan's.
std::shared_ptr<IGenericPopupViewController> ViewControllerFactory::CreateConfirmKickMemberPopup(
    const std::string& playerName, std::function<void()> onConfirm, std::function<void()> onDecline) {
  return ConfirmClanActionPopup("confirmKickMemberTitle", "confirmKickMemberMessage", playerName,
                                std::move(onConfirm), std::move(onDecline));
}

const std::vector<std::string>& ViewControllerFactory::TemplateNames() {
  static const std::vector<std::string> names{
      "HangarView", "BattleView", "MatchmakingView", "LootboxInventoryView", "LootboxPopupView", "LootboxOpeningView",
      "StoreView", "AircraftStoreView", "UpgradeStoreView", "InventoryView", "FuelDetailsView", "CustomizationView",
      "PlayerProfileView", "SettingsView", "ChangeNameView", "ChangeFlagView", "LeaderboardView", "RanksView",
      "LeagueProgressionView", "LeagueChangeView", "QuestsView", "JoinClanView", "SearchClanView", "PlayerClanView",
      "ClanView", "CreateClanView", "ClanBadgeCreationView", "AttachableClanInfoView", "AttachableSearchClanView",
      "ClanWarsView", "ClanWarsRewardsView", "AttachableClanWarsHistoryView", "ChatView", "GameplayView",
      "ShipProgressionView", "DeathLogView", "TimerView", "MatchEndView", "ScoreTableView", "RespawnView", "PingView",
      "DebugView", "FullMapView", "TutorialOverlayView", "TutorialEndView", "TutorialObjectiveView",
      "TutorialSpeedWarningView", "TutorialMoveUpIndicatorView", "TutorialSkipButtonView", "FadeScreenView",
      "OnboardingInfoView", "QuickMessageView", "RatingView", "RankUpView", "ToggleOptionPopupView",
      "ButtonOptionPopupView"};
  return names;
}

// Has to run after the folders have registered their own templates, which are then left untouched,
// and before ViewBundle::FromTemplates, which skips unregistered names. A second run adds nothing,
// as the names are registered by then. Such a bare view satisfies a lookup by name, but not a
// Template call that asks for a more specific view class.
void ViewControllerFactory::RegisterStandInTemplates() {
  for (const std::string& name : TemplateNames())
    if (!Templates::IsRegistered(name)) RegisterViewTemplate<StandInView>(name, nullptr);
}

}  // namespace cv
