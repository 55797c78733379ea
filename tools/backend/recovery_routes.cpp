// Account recovery: a sign-in provider's account linked to a player, and
// that player recovered on another device. The local provider proves a
// user by a token only the backend's key makes; a provider it cannot check
// is refused.
#include "shell/log/logger.h"
#include "metagame/client/backend_routes.h"
#include "platform/core/secret.h"
#include "protos/associate_account_response.pb.h"
#include "protos/player_info_response.pb.h"
#include "tools/backend/game_backend.h"

namespace cv {

std::string GameBackend::LocalProviderToken(const std::string& key, const std::string& userId) {
  return HmacSha256Hex(key, userId);
}

void GameBackend::ServeRecovery() {
  Serve<protos::GetPlayerByProviderArgs>(BackendRoutes::AccountRecoveryGetPlayerByProvider,
                                         &GameBackend::GetPlayerByProvider);
  Serve<protos::AssociateAccountToPlayerArgs>(BackendRoutes::AccountRecoveryAssociateAccountToPlayer,
                                              &GameBackend::AssociateAccount);
}

std::optional<GameBackend::Refusal> GameBackend::CheckProvider(const std::string& provider, const std::string& userId,
                                                                const std::string& token) const {
  if (provider != kLocalProvider || options_.localProviderKey.empty())
    return Refusal{kForbiddenCode, "the provider " + QuotedForLog(provider) + " is not one this backend can check"};
  if (userId.empty() || userId.size() > 128) return Refusal{kBadRequestCode, "no provider user id"};
  if (!ConstantTimeEquals(token, LocalProviderToken(options_.localProviderKey, userId)))
    return Refusal{kBadCredentialsCode, "the provider's token is not valid"};
  return std::nullopt;
}

FrameworkReply GameBackend::AssociateAccount(const FrameworkRequest& request,
                                             const protos::AssociateAccountToPlayerArgs& args) {
  protos::AssociateAccountResponse response;
  return ChangePlayer(
      request, "associateAccountToPlayer " + QuotedForLog(args.providername()),
      [&](PlayerRecord& record, RecordsStore::Records& r) -> std::optional<Refusal> {
        if (auto refused = CheckProvider(args.providername(), args.provideruserid(), args.providerusertoken()))
          return refused;
        const std::string linked = r.LinkedPlayer(args.providername(), args.provideruserid());
        // A repeat finds the link made; a provider account serves one player.
        if (linked.empty()) r.Link(args.providername(), args.provideruserid(), record.id);
        else if (linked != record.id) return Refusal{kConflictCode, "that provider account recovers another player"};
        response.set_playerid(record.id);
        return std::nullopt;
      },
      [&](const PlayerRecord&) { return FrameworkReply::AnswerWith(response); });
}

FrameworkReply GameBackend::GetPlayerByProvider(const FrameworkRequest&,
                                                const protos::GetPlayerByProviderArgs& args) {
  if (auto refused = CheckProvider(args.providername(), args.provideruserid(), args.providerusertoken())) {
    Logger::Error("[GameBackend] getPlayerByProvider refused ({0}): {1}", refused->code, refused->message);
    return FrameworkReply::Error(refused->code, refused->message);
  }
  // A fresh token for this device. The old one stays valid until the new one
  // is first used: the player may decline the switch, or already play here.
  const std::string token = RandomHexToken();
  std::optional<PlayerRecord> recovered;
  std::optional<bool> linked;  // set once the links were read
  const bool committed = records_.Write([&](RecordsStore::Records& r) {
    recovered.reset();
    linked.reset();
    const std::string playerId = r.LinkedPlayer(args.providername(), args.provideruserid());
    linked = !playerId.empty();
    if (!*linked) return false;
    recovered = r.Player(playerId);
    if (!recovered) return false;
    r.SetPendingToken(playerId, Sha256Hex(token));
    return true;
  });
  if (linked && !*linked) {
    // Not an error: the device reads an answer naming no player as "link this
    // account to me", and an error on this queued route would cut its session.
    Say("getPlayerByProvider " + QuotedForLog(args.providername()) + ": linked to no player");
    return FrameworkReply::AnswerWith(protos::PlayerInfoResponse());
  }
  if (!linked) {
    Logger::Error("[GameBackend] getPlayerByProvider: the records could not be read");
    return FrameworkReply::Error(kStorageCode, "The recovery could not be read");
  }
  if (!recovered) {
    Logger::Error("[GameBackend] getPlayerByProvider: the player linked to that {0} account has no records",
                  QuotedForLog(args.providername()));
    return FrameworkReply::Error(kNotFoundCode, "The linked player has no records");
  }
  if (!committed) return FrameworkReply::Error(kStorageCode, "The recovery could not be stored");
  // This connection stays the player it logged in as: the device restarts as
  // the recovered one, and only if its player agrees to switch.
  protos::PlayerInfoResponse response;
  response.set_playerid(recovered->id);
  response.set_playeraccesstoken(token);
  response.set_additionalpayload(LoginSnapshot(*recovered));
  Say("getPlayerByProvider " + recovered->id);
  return FrameworkReply::AnswerWith(response);
}

}  // namespace cv
