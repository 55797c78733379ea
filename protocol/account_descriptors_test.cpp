// Every schema file of the login, envelope, account and shared-record group
// is registered under its path, with its package, imports and messages in
// file order, from a binary that only links `protocol`.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <google/protobuf/descriptor.h>

#include "authenticate.pb.h"
#include "protos/authenticate_args.pb.h"
#include "protos/create_account_response.pb.h"
#include "protos/get_configs_args.pb.h"
#include "protocol/wire/message_io.h"

namespace cv {
namespace {

using google::protobuf::DescriptorPool;
using google::protobuf::FileDescriptor;

// One expected schema file. Both lists are compared whole, so a missing, extra or reordered name
// fails the test.
struct FileCase {
  const char* file;
  const char* package;
  std::vector<std::string> imports;
  std::vector<std::string> messages;
};

// An empty first list means no imports. Only top-level messages are named: nested ones, such as
// the entry type of a map field, are left out. A message or import added to one of these schemas
// must be added here at the same place.
const std::vector<FileCase> kFiles = {
    {"base.proto", "protos", {}, {"Response"}},
    {"decal.proto", "protos", {}, {"Decal"}},
    {"intermediate.proto", "protos", {}, {"Intermediate"}},
    {"protos/authenticate_args.proto", "protos.auth", {}, {"AuthenticateArgs"}},
    {"protos/authenticate_response.proto", "protos.auth", {}, {"AuthenticateResponse"}},
    {"protos/create_account_args.proto", "protos.auth", {}, {"CreateAccountArgs"}},
    {"protos/create_account_response.proto", "protos.auth", {}, {"CreateAccountResponse"}},
    {"protos/associate_account_response.proto", "protos", {}, {"AssociateAccountResponse"}},
    {"protos/associate_account_to_player_args.proto", "protos", {}, {"AssociateAccountToPlayerArgs"}},
    {"protos/get_player_by_provider_args.proto", "protos", {}, {"GetPlayerByProviderArgs"}},
    {"protos/player_info_response.proto", "protos", {}, {"PlayerInfoResponse"}},
    {"protos/get_configs_args.proto", "protos.v1", {}, {"GetConfigsArgs", "ConfigSpec"}},
    {"protos/get_configs_response.proto", "protos.v1", {}, {"GetConfigsResponse", "Config"}},
    {"rewards.proto", "protos", {}, {"Rewards"}},
    {"lootbox.proto", "protos", {}, {"Lootbox"}},
    {"energy.proto", "protos", {}, {"Energy"}},
    {"free_item.proto", "protos", {}, {"FreeItem"}},
    {"get_consumables.proto", "protos", {}, {"GetConsumablesResponse", "Consumable"}},
    {"pending_delivery.proto", "protos", {}, {"PendingDelivery"}},
    {"player_aircraft.proto", "protos", {"pending_delivery.proto"}, {"Aircraft"}},
    {"paint_job.proto", "protos", {}, {"PaintJob"}},
    {"clan.proto", "protos", {}, {"Clan", "ClanBadge", "ClanMember", "ClanMemberApplication"}},
    {"league.proto", "protos", {"lootbox.proto", "rewards.proto"}, {"LeagueProgressResult", "LeaguePromotionRewards"}},
    {"clan_war_info.proto",
     "protos",
     {"clan.proto", "rewards.proto"},
     {"ClanWarInfo", "ClanWarPlayerInfo", "ClanWarsHistory", "ClanWarsHistoryEntry", "ClanWarRewards", "ClanWarLootbox",
      "GetClanWarsHistoryArgs"}},
    {"authenticate.proto",
     "protos",
     {"player_aircraft.proto", "energy.proto", "get_consumables.proto", "pending_delivery.proto", "free_item.proto",
      "lootbox.proto", "clan.proto", "decal.proto", "league.proto", "paint_job.proto", "clan_war_info.proto"},
     {"AuthenticateArgs", "AuthenticateResponse"}},
    {"create_account.proto",
     "protos",
     {"player_aircraft.proto", "energy.proto", "get_consumables.proto", "pending_delivery.proto", "free_item.proto",
      "decal.proto", "lootbox.proto"},
     {"CreateAccountArgs", "CreateAccountResponse"}},
};

// Looks each file up by name at run time, so the test needs no generated header for most of them.
// A missing file ends the whole test at once, because its descriptor is used right after; the
// other checks carry on to the next file.
TEST(ProtocolDescriptors, EachFileIsFoundByItsPathWithPackageImportsAndMessagesInOrder) {
  for (const FileCase& c : kFiles) {
    // Adds the file name to each failure message, since all cases share the same lines.
    SCOPED_TRACE(c.file);
    // The generated pool holds the schemas compiled into this binary. The name must match the path
    // given to the schema compiler, so "protos/authenticate_args.proto" is not found without its
    // folder.
    const FileDescriptor* file = DescriptorPool::generated_pool()->FindFileByName(c.file);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->syntax(), FileDescriptor::SYNTAX_PROTO3);
    EXPECT_EQ(file->package(), c.package);
    std::vector<std::string> imports;
    // Counts direct imports only. For example, clan_war_info.proto lists clan.proto and
    // rewards.proto and nothing that those might import in turn.
    for (int i = 0; i < file->dependency_count(); ++i) imports.push_back(file->dependency(i)->name());
    EXPECT_EQ(imports, c.imports);
    std::vector<std::string> messages;
    for (int i = 0; i < file->message_type_count(); ++i) {
      messages.push_back(file->message_type(i)->name());
      // A top-level message is named by its package and its own name, as in
      // "protos.v1.ConfigSpec"; this name is what lookups in the pool need.
      EXPECT_EQ(file->message_type(i)->full_name(), std::string(c.package) + "." + file->message_type(i)->name());
    }
    EXPECT_EQ(messages, c.messages);
    // Top-level enums only; one nested in a message would not be counted here.
    EXPECT_EQ(file->enum_type_count(), 0);
    EXPECT_EQ(file->service_count(), 0);
  }
}

// Two messages share the short name AuthenticateArgs and live in one pool, which works only
// because their packages differ. Moving either file into the other's package would make the names
// collide.
TEST(ProtocolDescriptors, PlatformAndGameAuthenticationMessagesCoexist) {
  const auto* game = protos::AuthenticateArgs::descriptor();
  const auto* platform = protos::auth::AuthenticateArgs::descriptor();
  EXPECT_EQ(game->full_name(), "protos.AuthenticateArgs");
  EXPECT_EQ(platform->full_name(), "protos.auth.AuthenticateArgs");
  // The index follows the order of declaration in the schema, not the field number.
  EXPECT_EQ(game->field(0)->name(), "platform");
  EXPECT_EQ(platform->field(0)->name(), "id");
  const auto* pool = DescriptorPool::generated_pool();
  // Compares pointers: a type has one descriptor in the pool, so the lookup by name must return
  // the very object the generated class uses.
  EXPECT_EQ(pool->FindMessageTypeByName("protos.AuthenticateResponse"), protos::AuthenticateResponse::descriptor());
  EXPECT_EQ(pool->FindMessageTypeByName("protos.auth.CreateAccountResponse"),
            protos::auth::CreateAccountResponse::descriptor());
  // Looked up by name only, as the header of the game's account creation messages is not included
  // here.
  EXPECT_NE(pool->FindMessageTypeByName("protos.CreateAccountArgs"), nullptr);
  EXPECT_NE(pool->FindMessageTypeByName("protos.auth.CreateAccountArgs"), nullptr);
}

// The JSON mapping turns security_token into securityToken unless the schema names the field
// itself. Login is the exception, so the same field name gives two spellings, and code that reads
// the text must know which message it has.
TEST(ProtocolDescriptors, OnlyThePlatformLoginTokenKeepsItsSnakeCaseJsonName) {
  protos::auth::AuthenticateArgs login;
  login.set_id("p1");
  login.set_security_token("t1");
  EXPECT_EQ(ToText(login), R"({"id":"p1","security_token":"t1"})");

  protos::auth::CreateAccountResponse created;
  created.set_security_token("t2");
  EXPECT_EQ(ToText(created), R"({"securityToken":"t2"})");

  protos::v1::GetConfigsArgs configs;
  configs.set_security_token("t3");
  // Only the name is set; fields left at their default do not appear in the text.
  configs.add_configs()->set_name("corvantis");
  EXPECT_EQ(ToText(configs), R"({"securityToken":"t3","configs":[{"name":"corvantis"}]})");
}

// Number 3 is unused but not reserved, so the schema compiler would not object to a new field
// taking it. This test would, since it expects the lookup to find nothing.
TEST(ProtocolDescriptors, FieldNumbersKeepTheirGapsAndDeclareNoReservedRange) {
  const auto* application = DescriptorPool::generated_pool()->FindMessageTypeByName("protos.ClanMemberApplication");
  ASSERT_NE(application, nullptr);
  EXPECT_EQ(application->FindFieldByNumber(3), nullptr);
  EXPECT_EQ(application->FindFieldByName("flagId")->number(), 4);
  EXPECT_EQ(application->FindFieldByName("xp")->number(), 5);
  EXPECT_EQ(application->reserved_range_count(), 0);
  EXPECT_EQ(application->reserved_name_count(), 0);

  const auto* snapshot = protos::AuthenticateResponse::descriptor();
  const auto* onboarding = snapshot->FindFieldByName("playerOnboarding");
  // A map field is stored as a repeated nested entry message whose name comes from the field:
  // playerOnboarding gives PlayerOnboardingEntry. It has to be a map before its entry type is
  // worth checking.
  ASSERT_TRUE(onboarding->is_map());
  EXPECT_EQ(onboarding->message_type()->full_name(), "protos.AuthenticateResponse.PlayerOnboardingEntry");
}

}  // namespace
}  // namespace cv
