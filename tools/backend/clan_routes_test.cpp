// The clan and clan-war routes of the game backend, on the project's data
// set: the client's own clan requestors over TLS on one side, the records
// read back on the other, with the backend's clock held by the test.
#include <gtest/gtest.h>


#include "app/model/in_memory_chat_client.h"
#include "app/services/analytics.h"
#include "app/testing/logged_console.h"
#include "authenticate.pb.h"
#include "change_xp.pb.h"
#include "clan_war_info.pb.h"
#include "create_account.pb.h"
#include "create_clan_war.pb.h"
#include "end_match.pb.h"
#include "find_match.pb.h"
#include "intermediate.pb.h"
#include "profile.pb.h"
#include "metagame/cache/metagame_clan_cache.h"
#include "metagame/cache/metagame_clan_wars_cache.h"
#include "metagame/cache/metagame_consumables_cache.h"
#include "metagame/cache/metagame_lootbox_cache.h"
#include "metagame/cache/metagame_player_cache.h"
#include "metagame/client/backend_routes.h"
#include "metagame/requestors/metagame_clan_requestor.h"
#include "metagame/requestors/metagame_clan_wars_requestor.h"
#include "metagame/requestors/metagame_reward_applier.h"
#include "metagame/testing/backend_test_fixture.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_certificates.h"
#include "protos/authenticate_args.pb.h"
#include "protos/authenticate_response.pb.h"
#include "protos/create_account_args.pb.h"
#include "protos/create_account_response.pb.h"
#include "shell/settings/env_player_prefs.h"
#include "shell/settings/prefs_store.h"
#include "tools/backend/testing/backend_routes_fixture.h"
#include "tools/backend/clan_routes.h"
#include "tools/backend/game_backend.h"
#include "tools/client_configs.h"

namespace cv {
namespace {

using namespace std::chrono_literals;

// The war times in these tests are offsets from this second, which is a midnight UTC: the daily
// 18:00 start is expected at kNewYear + 18 * 3600, and a war set for 01:00 at kNewYear + 3600.
constexpr std::int64_t kNewYear = kRoutesNewYear;
// This has to equal three clan prices: the pilot who founds three clans below, at 1000 each, is
// expected to end with exactly 0.
constexpr std::int64_t kStartingSoft = kRoutesStartingSoft;
constexpr std::int64_t kSecondRankXp = kRoutesSecondRankXp;
// The data set's clan.create at tier 1.
constexpr std::int64_t kClanPrice = 1000;

// The helpers turn the client's callback style into one returned string: empty when the request
// succeeded, otherwise the error code. A test can then state a success and a refusal in the same
// form, and read the records straight after.
class ClanRoutesTest : public BackendRoutesTest {
 protected:
  // The description and the badge are fixed by the helper, so a test that reads them back from the
  // records relies on the values here, such as the badge symbol "star". With `open` false the clan
  // takes applications instead of members.
  std::string Create(Pilot& pilot, const std::string& name, bool open = true, const std::string& tag = "TAG",
                     const std::string& language = "en") {
    return Call([&](RequestorSuccess ok, RequestorFailure fail) {
      pilot.clans->CreateClan(name, "About " + name, language, open, true, tag, ClanBadgeInfo{"shield", "40BEFF", "star"},
                              ok, fail);
    });
  }
  std::string Join(Pilot& pilot, const std::string& clanId, bool* approved = nullptr) {
    // The inner callback copies `ok`, because that is a parameter of this lambda and would be gone
    // if the answer came after the lambda had returned.
    return Call([&](RequestorSuccess ok, RequestorFailure fail) {
      pilot.clans->JoinClan(
          clanId, "",
          [ok, approved](ClanJoinResult result) {
            // An empty result from Join means either that the player is in the clan or that an
            // application was filed; only this flag tells the two apart. It is left untouched when
            // the request fails, so a caller must check the returned code first.
            if (approved) *approved = result.Approved;
            ok();
          },
          fail);
    });
  }

