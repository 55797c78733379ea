// The clan requestor on the test backend: the creation checks and the
// charge, the optimistic edits kept on a refusal, the clan look-up that
// caches only the player's own clan, and the status push with the clan room.
#include <gtest/gtest.h>

#include "app/model/in_memory_chat_client.h"
#include "app/testing/logged_console.h"
#include "authenticate.pb.h"
#include "create_clan.pb.h"
#include "get_clan.pb.h"
#include "metagame/cache/metagame_clan_cache.h"
#include "metagame/requestors/metagame_clan_requestor.h"
#include "metagame/testing/economy_requestor_fixture.h"
#include "promote_clan_member.pb.h"

namespace cv {
namespace {

using testing::BackendReply;

constexpr const char* kCreate = "metagame.clanHandler.createClan";
constexpr const char* kGetClan = "metagame.clanHandler.getClan";
constexpr const char* kPromote = "metagame.clanHandler.promoteMember";
constexpr const char* kPush = "client.clanHandler.clanStatusUpdate";

// The fixture shares the clan cache and the chat client with the requestor, so a test reads what
// the requestor wrote straight from them. The defaults describe a player who may just create a
// clan; a test then spoils one condition at a time.
class ClanRequestorTest : public testing::EconomyRequestorFixture {
 protected:
  void SetUp() override {
    EconomyRequestorFixture::SetUp();
    // 100 XP reaches "pilot", index 1, which is exactly the MinRankIndex set below. With 0 XP the
    // player is a "cadet", index 0, and is refused.
    config.rankData.MutableConfig() = {{.Id = "cadet", .XpNeeded = 0}, {.Id = "pilot", .XpNeeded = 100}};
    config.clanData.MutableConfig().CreateClan.MinRankIndex = 1;
    // The price grows by 100 for each tier above the first, so the tier 3 player below pays 500 +
    // 2 x 100 = 700, which is the whole starting balance.
    AddProduct("clan.create", Price{.Hard = 0, .Soft = 500, .IncreasePerTier = 100});
    Login(/*xp=*/100, /*tier=*/3);
    SetBalance(0, 700);
    // Built last because it holds the push from construction on. It keeps a reference to the
    // config, so a test can still change products afterwards.
    requestor = std::make_unique<MetagameClanRequestor>(SharedClient(), clan, player, config, chat);
  }
  void Login(std::int64_t xp, std::int32_t tier) {
    protos::AuthenticateResponse account;
    account.set_playerid("me");
    account.set_playerxp(xp);
    account.set_tier(tier);
    player->UpdateCache(account);
  }
  static protos::Clan ClanMessage(const std::string& id, std::vector<std::string> members) {
    protos::Clan message;
    message.set_hasclan(true);
    message.set_id(id);
    message.set_name("Clan " + id);
    for (const std::string& member : members) message.add_members()->set_playerid(member);
    return message;
  }
  // Only the name varies and the other arguments stay fixed, so a refusal comes from the name, the
  // balance, the rank or the product. The success callback is empty: a test that needs to see a
  // creation succeed calls CreateClan itself.
  void Create(const std::string& name) {
    requestor->CreateClan(name, "", "en", true, true, "ABC", ClanBadgeInfo{"round", "red", "star"}, {},
                          [this](const std::string& code, const MetagameMetadata& m) {
                            failures.push_back(code);
                            metadata = m;
                          });
  }
  // Wraps the clan in the same message a clan look-up answers with. The push arrives
  // asynchronously, so a caller pumps until its effect shows, or settles when no effect is
  // expected.
  void PushClan(const protos::Clan& message) {
    protos::GetClanResponse push;
    *push.mutable_clan() = message;
    server->Push(kPush, push.SerializeAsString());
  }
  std::string ClanRoom(const std::string& id) const { return ChatUtils::ParseTopicToString(ChatTopic::Clan, id); }

