/*
 * Pairs each backend route with the protobuf descriptors of the messages it carries, and answers
 * lookups by route string. Two tables hold the data, one for requests and one for pushes; each is
 * filled on the first call of its accessor and not changed after that. The lookups build on one
 * another: CarriesNoMessage asks FindRequest, which walks the table from Requests, so a single row
 * decides both a route's messages and whether it sends one. Pushes takes no part in these lookups.
 * Callers get references and pointers into the static tables, not copies.
 */
#include "metagame/client/backend_routes.h"

#include "approve_clan_member_application.pb.h"
#include "base.pb.h"
#include "cancel_join_clan.pb.h"
#include "change_clan_score.pb.h"
#include "change_flag.pb.h"
#include "change_name.pb.h"
#include "change_xp.pb.h"
#include "claim_aircraft_upgrade.pb.h"
#include "claim_lootbox_rewards.pb.h"
#include "clan_war_info.pb.h"
#include "consume_consumables.pb.h"
#include "create_clan.pb.h"
#include "create_clan_war.pb.h"
#include "demote_clan_member.pb.h"
#include "deny_clan_member_application.pb.h"
#include "direct_purchase.pb.h"
#include "find_match.pb.h"
#include "free_item.pb.h"
#include "get_clan.pb.h"
#include "get_consumables.pb.h"
#include "get_league_info.pb.h"
#include "get_lootboxes.pb.h"
#include "ips_per_region.pb.h"
#include "join_clan.pb.h"
#include "kick_member.pb.h"
#include "leaderboard.pb.h"
#include "match_found.pb.h"
#include "profile.pb.h"
#include "promote_clan_member.pb.h"
#include "protos/associate_account_response.pb.h"
#include "protos/associate_account_to_player_args.pb.h"
#include "protos/authenticate_args.pb.h"
#include "protos/authenticate_response.pb.h"
#include "protos/create_account_args.pb.h"
#include "protos/create_account_response.pb.h"
#include "protos/get_configs_args.pb.h"
#include "protos/get_configs_response.pb.h"
#include "protos/get_player_by_provider_args.pb.h"
#include "protos/player_info_response.pb.h"
#include "purchase_aircraft.pb.h"
#include "purchase_aircraft_upgrade.pb.h"
#include "purchase_decal.pb.h"
#include "purchase_lootbox.pb.h"
#include "purchase_lootbox_instant_open.pb.h"
#include "purchase_paint_job.pb.h"
#include "quest.pb.h"
#include "search_clan.pb.h"
#include "select_aircraft.pb.h"
#include "select_decal.pb.h"
#include "select_paint_job.pb.h"
#include "start_lootbox_delivery.pb.h"
#include "switch_account.pb.h"
#include "update_clan.pb.h"
#include "update_onboarding.pb.h"