  // "player:role" of each member of the clan, by player id.
  std::vector<std::string> Members(const std::string& clanId) {
    // The order by player id is what lets callers compare whole vectors: the expected members have
    // to be listed in that same order, whatever their roles or the order in which they joined.
    return Column("SELECT player_id || ':' || role_index FROM clan_members WHERE clan_id = ? ORDER BY player_id",
                  {clanId});
  }
  // "id:role" for a pilot.
  static std::string At(const Pilot& pilot, int role) { return pilot.id + ":" + std::to_string(role); }
};

// What the clan rules name, as the device reads the data set: the price, the
// roles the rules count on, the filters the search knows, the chests of each league.
TEST_F(ClanRoutesTest, TheDataSetHoldsWhatTheClanRulesName) {
  // This one is an ASSERT because the next line dereferences the product; a missing one must stop
  // the test there.
  ASSERT_NE(configs.metagame.purchasableData.GetProductById(ClanRoutes::kCreateProduct), nullptr);
  EXPECT_GT(configs.metagame.purchasableData.GetProductById(ClanRoutes::kCreateProduct)->Price.Soft, 0);
  const ClanData& clans = config.clanData;
  // Strictly greater, since the constant is an index: index n names a role only when there are at
  // least n + 1 of them.
  ASSERT_GT(clans.Roles().size(), static_cast<std::size_t>(ClanData::viceCommanderRoleIndex));
  EXPECT_GT(clans.MaxMembers(), 1);
  EXPECT_NE(config.rankData.GetByIndex(clans.CreateClanConfig().MinRankIndex), nullptr);
  std::vector<std::string> privacy;
  for (const PrivacyConfig& filter : clans.PrivacyFilters()) privacy.push_back(filter.Name);
  // The comparison covers order as well as content, so a reordered or added filter in the data set
  // fails here, not only a missing one.
  EXPECT_EQ(privacy, (std::vector<std::string>{"open", "request", "all"}));
  EXPECT_FALSE(clans.Languages().empty());
  // The reward levels are read from the raw document, while the leagues in the loop come from the
  // parsed config. A league added to one without the other is caught by the `contains` check.
  const Json wars = Json::parse(document)["ClanWars"];
  for (const auto& [league, entry] : config.clanWarsData.Leagues()) {
    ASSERT_TRUE(wars["RewardLevels"].contains(league)) << league;
    const std::string quality = wars["RewardLevels"][league].get<std::string>();
    // Spelled as the lootbox catalogue keys it: the device opens the claimed chests by it.
    const LootboxQualityConfig* chest = nullptr;
    // A lookup that throws leaves `chest` null, so the next check fails too, and the loop still
    // goes on to the other leagues.
    EXPECT_NO_THROW(chest = configs.metagame.lootboxData.GetQualityConfig(quality)) << quality;
    EXPECT_NE(chest, nullptr) << quality;
    // The claim route finds its chest in this kind of table by the war's reward level, and refuses
    // the claim when the level is missing and there are chests to give.
    EXPECT_NE(configs.metagame.lootboxData.RemoteConfig().Qualities.Find(quality), nullptr) << quality;
  }
  // A clan with no league yet is given the reward level of this one, so the data set must define
  // it.
  EXPECT_NE(config.clanWarsData.Leagues().Find(ClanWarsData::LeagueBronze), nullptr);
}

TEST_F(ClanRoutesTest, CreatingAClanChargesTheTierPriceOnceAndKeepsTheRules) {
  Pilot& founder = NewPilot();
  Pilot& rival = NewPilot();
  // The rival's clan must exist before the refusals run, as the last of them asks for the same
  // name in another case. It is also one of the two clans counted further down.
  ASSERT_EQ(Create(rival, "Kestrels"), "");

  // Each refusal leaves the player out of any clan and its balance whole; the
  // device's own checks are passed by what it believes, the backend's by the records.
  struct Case {
    // An empty `arrange` keeps the state the case before it left. The cases therefore depend on
    // their order: the first sets the founder's experience to 0, the second raises it again, and
    // those after it need that rank to reach the check they are about.
    const char* what;
    std::function<void()> arrange;
    std::string name, tag, language;
    std::string code;
  };
  const std::vector<Case> refusals = {
      {"a rank below the data set's",
       [&] {
         // The login answer is altered before it goes into the player cache, so the device
         // believes in the second rank while the records hold 0 experience. Without this the
         // device's own check could answer first, and the backend's would go untested.
         SetXp(founder, 0);
         protos::AuthenticateResponse believed = LogIn(founder);
         believed.set_playerxp(kSecondRankXp);
         founder.player->UpdateCache(believed);
       },
       "Falcons", "FAL", "en", "CV-RANK-000"},
      {"no tag", [&] { SetXp(founder, kSecondRankXp); }, "Falcons", "", "en", "CV-TAG-000"},
      {"a tag past three characters", {}, "Falcons", "FALC", "en", "CV-400"},
      {"a language the data set does not offer", {}, "Falcons", "FAL", "xx", "CV-400"},
      {"a name another clan holds, whatever its case", {}, "kESTRELS", "FAL", "en", "CV-409"},
  };
  for (const Case& c : refusals) {
    if (c.arrange) c.arrange();
    // The membership and the balance are read after each attempt, so a refusal that had already
    // charged the price or added the member would be caught at the case that caused it.
    EXPECT_EQ(Create(founder, c.name, true, c.tag, c.language), c.code) << c.what;
    EXPECT_TRUE(Column("SELECT clan_id FROM clan_members WHERE player_id = ?", {founder.id}).empty()) << c.what;
    EXPECT_EQ(Soft(founder.id), kStartingSoft) << c.what;
  }

  // The same founder now succeeds with the name and tag the refusals used, which shows that none
  // of them left the name taken.
  ASSERT_EQ(Create(founder, "Falcons", false, "FAL"), "");
  const std::string clanId = founder.clan->ClanId();
  ASSERT_FALSE(clanId.empty());
  // The clan id is held by two caches, the clan's and the player's, and both must follow the one
  // answer.
  EXPECT_EQ(founder.player->ClanId(), clanId);
  EXPECT_EQ(Soft(founder.id), kStartingSoft - kClanPrice);
  EXPECT_EQ(Members(clanId), std::vector<std::string>{At(founder, 3)});  // the highest of the data set's four roles
  // Joining the columns into one string checks them in a single comparison. The 0 is `auto_join`,
  // from the clan being created closed.
  EXPECT_EQ(Column("SELECT name || '/' || tag || '/' || language || '/' || auto_join || '/' || badge_symbol FROM clans"
                   " WHERE id = ?",
                   {clanId}),
            std::vector<std::string>{"Falcons/FAL/en/0/star"});
  ASSERT_NE(founder.clan->PlayerClan(), nullptr);
  EXPECT_TRUE(founder.clan->PlayerClan()->IsOwnerPlayer);

  // A repeat finds the player in its clan: nothing more is charged.
  EXPECT_EQ(Create(founder, "Falcons Two", true, "FA2"), "CV-409");
  EXPECT_EQ(Soft(founder.id), kStartingSoft - kClanPrice);
  // Kestrels and Falcons: the refused repeat added no third clan.
  EXPECT_EQ(Column("SELECT count(*) FROM clans"), std::vector<std::string>{"2"});

  // Past what the records hold, even when the device believes it can pay.
  Pilot& poor = NewPilot();
  // Each round must leave before the next, since a player already in a clan is refused with
  // CV-409. Three rounds at 1000 each bring the balance to 0, and leaving gives nothing back.
  for (const char* name : {"Owls", "Herons", "Swifts"}) {
    ASSERT_EQ(Create(poor, name), "") << name;
    ASSERT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) { poor.clans->LeaveClan(ok, fail); }), "");
  }
  ASSERT_EQ(Soft(poor.id), 0);
  // Only the device's balance is raised, to 10000. Its own check then lets the request through,
  // and the refusal has to come from the records, which still hold 0.
  poor.player->AddSoftCurrency(10 * kClanPrice);
  EXPECT_EQ(Create(poor, "Swallows"), "CV-CURR-000");
  EXPECT_EQ(Soft(poor.id), 0);
  // The last one out took each clan with it.
  EXPECT_EQ(Column("SELECT count(*) FROM clans"), std::vector<std::string>{"2"});

  // The next login shows the clan.
  const protos::AuthenticateResponse login = LogIn(founder);
  // The clan is read from a fresh login answer, so it comes from the backend and not from what the
  // founder's caches already held.
  EXPECT_EQ(login.clanid(), clanId);
  EXPECT_TRUE(login.clan().hasclan());
  EXPECT_EQ(login.clan().members_size(), 1);
}

