// The player requestor on the test backend: the name change and its undo in
// the player and clan caches, the flag and the boards, the onboarding upload
// on the tick, the account switch's credentials and profile look-ups.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/data/flag_collection.h"
#include "authenticate.pb.h"
#include "change_flag.pb.h"
#include "change_name.pb.h"
#include "clan.pb.h"
#include "leaderboard.pb.h"
#include "metagame/account/metagame_authentication_client.h"
#include "metagame/cache/metagame_clan_cache.h"
#include "metagame/cache/metagame_leaderboards_cache.h"
#include "metagame/requestors/metagame_player_requestor.h"
#include "metagame/testing/economy_requestor_fixture.h"
#include "platform/testing/temp_folder.h"
#include "profile.pb.h"
#include "switch_account.pb.h"
#include "update_onboarding.pb.h"

namespace cv {
namespace {

using testing::BackendReply;

// The routes are written out instead of taken from BackendRoutes, so a route constant that changes
// makes these tests fail.
constexpr const char* kChangeName = "metagame.playerHandler.changeName";
constexpr const char* kChangeFlag = "metagame.playerHandler.changeFlag";
constexpr const char* kOnboarding = "metagame.playerHandler.updateOnboarding";
constexpr const char* kSwitch = "metagame.playerHandler.preSwitchAccountStep";
constexpr const char* kProfile = "metagame.playerHandler.getProfile";

// Runs a MetagamePlayerRequestor against the fixture's test backend, with real clan and
// leaderboard caches and a credentials file in a temporary folder. SetUp gives every test the same
// signed-in player, and JoinClan adds a clan where a test needs one.
class PlayerRequestorTest : public testing::EconomyRequestorFixture {
 protected:
  // The base comes first because the client and the player cache used below belong to it. The
  // tests start from player me, named Old, with flag FR and 1 name change.
  void SetUp() override {
    EconomyRequestorFixture::SetUp();
    protos::AuthenticateResponse account;
    account.set_playerid("me");
    account.set_playername("Old");
    account.set_playerflagid("FR");
    account.set_namechanges(1);
    player->UpdateCache(account);
    // The mode 0600 is checked on the written file by the account switch test.
    credentialsFile = std::make_shared<FilePersistency>((folder / "auth.json").string(), nullptr, 0600);
    // There is no tick system here, so the onboarding test calls ExecuteOnTick itself and decides
    // when a tick happens.
    requestor = std::make_unique<MetagamePlayerRequestor>(SharedClient(), nullptr, player, clan, leaderboards,
                                                          credentialsFile);
  }
  // The second member is left without a name, so a rename that hit the wrong member would show up
  // as something other than an empty string.
  void JoinClan() {
    protos::Clan message;
    message.set_hasclan(true);
    message.set_id("c1");
    protos::ClanMember* me = message.add_members();
    me->set_playerid("me");
    me->set_name("Old");
    message.add_members()->set_playerid("other");
    clan->UpdateCache(&message);
  }
  // Needs JoinClan first, as the clan is dereferenced unchecked. The question mark stands for a
  // member that was not found, which keeps it apart from a member whose name is empty.
  std::string MemberName(const std::string& playerId) const {
    for (const MetagameClanMember& member : clan->PlayerClan()->Members)
      if (member.PlayerId == playerId) return member.Name;
    return "?";
  }