namespace cv {

namespace {
// Gives the descriptor of a generated message type without making an instance of the message. The
// type is checked when this compiles, so a misspelt message fails to build instead of leaving a
// null column. It needs full protobuf messages, since those generated for the lite runtime have no
// descriptor(). Protobuf owns the descriptor, so users of a row must not delete it.
template <typename T>
const google::protobuf::Descriptor* Describe() {
  // The common return type drops T, which lets rows for unrelated messages stand in one vector and
  // lets nullptr fill the same column.
  return T::descriptor();
}
}  // namespace

// Holds one row for each request constant in BackendRoutes, in the order the header declares them.
// That order only helps readers, as lookups compare the strings. The table is filled on the first
// call, not during static initialization, so it does not ask for the generated descriptors before
// then. The language runs that fill once, even when several threads make the first call together.
// No row is added later, so an address returned by FindRequest holds until the program's statics
// are destroyed.
const std::vector<BackendRoute>& BackendRoutes::Requests() {
  // Each row reads route, request, answer, path. Request and answer have the same pointer type, so
  // a row with the two swapped still compiles. The routes marked Queue are getConfigs,
  // getPlayerByProvider and associateAccountToPlayer; the rest go Direct. Two rows, getConsumables
  // and leaveClan, have nullptr as their request. That differs from Response: decreaseEnergy names
  // Response and so does carry a message, though an empty one. Messages may be shared, as
  // selectDecal and deselectDecal both take SelectDecalArgs, so a descriptor does not identify its
  // route.
  static const std::vector<BackendRoute> table = {
      {BackendRoutes::AuthenticationAuthenticate, Describe<protos::auth::AuthenticateArgs>(), Describe<protos::auth::AuthenticateResponse>(), RoutePath::Direct},
      {BackendRoutes::AuthenticationCreateAccount, Describe<protos::auth::CreateAccountArgs>(), Describe<protos::auth::CreateAccountResponse>(), RoutePath::Direct},
      {BackendRoutes::ConfigurationGetConfigs, Describe<protos::v1::GetConfigsArgs>(), Describe<protos::v1::GetConfigsResponse>(), RoutePath::Queue},
      {BackendRoutes::AccountRecoveryGetPlayerByProvider, Describe<protos::GetPlayerByProviderArgs>(), Describe<protos::PlayerInfoResponse>(), RoutePath::Queue},
      {BackendRoutes::AccountRecoveryAssociateAccountToPlayer, Describe<protos::AssociateAccountToPlayerArgs>(), Describe<protos::AssociateAccountResponse>(), RoutePath::Queue},
      {BackendRoutes::PlayerChangeName, Describe<protos::ChangeNameArgs>(), Describe<protos::Response>(), RoutePath::Direct},
      {BackendRoutes::PlayerChangeFlag, Describe<protos::ChangeFlagArgs>(), Describe<protos::Response>(), RoutePath::Direct},
      {BackendRoutes::PlayerChangeXP, Describe<protos::ChangeXPArgs>(), Describe<protos::Response>(), RoutePath::Direct},
      {BackendRoutes::PlayerUpdateOnboarding, Describe<protos::UpdateOnboardingArgs>(), Describe<protos::Response>(), RoutePath::Direct},
      {BackendRoutes::PlayerPreSwitchAccountStep, Describe<protos::SwitchAccountArgs>(), Describe<protos::SwitchAccountResponse>(), RoutePath::Direct},
      {BackendRoutes::PlayerGetProfile, Describe<protos::GetProfileArgs>(), Describe<protos::Profile>(), RoutePath::Direct},
      {BackendRoutes::AircraftSelectAircraft, Describe<protos::SelectAircraftArgs>(), Describe<protos::Response>(), RoutePath::Direct},
      {BackendRoutes::PurchaseDirectPurchase, Describe<protos::DirectPurchaseArgs>(), Describe<protos::Response>(), RoutePath::Direct},
      {BackendRoutes::PurchasePurchaseLootbox, Describe<protos::PurchaseLootboxArgs>(), Describe<protos::PurchaseLootboxResponse>(), RoutePath::Direct},
      {BackendRoutes::PurchasePurchaseAircraft, Describe<protos::PurchaseAircraftArgs>(), Describe<protos::PurchaseAircraftResponse>(), RoutePath::Direct},
      {BackendRoutes::PurchasePurchaseAircraftUpgrade, Describe<protos::PurchaseAircraftUpgradeArgs>(), Describe<protos::ClaimAircraftUpgradeResponse>(), RoutePath::Direct},
      {BackendRoutes::PurchasePurchaseAircraftUpgradeSkipDeliveryTime, Describe<protos::PurchaseAircraftUpgradeArgs>(), Describe<protos::ClaimAircraftUpgradeResponse>(), RoutePath::Direct},
      {BackendRoutes::PurchasePurchaseLootboxInstantOpen, Describe<protos::PurchaseLootboxInstantOpenArgs>(), Describe<protos::PurchaseLootboxInstantOpenResponse>(), RoutePath::Direct},
      {BackendRoutes::PurchasePurchasePaintJob, Describe<protos::PurchasePaintJobArgs>(), Describe<protos::PurchasePaintJobResponse>(), RoutePath::Direct},
      {BackendRoutes::PurchasePurchaseDecal, Describe<protos::PurchaseDecalArgs>(), Describe<protos::PurchaseDecalResponse>(), RoutePath::Direct},
      {BackendRoutes::PurchasePurchaseNameChange, Describe<protos::ChangeNameArgs>(), Describe<protos::Response>(), RoutePath::Direct},
      {BackendRoutes::LootboxGetLootboxes, Describe<protos::Response>(), Describe<protos::GetLootboxesResponse>(), RoutePath::Direct},
      {BackendRoutes::LootboxStartLootboxDelivery, Describe<protos::StartLootboxDeliveryArgs>(), Describe<protos::StartLootboxDeliveryResponse>(), RoutePath::Direct},
      {BackendRoutes::LootboxClaimLootboxRewards, Describe<protos::ClaimLootboxRewardsArgs>(), Describe<protos::ClaimLootboxRewardsResponse>(), RoutePath::Direct},
      {BackendRoutes::DeliveryClaimAircraftUpgrade, Describe<protos::ClaimAircraftUpgradeArgs>(), Describe<protos::ClaimAircraftUpgradeResponse>(), RoutePath::Direct},
      {BackendRoutes::EnergyBuyRefill, Describe<protos::Response>(), Describe<protos::Response>(), RoutePath::Direct},
      {BackendRoutes::EnergyEmpty, Describe<protos::Response>(), Describe<protos::Response>(), RoutePath::Direct},
      {BackendRoutes::EnergyDecreaseEnergy, Describe<protos::Response>(), Describe<protos::Response>(), RoutePath::Direct},
      {BackendRoutes::FreeItemGet, Describe<protos::Response>(), Describe<protos::FreeItem>(), RoutePath::Direct},
      {BackendRoutes::FreeItemClaim, Describe<protos::Response>(), Describe<protos::Response>(), RoutePath::Direct},
      {BackendRoutes::ConsumableGetConsumables, nullptr, Describe<protos::GetConsumablesResponse>(), RoutePath::Direct},
      {BackendRoutes::ConsumableConsume, Describe<protos::ConsumeConsumablesArgs>(), Describe<protos::Response>(), RoutePath::Direct},
      {BackendRoutes::DecalSelectDecal, Describe<protos::SelectDecalArgs>(), Describe<protos::Response>(), RoutePath::Direct},
      {BackendRoutes::DecalDeselectDecal, Describe<protos::SelectDecalArgs>(), Describe<protos::Response>(), RoutePath::Direct},
      {BackendRoutes::PaintJobSelect, Describe<protos::SelectPaintJobArgs>(), Describe<protos::Response>(), RoutePath::Direct},
      {BackendRoutes::PaintJobUnselect, Describe<protos::SelectPaintJobArgs>(), Describe<protos::Response>(), RoutePath::Direct},
      {BackendRoutes::QuestsGetQuests, Describe<protos::Response>(), Describe<protos::GetQuestsResponse>(), RoutePath::Direct},
      {BackendRoutes::QuestsClaimQuest, Describe<protos::ClaimQuestArgs>(), Describe<protos::ClaimQuestResponse>(), RoutePath::Direct},
      {BackendRoutes::QuestsClaimQuestChest, Describe<protos::Response>(), Describe<protos::ClaimQuestChestResponse>(), RoutePath::Direct},
      {BackendRoutes::QuestsResetPlayerQuests, Describe<protos::Response>(), Describe<protos::GetQuestsResponse>(), RoutePath::Direct},
      {BackendRoutes::QuestsSetQuestScore, Describe<protos::SetQuestScoreArgs>(), Describe<protos::GetQuestsResponse>(), RoutePath::Direct},
      {BackendRoutes::LeaguesGetLeagueInfo, Describe<protos::Response>(), Describe<protos::GetLeagueInfoResponse>(), RoutePath::Direct},
      {BackendRoutes::LeaderboardGetGlobalPlayerLeaderboard, Describe<protos::Response>(), Describe<protos::PlayerLeaderboard>(), RoutePath::Direct},
      {BackendRoutes::LeaderboardGetRegionalPlayerLeaderboard, Describe<protos::Response>(), Describe<protos::PlayerLeaderboard>(), RoutePath::Direct},
      {BackendRoutes::LeaderboardGetLeagueLeaderboard, Describe<protos::Response>(), Describe<protos::PlayerLeaderboard>(), RoutePath::Direct},
      {BackendRoutes::MatchmakingFindMatch, Describe<protos::FindMatchArgs>(), Describe<protos::Response>(), RoutePath::Direct},
      {BackendRoutes::MatchmakingCancelMatchmaking, Describe<protos::Response>(), Describe<protos::Response>(), RoutePath::Direct},
      {BackendRoutes::MatchmakingGetIPsPerRegion, Describe<protos::Response>(), Describe<protos::GetIPsPerRegionResponse>(), RoutePath::Direct},
      {BackendRoutes::ClanCreateClan, Describe<protos::CreateClanArgs>(), Describe<protos::CreateClanResponse>(), RoutePath::Direct},
      {BackendRoutes::ClanUpdateClan, Describe<protos::UpdateClanArgs>(), Describe<protos::UpdateClanResponse>(), RoutePath::Direct},
      {BackendRoutes::ClanGetClan, Describe<protos::GetClanArgs>(), Describe<protos::GetClanResponse>(), RoutePath::Direct},
      {BackendRoutes::ClanSearchClan, Describe<protos::SearchClanArgs>(), Describe<protos::SearchClanResponse>(), RoutePath::Direct},
      {BackendRoutes::ClanGetClanSuggestions, Describe<protos::Response>(), Describe<protos::SearchClanResponse>(), RoutePath::Direct},
      {BackendRoutes::ClanJoinClan, Describe<protos::JoinClanArgs>(), Describe<protos::JoinClanResponse>(), RoutePath::Direct},
      {BackendRoutes::ClanCancelJoinClan, Describe<protos::CancelJoinClanArgs>(), Describe<protos::JoinClanResponse>(), RoutePath::Direct},
      {BackendRoutes::ClanApproveClanMemberApplication, Describe<protos::ApproveClanMemberApplicationArgs>(), Describe<protos::ApproveClanMemberApplicationResponse>(), RoutePath::Direct},
      {BackendRoutes::ClanDenyClanMemberApplication, Describe<protos::DenyClanMemberApplicationArgs>(), Describe<protos::DenyClanMemberApplicationResponse>(), RoutePath::Direct},
      {BackendRoutes::ClanLeaveClan, nullptr, Describe<protos::Response>(), RoutePath::Direct},
      {BackendRoutes::ClanKickMember, Describe<protos::KickMemberArgs>(), Describe<protos::KickMemberResponse>(), RoutePath::Direct},
      {BackendRoutes::ClanPromoteMember, Describe<protos::PromoteClanMemberArgs>(), Describe<protos::PromoteClanMemberResponse>(), RoutePath::Direct},
      {BackendRoutes::ClanDemoteMember, Describe<protos::DemoteClanMemberArgs>(), Describe<protos::DemoteClanMemberResponse>(), RoutePath::Direct},
      {BackendRoutes::ClanChangeScore, Describe<protos::ChangeClanScoreArgs>(), Describe<protos::DemoteClanMemberResponse>(), RoutePath::Direct},
      {BackendRoutes::ClanWarsGetInfo, Describe<protos::Response>(), Describe<protos::ClanWarInfo>(), RoutePath::Direct},
      {BackendRoutes::ClanWarsGetHistory, Describe<protos::GetClanWarsHistoryArgs>(), Describe<protos::ClanWarsHistory>(), RoutePath::Direct},
      {BackendRoutes::ClanWarsClaimRewards, Describe<protos::GetClanWarsHistoryArgs>(), Describe<protos::ClanWarRewards>(), RoutePath::Direct},
      {BackendRoutes::ClanWarsCreateClanWar, Describe<protos::CreateClanWarArgs>(), Describe<protos::Response>(), RoutePath::Direct},
      {BackendRoutes::ClanWarsFinishClanWar, Describe<protos::GetClanWarsHistoryArgs>(), Describe<protos::Response>(), RoutePath::Direct},
  };
  // This must stay a reference to the static: with a vector returned by value, FindRequest would
  // hand out the address of a destroyed row.
  return table;
}

// A push needs no reply, so its row has one message and neither an answer nor a path. These routes
// stand in their own table, which FindRequest does not read: looking up
// client.matchmakingHandler.matchFound there gives nullptr, although the route is listed here.
const std::vector<BackendPush>& BackendRoutes::Pushes() {
  // Filled once on the first call, like the request table. No row leaves its message null, unlike
  // the request column there, so a reader of this table finds a descriptor in each.
  static const std::vector<BackendPush> table = {
      {BackendRoutes::MatchmakingMatchFoundPush, Describe<protos::MatchFoundPush>()},
      {BackendRoutes::MatchmakingMatchErrorPush, Describe<protos::MatchErrorPush>()},
      {BackendRoutes::QuestsQuestsProgressPush, Describe<protos::PlayerQuestsProgressPushResponse>()},
      {BackendRoutes::ClanClanStatusUpdatePush, Describe<protos::GetClanResponse>()},
  };
  return table;
}

// Finds the row of a request route, or gives nullptr when no row has exactly that text, so callers
// must check before reading it. The match covers the whole string and its case:
// metagame.clanHandler.getclan finds nothing, and neither does an empty view. If two rows had the
// same route, the first would win. The row belongs to the table and must not be deleted.
const BackendRoute* BackendRoutes::FindRequest(std::string_view route) {
  // The loop must bind by reference, because the address of the entry is returned; a copy would be
  // gone by then. The C string in the row is compared as a view, by characters and not by address,
  // so a route put together at run time matches too. An unknown route costs a full pass over the
  // table.
  for (const auto& entry : Requests())
    if (route == entry.route) return &entry;
  // Reached for push routes, for misspelt routes and for a request constant that has no row in the
  // table.
  return nullptr;
}

// Tells whether the route's request column is nullptr. leaveClan gives true; getClan, which takes
// GetClanArgs, gives false, and so does the free item's get, since the empty Response counts as a
// message. False does not prove that the route exists, because an unknown one gives false as well;
// a caller that must tell the two apart has to use FindRequest.
bool BackendRoutes::CarriesNoMessage(std::string_view route) {
  const BackendRoute* entry = FindRequest(route);
  // The test of entry has to come first, as && then skips the read of entry->request for an
  // unknown route. The answer column plays no part: getConsumables sends no message but still has
  // GetConsumablesResponse as its answer.
  return entry && entry->request == nullptr;
}

}  // namespace cv