TEST_F(ClanRoutesTest, AnOpenClanTakesAPlayerAtOnceAndAClosedOneTakesApplications) {
  Pilot& open = NewPilot();
  Pilot& closed = NewPilot();
  Pilot& joiner = NewPilot(0);
  Pilot& applicant = NewPilot(0);
  Pilot& other = NewPilot(0);
  ASSERT_EQ(Create(open, "Open Skies", true, "OPN"), "");
  ASSERT_EQ(Create(closed, "Night Owls", false, "OWL"), "");
  const std::string openId = open.clan->ClanId(), closedId = closed.clan->ClanId();

  // It starts as the opposite of what is expected, so that a true below can only have been written
  // by the answer.
  bool approved = false;
  ASSERT_EQ(Join(joiner, openId, &approved), "");
  EXPECT_TRUE(approved);
  EXPECT_EQ(joiner.player->ClanId(), openId);
  // The clan's founder was made before the joiner, so its id comes first in the list.
  EXPECT_EQ(Members(openId), (std::vector<std::string>{At(open, 3), At(joiner, 0)}));
  // The member already in it hears of the newcomer.
  EXPECT_TRUE(Pump([&] { return open.clan->PlayerClan() && open.clan->PlayerClan()->MembershipCount == 2; }));
  // A repeat is answered as the first; another clan is refused while in one.
  EXPECT_EQ(Join(joiner, openId, &approved), "");
  // The joiner is in Open Skies, so this is a conflict and files no application either; the check
  // for CV-404 further down counts on that.
  EXPECT_EQ(Join(joiner, closedId), "CV-409");
  EXPECT_EQ(Members(openId).size(), 2u);

  ASSERT_EQ(Join(applicant, closedId, &approved), "");
  // The flag was left true by the joins above, so reading false here shows that this answer did
  // set it.
  EXPECT_FALSE(approved);
  EXPECT_FALSE(applicant.clan->HasClan());
  EXPECT_EQ(applicant.player->ClanId(), "");
  EXPECT_EQ(Join(applicant, closedId), "");  // one application a clan, however often asked
  EXPECT_EQ(Column("SELECT player_id FROM clan_applications WHERE clan_id = ?", {closedId}),
            std::vector<std::string>{applicant.id});
  // The commander did not ask for anything here, so the test has to pump until the news reaches
  // its cache. One application is expected although the applicant asked twice.
  EXPECT_TRUE(Pump([&] {
    return closed.clan->PlayerClan() && closed.clan->PlayerClan()->MembersApplications.size() == 1;
  }));

  // Cancelling removes the application itself, so a second cancel has nothing to find and is
  // answered with CV-404.
  ASSERT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) { applicant.clans->CancelJoinClan(closedId, ok, fail); }),
            "");
  EXPECT_TRUE(Column("SELECT player_id FROM clan_applications").empty());
  EXPECT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) { applicant.clans->CancelJoinClan(closedId, ok, fail); }),
            "CV-404");

  // Only a role above the lowest approves; the applicant hears it is in.
  ASSERT_EQ(Join(applicant, closedId), "");
  // The second application is kept waiting on purpose: it is what the lowest role is refused to
  // approve below, and what the commander then denies.
  ASSERT_EQ(Join(other, closedId), "");
  ASSERT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) {
              closed.clans->ApproveClanMemberApplication(applicant.id, [ok](MetagameClan) { ok(); }, fail);
            }),
            "");
  EXPECT_EQ(Members(closedId), (std::vector<std::string>{At(closed, 3), At(applicant, 0)}));
  // The applicant hears of the approval from the backend, not as an answer to a request of its
  // own, so its caches and chat calls may be read only once this has come true.
  EXPECT_TRUE(Pump([&] { return applicant.clan->HasClan(); }));
  EXPECT_EQ(applicant.player->ClanId(), closedId);
  EXPECT_EQ(applicant.chat->calls.back(), "Subscribe(" + ChatUtils::ParseTopicToString(ChatTopic::Clan, closedId) + ")");
  // Others see the clan on the new member's profile.
  protos::GetProfileArgs profileOf;
  profileOf.set_playerid(applicant.id);
  // Raw sends the bytes without a requestor and gives back the error code and the answer's body.
  // The body is parsed only when the code is empty.
  const auto [profileCode, profileBody] = Raw(other, BackendRoutes::PlayerGetProfile, profileOf.SerializeAsString());
  protos::Profile profile;
  ASSERT_TRUE(profileCode.empty() && profile.ParseFromString(profileBody)) << profileCode;
  EXPECT_EQ(profile.clan().id(), closedId);
  EXPECT_EQ(profile.clan().name(), "Night Owls");
  // The application of `other` does exist at this point, so the refusal can only be about the
  // applicant's role. Were it gone, this would not tell a role check from a missing application.
  EXPECT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) {
              applicant.clans->ApproveClanMemberApplication(other.id, [ok](MetagameClan) { ok(); }, fail);
            }),
            "CV-403");
  // The joiner never had an application here, as its attempt to join was refused while it was in
  // the other clan. Even the commander then gets CV-404.
  EXPECT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) {
              closed.clans->ApproveClanMemberApplication(joiner.id, [ok](MetagameClan) { ok(); }, fail);
            }),
            "CV-404");

  // A denial answers nothing to the device; the records lose the application.
  closed.clans->DenyClanMemberApplication(other.id, {}, {});
  // With both callbacks empty there is no answer to wait for, so the test polls the table until
  // the row is gone.
  EXPECT_TRUE(Pump([&] { return Column("SELECT player_id FROM clan_applications").empty(); }));
  EXPECT_FALSE(other.clan->HasClan());

  // Look-ups: any clan by id, its members as the records hold them.
  MetagameClan seen;
  // Looking at a clan must not make it the looker's own: the result goes only to the callback, and
  // the looker's clan cache is checked to be still empty afterwards.
  ASSERT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) {
              other.clans->GetClan(closedId, [&, ok](MetagameClan clan) { seen = clan, ok(); }, fail);
            }),
            "");
  EXPECT_EQ(seen.Name, "Night Owls");
  EXPECT_EQ(seen.MembershipCount, 2);
  EXPECT_FALSE(other.clan->HasClan());
  EXPECT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) {
              other.clans->GetClan("clan-999", [ok](MetagameClan) { ok(); }, fail);
            }),
            "CV-404");
}

