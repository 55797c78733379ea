// The player's own routes: name, flag, experience (development only),
// onboarding, and any player's profile.
#include <algorithm>
#include <cctype>

#include "shell/log/logger.h"
#include "base.pb.h"
#include "metagame/client/backend_routes.h"
#include "tools/backend/clan_routes.h"
#include "tools/backend/game_backend.h"

namespace cv {

namespace {

// The reply step for routes that return no data; it takes the record only to fit the call
// ChangePlayer makes.
FrameworkReply PlayerDone(const PlayerRecord&) { return FrameworkReply::AnswerWith(protos::Response()); }

// A country code: 2 to 8 letters, digits, "-" or "_".
bool IsFlagId(const std::string& code) {
  // The unsigned char parameter matters: std::isalnum is undefined for negative values, which a
  // plain char can hold for bytes above 0x7f.
  return code.size() >= 2 && code.size() <= 8 && std::all_of(code.begin(), code.end(), [](unsigned char c) {
           return std::isalnum(c) || c == '-' || c == '_';
         });
}

}  // namespace

// The limit of 32 is in bytes, so a UTF-8 name with multi-byte letters reaches it with fewer
// characters. Bytes from 0x80 up pass; of the rest only the control characters are refused.
bool GameBackend::IsPlayerName(const std::string& name) {
  if (name.empty() || name.size() > 32) return false;
  if (std::any_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; })) return false;
  // Spaces are allowed but not on their own: three spaces fail, while a space followed by "A"
  // passes.
  return std::any_of(name.begin(), name.end(), [](unsigned char c) { return c != ' '; });
}

// Pairs each route with its handler; the message type named in the template argument has to be the
// one the handler takes.
void GameBackend::ServePlayer() {
  Serve<protos::ChangeNameArgs>(BackendRoutes::PlayerChangeName, &GameBackend::ChangeName);
  Serve<protos::ChangeFlagArgs>(BackendRoutes::PlayerChangeFlag, &GameBackend::ChangeFlag);
  Serve<protos::ChangeXPArgs>(BackendRoutes::PlayerChangeXP, &GameBackend::ChangeXP);
  Serve<protos::UpdateOnboardingArgs>(BackendRoutes::PlayerUpdateOnboarding, &GameBackend::UpdateOnboarding);
  Serve<protos::SwitchAccountArgs>(BackendRoutes::PlayerPreSwitchAccountStep, &GameBackend::PreSwitchAccountStep);
  Serve<protos::GetProfileArgs>(BackendRoutes::PlayerGetProfile, &GameBackend::GetProfile);
}

// The lambda edits the record and returns nullopt to accept or a Refusal to decline. Each check
// that can refuse comes before the first write, so a declined change has touched neither the name,
// the count nor a balance.
FrameworkReply GameBackend::ChangeName(const FrameworkRequest& request, const protos::ChangeNameArgs& args) {
  return ChangePlayer(
      request, "changeName",
      [&](PlayerRecord& record, RecordsStore::Records&) -> std::optional<Refusal> {
        if (!IsPlayerName(args.name())) return Refusal{kBadRequestCode, "the name is not one a player may take"};
        // A repeat of the same name is done already: no change counted, nothing charged.
        if (args.name() == record.name) return std::nullopt;
        // Changes made at counts 0 to kFreeNameChanges - 1 are free; the one made at count
        // kFreeNameChanges is the first to be charged.
        if (record.nameChanges >= kFreeNameChanges) {
          const Product* product = store_->products.GetProductById("name.change");
          if (!product) return Refusal{kUnknownProductCode, "no product name.change"};
          // A positive hard price charges hard currency, anything else soft. The balance is a
          // reference into the record, so the check and the deduction below work on the same
          // field.
          const bool hard = product->Price.Hard > 0;
          const std::int64_t price = product->Price.Value(record.tier);
          std::int64_t& balance = hard ? record.hard : record.soft;
          // A balance equal to the price is enough: 50 held against a price of 50 passes and
          // leaves 0, against 51 it is refused.
          if (price > balance)
            return Refusal{kNotAffordableCode, "a name change costs " + std::to_string(price) + ", " +
                                                   std::to_string(balance) + " held"};
          // The floor of zero keeps a negative price from adding to the balance.
          balance -= std::max<std::int64_t>(price, 0);
        }
        record.name = args.name();
        ++record.nameChanges;
        return std::nullopt;
      },
      PlayerDone);
}

// Only the shape of the code is checked, not whether such a country exists: "DE" and "zz-9" both
// pass. The text comes from the device, so it is quoted before it goes into the log label.
FrameworkReply GameBackend::ChangeFlag(const FrameworkRequest& request, const protos::ChangeFlagArgs& args) {
  return ChangePlayer(
      request, "changeFlag " + QuotedForLog(args.countrycode()),
      [&](PlayerRecord& record, RecordsStore::Records&) -> std::optional<Refusal> {
        if (!IsFlagId(args.countrycode())) return Refusal{kBadRequestCode, "not a country code"};
        record.flagId = args.countrycode();
        return std::nullopt;
      },
      PlayerDone);
}

