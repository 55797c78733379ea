/*
 * Sends the player's own changes to the backend and keeps the local caches in step with them.
 * Name, flag and experience go into the player cache before the request leaves, so readers see
 * them at once; of these, only the name has an undo for a refusal. Onboarding runs the other way:
 * the cache is filled and marked dirty elsewhere, and OnTick uploads it through
 * UpdateOnboardingSteps. SwitchAccount touches no cache but writes the target account's
 * credentials, and GetProfile just hands back what it fetched.
 */
#include "metagame/requestors/metagame_player_requestor.h"

#include "shell/log/logger.h"
#include "change_flag.pb.h"
#include "change_name.pb.h"
#include "change_xp.pb.h"
#include "metagame/account/metagame_authentication_client.h"
#include "metagame/cache/metagame_clan_cache.h"
#include "metagame/cache/metagame_leaderboards_cache.h"
#include "metagame/cache/metagame_player_cache.h"
#include "metagame/client/backend_routes.h"
#include "profile.pb.h"
#include "switch_account.pb.h"
#include "update_onboarding.pb.h"

namespace cv {

MetagamePlayerRequestor::MetagamePlayerRequestor(std::shared_ptr<IMetagameClient> client, TickSystem* tickSystem,
                                                 std::shared_ptr<MetagamePlayerCache> player,
                                                 std::shared_ptr<MetagameClanCache> clan,
                                                 std::shared_ptr<MetagameLeaderboardsCache> leaderboards,
                                                 std::shared_ptr<IFilePersistency> credentials)
    : MetagameTickRequestor(std::move(client), tickSystem),
      player_(std::move(player)),
      clan_(std::move(clan)),
      leaderboards_(std::move(leaderboards)),
      credentials_(std::move(credentials)) {}

void MetagamePlayerRequestor::ChangeName(const std::string& name, RequestorSuccess success,
                                         RequestorFailure failure) {
  // Both values must be read before UpdatePlayerName, which replaces the name and counts one more
  // change. From Old with 1 change the cache goes to New with 2, and a refusal restores Old with
  // 1.
  const std::string oldName = player_->Name();
  const std::int32_t oldNameChanges = player_->NameChanges();
  player_->UpdatePlayerName(name);
  if (clan_->HasClan()) clan_->UpdatePlayerName(player_->PlayerId(), name);

  protos::ChangeNameArgs request;
  request.set_name(name);
  // A refusal takes back the name and the change it counted.
  auto undo = [player = player_, clan = clan_, oldName, oldNameChanges] {
    player->RestorePlayerName(oldName, oldNameChanges);
    // Membership is checked again because the player may have joined or left a clan while the
    // request was under way.
    if (clan->HasClan()) clan->UpdatePlayerName(player->PlayerId(), oldName);
  };
  Send<protos::Response>(BackendRoutes::PlayerChangeName, request, SucceedOnAnswer(std::move(success)),
                         std::move(failure), std::move(undo));
}

void MetagamePlayerRequestor::ChangeFlag(const std::string& countryCode, RequestorSuccess success,
                                         RequestorFailure failure) {
  // The flag has no undo: after a refusal the cache still holds the new country. The boards wait
  // for the accepted answer, since a fetch before it could still bring the old flag.
  player_->UpdatePlayerCountry(countryCode);
  protos::ChangeFlagArgs request;
  request.set_countrycode(countryCode);
  Send<protos::Response>(
      BackendRoutes::PlayerChangeFlag, request,
      [leaderboards = leaderboards_, success = std::move(success)](protos::Response) {
        // The boards show flags: fetch them again on the next tick.
        leaderboards->InvalidateLeaderboard(LeaderboardType::Global);
        leaderboards->InvalidateLeaderboard(LeaderboardType::Regional);
        Succeed(success);
      },
      std::move(failure));
}

void MetagamePlayerRequestor::ChangeXP(std::int64_t xp, RequestorSuccess success, RequestorFailure failure) {
  // The cache and the request get the same value, and a refusal leaves it in the cache.
  player_->UpdatePlayerXP(xp);
  protos::ChangeXPArgs request;
  request.set_xp(xp);
  Send<protos::Response>(BackendRoutes::PlayerChangeXP, request, SucceedOnAnswer(std::move(success)),
                         std::move(failure));
}

void MetagamePlayerRequestor::UpdateOnboardingSteps(RequestorSuccess success, RequestorFailure failure) {
  protos::UpdateOnboardingArgs request;
  // The whole map goes out, not just the changed steps, so a repeated upload also carries what was
  // finished since the last one.
  for (const auto& [step, value] : player_->Onboarding()) (*request.mutable_onboarding())[step] = value;
  Send<protos::Response>(BackendRoutes::PlayerUpdateOnboarding, request, SucceedOnAnswer(std::move(success)),
                         std::move(failure));
}

void MetagamePlayerRequestor::OnTick() {
  if (!player_->OnboardingDirty()) return;
  // Cleared before sending, so a step completed while the request is under way marks the cache
  // dirty again and gets its own upload. Clearing on the answer would wipe that mark.
  player_->SetOnboardingDirty(false);
  UpdateOnboardingSteps({},
                        [this](const std::string& code, const MetagameMetadata&) {
                          Logger::Error(
                              "[MetagamePlayerRequestor] The onboarding progress was not stored ({0}); sending it again",
                              code);
                          player_->SetOnboardingDirty(true);
                        });
}

void MetagamePlayerRequestor::SwitchAccount(const std::string& targetAccountPlayerId, RequestorSuccess success,
                                            RequestorFailure failure) {
  protos::SwitchAccountArgs request;
  request.set_playerid(targetAccountPlayerId);
  // The callbacks are copied, not moved: failure is needed both inside the answer handler, for a
  // missing token or a failed write, and by Send for a refused request.
  Send<protos::SwitchAccountResponse>(
      BackendRoutes::PlayerPreSwitchAccountStep, request,
      [credentials = credentials_, targetAccountPlayerId, success,
       failure](protos::SwitchAccountResponse response) {
        // Credentials without a token would lock the player out at the next login.
        if (response.token().empty()) {
          Logger::Error("[MetagamePlayerRequestor] The account switch came without a token; credentials kept");
          return Fail(failure, NoToken);
        }
        // A missing store is turned into a failed WriteResult, so the one check below covers it
        // and a failed write alike.
        WriteResult written =
            credentials ? MetagameAuthenticationClient::StoreCredentials(
                              *credentials, Player{targetAccountPlayerId, response.token()})
                        : WriteResult{"no credentials store"};
        if (!written.Ok()) {
          Logger::Error("[MetagamePlayerRequestor] Could not store the switched account's credentials: {0}",
                        written.error);
          return Fail(failure, CredentialsNotStored);
        }
        Succeed(success);
      },
      failure);
}

void MetagamePlayerRequestor::GetProfile(const std::string& playerId, std::function<void(MetagameProfile)> success,
                                         RequestorFailure failure) {
  protos::GetProfileArgs request;
  request.set_playerid(playerId);
  Send<protos::Profile>(
      BackendRoutes::PlayerGetProfile, request,
      [success = std::move(success)](protos::Profile profile) {
        // The callback may be empty, and calling an empty std::function throws.
        if (success) success(MetagameProfile(profile));
      },
      std::move(failure));
}

}  // namespace cv