TEST_F(ClanRoutesTest, RolesDecideWhoMayKickPromoteAndDemote) {
  Pilot& commander = NewPilot();
  Pilot& vice = NewPilot(0);
  Pilot& advisor = NewPilot(0);
  Pilot& member = NewPilot(0);
  ASSERT_EQ(Create(commander, "Red Arrows", true, "RED"), "");
  const std::string clanId = commander.clan->ClanId();
  for (Pilot* p : {&vice, &advisor, &member}) ASSERT_EQ(Join(*p, clanId), "");

  enum Act { Promote, Demote, Kick };
  // Each act goes through the requestor of the pilot who performs it, so the backend decides by
  // that pilot's role in the records at that moment.
  const auto act = [&](Pilot& by, Act what, const Pilot& on) {
    return Call([&](RequestorSuccess ok, RequestorFailure fail) {
      if (what == Promote) by.clans->PromoteMember(on.id, ok, fail);
      else if (what == Demote) by.clans->DemoteMember(on.id, ok, fail);
      else by.clans->KickMember(on.id, ok, fail);
    });
  };
  // The cases are one running story, not separate setups: each starts from the members the one
  // before left. The vice goes from role 0 to 1 to 2, and can then raise the advisor from 0 to 1,
  // but not to 2, which is its own role.
  struct Case {
    const char* what;
    Pilot& by;
    Act act;
    Pilot& on;
    std::string code;
    std::vector<std::string> after;  // the members, by player id
  };
  // Pilots were made in order, so their ids sort as commander, vice, advisor, member.
  const std::vector<Case> cases = {
      {"the highest role promotes anyone", commander, Promote, vice, "", {At(commander, 3), At(vice, 1), At(advisor, 0), At(member, 0)}},
      {"and again", commander, Promote, vice, "", {At(commander, 3), At(vice, 2), At(advisor, 0), At(member, 0)}},
      {"a vice-commander promotes two roles below", vice, Promote, advisor, "", {At(commander, 3), At(vice, 2), At(advisor, 1), At(member, 0)}},
      {"but not to its own role", vice, Promote, advisor, "CV-403", {At(commander, 3), At(vice, 2), At(advisor, 1), At(member, 0)}},
      {"an advisor manages no one", advisor, Kick, member, "CV-403", {At(commander, 3), At(vice, 2), At(advisor, 1), At(member, 0)}},
      {"an advisor promotes no one", advisor, Promote, member, "CV-403", {At(commander, 3), At(vice, 2), At(advisor, 1), At(member, 0)}},
      {"no one acts on a higher role", vice, Demote, commander, "CV-403", {At(commander, 3), At(vice, 2), At(advisor, 1), At(member, 0)}},
      {"a vice-commander demotes a lower role", vice, Demote, advisor, "", {At(commander, 3), At(vice, 2), At(advisor, 0), At(member, 0)}},
      {"nothing is below the lowest role", commander, Demote, advisor, "CV-409", {At(commander, 3), At(vice, 2), At(advisor, 0), At(member, 0)}},
      {"nor on the player itself", commander, Demote, commander, "CV-400", {At(commander, 3), At(vice, 2), At(advisor, 0), At(member, 0)}},
      {"a vice-commander kicks a lower role", vice, Kick, member, "", {At(commander, 3), At(vice, 2), At(advisor, 0)}},
      {"one not in the clan is no member", commander, Kick, member, "CV-404", {At(commander, 3), At(vice, 2), At(advisor, 0)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(act(c.by, c.act, c.on), c.code) << c.what;
    // The members are compared after refusals as well, so an act that is refused but still changes
    // a role fails here.
    EXPECT_EQ(Members(clanId), c.after) << c.what;
  }
  // The kicked player is told, leaves the clan room, and may join again.
  EXPECT_TRUE(Pump([&] { return !member.clan->HasClan(); }));
  // The player cache and the chat room are read only after the pump above has seen the clan gone,
  // because the kicked player learns of it from the backend and not from a request of its own.
  EXPECT_EQ(member.player->ClanId(), "");
  EXPECT_EQ(member.chat->calls.back(), "Unsubscribe(" + ChatUtils::ParseTopicToString(ChatTopic::Clan, clanId) + ")");
  // The others' caches follow the records.
  EXPECT_TRUE(Pump([&] { return advisor.clan->PlayerClan() && advisor.clan->PlayerClan()->MembershipCount == 3; }));

  // Only the highest role edits; the edit reaches the others.
  EXPECT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) {
              vice.clans->EditClan("Red Arrows", "ours now", "de", false, true, ClanBadgeInfo{"a", "b", "c"}, ok, fail);
            }),
            "CV-403");
  ASSERT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) {
              commander.clans->EditClan("Red Arrows", "Display team", "de", false, true,
                                        ClanBadgeInfo{"round", "FFDE60", "wing"}, ok, fail);
            }),
            "");
  // No WHERE is needed, as this test makes a single clan. The 0 is the `auto_join` that the edit
  // turned off.
  EXPECT_EQ(Column("SELECT description || '/' || language || '/' || auto_join || '/' || badge_shape FROM clans"),
            std::vector<std::string>{"Display team/de/0/round"});
  EXPECT_TRUE(Pump([&] { return advisor.clan->PlayerClan() && advisor.clan->PlayerClan()->Description == "Display team"; }));

  // The highest role going hands it to the senior of the next; the last one out ends the clan.
  ASSERT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) { commander.clans->LeaveClan(ok, fail); }), "");
  // The vice rises from role 2 to 3 as the commander leaves, while the advisor keeps role 0.
  EXPECT_EQ(Members(clanId), (std::vector<std::string>{At(vice, 3), At(advisor, 0)}));
  EXPECT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) { commander.clans->LeaveClan(ok, fail); }), "CV-409");
  // The vice leaves first, while it holds the highest role and another member remains; the advisor
  // is then the last one out, and the clan's row goes with it.
  for (Pilot* p : {&vice, &advisor})
    ASSERT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) { p->clans->LeaveClan(ok, fail); }), "");
  EXPECT_TRUE(Column("SELECT id FROM clans").empty());
}

