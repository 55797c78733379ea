// The player's own routes through the device's player requestor on the
// game backend: after each answer or refusal the device's name, flag,
// experience and onboarding and the records' are compared.
#include <gtest/gtest.h>

#include "metagame/account/metagame_profile.h"
#include "metagame/client/backend_routes.h"
#include "tools/backend/testing/backend_routes_fixture.h"

namespace cv {
namespace {

using PlayerOperation = std::function<void(RequestorSuccess, RequestorFailure)>;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class PlayerRoutesTest : public BackendRoutesTest {};

TEST_F(PlayerRoutesTest, TheDevicesChangesReachTheRecordsAndARefusalLeavesBothAsTheyWere) {
  Pilot& pilot = NewPilot(0);
  const std::string firstName = pilot.player->Name();
  // The name is captured by value because the returned operation runs after this lambda has
  // returned, when its parameter is gone. The pilot is captured by reference and outlives the
  // table of steps.
  const auto rename = [&](const char* name) -> PlayerOperation {
    return [&, name](RequestorSuccess ok, RequestorFailure fail) { pilot.players->ChangeName(name, ok, fail); };
  };
  const auto flag = [&](const char* code) -> PlayerOperation {
    return [&, code](RequestorSuccess ok, RequestorFailure fail) { pilot.players->ChangeFlag(code, ok, fail); };
  };
  const auto step = [&](const char* name) -> PlayerOperation {
    // The step is marked on the device before sending, since UpdateOnboardingSteps takes no step
    // of its own and works from what the player object already holds.
    return [&, name](RequestorSuccess ok, RequestorFailure fail) {
      pilot.player->AddOnboardingStepCompleted(name);
      pilot.players->UpdateOnboardingSteps(ok, fail);
    };
  };
  // The rows run in order on one player, so each row's expected values include what the earlier
  // rows left: the count is 1 after "Ace", stays 1 through the repeat and the two refusals, and
  // becomes 2 with "Bee". The overlong name is 26 letters and 7 digits, 33 bytes, one above the
  // limit.
  const struct {
    const char* what;
    PlayerOperation operation;
    const char* code;
    const char* name;  // in the records and on the device after it
    std::int32_t nameChanges;
    const char* flag;  // in the records
  } steps[] = {
      {"a first free change", rename("Ace"), "", "Ace", 1, ""},
      // A repeat counts nowhere: the device does not send a change for it either.
      {"the same name again", rename("Ace"), "", "Ace", 1, ""},
      {"a name no player may take: the device takes it back", rename("A\x01"), "CV-400", "Ace", 1, ""},
      {"a name past 32 bytes", rename("abcdefghijklmnopqrstuvwxyz0123456"), "CV-400", "Ace", 1, ""},
      {"a second free change", rename("Bee"), "", "Bee", 2, ""},
      {"a flag", flag("DE"), "", "Bee", 2, "DE"},
      {"not a country code", flag("x';--"), "CV-400", "Bee", 2, "DE"},
      {"an onboarding step", step("IntroductionStep"), "", "Bee", 2, "DE"},
      {"the next step: the whole map again", step("ChangeNameStep"), "", "Bee", 2, "DE"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    // An empty code in a row stands for success.
    EXPECT_EQ(Call(s.operation), s.code);
    // Read again after each call, so the checks compare against what is stored now and not an
    // earlier copy.
    const PlayerRecord record = *backend->Record(pilot.id);
    EXPECT_EQ(record.name, s.name);
    EXPECT_EQ(pilot.player->Name(), s.name);
    EXPECT_EQ(record.nameChanges, s.nameChanges);
    EXPECT_EQ(pilot.player->NameChanges(), s.nameChanges);
    EXPECT_EQ(record.flagId, s.flag);
    // Whole maps are compared, so a step missing or added on either side fails, in the rows that
    // do not touch onboarding too.
    EXPECT_EQ(record.onboarding, pilot.player->Onboarding());
    EXPECT_EQ(pilot.player->HardCurrency(), record.hard);
  }
  // Shows that the final name differs from the one the pilot started with, so the renames really
  // changed something.
  EXPECT_NE(firstName, "Bee");
  EXPECT_EQ(backend->Record(pilot.id)->onboarding,
            (std::map<std::string, std::int32_t>{{"ChangeNameStep", 1}, {"IntroductionStep", 1}}));

  // Another device of the same player logs in to what the first one left.
  Pilot& again = Reconnect(pilot);
  // This device has made no change itself, so these values can only have come from the records
  // through its login.
  EXPECT_EQ(again.player->Name(), "Bee");
  EXPECT_EQ(again.player->NameChanges(), 2);
  EXPECT_EQ(again.player->CountryCode(), "DE");
  EXPECT_TRUE(again.player->HasCompletedOnboardingStep("ChangeNameStep"));
}

// Experience is the developer's: refused unless the backend runs with --cheats.
TEST_F(PlayerRoutesTest, ExperienceChangesOnlyOnABackendRunWithCheats) {
  struct Case {
    bool cheats;
    std::int64_t xp;
    std::string code;
    std::int64_t stored;
  };
  // The cases share one player and build on each other: 900 is stored, then -5 is refused for its
  // value and 2500 for the missing option, so the records still hold 900 after each.
  const Case cases[] = {{true, 900, "", 900}, {true, -5, "CV-400", 900}, {false, 2500, "CV-403", 900}};
  // Kept outside the loop because each case starts a backend anew, and the player made in the
  // first case has to be found again in the later ones.
  std::string id, token;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.xp) + (c.cheats ? " with cheats" : " without"));
    StartBackend(c.cheats);
    Pilot* pilot = nullptr;
    if (id.empty()) {
      pilot = &NewPilot(0);
      id = pilot->id;
      token = pilot->token;
    } else {
      // The id and the token are all that Reconnect is given to log in as the player from the
      // first case.
      Pilot known;
      known.id = id;
      known.token = token;
      pilot = &Reconnect(known);
    }
    EXPECT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) { pilot->players->ChangeXP(c.xp, ok, fail); }),
              c.code);
    EXPECT_EQ(backend->Record(id)->xp, c.stored);
    // A new login has to report the stored number as well, so a refused amount shows up neither in
    // the records nor on a device.
    EXPECT_EQ(LogIn(*pilot).playerxp(), c.stored);
  }
}

