/*
 * Declares the names of the backend routes and the rows that describe them. The constants supply
 * the text, Requests and Pushes attach messages to that text, and FindRequest goes from text back
 * to a row. A new request route takes two edits that the compiler does not tie together: a
 * constant here and a row in the table behind Requests. A constant without its row still compiles,
 * but FindRequest then gives nullptr for it and CarriesNoMessage gives false. The row types hold
 * plain pointers and own nothing.
 */
#pragma once
// The client's contract with the backend: every request route with its
// request and answer messages and the path it takes, and every push route
// with its message. Requestors name routes only through these constants.
//
// A route is "<server type>.<handler>.<method>": requests go to the server
// type "metagame", pushes come from "client". The request column is a
// message, the empty message `Response` (routes without arguments), or no
// message at all (nullptr), which goes out as the JSON text null.
#include <string_view>
#include <vector>

namespace google::protobuf {
// A declaration is enough for the pointers below and keeps the protobuf headers out of files that
// include this one. Code that looks inside a descriptor has to include protobuf's own header.
class Descriptor;
}

namespace cv {

// Direct is the zero value, so a row written without a path would be Direct.
enum class RoutePath { Direct, Queue };  // Queue: the serial request queue

// An aggregate that the table fills by position, so moving or inserting a field means changing the
// rows as well.
struct BackendRoute {
  // In the table this points at a string literal, which lasts as long as the program; a row made
  // elsewhere must keep its text alive itself.
  const char* route;
  const google::protobuf::Descriptor* request;  // nullptr: no message at all
  // Set in each row of the request table, also where request is nullptr.
  const google::protobuf::Descriptor* answer;
  RoutePath path;
};

struct BackendPush {
  const char* route;
  const google::protobuf::Descriptor* message;
};

// Holds only static members, so it serves as a scope and needs no instance. The constants are C
// strings: == between two of them compares addresses, while FindRequest compares the text.
struct BackendRoutes {
  // Requests
  static constexpr const char* AuthenticationAuthenticate = "metagame.authenticationHandler.authenticate";
  static constexpr const char* AuthenticationCreateAccount = "metagame.authenticationHandler.createAccount";
  // Takes the queue, as do the two account recovery routes below; the other requests go direct.
  static constexpr const char* ConfigurationGetConfigs = "metagame.configurationHandler.getConfigs";
  static constexpr const char* AccountRecoveryGetPlayerByProvider = "metagame.accountRecoveryHandler.getPlayerByProvider";
  static constexpr const char* AccountRecoveryAssociateAccountToPlayer = "metagame.accountRecoveryHandler.associateAccountToPlayer";
  static constexpr const char* PlayerChangeName = "metagame.playerHandler.changeName";
  static constexpr const char* PlayerChangeFlag = "metagame.playerHandler.changeFlag";
  static constexpr const char* PlayerChangeXP = "metagame.playerHandler.changeXP";
  static constexpr const char* PlayerUpdateOnboarding = "metagame.playerHandler.updateOnboarding";
  static constexpr const char* PlayerPreSwitchAccountStep = "metagame.playerHandler.preSwitchAccountStep";
  static constexpr const char* PlayerGetProfile = "metagame.playerHandler.getProfile";
  static constexpr const char* AircraftSelectAircraft = "metagame.aircraftHandler.selectAircraft";
  static constexpr const char* PurchaseDirectPurchase = "metagame.purchaseHandler.directPurchase";
  static constexpr const char* PurchasePurchaseLootbox = "metagame.purchaseHandler.purchaseLootbox";
  static constexpr const char* PurchasePurchaseAircraft = "metagame.purchaseHandler.purchaseAircraft";
  static constexpr const char* PurchasePurchaseAircraftUpgrade = "metagame.purchaseHandler.purchaseAircraftUpgrade";
  // Has the same request and answer messages as purchaseAircraftUpgrade, so only the route tells
  // the two calls apart.
  static constexpr const char* PurchasePurchaseAircraftUpgradeSkipDeliveryTime = "metagame.purchaseHandler.purchaseAircraftUpgradeSkipDeliveryTime";
  static constexpr const char* PurchasePurchaseLootboxInstantOpen = "metagame.purchaseHandler.purchaseLootboxInstantOpen";
  static constexpr const char* PurchasePurchasePaintJob = "metagame.purchaseHandler.purchasePaintJob";
  static constexpr const char* PurchasePurchaseDecal = "metagame.purchaseHandler.purchaseDecal";
  static constexpr const char* PurchasePurchaseNameChange = "metagame.purchaseHandler.purchaseNameChange";
  static constexpr const char* LootboxGetLootboxes = "metagame.lootboxHandler.getLootboxes";
  static constexpr const char* LootboxStartLootboxDelivery = "metagame.lootboxHandler.startLootboxDelivery";
  static constexpr const char* LootboxClaimLootboxRewards = "metagame.lootboxHandler.claimLootboxRewards";
  static constexpr const char* DeliveryClaimAircraftUpgrade = "metagame.deliveryHandler.claimAircraftUpgrade";
  static constexpr const char* EnergyBuyRefill = "metagame.energyHandler.buyRefill";
  static constexpr const char* EnergyEmpty = "metagame.energyHandler.empty";
  static constexpr const char* EnergyDecreaseEnergy = "metagame.energyHandler.decreaseEnergy";
  // Answers with the FreeItem message that MetagameStoreCache::UpdateCache takes.
  static constexpr const char* FreeItemGet = "metagame.freeItemHandler.get";
  static constexpr const char* FreeItemClaim = "metagame.freeItemHandler.claim";
  // Goes out with no message at all, as leaveClan does, while the similar getLootboxes sends the
  // empty Response.
  static constexpr const char* ConsumableGetConsumables = "metagame.consumableHandler.getConsumables";
  static constexpr const char* ConsumableConsume = "metagame.consumableHandler.consume";
  static constexpr const char* DecalSelectDecal = "metagame.decalHandler.selectDecal";
  static constexpr const char* DecalDeselectDecal = "metagame.decalHandler.deselectDecal";
  static constexpr const char* PaintJobSelect = "metagame.paintJobHandler.select";
  static constexpr const char* PaintJobUnselect = "metagame.paintJobHandler.unselect";
  static constexpr const char* QuestsGetQuests = "metagame.questsHandler.getQuests";
  static constexpr const char* QuestsClaimQuest = "metagame.questsHandler.claimQuest";
  static constexpr const char* QuestsClaimQuestChest = "metagame.questsHandler.claimQuestChest";
  static constexpr const char* QuestsResetPlayerQuests = "metagame.questsHandler.resetPlayerQuests";
  static constexpr const char* QuestsSetQuestScore = "metagame.questsHandler.setQuestScore";
  static constexpr const char* LeaguesGetLeagueInfo = "metagame.leaguesHandler.getLeagueInfo";
  // The three leaderboard routes send the same empty request and get the same PlayerLeaderboard
  // message, from which the model of that name is built; the route alone says which board is
  // wanted.
  static constexpr const char* LeaderboardGetGlobalPlayerLeaderboard = "metagame.leaderboardHandler.getGlobalPlayerLeaderboard";
  static constexpr const char* LeaderboardGetRegionalPlayerLeaderboard = "metagame.leaderboardHandler.getRegionalPlayerLeaderboard";
  static constexpr const char* LeaderboardGetLeagueLeaderboard = "metagame.leaderboardHandler.getLeagueLeaderboard";
  static constexpr const char* MatchmakingFindMatch = "metagame.matchmakingHandler.findMatch";
  static constexpr const char* MatchmakingCancelMatchmaking = "metagame.matchmakingHandler.cancelMatchmaking";
  static constexpr const char* MatchmakingGetIPsPerRegion = "metagame.matchmakingHandler.getIPsPerRegion";
  static constexpr const char* ClanCreateClan = "metagame.clanHandler.createClan";
  static constexpr const char* ClanUpdateClan = "metagame.clanHandler.updateClan";
  static constexpr const char* ClanGetClan = "metagame.clanHandler.getClan";
  static constexpr const char* ClanSearchClan = "metagame.clanHandler.searchClan";
  // Answers with SearchClanResponse, as searchClan does, but sends the empty Response in place of
  // search arguments.
  static constexpr const char* ClanGetClanSuggestions = "metagame.clanHandler.getClanSuggestions";
  static constexpr const char* ClanJoinClan = "metagame.clanHandler.joinClan";
  static constexpr const char* ClanCancelJoinClan = "metagame.clanHandler.cancelJoinClan";
  static constexpr const char* ClanApproveClanMemberApplication = "metagame.clanHandler.approveClanMemberApplication";
  static constexpr const char* ClanDenyClanMemberApplication = "metagame.clanHandler.denyClanMemberApplication";
  static constexpr const char* ClanLeaveClan = "metagame.clanHandler.leaveClan";
  static constexpr const char* ClanKickMember = "metagame.clanHandler.kickMember";
  static constexpr const char* ClanPromoteMember = "metagame.clanHandler.promoteMember";
  static constexpr const char* ClanDemoteMember = "metagame.clanHandler.demoteMember";
  static constexpr const char* ClanChangeScore = "metagame.clanHandler.changeScore";
  static constexpr const char* ClanWarsGetInfo = "metagame.clanWarsHandler.getInfo";
  static constexpr const char* ClanWarsGetHistory = "metagame.clanWarsHandler.getHistory";
  static constexpr const char* ClanWarsClaimRewards = "metagame.clanWarsHandler.claimRewards";
  static constexpr const char* ClanWarsCreateClanWar = "metagame.clanWarsHandler.createClanWar";
  static constexpr const char* ClanWarsFinishClanWar = "metagame.clanWarsHandler.finishClanWar";
  // Pushes
  static constexpr const char* MatchmakingMatchFoundPush = "client.matchmakingHandler.matchFound";
  static constexpr const char* MatchmakingMatchErrorPush = "client.matchmakingHandler.matchError";
  static constexpr const char* QuestsQuestsProgressPush = "client.questsHandler.questsProgress";
  // Carries GetClanResponse, the message that also answers getClan.
  static constexpr const char* ClanClanStatusUpdatePush = "client.clanHandler.clanStatusUpdate";

  // Gives the same vector on each call, so a row's address may be kept between calls.
  static const std::vector<BackendRoute>& Requests();
  static const std::vector<BackendPush>& Pushes();
  static const BackendRoute* FindRequest(std::string_view route);
  // A request on this route goes out without a message.
  static bool CarriesNoMessage(std::string_view route);
};

}  // namespace cv