TEST_F(ClanRoutesTest, SearchFindsNamesAndTagsThroughItsFiltersAndSuggestionsOnlyClansOneCanJoin) {
  Pilot& a = NewPilot();
  Pilot& b = NewPilot();
  Pilot& c = NewPilot();
  Pilot& looker = NewPilot(0);
  // The three clans differ so that each filter has something to leave out: Bravo matches "al" only
  // by its tag, Alpine 100% is the only closed one and the only one in "de", and it alone holds a
  // percent sign.
  ASSERT_EQ(Create(a, "Alpha Wing", true, "ALP", "en"), "");
  ASSERT_EQ(Create(b, "Alpine 100%", false, "AL%", "de"), "");
  ASSERT_EQ(Create(c, "Bravo", true, "ALX", "en"), "");

  // The names are sorted before they are returned, so the cases state which clans are found and
  // not in what order the backend lists them.
  const auto search = [&](const std::string& input, const std::string& privacy, const std::string& language) {
    std::vector<std::string> names;
    EXPECT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) {
                looker.clans->SearchClan(
                    input, privacy, language,
                    [&, ok](std::vector<MetagameClan> found) {
                      for (const MetagameClan& clan : found) names.push_back(clan.Name);
                      std::sort(names.begin(), names.end());
                      ok();
                    },
                    fail);
              }),
              "");
    return names;
  };
  struct Case {
    std::string input, privacy, language;
    std::vector<std::string> names;
  };
  // "_" is in no name or tag, so it must find nothing; taken as an SQL wildcard for one character
  // it would match all three clans. In the same way "0%" must find only the clan that really holds
  // those two characters.
  const std::vector<Case> cases = {
      {"alp", "all", "", {"Alpha Wing", "Alpine 100%"}},
      {"AL", "all", "", {"Alpha Wing", "Alpine 100%", "Bravo"}},  // by tag too
      {"al", "open", "", {"Alpha Wing", "Bravo"}},
      {"al", "request", "", {"Alpine 100%"}},
      {"al", "all", "de", {"Alpine 100%"}},
      {"0%", "all", "", {"Alpine 100%"}},  // a % is a character, not a wildcard
      {"_", "all", "", {}},
      {"zulu", "all", "", {}},
  };
  for (const Case& k : cases) EXPECT_EQ(search(k.input, k.privacy, k.language), k.names) << k.input << " " << k.privacy;

  // The one asking is in Alpha Wing, so its own clan must be missing. The closed Alpine 100% is
  // expected, since it can still be applied to.
  std::vector<std::string> suggested;
  ASSERT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) {
              a.clans->GetClanSuggestions(
                  [&, ok](std::vector<MetagameClan> clans) {
                    for (const MetagameClan& clan : clans) suggested.push_back(clan.Name);
                    std::sort(suggested.begin(), suggested.end());
                    ok();
                  },
                  fail);
            }),
            "");
  EXPECT_EQ(suggested, (std::vector<std::string>{"Alpine 100%", "Bravo"}));
}

