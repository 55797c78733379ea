/*
 * Takes a logged-in session through matchmaking and turns the push into the data a match needs.
 * The cached configuration is checked before queueing, so no search starts without it. Requestor
 * callbacks store either a push or a failure text, and the session's frame loop runs until one is
 * set or time runs out.
 */
#include "tools/headless_match.h"

#include <optional>

#include "shell/config/remote_config.h"
#include "match_found.pb.h"
#include "metagame/account/metagame_account.h"
#include "metagame/account/metagame_caches.h"
#include "metagame/account/metagame_configuration_client.h"
#include "metagame/requestors/metagame_matchmaking_requestor.h"

namespace cv {

HeadlessLoginOutcome FindMatchOnline(HeadlessSession& session, HeadlessMatch& found,
                                     const std::function<void(const std::string&)>& print) {
  print("LOGIN " + session.loginLine);
  // The cast gives null for another kind of configuration object, which then ends in the same
  // failure as an absent document.
  auto* configuration = dynamic_cast<MetagameConfigurationClient*>(&session.account.Configuration());
  const std::optional<std::string> document = configuration ? configuration->ReadCached(kGameConfigName) : std::nullopt;
  if (!document) return {1, "failed config: no \"corvantis\" document was loaded at login"};

  // The session owns the client; the requestor only borrows it.
  MetagameMatchmakingRequestor matchmaking(std::shared_ptr<IMetagameClient>(&session.client, [](IMetagameClient*) {}),
                                           session.caches.Consumables);
  std::optional<protos::MatchFoundPush> push;
  std::optional<std::string> failure;
  // Both handlers are attached before FindMatch, so an early answer is not missed.
  matchmaking.OnMatchFindSuccess.Add([&](const protos::MatchFoundPush& p) { push = p; });
  matchmaking.OnMatchFindFail.Add([&](const std::string&) { failure = "the backend ended the search"; });
  // Being queued only prints a line; the wait goes on until a push or a failure arrives.
  matchmaking.FindMatch([&] { print("MATCHMAKING queued"); },
                        [&](const std::string& code, const MetagameMetadata&) { failure = "findMatch " + code; });
  if (!session.pumpUntil([&] { return push || failure; })) return {1, "failed matchmaking: no match in time"};
  // A push wins if both were set during the same frame.
  if (!push) return {1, "failed matchmaking: " + *failure};

  // The caller's object is written only from here on, so every failure return leaves it untouched.
  found.matchData.matchType = MatchType::Online;
  found.matchData.matchInfo = push->matchinfo();
  found.matchData.matchId = push->matchid();
  found.matchData.host = push->host();
  found.matchData.port = push->port();
  found.playerId = session.playerId;
  found.config = *document;
  return {0, "MATCHMAKING found " + push->matchid() + " at " + push->host() + ":" + std::to_string(push->port()) +
                 ", " + std::to_string(push->matchinfo().players_size()) + " players"};
}

}  // namespace cv