  std::shared_ptr<MetagameClanCache> clan = std::make_shared<MetagameClanCache>();
  std::shared_ptr<InMemoryChatClient> chat = std::make_shared<InMemoryChatClient>();
  std::unique_ptr<MetagameClanRequestor> requestor;
  MetagameMetadata metadata;
};

TEST_F(ClanRequestorTest, CreationChecksTheNameLengthCurrencyAndRankInThatOrder) {
  // A length refusal must carry both bounds. They are inclusive: 3 and 15 letters pass, while 2
  // and 16 are refused.
  const MetagameMetadata lengths{{"minSize", std::int64_t{3}}, {"maxSize", std::int64_t{15}}};
  struct Case {
    std::string name;
    const char* code;
  };
  // An empty code marks a name that passes the name checks.
  for (const Case& c : std::vector<Case>{{"", "CV-NAME-000"},
                                         {"ab", "CV-NAME-001"},
                                         {"abcdefghijklmnop", "CV-NAME-001"},
                                         {"abc", ""},
                                         {"\xC3\xA9t\xC3\xA9", ""},  // three characters, five bytes
                                         {"abcdefghijklmno", ""}}) {
    SCOPED_TRACE(c.name);
    // The failures add up over the cases, so without this the check for exactly one would fail
    // from the second case on.
    failures.clear();
    metadata.clear();
    SetBalance(0, 0);  // every name that passes stops at the currency
    Create(c.name);
    // Nothing is pumped before this check: the local checks must answer inside the CreateClan
    // call.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], *c.code ? c.code : "CV-CURR-000");
    // Only the length code brings metadata; the empty name and the currency refusal must leave it
    // empty.
    EXPECT_EQ(metadata, std::string(c.code) == "CV-NAME-001" ? lengths : MetagameMetadata{});
  }

  // Too poor and too low: the currency is named first.
  Login(0, 3);
  // The balance is still 0 from the loop and 0 XP is below the required rank, so both conditions
  // fail here. Raising the balance to 700 afterwards removes the currency refusal alone and lets
  // the rank refusal show.
  failures.clear();
  Create("Aces");
  EXPECT_EQ(failures, std::vector<std::string>{"CV-CURR-000"});
  SetBalance(0, 700);
  failures.clear();
  Create("Aces");
  EXPECT_EQ(failures, std::vector<std::string>{"CV-RANK-000"});
  // Gives a request sent by mistake time to arrive, since an immediate look at the server could
  // miss it.
  Settle();
  EXPECT_TRUE(ArrivedOn(kCreate).empty());
}

TEST_F(ClanRequestorTest, ACreatedClanChargesThePriceItCheckedAndBecomesThePlayers) {
  SetBalance(0, 699);  // 500 + 2 tiers x 100 = 700
  Create("Aces");
  EXPECT_EQ(failures, std::vector<std::string>{"CV-CURR-000"});

  // 50 more than the price, so the charge leaves a remainder that can be told from an emptied
  // balance.
  SetBalance(0, 750);
  protos::CreateClanResponse answer;
  *answer.mutable_clan() = ClanMessage("c9", {"me"});
  server->On(kCreate, BackendReply::Answer(answer.SerializeAsString()));
  bool done = false;
  requestor->CreateClan("Aces", "d", "en", false, true, "ABC", ClanBadgeInfo{"round", "red", "star"},
                        [&] { done = true; }, RecordFailure());
  ASSERT_TRUE(Pump([&] { return done; }));
  const auto sent = LastRequest<protos::CreateClanArgs>(kCreate);
  EXPECT_EQ(sent.name(), "Aces");
  EXPECT_EQ(sent.tag(), "ABC");
  EXPECT_EQ(sent.badge().shapecolor(), "red");
  // The answer carries only the clan, so the new balance comes from the price worked out locally:
  // 750 - 700 = 50.
  EXPECT_EQ(player->SoftCurrency(), 50);
  // The player's clan id and the clan cache are separate stores, and a creation has to fill both.
  EXPECT_EQ(player->ClanId(), "c9");
  EXPECT_TRUE(clan->HasClan());
  EXPECT_EQ(clan->ClanId(), "c9");
}

TEST_F(ClanRequestorTest, WithoutTheCreationProductNothingIsSent) {
  // The products are emptied after the requestor was built, so this also relies on the price being
  // looked up at the time of the call.
  products.MutableConfig().DirectPurchases = {};
  LoggedConsole console;
  Create("Aces");
  EXPECT_EQ(failures, std::vector<std::string>{"CV-PURC-000"});
  EXPECT_TRUE(console.Contains("clan.create"));
}

TEST_F(ClanRequestorTest, APromotionStaysRaisedAfterARefusal) {
  const protos::Clan mine = ClanMessage("c1", {"me", "wing"});
  clan->UpdateCache(&mine);
  server->On(kPromote, BackendReply::Error("CV-CLAN-004", "no"));
  requestor->PromoteMember("wing", {}, RecordFailure());
  // Checked before anything is pumped: the role is raised while the request is still unanswered.
  EXPECT_EQ(clan->PlayerClan()->GetMemberByPlayerId("wing")->RoleIndex, 1);
  ASSERT_TRUE(Pump([&] { return !failures.empty(); }));
  EXPECT_EQ(failures, std::vector<std::string>{"CV-CLAN-004"});
  EXPECT_EQ(LastRequest<protos::PromoteClanMemberArgs>(kPromote).memberplayerid(), "wing");
  EXPECT_EQ(clan->PlayerClan()->GetMemberByPlayerId("wing")->RoleIndex, 1);
}

TEST_F(ClanRequestorTest, GetClanCachesOnlyThePlayersOwnClan) {
  // Without a clan of the player's, an answer without an id is not taken for it.
  protos::GetClanResponse nameless;
  *nameless.mutable_clan() = ClanMessage("", {"me"});
  // The login set no clan id, so the player's id and the answer's id are both empty and comparing
  // them alone would count as a match.
  server->On(kGetClan, BackendReply::Answer(nameless.SerializeAsString()));
  bool answered = false;
  requestor->GetClan("c3", [&](MetagameClan) { answered = true; }, RecordFailure());
  ASSERT_TRUE(Pump([&] { return answered; }));
  EXPECT_FALSE(clan->HasClan());

  // The player's own id and the cached clan are set to agree, as they would after joining.
  player->UpdateClanId("c1");
  const protos::Clan mine = ClanMessage("c1", {"me"});
  clan->UpdateCache(&mine);

  protos::GetClanResponse other;
  *other.mutable_clan() = ClanMessage("c2", {"x", "y"});
  server->On(kGetClan, BackendReply::Answer(other.SerializeAsString()));
  std::optional<MetagameClan> received;
  requestor->GetClan("c2", [&](MetagameClan c) { received = c; }, RecordFailure());
  ASSERT_TRUE(Pump([&] { return received.has_value(); }));
  // The caller still receives the foreign clan in full, while the cache keeps c1 with its single
  // member.
  EXPECT_EQ(received->Id, "c2");
  EXPECT_EQ(received->Members.size(), 2u);
  EXPECT_EQ(clan->ClanId(), "c1");
  EXPECT_EQ(clan->PlayerClan()->Members.size(), 1u);

  protos::GetClanResponse own;
  *own.mutable_clan() = ClanMessage("c1", {"me", "new"});
  server->On(kGetClan, BackendReply::Answer(own.SerializeAsString()));
  // Still holds c2 from the look-up before; without the reset the pump would end before the new
  // answer arrived.
  received.reset();
  requestor->GetClan("c1", [&](MetagameClan c) { received = c; }, RecordFailure());
  ASSERT_TRUE(Pump([&] { return received.has_value(); }));
  EXPECT_EQ(clan->PlayerClan()->Members.size(), 2u);
}

TEST_F(ClanRequestorTest, ThePushFollowsThePlayerIntoAndOutOfAClanAndItsRoom) {
  // Accepted: the clan, the player's clan id and the room.
  PushClan(ClanMessage("c1", {"other", "me"}));
  ASSERT_TRUE(Pump([&] { return clan->HasClan(); }));
  EXPECT_EQ(player->ClanId(), "c1");
  EXPECT_EQ(chat->calls, std::vector<std::string>{"Subscribe(" + ClanRoom("c1") + ")"});
  EXPECT_EQ(ClanRoom("c1"), "chat/corvantis/room/clan/c1");

  // Still a member: the clan's new state, no room change.
  PushClan(ClanMessage("c1", {"other", "me", "third"}));
  // HasClan is true already, so the wait has to be on the member count.
  ASSERT_TRUE(Pump([&] { return clan->PlayerClan()->Members.size() == 3; }));
  EXPECT_EQ(chat->calls.size(), 1u);

  // Another clan's state, without the player, says nothing of the player's own.
  PushClan(ClanMessage("c2", {"other"}));
  // An ignored push leaves nothing to wait for, so the test settles before checking that nothing
  // changed.
  Settle();
  EXPECT_EQ(clan->ClanId(), "c1");
  EXPECT_EQ(player->ClanId(), "c1");
  EXPECT_EQ(chat->calls.size(), 1u);

  // Removed; an error of the chat client is logged and changes nothing else.
  LoggedConsole console;
  chat->failWith = "broker gone";
  PushClan(ClanMessage("c1", {"other"}));
  ASSERT_TRUE(Pump([&] { return !clan->HasClan(); }));
  EXPECT_EQ(player->ClanId(), "");
  // The chat client records the call even though it fails, which shows that leaving the room was
  // attempted.
  EXPECT_EQ(chat->calls.back(), "Unsubscribe(" + ClanRoom("c1") + ")");
  EXPECT_TRUE(console.Contains("broker gone"));

  // Not a member and no clan: ignored, and the handler still works.
  chat->failWith.reset();
  PushClan(ClanMessage("c5", {"x"}));
  Settle();
  EXPECT_FALSE(clan->HasClan());
  // A push without a clan id, though it lists the player, is dropped.
  const std::size_t roomCalls = chat->calls.size();
  PushClan(ClanMessage("", {"me"}));
  Settle();
  EXPECT_FALSE(clan->HasClan());
  EXPECT_EQ(player->ClanId(), "");
  EXPECT_EQ(chat->calls.size(), roomCalls) << "no room without a name";
  EXPECT_TRUE(console.Contains("A clan status push without a clan id; dropped"));
  // Proves that neither the chat error nor the dropped push ended the subscription.
  PushClan(ClanMessage("c6", {"me"}));
  ASSERT_TRUE(Pump([&] { return clan->HasClan(); }));
  EXPECT_EQ(clan->ClanId(), "c6");
}

TEST_F(ClanRequestorTest, WhilePausedNoPushArrivesAndAResumeHoldsItOnce) {
  requestor->OnApplicationPause(true);
  EXPECT_FALSE(requestor->HoldsClanUpdatePush());
  PushClan(ClanMessage("c1", {"me"}));
  Settle();
  EXPECT_FALSE(clan->HasClan());

  requestor->OnApplicationPause(false);
  // A second resume with no pause between must not register a second handler.
  requestor->OnApplicationPause(false);
  EXPECT_TRUE(requestor->HoldsClanUpdatePush());
  PushClan(ClanMessage("c1", {"me"}));
  ASSERT_TRUE(Pump([&] { return clan->HasClan(); }));
  // Leaves time for a duplicate handler to run before the room calls are counted.
  Settle();
  // A second handler would see the player in the clan already and join nothing.
  EXPECT_EQ(chat->calls, std::vector<std::string>{"Subscribe(" + ClanRoom("c1") + ")"}) << "handled once";
}

}  // namespace
}  // namespace cv