// A war needs two clans of enough members, so these tests build whole clans, start the war through
// the client and then move `now` by hand. The backend settles a war only when a request looks at
// it after its end.
class ClanWarRoutesTest : public ClanRoutesTest {
 protected:
  // A clan of `size` pilots, the first its commander.
  std::vector<Pilot*> MakeClan(const std::string& name, const std::string& tag, int size) {
    std::vector<Pilot*> clan{&NewPilot()};
    // EXPECT is used here because an ASSERT returns without a value and so cannot stand in a
    // function that returns one. The clan is made open, so the pilots below become members at once
    // and wait for no approval.
    EXPECT_EQ(Create(*clan[0], name, true, tag), "");
    for (int i = 1; i < size; ++i) {
      clan.push_back(&NewPilot(0));
      EXPECT_EQ(Join(*clan.back(), clan[0]->clan->ClanId()), "");
    }
    return clan;
  }
  std::string StartWar(Pilot& by, std::int32_t hour, std::int32_t minute, std::int32_t duration) {
    bool done = false;
    // CreateClanWar reports a failure as a message, not a code. The text is "timeout" until a
    // callback runs, and an empty failure message becomes "refused", so that only a real success
    // returns an empty string.
    std::string message = "timeout";
    by.clanWars->CreateClanWar(
        hour, minute, duration,
        [&] {
          message = "";
          done = true;
        },
        [&](const std::string& failure) {
          message = failure.empty() ? "refused" : failure;
          done = true;
        });
    EXPECT_TRUE(Pump([&] { return done; }, 10s));
    return message;
  }
  // The result is a reference to the state in this pilot's cache, not a snapshot. A later GetInfo
  // for the same pilot can change what it shows, so check one look before taking the next.
  const ClanWarState& Info(Pilot& pilot) {
    EXPECT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) { pilot.clanWars->GetInfo(ok, fail); }), "");
    return pilot.wars->War();
  }
  static std::int64_t Unix(DateTime time) { return static_cast<std::int64_t>(time.ToUnixTimeSeconds()); }
};