  testing::TempFolder folder;
  FlagCollection flags;
  std::shared_ptr<MetagameClanCache> clan = std::make_shared<MetagameClanCache>();
  // Built from config, which the base already holds, and from flags, which has to stay declared
  // above it: members are initialised in order of declaration.
  std::shared_ptr<MetagameLeaderboardsCache> leaderboards = std::make_shared<MetagameLeaderboardsCache>(config, flags);
  std::shared_ptr<IFilePersistency> credentialsFile;
  std::unique_ptr<MetagamePlayerRequestor> requestor;
};

// Both rounds share one player and one requestor. The round in the clan therefore starts from the
// state that the undo of the first round left behind, Old with 1 change.
TEST_F(PlayerRequestorTest, ANameChangeShowsAtOnceAndARefusalPutsTheOldNameAndCountBack) {
  for (bool inClan : {false, true}) {
    SCOPED_TRACE(inClan ? "in a clan" : "without a clan");
    if (inClan) JoinClan();
    failures.clear();
    // Holding the answer back lets the checks see the caches between the call and the refusal,
    // with no race against the reply.
    server->On(kChangeName, BackendReply::Hold());
    requestor->ChangeName("New", {}, RecordFailure());
    EXPECT_EQ(player->Name(), "New");
    EXPECT_EQ(player->NameChanges(), 2);
    if (inClan) {
      EXPECT_EQ(MemberName("me"), "New");
      EXPECT_EQ(MemberName("other"), "");
    }
    // The server keeps the requests of both rounds, so the second round waits for two; the newest
    // one is then released by its id.
    ASSERT_TRUE(WaitForRequest(kChangeName, inClan ? 2 : 1));
    EXPECT_EQ(LastRequest<protos::ChangeNameArgs>(kChangeName).name(), "New");
    ASSERT_TRUE(server->Release(ArrivedOn(kChangeName).back().id, BackendReply::Error("CV-NAME-002", "taken")));
    ASSERT_TRUE(Pump([&] { return !failures.empty(); }));
    EXPECT_EQ(failures, std::vector<std::string>{"CV-NAME-002"});
    EXPECT_EQ(player->Name(), "Old");
    EXPECT_EQ(player->NameChanges(), 1);
    if (inClan) {
      EXPECT_EQ(MemberName("me"), "Old");
    }
  }
}

TEST_F(PlayerRequestorTest, AnAcceptedNameChangeStays) {
  JoinClan();
  // An empty payload parses as a valid protobuf message with all fields at their defaults, so it
  // counts as acceptance.
  server->On(kChangeName, BackendReply::Answer(""));
  bool done = false;
  requestor->ChangeName("New", [&] { done = true; }, RecordFailure());
  ASSERT_TRUE(Pump([&] { return done; }));
  EXPECT_EQ(player->Name(), "New");
  EXPECT_EQ(MemberName("me"), "New");
}

// All three boards are filled so that they start out valid. League serves as the control: it has
// to stay valid even after the accepted change.
TEST_F(PlayerRequestorTest, AFlagChangeStaysAndOnlyAnAcceptedOneInvalidatesTheBoards) {
  leaderboards->UpdateCache(LeaderboardType::Global, protos::PlayerLeaderboard());
  leaderboards->UpdateCache(LeaderboardType::Regional, protos::PlayerLeaderboard());
  leaderboards->UpdateCache(LeaderboardType::League, protos::PlayerLeaderboard());
  ASSERT_FALSE(leaderboards->IsCacheInvalidated(LeaderboardType::Global));

  // The refusal is tried first, while the boards are still valid; after an accepted change they
  // would be invalid already and the check would prove nothing.
  server->On(kChangeFlag, BackendReply::Error("CV-500", "down"));
  requestor->ChangeFlag("DE", {}, RecordFailure());
  EXPECT_EQ(player->CountryCode(), "DE");
  ASSERT_TRUE(Pump([&] { return !failures.empty(); }));
  EXPECT_EQ(player->CountryCode(), "DE") << "not undone";
  EXPECT_FALSE(leaderboards->IsCacheInvalidated(LeaderboardType::Global));
  EXPECT_FALSE(leaderboards->IsCacheInvalidated(LeaderboardType::Regional));

  server->On(kChangeFlag, BackendReply::Answer(""));
  bool done = false;
  requestor->ChangeFlag("IT", [&] { done = true; }, RecordFailure());
  ASSERT_TRUE(Pump([&] { return done; }));
  EXPECT_EQ(LastRequest<protos::ChangeFlagArgs>(kChangeFlag).countrycode(), "IT");
  EXPECT_TRUE(leaderboards->IsCacheInvalidated(LeaderboardType::Global));
  EXPECT_TRUE(leaderboards->IsCacheInvalidated(LeaderboardType::Regional));
  EXPECT_FALSE(leaderboards->IsCacheInvalidated(LeaderboardType::League));
}

// Follows the dirty mark through three ticks that matter: offline it stays set, a refused upload
// clears it and sets it again, and an accepted upload leaves it cleared.
TEST_F(PlayerRequestorTest, DirtyOnboardingWaitsForTheConnectionAndARefusalIsSentAgainOnTheNextTick) {
  player->AddOnboardingStepCompleted("hangar");
  player->AddOnboardingStepCompleted("battle");
  ASSERT_TRUE(player->OnboardingDirty());
  client->Disconnect();
  ASSERT_TRUE(Pump([&] { return !client->IsConnected(); }));
  // Without a connection the tick must not clear the mark, or the two steps would never be
  // uploaded.
  requestor->ExecuteOnTick();
  EXPECT_TRUE(player->OnboardingDirty());

  ConnectClient();
  server->On(kOnboarding, BackendReply::Error("CV-500", "down"));
  requestor->ExecuteOnTick();
  EXPECT_FALSE(player->OnboardingDirty());
  ASSERT_TRUE(WaitForRequest(kOnboarding));
  // Taken by value, because the request it comes from is a temporary that is gone after this
  // statement.
  const auto sent = LastRequest<protos::UpdateOnboardingArgs>(kOnboarding).onboarding();
  // A protobuf map has no fixed order, so it is copied into a std::map to compare with the cache.
  // The outer parentheses keep the commas of the template arguments from splitting the macro's
  // arguments.
  EXPECT_EQ((std::map<std::string, std::int32_t>(sent.begin(), sent.end())), player->Onboarding());
  EXPECT_EQ(sent.size(), 2);
  ASSERT_TRUE(Pump([&] { return player->OnboardingDirty(); })) << "marked again after the refusal";

  // No pause beyond the tick: the next tick, at the same instant, sends again.
  server->On(kOnboarding, BackendReply::Answer(""));
  requestor->ExecuteOnTick();
  ASSERT_TRUE(WaitForRequest(kOnboarding, 2));
  // Settling lets a late answer arrive first; a refusal would set the mark again and fail the next
  // check.
  Settle();
  EXPECT_FALSE(player->OnboardingDirty());
  requestor->ExecuteOnTick();
  Settle();
  EXPECT_EQ(ArrivedOn(kOnboarding).size(), 2u) << "nothing while clean";
}

// Goes through a refusal, an answer without a token and one with a token, against a file that
// already holds credentials. Failures add up over the steps, so the waits look for 1 and then 2.
TEST_F(PlayerRequestorTest, ASwitchStoresTheTargetsCredentialsOnlyWithAToken) {
  const Player stored{"me", "secret"};
  ASSERT_TRUE(MetagameAuthenticationClient::StoreCredentials(*credentialsFile, stored).Ok());
  // Reads the file anew on each call, so the comparisons see what is on disk. An unreadable file
  // gives an empty Player, which matches none of the expected ones.
  auto storedNow = [&] {
    ReadResult<Json> json = credentialsFile->ReadJson({});
    return json.value ? Player{(*json.value)["Id"].get<std::string>(), (*json.value)["SecurityToken"].get<std::string>()}
                      : Player{};
  };

  server->On(kSwitch, BackendReply::Error("CV-500", "down"));
  requestor->SwitchAccount("target", {}, RecordFailure());
  ASSERT_TRUE(Pump([&] { return failures.size() == 1; }));
  EXPECT_EQ(LastRequest<protos::SwitchAccountArgs>(kSwitch).playerid(), "target");
  EXPECT_EQ(storedNow(), stored);

  server->On(kSwitch, BackendReply::Answer(protos::SwitchAccountResponse().SerializeAsString()));
  requestor->SwitchAccount("target", {}, RecordFailure());
  ASSERT_TRUE(Pump([&] { return failures.size() == 2; }));
  EXPECT_EQ(failures.back(), MetagamePlayerRequestor::NoToken);
  EXPECT_EQ(storedNow(), stored) << "an empty token writes nothing";

  protos::SwitchAccountResponse answer;
  answer.set_token("t2");
  server->On(kSwitch, BackendReply::Answer(answer.SerializeAsString()));
  bool done = false;
  requestor->SwitchAccount("target", [&] { done = true; }, RecordFailure());
  ASSERT_TRUE(Pump([&] { return done; }));
  EXPECT_EQ(storedNow(), (Player{"target", "t2"}));
  struct stat info {};
  ASSERT_EQ(::stat((folder / "auth.json").c_str(), &info), 0);
  // The mask drops the file type bits that stat returns with the permissions: 0100600 for a
  // regular file becomes 0600.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(PlayerRequestorTest, AProfileLookUpSendsWithOrWithoutACallback) {
  protos::Profile profile;
  profile.set_playerid("other");
  profile.set_playername("Ace");
  profile.set_wins(7);
  server->On(kProfile, BackendReply::Answer(profile.SerializeAsString()));
  // The empty callback must neither stop the request nor break the handling of its answer.
  requestor->GetProfile("other", {}, RecordFailure());
  ASSERT_TRUE(WaitForRequest(kProfile));
  EXPECT_EQ(LastRequest<protos::GetProfileArgs>(kProfile).playerid(), "other");

  // Stays empty until the callback runs, which gives Pump something to wait for.
  std::optional<MetagameProfile> received;
  requestor->GetProfile("other", [&](MetagameProfile p) { received = std::move(p); }, RecordFailure());
  ASSERT_TRUE(Pump([&] { return received.has_value(); }));
  EXPECT_EQ(received->PlayerName, "Ace");
  EXPECT_EQ(received->Wins, 7);
  EXPECT_TRUE(failures.empty());
}

}  // namespace
}  // namespace cv
