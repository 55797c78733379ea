/*
 * Carries the player's clan actions to the backend and keeps the clan and player caches in step
 * with them. Creating, joining, approving and fetching the player's own clan write the clan cache
 * from the answer, while editing, denying, leaving, kicking, promoting and demoting change it
 * before the request goes out. Apart from requests, a pushed clan status can put the player into a
 * clan or take them out of it, and only that path also moves the chat client into or out of the
 * clan's room. The push subscription starts in the constructor and is dropped while the
 * application is paused.
 */
#include "metagame/requestors/metagame_clan_requestor.h"

#include <exception>

#include "shell/log/logger.h"
#include "app/model/game_data.h"
#include "approve_clan_member_application.pb.h"
#include "base.pb.h"
#include "cancel_join_clan.pb.h"
#include "change_clan_score.pb.h"
#include "clan.pb.h"
#include "create_clan.pb.h"
#include "demote_clan_member.pb.h"
#include "deny_clan_member_application.pb.h"
#include "get_clan.pb.h"
#include "join_clan.pb.h"
#include "kick_member.pb.h"
#include "metagame/cache/metagame_clan_cache.h"
#include "metagame/cache/metagame_player_cache.h"
#include "metagame/client/backend_routes.h"
#include "metagame/data/economy_data.h"
#include "platform/text/utf16.h"
#include "promote_clan_member.pb.h"
#include "search_clan.pb.h"
#include "update_clan.pb.h"