TEST_F(ClanWarRoutesTest, AWarWaitsRunsAndIsSettledByTheClockAndItsChestsAreClaimedOnce) {
  const std::vector<Pilot*> falcons = MakeClan("Falcons", "FAL", 2);
  const std::vector<Pilot*> owls = MakeClan("Owls", "OWL", 2);
  // A clan of one is too small for a war, so it serves as a refused challenger and also can never
  // be picked as the opponent.
  const std::vector<Pilot*> loners = MakeClan("Loners", "LON", 1);
  Pilot& lead = *falcons[0];
  const std::string falconsId = lead.clan->ClanId(), owlsId = owls[0]->clan->ClanId();

  // Between wars: the next start of the data set's daily schedule (18:00 UTC).
  EXPECT_EQ(Info(lead).Status, ClanWarStatus::None);
  // The clock stands at midnight, so the next 18:00 falls on the same day.
  EXPECT_EQ(Unix(lead.wars->War().NextEventDate), kNewYear + 18 * 3600);

  // The requestor hands on only the message: the codes are read off the wire.
  const auto startWar = [&](Pilot& by, const std::string& clanId, std::int32_t hour, std::int32_t duration) {
    // The minute is not set and so counts as 0: every war asked for here starts on the full hour.
    protos::CreateClanWarArgs args;
    args.set_clanid(clanId);
    args.set_starthour(hour);
    args.set_duration(duration);
    return Raw(by, BackendRoutes::ClanWarsCreateClanWar, args.SerializeAsString()).first;
  };
  struct Refusal {
    const char* what;
    Pilot& by;
    std::string clanId;
    std::int32_t hour, duration;
    std::string code;
  };
  // Each case passes the checks that come before its own: the route looks at membership, role,
  // times and then size. The loner, for one, commands its own clan and asks for a valid hour, so
  // only the number of members can refuse it.
  const std::vector<Refusal> refusals = {
      {"a member below the highest role", *falcons[1], falconsId, 1, 60, "CV-403"},
      {"another clan", lead, owlsId, 1, 60, "CV-403"},
      {"a start that is no time of day", lead, falconsId, 24, 60, "CV-400"},
      {"no length", lead, falconsId, 1, 0, "CV-400"},
      {"a clan below the data set's active members", *loners[0], loners[0]->clan->ClanId(), 1, 60, "CV-409"},
  };
  for (const Refusal& r : refusals) EXPECT_EQ(startWar(r.by, r.clanId, r.hour, r.duration), r.code) << r.what;
  EXPECT_TRUE(Column("SELECT id FROM clan_wars").empty());

  // 01:00 to 02:00 UTC, against the only other clan with enough members.
  ASSERT_EQ(StartWar(lead, 1, 0, 60), "");
  EXPECT_EQ(startWar(lead, falconsId, 1, 60), "CV-409");  // at war already
  // The Owls did not start this war, but they have a side in it, and that is enough to keep them
  // from starting another.
  EXPECT_EQ(startWar(*owls[0], owlsId, 3, 60), "CV-409");
  EXPECT_EQ(Column("SELECT count(*) FROM clan_wars"), std::vector<std::string>{"1"});
  // One war has two side rows, each naming the other clan as its opponent.
  EXPECT_EQ(Column("SELECT clan_id || '>' || opponent_id FROM clan_war_sides ORDER BY clan_id"),
            (std::vector<std::string>{falconsId + ">" + owlsId, owlsId + ">" + falconsId}));

  // The clock is still at midnight, an hour before the start, so the war exists but is not yet
  // running.
  const ClanWarState& waiting = Info(lead);
  EXPECT_EQ(waiting.Status, ClanWarStatus::Waiting);
  EXPECT_EQ(Unix(waiting.NextEventDate), kNewYear + 3600);
  EXPECT_EQ(waiting.OpponentId, owlsId);
  EXPECT_EQ(waiting.OpponentName, "Owls");
  EXPECT_EQ(waiting.OpponentMembers, 2);

  // Scores count only while it runs.
  const auto score = [&](Pilot& pilot, std::int32_t points) {
    return Call([&](RequestorSuccess ok, RequestorFailure fail) { pilot.clans->ChangeScore(points, ok, fail); });
  };
  EXPECT_EQ(score(lead, 100), "CV-409");
  // 01:30, the middle of the war: 5400 seconds lies between its start at 3600 and its end at 7200.
  now = kNewYear + 90 * 60;
  // A match the cluster books adds each player's experience gain to its clan's score.
  for (Pilot* pilot : {&lead, owls[1]}) {
    protos::FindMatchArgs queue;
    queue.set_regionname("na");
    ASSERT_EQ(Raw(*pilot, BackendRoutes::MatchmakingFindMatch, queue.SerializeAsString()).first, "");
  }
  ASSERT_TRUE(Pump([&] { return !Column("SELECT id FROM matches").empty(); }, 10s));
  now += 10;
  protos::EndMatchArgs played;
  // The loser's 100 counts for its clan as the winner's 250 does: the war score follows the
  // experience gained, not who won.
  for (const auto& [pilot, won, xp] : {std::tuple{&lead, true, 250}, std::tuple{owls[1], false, 100}}) {
    protos::EndMatchPlayerInfo* result = played.add_players();
    result->set_id(pilot->id);
    result->set_haswon(won);
    result->set_xpgain(xp);
  }
  const std::string bytes = played.SerializeAsString();
  ASSERT_TRUE(backend->EndMatch(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())).ok);
  ASSERT_EQ(score(*falcons[1], 50), "");
  const ClanWarState& running = Info(lead);
  EXPECT_EQ(running.Status, ClanWarStatus::Ongoing);
  EXPECT_EQ(Unix(running.EndDate), kNewYear + 2 * 3600);
  // 250 from the match and 50 from the second member's own call.
  EXPECT_EQ(running.Score, 300);
  EXPECT_EQ(running.OpponentScore, 100);
  // In order these are the lead with 250, the Owls' second pilot with 100, the Falcons' second
  // pilot with 50, and the Owls' commander, who is listed with 0.
  ASSERT_EQ(running.Contributions.size(), 4u);  // those who scored, then the rest
  EXPECT_EQ(running.Contributions[0].Id, lead.id);
  EXPECT_EQ(running.Contributions[3].Score, 0);

  // Past its end the first look settles it.
  now = kNewYear + 2 * 3600 + 1;
  // One second past the end. This request settles the war before it answers, and 300 is more than
  // 2 * 100, which earns three chests.
  const ClanWarState& won = Info(lead);
  EXPECT_EQ(won.Status, ClanWarStatus::Victory);
  EXPECT_EQ(won.RewardCount, 3);  // more than twice the opponent's score
  ASSERT_NE(won.RewardLevel, nullptr);
  // This look finds the war already settled by the Falcons' request. The Owls get no chests,
  // because twice their 100 is still below 300.
  EXPECT_EQ(Info(*owls[0]).Status, ClanWarStatus::Defeat);
  EXPECT_EQ(owls[0]->wars->War().RewardCount, 0);
  EXPECT_EQ(Column("SELECT id || ':' || honor FROM clans WHERE id IN (?, ?) ORDER BY id", {falconsId, owlsId}),
            (std::vector<std::string>{falconsId + ":10", owlsId + ":0"}));  // honor never below 0

  EXPECT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) { lead.clanWars->GetHistory(ok, fail); }), "");
  ASSERT_EQ(lead.wars->War().HistoryEntries.size(), 1u);
  EXPECT_EQ(lead.wars->War().HistoryEntries[0].Result, ClanWarStatus::Victory);
  EXPECT_EQ(lead.wars->War().HistoryEntries[0].OpponentScore, 100);

  // Each member of the settled clan claims its chests once; the device and the records agree.
  for (Pilot* pilot : falcons) {
    // The balance is taken from the records before the claim; afterwards the device's own balance
    // must equal the stored one, so both must have counted the same chests.
    const std::int64_t before = Soft(pilot->id);
    std::size_t chests = 0;
    ASSERT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) {
                pilot->clanWars->ClaimRewards(
                    [&, ok](const protos::ClanWarRewards& rewards) {
                      chests = static_cast<std::size_t>(rewards.lootboxes_size());
                      ok();
                    },
                    fail);
              }),
              "");
    EXPECT_EQ(chests, 3u);
    EXPECT_GT(Soft(pilot->id), before);
    EXPECT_EQ(pilot->player->SoftCurrency(), Soft(pilot->id));
    EXPECT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) {
                pilot->clanWars->ClaimRewards([ok](const protos::ClanWarRewards&) { ok(); }, fail);
              }),
              "CV-409");
    // The status goes back to none for each member by its own claim; the first one sees it while
    // the other's chests still wait.
    EXPECT_EQ(Info(*pilot).Status, ClanWarStatus::None);
  }

  // Finishing a war ends it now: no one scored, so neither won, and a side
  // that booked no match earns no chests.
  ASSERT_EQ(StartWar(lead, 3, 0, 60), "");
  // One minute into a war that would run until 04:00, so only the early finish can have ended it.
  now = kNewYear + 3 * 3600 + 60;
  bool finished = false;
  lead.clanWars->FinishClanWar([&] { finished = true; }, {});
  ASSERT_TRUE(Pump([&] { return finished; }));
  EXPECT_EQ(Info(lead).Status, ClanWarStatus::Defeat);
  EXPECT_EQ(lead.wars->War().RewardCount, 0);
  // Ordered by war, the first row is the one won above. A draw is stored as a defeat, here at 0 to
  // 0.
  EXPECT_EQ(Column("SELECT result FROM clan_war_sides WHERE clan_id = ? ORDER BY war_id", {falconsId}),
            (std::vector<std::string>{"victory", "defeat"}));
  EXPECT_EQ(Column("SELECT reward_count FROM clan_war_sides WHERE war_id = (SELECT max(id) FROM clan_wars)"),
            (std::vector<std::string>{"0", "0"}));
  // A war without chests still has to be claimed once, and the answer is then a success with an
  // empty list. The count starts at 99, so a 0 shows that the answer came.
  for (Pilot* pilot : {&lead, owls[0]}) {
    const std::int64_t before = Soft(pilot->id);
    std::size_t chests = 99;
    ASSERT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) {
                pilot->clanWars->ClaimRewards(
                    [&, ok](const protos::ClanWarRewards& rewards) {
                      chests = static_cast<std::size_t>(rewards.lootboxes_size());
                      ok();
                    },
                    fail);
              }),
              "");
    EXPECT_EQ(chests, 0u);
    EXPECT_EQ(Soft(pilot->id), before);
  }
}

