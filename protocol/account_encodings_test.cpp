// Byte-exact encodings of the login and account messages, the hook envelope,
// the configuration and recovery messages and the shared records.
#include <string>

#include <gtest/gtest.h>

#include "authenticate.pb.h"
#include "base.pb.h"
#include "create_account.pb.h"
#include "decal.pb.h"
#include "energy.pb.h"
#include "free_item.pb.h"
#include "intermediate.pb.h"
#include "protos/authenticate_args.pb.h"
#include "protos/authenticate_response.pb.h"
#include "protos/create_account_args.pb.h"
#include "protos/create_account_response.pb.h"
#include "protos/get_configs_args.pb.h"
#include "protos/get_configs_response.pb.h"
#include "protos/get_player_by_provider_args.pb.h"
#include "protos/player_info_response.pb.h"
#include "protocol/testing/wire_bytes.h"
#include "protocol/wire/message_io.h"

namespace cv {
namespace {

using wire_bytes::Bytes;
using wire_bytes::Hex;

// Counts this message's own unknown records only. Those inside a nested message belong to that
// message and need a call of their own.
int UnknownCount(const google::protobuf::Message& m) { return m.GetReflection()->GetUnknownFields(m).field_count(); }

// "android" and "1.4.2"
constexpr const char* kGameLoginArgs = "0A 07 61 6E 64 72 6F 69 64 12 05 31 2E 34 2E 32";

// Builds the request from the inside out: game arguments, then the envelope, then the request that
// carries the envelope as plain bytes. Each layer is asserted first, so a failure points at the
// layer that changed.
TEST(ProtocolWorkedExamples, LoginRequestCarriesTheGameArgumentsInAOneValueEnvelope) {
  protos::AuthenticateArgs game;
  game.set_platform("android");
  game.set_version("1.4.2");
  ASSERT_EQ(Hex(game.SerializeAsString()), Hex(Bytes(kGameLoginArgs)));

  protos::Intermediate envelope;
  envelope.add_values(game.SerializeAsString());
  // Tag 0A is field 1 with a length, and 10 is that length in hex: 2 + 7 bytes for "android" and 2
  // + 5 for "1.4.2" make 16.
  const std::string envelopeHex = std::string("0A 10 ") + kGameLoginArgs;
  ASSERT_EQ(Hex(envelope.SerializeAsString()), Hex(Bytes(envelopeHex)));

  protos::auth::AuthenticateArgs request;
  request.set_id("p1");
  request.set_security_token("t1");
  request.set_additional_args(envelope.SerializeAsString());
  // The envelope is 2 + 16 = 18 bytes, hence 1A 12: field 3, length 18.
  EXPECT_EQ(Hex(request.SerializeAsString()), Hex(Bytes("0A 02 70 31 12 02 74 31 1A 12 " + envelopeHex)));

  // And back: the request's envelope holds exactly the game's arguments.
  protos::auth::AuthenticateArgs read;
  ASSERT_TRUE(TryParse(read, request.SerializeAsString()));
  protos::Intermediate readEnvelope;
  ASSERT_TRUE(TryParse(readEnvelope, read.additional_args()));
  // Must hold before values(0) is read, as the index has to exist.
  ASSERT_EQ(readEnvelope.values_size(), 1);
  protos::AuthenticateArgs readGame;
  ASSERT_TRUE(TryParse(readGame, readEnvelope.values(0)));
  EXPECT_EQ(readGame.platform(), "android");
  EXPECT_EQ(readGame.version(), "1.4.2");
}

TEST(ProtocolWorkedExamples, AccountCreationRequestCarriesPlatformVersionAndRegion) {
  protos::CreateAccountArgs game;
  game.set_platform("android");
  game.set_version("1.4.2");
  game.set_locale("DE");
  // The region adds four bytes, tag 1A, length 2 and "DE", so the arguments grow from 16 to 20
  // bytes.
  const std::string gameHex = std::string(kGameLoginArgs) + " 1A 02 44 45";
  ASSERT_EQ(Hex(game.SerializeAsString()), Hex(Bytes(gameHex)));

  protos::Intermediate envelope;
  envelope.add_values(game.SerializeAsString());
  protos::auth::CreateAccountArgs request;
  request.set_additional_args(envelope.SerializeAsString());
  // The lengths nest: 14 is the 20 bytes of arguments and 16 the 22 bytes of the envelope. The
  // envelope is field 1 here but field 3 in the login request, so the two requests are not
  // interchangeable.
  EXPECT_EQ(Hex(request.SerializeAsString()), Hex(Bytes("0A 16 0A 14 " + gameHex)));
}

// An empty bytes field equals its default and is not written. A reader therefore cannot tell an
// empty envelope from one that was never set.
TEST(ProtocolWorkedExamples, EnvelopeWithoutValuesIsZeroBytesAndLeavesTheFieldUnwritten) {
  protos::Intermediate envelope;
  EXPECT_EQ(envelope.SerializeAsString(), "");
  protos::auth::CreateAccountArgs request;
  request.set_additional_args(envelope.SerializeAsString());
  EXPECT_EQ(request.SerializeAsString(), "");
}

// Repeated values keep the order in which they were added, so a reader can pick the snapshot by
// its index. The two different ids would reveal a swap.
TEST(ProtocolWorkedExamples, ReplyEnvelopeKeepsItsValuesInOrder) {
  protos::AuthenticateResponse first;
  first.set_playerid("first");
  protos::AuthenticateResponse second;
  second.set_playerid("second");
  protos::Intermediate envelope;
  envelope.add_values(first.SerializeAsString());
  envelope.add_values(second.SerializeAsString());

  protos::auth::AuthenticateResponse reply;
  reply.set_code("200");
  reply.set_additional_payload(envelope.SerializeAsString());
  reply.set_time(1700000000);

  protos::auth::AuthenticateResponse read;
  ASSERT_TRUE(TryParse(read, reply.SerializeAsString()));
  EXPECT_EQ(read.time(), 1700000000);
  protos::Intermediate readEnvelope;
  ASSERT_TRUE(TryParse(readEnvelope, read.additional_payload()));
  ASSERT_EQ(readEnvelope.values_size(), 2);
  protos::AuthenticateResponse snapshot;
  ASSERT_TRUE(TryParse(snapshot, readEnvelope.values(0)));
  EXPECT_EQ(snapshot.playerid(), "first");
}

TEST(ProtocolWorkedExamples, AccountCreationReplyCarriesTheCredentials) {
  protos::auth::CreateAccountResponse reply;
  reply.set_id("p9");
  reply.set_security_token("s9");
  reply.set_time(5);
  // The tags 12, 1A and 28 are fields 2, 3 and 5. Fields that were not set leave no bytes, so the
  // numbers simply skip.
  EXPECT_EQ(Hex(reply.SerializeAsString()), Hex(Bytes("12 02 70 39 1A 02 73 39 28 05")));
}

// Field 17 is the repeated lootboxes at login but the float lifetimeSpend at
// creation; field 18 is the chat-ban end at login but the decals at creation.
// Each snapshot read with the other's schema keeps those records unknown.
TEST(ProtocolWorkedExamples, LoginSnapshotReadAsCreationSnapshotKeepsFields17And18Unknown) {
  protos::AuthenticateResponse login;
  auto* lootbox = login.add_lootboxes();
  lootbox->set_lootboxid("L1");
  lootbox->set_quality("Gold");
  login.set_bannedfromchatuntilunix(1000);
  const std::string bytes = login.SerializeAsString();
  // A tag is number * 8 + wire type. Field 17 with a length is 138, which needs two bytes, 8A 01;
  // field 18 as a varint is 144, or 90 01. E8 07 is 1000, from 104 + 7 * 128.
  ASSERT_EQ(Hex(bytes), Hex(Bytes("8A 01 0A 0A 02 4C 31 12 04 47 6F 6C 64 90 01 E8 07")));

  protos::CreateAccountResponse creation;
  ASSERT_TRUE(TryParse(creation, bytes));
  EXPECT_EQ(creation.lifetimespend(), 0.0f);
  EXPECT_EQ(creation.decals_size(), 0);
  EXPECT_EQ(creation.lootboxes_size(), 0);
  // The creation schema expects a 4-byte float in 17 and a length in 18. Neither wire type
  // matches, so both records are set aside and parsing still succeeds.
  EXPECT_EQ(UnknownCount(creation), 2);
  // Unknown records are written back as they came, so passing a snapshot through the wrong schema
  // loses nothing.
  EXPECT_EQ(Hex(creation.SerializeAsString()), Hex(bytes));
}

TEST(ProtocolWorkedExamples, CreationSnapshotReadAsLoginSnapshotKeepsFields17And18Unknown) {
  protos::CreateAccountResponse creation;
  creation.set_lifetimespend(1.5f);
  creation.add_decals()->set_id("d1");
  creation.set_leagueindex(3);
  creation.set_createdatunix(7);
  creation.add_lootboxes()->set_lootboxid("L2");
  const std::string bytes = creation.SerializeAsString();
  // 8D 01 is field 17 with a fixed 4-byte value, and 00 00 C0 3F is 1.5 as a float, lowest byte
  // first.
  ASSERT_EQ(Hex(bytes), Hex(Bytes("8D 01 00 00 C0 3F 92 01 04 0A 02 64 31 98 01 03 A0 01 07 AA 01 04 0A 02 4C 32")));

  protos::AuthenticateResponse login;
  ASSERT_TRUE(TryParse(login, bytes));
  EXPECT_EQ(login.lootboxes_size(), 0);
  EXPECT_EQ(login.bannedfromchatuntilunix(), 0);
  EXPECT_EQ(login.decals_size(), 0);
  // Further on the numbers still disagree, and only the wire type decides:
  // creation's leagueIndex (19) cannot be login's decals, creation's
  // createdAtUnix (20) reads as login's leagueIndex, and creation's
  // lootboxes (21) parse as a league result whose one record is unknown.
  EXPECT_EQ(login.leagueindex(), 7);
  ASSERT_TRUE(login.has_leagueprogressresult());
  EXPECT_EQ(login.leagueprogressresult().currentleagueindex(), 0);
  // The lootbox id is a string in field 1, which does not fit the league result's field of that
  // number.
  EXPECT_EQ(UnknownCount(login.leagueprogressresult()), 1);
  // Fields 17, 18 and 19 differ in wire type and stay unknown, while 20 and 21 happen to fit and
  // are taken over with another meaning. A successful parse is no proof that the right schema was
  // used.
  EXPECT_EQ(UnknownCount(login), 3);
}

TEST(ProtocolWorkedExamples, SnapshotWithZeroBalancesAndNoClanIsMostlyAbsent) {
  protos::AuthenticateResponse login;
  login.set_playerid("p");
  login.set_playerhardcurrency(0);
  login.set_wins(0);
  // Asking for the mutable message is enough to make it present, even with nothing set inside.
  login.mutable_playerenergy();
  login.mutable_freeitem()->set_claimed(false);
  // The zero balances leave no bytes, but the two present messages do, each as a tag and a zero
  // length: 52 00 for field 10 and 7A 00 for field 15.
  EXPECT_EQ(Hex(login.SerializeAsString()), Hex(Bytes("0A 01 70 52 00 7A 00")));

  protos::AuthenticateResponse read;
  ASSERT_TRUE(TryParse(read, login.SerializeAsString()));
  EXPECT_TRUE(read.has_playerenergy());
  EXPECT_TRUE(read.has_freeitem());
  EXPECT_FALSE(read.has_clan());
  EXPECT_FALSE(read.has_leagueprogressresult());
  // An absent string reads as empty, so only message fields can be asked whether they were sent.
  EXPECT_EQ(read.clanid(), "");
}

TEST(ProtocolWorkedExamples, DecalTagsInFieldOrder) {
  protos::Decal decal;
  decal.set_id("a");
  decal.set_effecttime(1);
  decal.set_selected(true);
  decal.set_createdatunix(2);
  decal.set_aircraftid("b");
  decal.set_updatedatunix(3);
  // The tags show fields 1 to 6 in turn: texts end in wire type 2, as in 2A = 5 * 8 + 2, while
  // numbers and the flag use type 0, as in 30 = 6 * 8.
  EXPECT_EQ(Hex(decal.SerializeAsString()), Hex(Bytes("0A 01 61 10 01 18 01 20 02 2A 01 62 30 03")));
}

TEST(ProtocolWorkedExamples, PascalCaseRecordsKeepTheirNamesInTheTextForm) {
  protos::Energy energy;
  energy.set_charges(3);
  energy.set_freerechargestartedatunix(1700000000);
  EXPECT_EQ(Hex(energy.SerializeAsString()), Hex(Bytes("08 03 10 80 E2 CF AA 06")));
  // The JSON mapping puts 64-bit integers in quotes, so even a small 3 becomes a string. The
  // 32-bit Amount below is printed as a plain number.
  EXPECT_EQ(ToText(energy), R"({"Charges":"3","FreeRechargeStartedAtUnix":"1700000000"})");

  protos::FreeItem item;
  item.set_type("hard");
  item.set_amount(10);
  item.set_claimed(true);
  EXPECT_EQ(ToText(item), R"({"Type":"hard","Amount":10,"Claimed":true})");
}

TEST(ProtocolWorkedExamples, ConfigurationRequestAndReply) {
  protos::v1::GetConfigsArgs request;
  request.set_id("p");
  request.set_security_token("t");
  request.add_configs()->set_name("corvantis");  // no stored copy: empty hash
  // The nested record is 0B = 11 bytes: tag, length 9 and the nine letters of the name. The empty
  // hash adds nothing.
  EXPECT_EQ(Hex(request.SerializeAsString()),
            Hex(Bytes("0A 01 70 12 01 74 1A 0B 0A 09 63 6F 72 76 61 6E 74 69 73")));

  protos::v1::GetConfigsResponse reply;
  ASSERT_TRUE(TryParse(reply, Bytes("0A 0F 0A 09 63 6F 72 76 61 6E 74 69 73 12 02 7B 7D 0A 0B 0A 09 63 6F 72 76 61 6E "
                                    "74 69 73")));
  ASSERT_EQ(reply.updated_configs_size(), 2);
  EXPECT_EQ(reply.updated_configs(0).data(), "{}");
  EXPECT_EQ(reply.updated_configs(1).name(), "corvantis");
  // The second record is 11 bytes, only a name. Its missing data reads as empty text and is not an
  // error, unlike the first record, whose data is "{}".
  EXPECT_EQ(reply.updated_configs(1).data(), "");
}

TEST(ProtocolWorkedExamples, RecoveryLookupAndItsEmptyReply) {
  protos::GetPlayerByProviderArgs lookup;
  lookup.set_providername("googleplay");
  lookup.set_provideruserid("a@b");
  lookup.set_providerusertoken("tok");
  // The first 0A is the tag of field 1 and the second is the length 10 of "googleplay".
  EXPECT_EQ(Hex(lookup.SerializeAsString()),
            Hex(Bytes("0A 0A 67 6F 6F 67 6C 65 70 6C 61 79 12 03 61 40 62 1A 03 74 6F 6B")));

  // The account belongs to no player: nothing on the wire but the payload.
  protos::PlayerInfoResponse reply;
  // 22 00 is field 4 with length zero. It parses, but an empty value equals the default, so the
  // text form below is just "{}".
  ASSERT_TRUE(TryParse(reply, Bytes("22 00")));
  EXPECT_EQ(reply.playerid(), "");
  EXPECT_EQ(reply.playeraccesstoken(), "");
  EXPECT_EQ(ToText(reply), "{}");
}

}  // namespace
}  // namespace cv