namespace cv {

namespace {

// Keeps the backend's order; an empty answer gives an empty list.
std::vector<MetagameClan> Clans(const google::protobuf::RepeatedPtrField<protos::Clan>& clans) {
  std::vector<MetagameClan> out;
  for (const protos::Clan& clan : clans) out.push_back(MetagameClanCache::FromMessage(clan));
  return out;
}

// Looks for the player among the members the message lists, so a clan sent without members counts
// as one the player is not in.
bool IsMember(const protos::Clan& clan, const std::string& playerId) {
  for (const protos::ClanMember& member : clan.members())
    if (member.playerid() == playerId) return true;
  return false;
}

}  // namespace

MetagameClanRequestor::MetagameClanRequestor(std::shared_ptr<IMetagameClient> client,
                                             std::shared_ptr<MetagameClanCache> clan,
                                             std::shared_ptr<MetagamePlayerCache> player,
                                             const RemoteConfigCollection& config,
                                             std::shared_ptr<IChatClient> chatClient)
    : MetagameRequestor(std::move(client)),
      clan_(std::move(clan)),
      player_(std::move(player)),
      config_(config),
      chatClient_(std::move(chatClient)) {
  // Comes last because the push handler uses both caches and the chat client, and the base must
  // already hold the client to listen on.
  SubscribeToClanUpdateRoute();
}

protos::ClanBadge MetagameClanRequestor::BadgeMessage(const ClanBadgeInfo& badge) {
  protos::ClanBadge message;
  message.set_shape(badge.Shape);
  message.set_shapecolor(badge.ShapeColor);
  message.set_symbol(badge.Symbol);
  return message;
}

// The checks run in a fixed order (product, empty name, name length, currency, rank) and the first
// to fail reports its code, with nothing sent and no cache touched. Currency is taken and the clan
// cached only once the backend has answered with the new clan.
void MetagameClanRequestor::CreateClan(const std::string& name, const std::string& description,
                                       const std::string& language, bool autoJoin, bool allowApplication,
                                       const std::string& tag, const ClanBadgeInfo& badge, RequestorSuccess success,
                                       RequestorFailure failure) {
  // A catalogue that is not there and a catalogue without the product end in the same failure,
  // because without a price the currency check below cannot be made.
  const PurchasableData* products = config_.Purchasables();
  const Product* product = products ? products->GetProductById(CreateClanProduct) : nullptr;
  if (!product) {
    Logger::Error("[MetagameClanRequestor] The catalogue has no product {0}: no clan can be created",
                  CreateClanProduct);
    return Fail(failure, NoSuchProduct);
  }
  if (name.empty()) return Fail(failure, EmptyName);
  // Counted in UTF-16 units, not in the bytes of the string: four emoji from beyond the basic
  // plane take 16 bytes in UTF-8 but count as 8 here.
  const std::size_t length = Utf16Length(name);
  // Both limits are inclusive, so a name of exactly the minimum or maximum length passes. They
  // travel with the failure so that the caller can show them.
  if (length < static_cast<std::size_t>(MinClanNameLength) || length > static_cast<std::size_t>(MaxClanNameLength))
    return Fail(failure, NameLength,
                MetagameMetadata{{"minSize", std::int64_t{MinClanNameLength}},
                                 {"maxSize", std::int64_t{MaxClanNameLength}}});
  if (!player_->CanPurchase(*product)) return Fail(failure, NotEnoughCurrency);
  const ClanData* clans = config_.Clans();
  // Without clan settings the required rank index is 0.
  if (!player_->HasEnoughRank(clans ? clans->CreateClanConfig().MinRankIndex : 0)) return Fail(failure, RankTooLow);

  // The amount the check priced, at the player's tier.
  const Price price = product->Price;
  // Worked out now and captured by the answer's handler, so a tier that changes while the request
  // is out does not alter what is deducted.
  const std::int64_t cost = price.Value(player_->Tier());

  protos::CreateClanArgs request;
  request.set_name(name);
  request.set_description(description);
  request.set_language(language);
  request.set_autojoin(autoJoin);
  request.set_allowapplication(allowApplication);
  *request.mutable_badge() = BadgeMessage(badge);
  request.set_tag(tag);
  Send<protos::CreateClanResponse>(
      BackendRoutes::ClanCreateClan, request,
      [this, price, cost, success = std::move(success)](protos::CreateClanResponse response) {
        // Hard currency is looked at first and only one balance is ever charged. With a cost of
        // 500 and a hard price, the hard balance changes by -500 and the soft one stays as it is;
        // a price with neither takes nothing.
        if (price.Hard > 0) player_->AddHardCurrency(-cost);
        else if (price.Soft > 0) player_->AddSoftCurrency(-cost);
        player_->UpdateClanId(response.clan().id());
        clan_->UpdateCache(&response.clan());
        Succeed(success);
      },
      std::move(failure));
}

void MetagameClanRequestor::EditClan(const std::string& name, const std::string& description,
                                     const std::string& language, bool autoJoin, bool allowApplication,
                                     const ClanBadgeInfo& badge, RequestorSuccess success, RequestorFailure failure) {
  // Stops before the cache is touched, so an empty name leaves the cached clan as it was.
  if (name.empty()) return Fail(failure, EmptyName);
  const protos::ClanBadge badgeMessage = BadgeMessage(badge);
  // The cache shows the edit at once, with the same badge message that goes into the request. The
  // handler below therefore has no use for the clan in the answer.
  clan_->UpdateCache(name, description, language, autoJoin, allowApplication, badgeMessage);
  protos::UpdateClanArgs request;
  request.set_name(name);
  request.set_description(description);
  request.set_language(language);
  request.set_autojoin(autoJoin);
  request.set_allowapplication(allowApplication);
  *request.mutable_badge() = badgeMessage;
  Send<protos::UpdateClanResponse>(
      BackendRoutes::ClanUpdateClan, request,
      [success = std::move(success)](protos::UpdateClanResponse) { Succeed(success); }, std::move(failure));
}

void MetagameClanRequestor::GetClan(const std::string& clanId, ClanSuccess success, RequestorFailure failure) {
  protos::GetClanArgs request;
  request.set_clanid(clanId);
  Send<protos::GetClanResponse>(
      BackendRoutes::ClanGetClan, request,
      [this, success = std::move(success)](protos::GetClanResponse response) {
        // Only the player's own clan is cached; a clan without an id is no one's.
        if (!response.clan().id().empty() && response.clan().id() == player_->ClanId())
          clan_->UpdateCache(&response.clan());
        // The caller gets the fetched clan whether or not it was cached, so other players' clans
        // can be viewed without replacing the player's own.
        if (success) success(MetagameClanCache::FromMessage(response.clan()));
      },
      std::move(failure));
}

void MetagameClanRequestor::SearchClan(const std::string& input, const std::string& privacyFilter,
                                       const std::string& languageFilter, ClansSuccess success,
                                       RequestorFailure failure) {
  protos::SearchClanArgs request;
  request.set_input(input);
  request.set_privacyfilter(privacyFilter);
  request.set_languagefilter(languageFilter);
  Send<protos::SearchClanResponse>(
      BackendRoutes::ClanSearchClan, request,
      [success = std::move(success)](protos::SearchClanResponse response) {
        // Results go straight to the caller and are not cached, unlike suggestions.
        if (success) success(Clans(response.clans()));
      },
      std::move(failure));
}

void MetagameClanRequestor::GetClanSuggestions(ClansSuccess success, RequestorFailure failure) {
  Send<protos::SearchClanResponse>(
      BackendRoutes::ClanGetClanSuggestions, protos::Response(),
      [this, success = std::move(success)](protos::SearchClanResponse response) {
        // Cached even when no callback was given, so the suggestions can be read from the cache
        // later.
        clan_->UpdateSuggestionsCache(response.clans());
        // Hands out the cache's list, not the raw answer, so the caller sees just what later
        // readers of the cache will see. The update above must come first.
        if (success) success(clan_->ClanSuggestions());
      },
      std::move(failure));
}

void MetagameClanRequestor::JoinClan(const std::string& clanId, const std::string& message,
                                     std::function<void(ClanJoinResult)> success, RequestorFailure failure) {
  protos::JoinClanArgs request;
  request.set_clanid(clanId);
  request.set_message(message);
  Send<protos::JoinClanResponse>(
      BackendRoutes::ClanJoinClan, request,
      [this, success = std::move(success)](protos::JoinClanResponse response) {
        clan_->UpdateCache(&response.clan());
        player_->UpdateClanId(response.clan().id());
        // Runs for every answer that arrives, so it is the two flags in the result, not the call
        // itself, that tell the caller how the join went.
        if (success)
          success(ClanJoinResult{response.success(), response.approved(),
                                 MetagameClanCache::FromMessage(response.clan())});
      },
      std::move(failure));
}

void MetagameClanRequestor::CancelJoinClan(const std::string& clanId, RequestorSuccess success,
                                           RequestorFailure failure) {
  // Neither cache is touched, before or after the answer.
  protos::CancelJoinClanArgs request;
  request.set_clanid(clanId);
  Send<protos::JoinClanResponse>(
      BackendRoutes::ClanCancelJoinClan, request,
      [success = std::move(success)](protos::JoinClanResponse) { Succeed(success); }, std::move(failure));
}

void MetagameClanRequestor::ApproveClanMemberApplication(const std::string& applicantPlayerId, ClanSuccess success,
                                                         RequestorFailure failure) {
  protos::ApproveClanMemberApplicationArgs request;
  request.set_applicantplayerid(applicantPlayerId);
  Send<protos::ApproveClanMemberApplicationResponse>(
      BackendRoutes::ClanApproveClanMemberApplication, request,
      [this, success = std::move(success)](protos::ApproveClanMemberApplicationResponse response) {
        // The cached clan is replaced by the one in the answer, so the member list changes only
        // after the backend has accepted the approval.
        clan_->UpdateCache(&response.clan());
        if (success) success(MetagameClanCache::FromMessage(response.clan()));
      },
      std::move(failure));
}

void MetagameClanRequestor::DenyClanMemberApplication(const std::string& applicantPlayerId, RequestorSuccess,
                                                      RequestorFailure failure) {
  clan_->UpdateCacheByDenyApplication(applicantPlayerId);
  protos::DenyClanMemberApplicationArgs request;
  request.set_applicantplayerid(applicantPlayerId);
  Send<protos::DenyClanMemberApplicationResponse>(
      BackendRoutes::ClanDenyClanMemberApplication, request, [](protos::DenyClanMemberApplicationResponse) {},
      std::move(failure));
}

void MetagameClanRequestor::LeaveClan(RequestorSuccess success, RequestorFailure failure) {
  // Both caches are emptied together before the request, so that the player's clan id and the
  // cached clan agree; code that reads them while the answer is out sees a player without a clan.
  clan_->ClearCache();
  player_->UpdateClanId("");
  SendWithoutMessage<protos::Response>(BackendRoutes::ClanLeaveClan, SucceedOnAnswer(std::move(success)),
                                       std::move(failure));
}

void MetagameClanRequestor::KickMember(const std::string& kickedPlayerId, RequestorSuccess success,
                                       RequestorFailure failure) {
  // The member leaves the cached clan before the backend answers, and the answer's content is not
  // used.
  clan_->UpdateCacheByKickMember(kickedPlayerId);
  protos::KickMemberArgs request;
  request.set_kickedplayerid(kickedPlayerId);
  Send<protos::KickMemberResponse>(
      BackendRoutes::ClanKickMember, request,
      [success = std::move(success)](protos::KickMemberResponse) { Succeed(success); }, std::move(failure));
}

void MetagameClanRequestor::PromoteMember(const std::string& memberPlayerId, RequestorSuccess success,
                                          RequestorFailure failure) {
  // The new role shows in the cache at once; the answer only triggers the callback.
  clan_->UpdateCacheByPromoteMember(memberPlayerId);
  protos::PromoteClanMemberArgs request;
  request.set_memberplayerid(memberPlayerId);
  Send<protos::PromoteClanMemberResponse>(
      BackendRoutes::ClanPromoteMember, request,
      [success = std::move(success)](protos::PromoteClanMemberResponse) { Succeed(success); }, std::move(failure));
}

void MetagameClanRequestor::DemoteMember(const std::string& memberPlayerId, RequestorSuccess success,
                                         RequestorFailure failure) {
  // Same order as a promotion: cache first, then the request.
  clan_->UpdateCacheByDemoteMember(memberPlayerId);
  protos::DemoteClanMemberArgs request;
  request.set_memberplayerid(memberPlayerId);
  Send<protos::DemoteClanMemberResponse>(
      BackendRoutes::ClanDemoteMember, request,
      [success = std::move(success)](protos::DemoteClanMemberResponse) { Succeed(success); }, std::move(failure));
}

void MetagameClanRequestor::ChangeScore(std::int32_t score, RequestorSuccess success, RequestorFailure failure) {
  protos::ChangeClanScoreArgs request;
  // Taken from the cache at the time of the call, so the score goes to the clan cached at that
  // moment. The cached clan itself is not changed here.
  request.set_clanid(clan_->ClanId());
  request.set_score(score);
  Send<protos::DemoteClanMemberResponse>(
      BackendRoutes::ClanChangeScore, request,
      [success = std::move(success)](protos::DemoteClanMemberResponse) { Succeed(success); }, std::move(failure));
}

void MetagameClanRequestor::SubscribeToClanUpdateRoute() {
  // pushHeld_ makes repeated calls harmless: the constructor and each resume call this, yet the
  // route is listened to once at most.
  if (!Client() || pushHeld_) return;
  pushHeld_ = true;
  Listen<protos::GetClanResponse>(ClanStatusUpdatePushRoute,
                                  [this](protos::GetClanResponse push) { OnClanStatusUpdate(push); });
}

void MetagameClanRequestor::UnsubscribeFromRoutes() {
  // Only a subscription that is held is given up, so a second pause in a row does nothing.
  if (!Client() || !pushHeld_) return;
  pushHeld_ = false;
  StopListening(ClanStatusUpdatePushRoute);
}

// Pausing, pausing again and resuming gives one StopListening and one new Listen, because
// pushHeld_ follows the state. Clan pushes are not listened for in between.
void MetagameClanRequestor::OnApplicationPause(bool pause) {
  if (pause) UnsubscribeFromRoutes();
  else SubscribeToClanUpdateRoute();
}

// Compares the pushed clan with the cached one. With a clan cached, a push for that clan either
// refreshes it or, when the player is no longer among its members, removes them; with none cached,
// a push that lists the player brings them in. Other pushes change nothing.
void MetagameClanRequestor::OnClanStatusUpdate(const protos::GetClanResponse& push) {
  const protos::Clan& clan = push.clan();
  // Without an id there is no clan to join and no room to name.
  if (clan.id().empty()) {
    Logger::Error("[MetagameClanRequestor] A clan status push without a clan id; dropped");
    return;
  }
  // Decided by the pushed member list, not by the cached clan id, since the push may be the first
  // news of a change.
  const bool member = IsMember(clan, player_->PlayerId());
  if (clan_->HasClan()) {
    // Another clan's state says nothing about the player's own.
    if (clan.id() != clan_->ClanId()) return;
    if (member) return clan_->UpdateCache(&clan);
    // Removed from the clan.
    clan_->UpdateCache(nullptr);
    // The player's id is cleared along with the clan cache, so the two do not disagree about
    // membership.
    player_->UpdateClanId("");
    // The id comes from the push because the clan cache has just been emptied and can no longer
    // name the room to leave.
    ChangeClanRoom(false, clan.id());
    return;
  }
  // A push about a clan the player is not in is no concern of a player without one.
  if (!member) return;
  // Accepted into the clan.
  clan_->UpdateCache(&clan);
  player_->UpdateClanId(clan.id());
  ChangeClanRoom(true, clan.id());
}

void MetagameClanRequestor::ChangeClanRoom(bool join, const std::string& clanId) {
  // The chat client is optional; without one the caches still follow the push and only the room is
  // skipped.
  if (!chatClient_) return;
  const std::string topic = ChatUtils::ParseTopicToString(ChatTopic::Clan, clanId);
  // A chat failure is logged and goes no further, so it cannot break the push handler, and the
  // cache changes made before this call stand.
  try {
    if (join) chatClient_->SubscribeToTopic(topic);
    else chatClient_->UnsubscribeToTopic(topic);
  } catch (const std::exception& e) {
    Logger::Error(e, "[MetagameClanRequestor] Could not {0} the clan room {1}", join ? "join" : "leave", topic);
  }
}

}  // namespace cv