// Without --cheats no one ends a war early, and a war that runs out with no
// match played gives neither clan a chest.
TEST_F(ClanWarRoutesTest, OnlyTheClockEndsAWarWithoutCheatsAndAnEmptyWarGivesNoChests) {
  const std::vector<Pilot*> falcons = MakeClan("Falcons", "FAL", 2);
  const std::vector<Pilot*> owls = MakeClan("Owls", "OWL", 2);
  const std::string falconsId = falcons[0]->clan->ClanId();
  // The war lasts a single minute, from 01:00 to 01:01, so the times below can be set to the
  // second.
  ASSERT_EQ(StartWar(*falcons[0], 1, 0, 1), "");

  // The war was recorded by the backend that ran before this one. The old connections are not used
  // again: a new pilot takes over the commander's id and token and logs in, and must do so before
  // its other requests.
  StartBackend(false);
  auto again = std::make_unique<Pilot>();
  // The reference stays valid after the move below, since only the pointer changes hands and the
  // pilot itself is not moved.
  Pilot& lead = *again;
  pilots.push_back(std::move(again));
  lead.id = falcons[0]->id;
  lead.token = falcons[0]->token;
  lead.client = Connect(*lead.status, lead.status);
  protos::auth::AuthenticateArgs login;
  login.set_id(lead.id);
  login.set_security_token(lead.token);
  ASSERT_EQ(Raw(lead, BackendRoutes::AuthenticationAuthenticate, login.SerializeAsString()).first, "");
  // The history, claim and finish routes all take this one message, of which only the clan id
  // matters, so it serves for the claim further down as well.
  protos::GetClanWarsHistoryArgs finish;
  finish.set_clanid(falconsId);
  for (const std::int64_t at : {kNewYear + 30, kNewYear + 3600 + 30}) {  // waiting, then running
    now = at;
    EXPECT_EQ(Raw(lead, BackendRoutes::ClanWarsFinishClanWar, finish.SerializeAsString()).first, "CV-403") << at;
  }
  // A `settled_at` of 0 marks a war that is still open, so neither refused attempt closed it.
  EXPECT_EQ(Column("SELECT settled_at FROM clan_wars"), std::vector<std::string>{"0"});

  // One second past the end at kNewYear + 3660. No one has looked at the war since it ended, so
  // the claim has to settle it first.
  now = kNewYear + 3600 + 61;
  const auto [code, body] = Raw(lead, BackendRoutes::ClanWarsClaimRewards, finish.SerializeAsString());
  ASSERT_EQ(code, "");
  protos::ClanWarRewards rewards;
  ASSERT_TRUE(rewards.ParseFromString(body));
  EXPECT_EQ(rewards.lootboxes_size(), 0);
  EXPECT_EQ(Column("SELECT reward_count FROM clan_war_sides"), (std::vector<std::string>{"0", "0"}));
  // Two members in each of two clans: a claim row is written for every member at settling, even
  // when there are no chests.
  EXPECT_EQ(Column("SELECT count(*) FROM clan_war_claims"), std::vector<std::string>{"4"});
}

}  // namespace
}  // namespace cv