FrameworkReply GameBackend::ChangeXP(const FrameworkRequest& request, const protos::ChangeXPArgs& args) {
  return ChangePlayer(
      request, "changeXP " + std::to_string(args.xp()),
      [&](PlayerRecord& record, RecordsStore::Records&) -> std::optional<Refusal> {
        // The option is checked before the value, so without it even a negative amount is answered
        // as forbidden. The amount sent replaces the stored experience; it is not added to it.
        if (!options_.cheats) return Refusal{kForbiddenCode, "experience is set only on a backend run with --cheats"};
        if (args.xp() < 0) return Refusal{kBadRequestCode, "negative experience"};
        record.xp = args.xp();
        return std::nullopt;
      },
      PlayerDone);
}

FrameworkReply GameBackend::UpdateOnboarding(const FrameworkRequest& request, const protos::UpdateOnboardingArgs& args) {
  // Declared outside both lambdas because the change step fills it and the reply step reads it.
  std::map<std::string, std::vector<PlayerQuest>> advanced;
  return ChangePlayer(
      request, "updateOnboarding",
      [&](PlayerRecord& record, RecordsStore::Records&) -> std::optional<Refusal> {
        // Starting empty means that a change run more than once would not carry over a quest from
        // an earlier run.
        advanced.clear();
        // The device sends its whole map each time; steps it no longer names stay.
        if (args.onboarding_size() > 256) return Refusal{kBadRequestCode, "more onboarding steps than a game has"};
        // One empty name, or one over 64 bytes, refuses the request, with the same text for both.
        // The values are stored as sent.
        for (const auto& [step, value] : args.onboarding()) {
          if (step.empty() || step.size() > 64) return Refusal{kBadRequestCode, "an onboarding step without a name"};
          record.onboarding[step] = value;
        }
        // Called after the loop so that it sees the steps just stored. A quest that moved on is
        // filed under the player's id, which tells PushQuestsProgress whose it is.
        if (std::optional<PlayerQuest> quest = AdvanceTutorialQuest(record)) advanced[record.id] = {std::move(*quest)};
        return std::nullopt;
      },
      [&](const PlayerRecord& record) {
        PushQuestsProgress(advanced);
        return PlayerDone(record);
      });
}

FrameworkReply GameBackend::PreSwitchAccountStep(const FrameworkRequest& request, const protos::SwitchAccountArgs& args) {
  std::string playerId;
  {
    // The lock covers only the login lookup; the id is copied out so that the logging and the
    // answer run without it.
    std::lock_guard lock(mutex_);
    playerId = LoggedIn(request.connection);
  }
  if (playerId.empty()) return FrameworkReply::Error(kBadCredentialsCode, "Not logged in");
  // A token for another account would hand that account to whoever names it:
  // switching goes only to an account linked to this one, and none can be linked yet.
  Logger::Error("[GameBackend] preSwitchAccountStep of {0} to {1} refused: no account is linked to it", playerId,
                QuotedForLog(args.playerid()));
  return FrameworkReply::Error(kForbiddenCode, "No account is linked to this one");
}

FrameworkReply GameBackend::GetProfile(const FrameworkRequest& request, const protos::GetProfileArgs& args) {
  {
    // Being logged in is all that is asked: the profile may be any player's, not just the
    // caller's. The lock ends with this block, before the records are read.
    std::lock_guard lock(mutex_);
    if (LoggedIn(request.connection).empty()) return FrameworkReply::Error(kBadCredentialsCode, "Not logged in");
  }
  std::optional<PlayerRecord> record;
  // Two failures are kept apart: Read returning false is a storage error, while a successful read
  // that leaves the optional empty means there is no such player.
  if (!records_.Read([&](RecordsStore::Records& r) { record = r.Player(args.playerid()); }))
    return FrameworkReply::Error(kStorageCode, "The records could not be read");
  if (!record) {
    Logger::Error("[GameBackend] getProfile of unknown player {0}; refused", QuotedForLog(args.playerid()));
    return FrameworkReply::Error(kNotFoundCode, "No such player");
  }
  protos::Profile profile;
  // The message is filled field by field, so what other players can see is decided here; the soft
  // and hard balances are not among the fields set.
  profile.set_playerid(record->id);
  profile.set_playername(record->name);
  profile.set_playerflagid(record->flagId);
  profile.set_playerxp(record->xp);
  profile.set_wins(record->wins);
  profile.set_losses(record->losses);
  profile.set_createdatunix(record->createdAt);
  profile.set_leagueindex(record->leagueIndex);
  for (const OwnedAircraft& owned : record->aircraft) *profile.add_aircrafts() = AircraftMessage(*record, owned);
  // What others see: the decals and paint jobs it flies with.
  for (const OwnedDecal& owned : record->decals)
    if (owned.selected) {
      protos::Decal* decal = profile.add_decals();
      decal->set_id(owned.decalId);
      decal->set_aircraftid(owned.aircraftId);
      decal->set_selected(true);
    }
  for (const OwnedPaintJob& owned : record->paintJobs)
    if (owned.selected) {
      protos::PaintJob* paint = profile.add_paintjobs();
      paint->set_id(owned.paintJobId);
      paint->set_aircraftid(owned.aircraftId);
      paint->set_selected(true);
    }
  // For a player without a clan the field stays unset, which a reader can tell from a clan with
  // empty fields.
  if (std::optional<protos::Clan> clan = clans_->ClanOf(record->id)) *profile.mutable_clan() = std::move(*clan);
  return FrameworkReply::AnswerWith(profile);
}

}  // namespace cv