TEST_F(PlayerRoutesTest, AnyPlayersProfileAsTheRecordsHoldItAndNoSwitchToAnUnlinkedAccount) {
  Pilot& seen = NewPilot(700);
  Pilot& viewer = NewPilot(0);
  // Gives the player a flag and a chosen name first, so the comparison below covers values that
  // were set and not just those of a new account.
  ASSERT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) { seen.players->ChangeFlag("FR", ok, fail); }), "");
  ASSERT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) { seen.players->ChangeName("Skylark", ok, fail); }),
            "");

  struct Case {
    std::string of;
    std::string code;
  };
  // A player may ask for their own profile as well as another's. An unknown id and an empty one
  // both end as not found, since the route has no separate check for an empty id.
  for (const Case& c : {Case{seen.id, ""}, Case{viewer.id, ""}, Case{"p999", "CV-404"}, Case{"", "CV-404"}}) {
    SCOPED_TRACE(c.of);
    // Declared inside the loop so that a profile received in an earlier case cannot pass for this
    // one's.
    std::optional<MetagameProfile> profile;
    EXPECT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) {
                viewer.players->GetProfile(
                    c.of, [&, ok](MetagameProfile p) { profile = std::move(p), ok(); }, fail);
              }),
              c.code);
    // A refused request delivers no profile, so there is nothing further to compare.
    if (!c.code.empty()) continue;
    ASSERT_TRUE(profile);
    const PlayerRecord record = *backend->Record(c.of);
    EXPECT_EQ(profile->PlayerId, record.id);
    EXPECT_EQ(profile->PlayerName, record.name);
    EXPECT_EQ(profile->PlayerFlagId, record.flagId);
    EXPECT_EQ(profile->PlayerXp, record.xp);
    EXPECT_EQ(profile->LeagueIndex, record.leagueIndex);
    // Compares how many aircraft there are, not what each one holds.
    ASSERT_EQ(profile->Aircrafts.size(), record.aircraft.size());
  }

  // No account is linked to the viewer's: a switch to another is refused,
  // however often asked, and the other keeps its token.
  for (int attempt = 0; attempt < 2; ++attempt)
    EXPECT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) { viewer.players->SwitchAccount(seen.id, ok, fail); }),
              "CV-403");
  EXPECT_EQ(LogIn(seen).playername(), "Skylark");
}

}  // namespace
}  // namespace cv
