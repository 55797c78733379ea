// Byte-exact encodings the backend and the match server rely on.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "approve_clan_member_application.pb.h"
#include "change_clan_score.pb.h"
#include "change_xp.pb.h"
#include "clan.pb.h"
#include "create_clan.pb.h"
#include "create_clan_war.pb.h"
#include "decal.pb.h"
#include "demote_clan_member.pb.h"
#include "end_match.pb.h"
#include "find_match.pb.h"
#include "get_match_info.pb.h"
#include "ips_per_region.pb.h"
#include "join_clan.pb.h"
#include "kick_member.pb.h"
#include "leaderboard.pb.h"
#include "match_found.pb.h"
#include "profile.pb.h"
#include "purchase_lootbox.pb.h"
#include "quest.pb.h"
#include "select_paint_job.pb.h"
#include "start_lootbox_delivery.pb.h"
#include "update_clan.pb.h"
#include "update_onboarding.pb.h"

namespace cv {
namespace {

// Values are taken as int so that tag bytes above 0x7F, such as 0xE1, and character literals can
// share one braced list; a list of char would reject 0xE1 as a narrowing conversion where char is
// signed. The cast keeps the low eight bits.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // Reading through unsigned char matters for bytes from 0x80 up: 0xE1 must give indexes 14 and 1,
  // hence "E1", while a signed char would shift to a negative index into digits.
  for (unsigned char c : bytes) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// Compares as hex so a failure shows the bytes.
#define EXPECT_WIRE(message, ...) EXPECT_EQ(Hex((message).SerializeAsString()), Hex(Bytes({__VA_ARGS__})))

TEST(ProtocolBClanRequests, CreateClanWithNameAndTagOnly) {
  protos::CreateClanArgs args;
  args.set_name("abc");
  args.set_tag("ab");
  // A tag is the field number shifted left by three, plus the wire type: name is field 1 with type
  // 2, so 1 * 8 + 2 = 0x0A, and tag is field 7, so 7 * 8 + 2 = 0x3A. The byte after each is the
  // length, and the text follows without a terminator.
  EXPECT_WIRE(args, 0x0A, 0x03, 'a', 'b', 'c', 0x3A, 0x02, 'a', 'b');

  protos::CreateClanArgs read;
  ASSERT_TRUE(read.ParseFromString(Bytes({0x0A, 0x03, 'a', 'b', 'c', 0x3A, 0x02, 'a', 'b'})));
  EXPECT_EQ(read.name(), "abc");
  EXPECT_EQ(read.tag(), "ab");
  EXPECT_FALSE(read.autojoin());  // application required writes no field 3
  EXPECT_FALSE(read.has_badge());
}

TEST(ProtocolBClanRequests, BadgeAndLanguageSwapNumbersBetweenCreateAndUpdate) {
  protos::CreateClanArgs create;
  create.set_language("en");
  create.mutable_badge()->set_shape("s");
  // Here 0x2A (field 5) is the language and 0x32 (field 6) the badge; UpdateClanArgs has them the
  // other way round. Both use wire type 2, so bytes built for one message do not show by wire type
  // that they were meant for the other. The badge's length 3 covers its own record 0A 01 's'.
  EXPECT_WIRE(create, 0x2A, 0x02, 'e', 'n', 0x32, 0x03, 0x0A, 0x01, 's');

  protos::UpdateClanArgs update;
  update.set_language("en");
  update.mutable_badge()->set_shape("s");
  EXPECT_WIRE(update, 0x2A, 0x03, 0x0A, 0x01, 's', 0x32, 0x02, 'e', 'n');

  // An empty badge is still written, as tag and length 0.
  protos::UpdateClanArgs empty_badge;
  // Calling the mutable accessor is enough to make a submessage present, even when nothing is set
  // in it, so call it just when the field should go out.
  empty_badge.mutable_badge();
  EXPECT_WIRE(empty_badge, 0x2A, 0x00);
}

TEST(ProtocolBClanRequests, FullCreateRequestWritesFieldsInNumberOrder) {
  // The setters run from field 7 down to field 1, so the expected bytes can match only if the
  // serializer orders by field number and not by call order.
  protos::CreateClanArgs args;
  args.set_tag("T");
  args.mutable_badge()->set_symbol("y");
  args.set_language("fr");
  args.set_allowapplication(true);
  args.set_autojoin(true);
  args.set_description("d");
  args.set_name("Abc");
  EXPECT_WIRE(args, 0x0A, 0x03, 'A', 'b', 'c', 0x12, 0x01, 'd', 0x18, 0x01, 0x20, 0x01, 0x2A, 0x02, 'f', 'r', 0x32,
              0x03, 0x1A, 0x01, 'y', 0x3A, 0x01, 'T');
}

TEST(ProtocolBClanRequests, RequestsWithoutAClanCarryNoFieldOne) {
  protos::ChangeClanScoreArgs score;
  score.set_score(7);
  // The lone record is field 2 (0x10) as a varint. Nothing stands for field 1, and the reader gets
  // its default.
  EXPECT_WIRE(score, 0x10, 0x07);

  protos::CreateClanWarArgs war;
  war.set_starthour(20);
  war.set_startminute(30);
  war.set_duration(2);
  // The plain decimals 20, 30 and 2 are their own encodings, because a varint below 128 takes one
  // byte with the high bit clear. Their tags 0x10, 0x18 and 0x20 are fields 2, 3 and 4.
  EXPECT_WIRE(war, 0x10, 20, 0x18, 30, 0x20, 2);

  protos::JoinClanArgs join;
  join.set_clanid("c");
  // An empty string equals the default of a field without presence, so this call leaves no trace
  // in the bytes.
  join.set_message("");
  EXPECT_WIRE(join, 0x0A, 0x01, 'c');
}

TEST(ProtocolBClanRecords, ApplicationKeepsUnknownFieldThreeAfterItsKnownFields) {
  // playerId "a", unknown field 3 "z", flagId "U" (field 4), xp 9 (field 5).
  const std::string wire = Bytes({0x0A, 0x01, 'a', 0x1A, 0x01, 'z', 0x22, 0x01, 'U', 0x28, 0x09});
  protos::ClanMemberApplication application;
  ASSERT_TRUE(application.ParseFromString(wire));
  EXPECT_EQ(application.playerid(), "a");
  EXPECT_EQ(application.flagid(), "U");
  EXPECT_EQ(application.xp(), 9);
  // Known fields are written first and retained unknown ones after them, so field 3 moves from
  // between fields 1 and 4 to the end. The result holds the same data as the input but is not
  // byte-identical to it.
  EXPECT_WIRE(application, 0x0A, 0x01, 'a', 0x22, 0x01, 'U', 0x28, 0x09, 0x1A, 0x01, 'z');

  protos::ClanMemberApplication known_only;
  known_only.set_playerid("a");
  known_only.set_flagid("U");
  known_only.set_xp(9);
  // Equal known fields do not mean equal bytes: the parsed record still carries field 3. Code that
  // compares serialized records would see these two as different.
  EXPECT_NE(known_only.SerializeAsString(), application.SerializeAsString());

  // The unknown field survives inside a clan record too.
  protos::Clan clan;
  *clan.add_membersapplications() = application;
  protos::Clan copy;
  ASSERT_TRUE(copy.ParseFromString(clan.SerializeAsString()));
  // The comparison is with the re-serialized application and not with the input bytes, whose field
  // 3 stood in another place.
  EXPECT_EQ(copy.membersapplications(0).SerializeAsString(), application.SerializeAsString());
}

TEST(ProtocolBClanRecords, MembershipResponsesWithoutFieldOneHaveNoClan) {
  protos::KickMemberResponse kick;
  // Zero bytes form a valid message, so parsing succeeds and leaves each field at its default.
  // Success therefore says nothing about the clan being there; has_clan() has to be asked.
  ASSERT_TRUE(kick.ParseFromString(""));
  EXPECT_FALSE(kick.has_clan());

  protos::KickMemberArgs empty_id;
  EXPECT_EQ(empty_id.ByteSizeLong(), 0u);

  // changeScore replies are read with the demote schema: field 1 is the clan,
  // other numbers are kept and written back.
  const std::string wire = Bytes({0x0A, 0x03, 0x42, 0x01, 'c', 0x10, 0x05});
  protos::DemoteClanMemberResponse demote;
  // Field 1 holds three bytes, 42 01 'c', where 0x42 is field 8 of the clan, its id. The trailing
  // 10 05 is field 2 with the value 5, which this schema does not know.
  ASSERT_TRUE(demote.ParseFromString(wire));
  ASSERT_TRUE(demote.has_clan());
  EXPECT_EQ(demote.clan().id(), "c");
  // The bytes come back unchanged because the unknown field already stood after the known one. Had
  // field 2 been sent ahead of field 1, it would have moved to the end.
  EXPECT_EQ(Hex(demote.SerializeAsString()), Hex(wire));
}

TEST(ProtocolBClanRecords, ApproveAndJoinRepliesCarryTheClan) {
  protos::ApproveClanMemberApplicationResponse approve;
  // Both mutable_clan() calls return the same submessage, so the id and the flag end up in one
  // clan. Its payload is 08 01 (two bytes) plus 42 02 'c' '1' (four), which gives the length 6.
  approve.mutable_clan()->set_id("c1");
  approve.mutable_clan()->set_hasclan(true);
  EXPECT_WIRE(approve, 0x0A, 0x06, 0x08, 0x01, 0x42, 0x02, 'c', '1');

  protos::JoinClanResponse join;
  ASSERT_TRUE(join.ParseFromString(Bytes({0x08, 0x01, 0x1A, 0x00})));
  EXPECT_TRUE(join.success());
  EXPECT_FALSE(join.approved());
  // Presence and content are separate questions here: 1A 00 makes the clan field present with
  // nothing in it, so has_clan() is true while the clan's own hasclan flag reads false.
  ASSERT_TRUE(join.has_clan());
  EXPECT_FALSE(join.clan().hasclan());
}

TEST(ProtocolBCustomisation, DecalWritesItsSixTagsInOrder) {
  protos::Decal decal;
  decal.set_updatedatunix(6);
  decal.set_aircraftid("j");
  decal.set_createdatunix(4);
  decal.set_selected(true);
  decal.set_effecttime(2);
  decal.set_id("d");
  // The numeric values repeat their field numbers (effect time 2, creation 4, update 6), so a
  // swapped number shows up at once in the hex. The setters run out of order to show that call
  // order has no effect.
  EXPECT_WIRE(decal, 0x0A, 0x01, 'd', 0x10, 0x02, 0x18, 0x01, 0x20, 0x04, 0x2A, 0x01, 'j', 0x30, 0x06);
}

TEST(ProtocolBCustomisation, EmptyIdsWriteNothing) {
  protos::SelectPaintJobArgs select;
  select.set_paintjobid("");
  // A value set to its default is not written, so a reader cannot tell an empty id, or an xp of 0
  // below, from a field that was never set.
  EXPECT_EQ(select.SerializeAsString(), "");

  protos::ChangeXPArgs xp;
  xp.set_xp(0);
  EXPECT_EQ(xp.SerializeAsString(), "");

  protos::SelectPaintJobArgs named;
  named.set_paintjobid("p");
  EXPECT_WIRE(named, 0x0A, 0x01, 'p');
}

TEST(ProtocolBCustomisation, LootboxDeliveryReadyTimeDefaultsToTheEpoch) {
  protos::StartLootboxDeliveryResponse response;
  ASSERT_TRUE(response.ParseFromString(""));
  // A missing time reads as 0, which as a Unix time is the start of 1970, so a reader that needs
  // to spot a missing time has to test for 0.
  EXPECT_EQ(response.readyat(), 0);

  response.set_readyat(1700000000);
  protos::StartLootboxDeliveryResponse read;
  ASSERT_TRUE(read.ParseFromString(response.SerializeAsString()));
  EXPECT_EQ(read.readyat(), 1700000000);
}

TEST(ProtocolBLootboxes, PurchaseReplyWithEmptyRewardsIsTagAndLengthZero) {
  protos::PurchaseLootboxResponse response;
  response.mutable_rewards();
  EXPECT_WIRE(response, 0x0A, 0x00);

  protos::PurchaseLootboxResponse read;
  ASSERT_TRUE(read.ParseFromString(Bytes({0x0A, 0x00})));
  // The bytes 0A 00 and an empty reply both give soft() == 0; has_rewards() is what separates
  // rewards with nothing in them from no rewards at all.
  EXPECT_TRUE(read.has_rewards());
  EXPECT_EQ(read.rewards().soft(), 0);

  protos::PurchaseLootboxResponse absent;
  ASSERT_TRUE(absent.ParseFromString(""));
  EXPECT_FALSE(absent.has_rewards());
}

TEST(ProtocolBMatch, FindMatchWritesLoadoutsInSlotOrderAndSkipsEmptyLists) {
  protos::FindMatchArgs args;
  args.set_regionname("na");
  args.add_countermeasures("flare");
  // Field 3 (0x1A) follows field 1 directly, because a repeated field without elements writes no
  // record, not even a zero length.
  EXPECT_WIRE(args, 0x0A, 0x02, 'n', 'a', 0x1A, 0x05, 'f', 'l', 'a', 'r', 'e');

  args.add_missiles("m1");
  args.add_missiles("m2");
  protos::FindMatchArgs read;
  ASSERT_TRUE(read.ParseFromString(args.SerializeAsString()));
  // Each string in a repeated field is a record of its own, and parsing appends them in wire
  // order, so m1 stays ahead of m2.
  ASSERT_EQ(read.missiles_size(), 2);
  EXPECT_EQ(read.missiles(0), "m1");
  EXPECT_EQ(read.missiles(1), "m2");
  EXPECT_EQ(read.enhancements_size(), 0);
}

TEST(ProtocolBMatch, DefaultSeatFieldsAreNotWritten) {
  protos::MatchPlayer bot;
  bot.set_name("Bot1");
  bot.set_attacker(false);
  bot.set_xp(0);
  bot.set_aircraftid("f1");
  // Just name (field 2, 0x12) and aircraft id (field 6, 0x32) are left: false, 0 and the unset id
  // are defaults. A seat with no id on the wire therefore reads back with an empty one.
  EXPECT_WIRE(bot, 0x12, 0x04, 'B', 'o', 't', '1', 0x32, 0x02, 'f', '1');

  protos::MatchPlayer seat;
  seat.set_id("p");
  seat.set_attacker(true);
  (*seat.mutable_upgrades())["wings"] = 2;
  auto* missile = seat.add_missiles();
  missile->set_itemid("missile_fast");
  missile->set_amount(3);
  seat.add_decalids("d1");
  seat.set_clantag("AB");
  protos::MatchPlayer read;
  ASSERT_TRUE(read.ParseFromString(seat.SerializeAsString()));
  EXPECT_EQ(read.id(), "p");
  EXPECT_TRUE(read.attacker());
  EXPECT_EQ(read.upgrades().at("wings"), 2);
  ASSERT_EQ(read.missiles_size(), 1);
  EXPECT_EQ(read.missiles(0).amount(), 3);
  EXPECT_EQ(read.decalids(0), "d1");
  EXPECT_EQ(read.clantag(), "AB");
  EXPECT_EQ(read.paintjobid(), "");
}

TEST(ProtocolBMatch, DuplicateUpgradeKeyKeepsTheLastLevel) {
  // upgrades {"turbo": 1}, then {"turbo": 3}.
  const std::string wire =
      Bytes({0x3A, 0x09, 0x0A, 0x05, 't', 'u', 'r', 'b', 'o', 0x10, 0x01, 0x3A, 0x09, 0x0A, 0x05, 't', 'u', 'r', 'b',
             'o', 0x10, 0x03});
  // A map travels as repeated entry messages, here field 7 (0x3A). Each entry is 9 bytes long: 2 +
  // 5 for the key record and 2 for the value record 10 01 or 10 03. Parsing inserts them in turn,
  // so the second replaces the first and the size stays 1.
  protos::MatchPlayer seat;
  ASSERT_TRUE(seat.ParseFromString(wire));
  ASSERT_EQ(seat.upgrades_size(), 1);
  EXPECT_EQ(seat.upgrades().at("turbo"), 3);
}

TEST(ProtocolBMatch, MatchFoundCarriesTheRosterAndAddress) {
  protos::MatchFoundPush push;
  push.mutable_matchinfo()->add_players()->set_id("p1");
  push.set_matchid("m");
  push.set_host("h");
  push.set_port(7777);
  // Lengths nest from the inside: the id record is 4 bytes, and the player record around it is 6.
  // Port 7777 needs two varint bytes, low seven bits first: 7777 = 60 * 128 + 97, so 97 with the
  // continuation bit is 0xE1, and 60 is 0x3C.
  EXPECT_WIRE(push, 0x0A, 0x06, 0x0A, 0x04, 0x0A, 0x02, 'p', '1', 0x12, 0x01, 'm', 0x1A, 0x01, 'h', 0x20, 0xE1,
              0x3C);

  protos::MatchErrorPush error;
  ASSERT_TRUE(error.ParseFromString(""));
  EXPECT_EQ(error.reason(), "");
}

TEST(ProtocolBMatch, RosterAnswerKeepsConfigBytesAsSent) {
  protos::GetMatchInfoResponse response;
  // Without this call the roster would be absent and the output would start at config, field 2
  // (0x12).
  response.mutable_matchinfo();
  response.set_config("{}");
  EXPECT_WIRE(response, 0x0A, 0x00, 0x12, 0x02, '{', '}');

  protos::GetMatchInfoResponse without_roster;
  // Here config is sent with length zero and no field 1 comes at all, so the roster is absent
  // while the parse still succeeds.
  ASSERT_TRUE(without_roster.ParseFromString(Bytes({0x12, 0x00})));
  EXPECT_FALSE(without_roster.has_matchinfo());
  EXPECT_TRUE(without_roster.config().empty());
}

TEST(ProtocolBMatch, ResultAlwaysCarriesParametersAndNoHardCurrency) {
  protos::EndMatchPlayerInfo info;
  info.set_id("p");
  info.set_haswon(true);
  info.set_xpgain(120);
  // Setting 0 writes nothing, which is why the tags go from 0x18 (field 3, xp gain 0x78 = 120)
  // straight to 0x28 (field 5).
  info.set_hardcurrencygain(0);
  info.set_softcurrencygain(50);
  (*info.mutable_usedconsumables())["flare"] = 2;
  // The empty submessage has to be created explicitly to get the closing 3A 00. In the expected
  // bytes 0x32 occurs twice in a row: first as the soft currency value 50, then as the tag of
  // field 6, the consumables map.
  info.mutable_parameters();
  EXPECT_WIRE(info, 0x0A, 0x01, 'p', 0x10, 0x01, 0x18, 0x78, 0x28, 0x32, 0x32, 0x09, 0x0A, 0x05, 'f', 'l', 'a', 'r',
              'e', 0x10, 0x02, 0x3A, 0x00);

  protos::EndMatchResponse response;
  response.add_lootboxes()->set_quality("Gold");
  // An element with nothing set still counts, since a repeated message writes a tag and length 0
  // for it. The reader gets two lootboxes, the second with all defaults.
  response.add_lootboxes();
  protos::EndMatchResponse read;
  ASSERT_TRUE(read.ParseFromString(response.SerializeAsString()));
  ASSERT_EQ(read.lootboxes_size(), 2);
  EXPECT_EQ(read.lootboxes(1).lootboxid(), "");
}

TEST(ProtocolBMatch, RegionAddressesReadAsMessageValuedMap) {
  protos::GetIPsPerRegionResponse response;
  (*response.mutable_ipsperregion())["na"].add_ips("1.2.3.4");
  (*response.mutable_ipsperregion())["ap"];
  protos::GetIPsPerRegionResponse read;
  ASSERT_TRUE(read.ParseFromString(response.SerializeAsString()));
  // The key "ap" was created by the subscript alone, and its empty list survives because the entry
  // itself is written. The check goes through a round trip because the order in which a map's
  // entries are serialized is not specified.
  ASSERT_EQ(read.ipsperregion_size(), 2);
  EXPECT_EQ(read.ipsperregion().at("na").ips(0), "1.2.3.4");
  EXPECT_EQ(read.ipsperregion().at("ap").ips_size(), 0);

  // An entry without a value reads as an empty list.
  protos::GetIPsPerRegionResponse bare;
  ASSERT_TRUE(bare.ParseFromString(Bytes({0x0A, 0x04, 0x0A, 0x02, 'a', 'p'})));
  EXPECT_EQ(bare.ipsperregion().at("ap").ips_size(), 0);
}

TEST(ProtocolBPlayer, OnboardingMapRoundTrips) {
  protos::UpdateOnboardingArgs args;
  (*args.mutable_onboarding())["IntroductionStep"] = 1;
  // The entry length 0x14 is 20: tag and length (2), the 16 letters of the key, and the value
  // record 10 01 (2). The first 0x10 is the key length, the second the tag of field 2. Bytes are
  // compared while the map has one entry, because two entries could come out in either order.
  EXPECT_WIRE(args, 0x0A, 0x14, 0x0A, 0x10, 'I', 'n', 't', 'r', 'o', 'd', 'u', 'c', 't', 'i', 'o', 'n', 'S', 't', 'e',
              'p', 0x10, 0x01);
  (*args.mutable_onboarding())["ForceFinishedOnboarding"] = 1;
  protos::UpdateOnboardingArgs read;
  ASSERT_TRUE(read.ParseFromString(args.SerializeAsString()));
  EXPECT_EQ(read.onboarding_size(), 2);
  EXPECT_EQ(read.onboarding().at("ForceFinishedOnboarding"), 1);
}

TEST(ProtocolBPlayer, ProfileWithoutClanReadsAbsent) {
  protos::Profile profile;
  // 0x12 is field 2, the player name; 0x48 is 9 * 8 + 0, so field 9 as a varint, the league index.
  ASSERT_TRUE(profile.ParseFromString(Bytes({0x12, 0x01, 'n', 0x48, 0x03})));
  EXPECT_EQ(profile.playername(), "n");
  EXPECT_EQ(profile.leagueindex(), 3);
  EXPECT_FALSE(profile.has_clan());

  profile.add_aircrafts()->set_wins(4);
  profile.add_decals()->set_id("d");
  profile.add_paintjobs()->set_id("p");
  // An untouched submessage is enough to turn has_clan() from false to true after the round trip,
  // so readers must not take presence as proof of a filled clan.
  profile.mutable_clan();
  protos::Profile read;
  ASSERT_TRUE(read.ParseFromString(profile.SerializeAsString()));
  EXPECT_TRUE(read.has_clan());
  EXPECT_EQ(read.aircrafts(0).wins(), 4);
  EXPECT_EQ(read.decals(0).id(), "d");
  EXPECT_EQ(read.paintjobs(0).id(), "p");
}

TEST(ProtocolBQuests, QuestRecordAndChestRoundTrip) {
  protos::Quest quest;
  quest.set_questid("q");
  quest.set_score(2);
  quest.set_targetscore(5);
  quest.set_expiresat(1700000000);
  (*quest.mutable_parameters())["count"] = "5";
  // The chained mutable accessors create both levels, so the quest gains questrewards and the
  // rewards inside it in one statement.
  quest.mutable_questrewards()->mutable_rewards()->set_soft(10);

  protos::GetQuestsResponse response;
  *response.add_activequests() = quest;
  response.mutable_playerquestchest()->set_cyclecount(3);
  protos::GetQuestsResponse read;
  ASSERT_TRUE(read.ParseFromString(response.SerializeAsString()));
  ASSERT_EQ(read.activequests_size(), 1);
  EXPECT_EQ(read.activequests(0).parameters().at("count"), "5");
  EXPECT_EQ(read.activequests(0).questrewards().rewards().soft(), 10);
  EXPECT_EQ(read.playerquestchest().cyclecount(), 3);
  EXPECT_EQ(read.playerquestchest().questpoints(), 0);

  protos::ClaimQuestResponse ack;
  // An acknowledgement with no fields set is zero bytes long, so an empty body is a complete reply
  // and not a truncated one.
  EXPECT_EQ(ack.SerializeAsString(), "");
}

TEST(ProtocolBLeaderboards, OwnRowAndLeadersRoundTrip) {
  protos::PlayerLeaderboard board;
  auto* own = board.mutable_player();
  own->set_position(12);
  own->set_playerid("me");
  // The positions are added as 2 and then 1 on purpose: if either side sorted the rows, the check
  // on leaders(0) would fail.
  board.add_leaders()->set_position(2);
  board.add_leaders()->set_position(1);
  protos::PlayerLeaderboard read;
  ASSERT_TRUE(read.ParseFromString(board.SerializeAsString()));
  EXPECT_EQ(read.player().position(), 12);
  ASSERT_EQ(read.leaders_size(), 2);
  EXPECT_EQ(read.leaders(0).position(), 2);  // received order; sorting is the reader's job
}

}  // namespace
}  // namespace cv
