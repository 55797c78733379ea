// Every schema file of the game routes, match calls and analytics catalogue is
// registered in the generated pool under its path, with its package, imports
// in order and messages in file order.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cv {
namespace {

using google::protobuf::DescriptorPool;
using google::protobuf::FileDescriptor;

// What one schema file is expected to contain. The name is the path it is registered under, which
// is also the spelling other files import it by. Only top-level messages are listed; the entry
// types generated for map fields are nested and do not belong here.
struct SchemaFile {
  std::string name;
  std::string package;
  std::vector<std::string> imports;
  std::vector<std::string> messages;
};

// The table is built on the first call and lives until the program ends, so the reference stays
// valid for each test that uses it.
const std::vector<SchemaFile>& SchemaFiles() {
  // The order of rows does not matter, but the order inside a row does: imports and messages are
  // compared as sequences. For profile.proto, swapping two of its four imports would fail. Adding,
  // removing or reordering a top-level message in a listed schema means changing its row as well.
  static const std::vector<SchemaFile> files = {
      // Profile, account switch, onboarding.
      {"change_name.proto", "protos", {}, {"ChangeNameArgs"}},
      {"change_flag.proto", "protos", {}, {"ChangeFlagArgs"}},
      {"change_xp.proto", "protos", {}, {"ChangeXPArgs"}},
      {"update_onboarding.proto", "protos", {}, {"UpdateOnboardingArgs"}},
      {"switch_account.proto", "protos", {}, {"SwitchAccountArgs", "SwitchAccountResponse"}},
      // Clan and clan-war requests.
      {"create_clan.proto", "protos", {"clan.proto"}, {"CreateClanArgs", "CreateClanResponse"}},
      {"update_clan.proto", "protos", {"clan.proto"}, {"UpdateClanArgs", "UpdateClanResponse"}},
      {"approve_clan_member_application.proto", "protos", {"clan.proto"},
       {"ApproveClanMemberApplicationArgs", "ApproveClanMemberApplicationResponse"}},
      {"cancel_join_clan.proto", "protos", {}, {"CancelJoinClanArgs"}},
      {"change_clan_score.proto", "protos", {}, {"ChangeClanScoreArgs"}},
      {"create_clan_war.proto", "protos", {}, {"CreateClanWarArgs"}},
      // Customisation and lootbox delivery.
      {"select_paint_job.proto", "protos", {}, {"SelectPaintJobArgs"}},
      {"start_lootbox_delivery.proto", "protos", {},
       {"StartLootboxDeliveryArgs", "StartLootboxDeliveryResponse"}},
      // Matchmaking.
      {"find_match.proto", "protos", {}, {"FindMatchArgs"}},
      {"ips_per_region.proto", "protos", {}, {"IPList", "GetIPsPerRegionResponse"}},
      {"match_found.proto", "protos", {"get_match_info.proto"}, {"MatchFoundPush", "MatchErrorPush"}},
      // Match roster and results.
      {"end_match.proto", "protos", {"lootbox.proto"},
       {"EndMatchArgs", "EndMatchPlayerInfo", "PlayerParameters", "EndMatchResponse"}},
      {"get_match_info.proto", "protos", {"get_consumables.proto"},
       {"GetMatchInfoArgs", "GetMatchInfoResponse", "MatchInfo", "MatchPlayer"}},
      {"instant_respawn.proto", "protos", {}, {"InstantRespawnArgs"}},
      // Lootboxes.
      {"claim_lootbox_rewards.proto", "protos", {"rewards.proto"},
       {"ClaimLootboxRewardsArgs", "ClaimLootboxRewardsResponse"}},
      {"get_lootboxes.proto", "protos", {"lootbox.proto"}, {"GetLootboxesResponse"}},
      {"purchase_lootbox.proto", "protos", {"rewards.proto"},
       {"PurchaseLootboxArgs", "PurchaseLootboxResponse"}},
      {"purchase_lootbox_instant_open.proto", "protos", {"rewards.proto"},
       {"PurchaseLootboxInstantOpenArgs", "PurchaseLootboxInstantOpenResponse"}},
      // Economy.
      {"consume_consumables.proto", "protos", {}, {"ConsumeConsumablesArgs"}},
      {"direct_purchase.proto", "protos", {}, {"DirectPurchaseArgs"}},
      // Aircraft and deliveries.
      {"claim_aircraft_upgrade.proto", "protos", {},
       {"ClaimAircraftUpgradeArgs", "ClaimAircraftUpgradeResponse"}},
      {"purchase_aircraft.proto", "protos", {"player_aircraft.proto"},
       {"PurchaseAircraftArgs", "PurchaseAircraftResponse"}},
      {"purchase_aircraft_upgrade.proto", "protos", {}, {"PurchaseAircraftUpgradeArgs"}},
      {"purchase_skip_delivery.proto", "protos", {}, {"PurchaseSkipDeliveryArgs"}},
      {"select_aircraft.proto", "protos", {}, {"SelectAircraftArgs"}},
      // Paint jobs and decals.
      {"purchase_decal.proto", "protos", {"decal.proto"}, {"PurchaseDecalArgs", "PurchaseDecalResponse"}},
      {"purchase_paint_job.proto", "protos", {"paint_job.proto"},
       {"PurchasePaintJobArgs", "PurchasePaintJobResponse"}},
      {"select_decal.proto", "protos", {}, {"SelectDecalArgs"}},
      // Clan lookup and joining.
      {"get_clan.proto", "protos", {"clan.proto"}, {"GetClanArgs", "GetClanResponse"}},
      {"join_clan.proto", "protos", {"clan.proto"}, {"JoinClanArgs", "JoinClanResponse"}},
      {"search_clan.proto", "protos", {"clan.proto"}, {"SearchClanArgs", "SearchClanResponse"}},
      // Player profile.
      {"close_session.proto", "protos", {}, {"CloseSessionArgs"}},
      {"profile.proto", "protos", {"player_aircraft.proto", "clan.proto", "decal.proto", "paint_job.proto"},
       {"GetProfileArgs", "Profile"}},
      // Clan wars.
      {"clan_war_result.proto", "protos", {}, {"ClanWarResultResponse"}},
      // Quests.
      {"quest.proto", "protos", {"rewards.proto"},
       {"Quest", "QuestRewards", "PlayerQuestsProgressPushResponse", "GetQuestsResponse", "PlayerQuestChest",
        "ClaimQuestArgs", "ClaimQuestResponse", "RerollQuestArgs", "ClaimQuestChestResponse",
        "SetQuestScoreArgs"}},
      // Leagues and leaderboards.
      {"get_league_info.proto", "protos", {"league.proto"}, {"GetLeagueInfoResponse"}},
      {"leaderboard.proto", "protos", {}, {"PlayerLeaderboard", "PlayerEntry"}},
      // Clan membership management.
      {"demote_clan_member.proto", "protos", {"clan.proto"},
       {"DemoteClanMemberArgs", "DemoteClanMemberResponse"}},
      {"deny_clan_member_application.proto", "protos", {"clan.proto"},
       {"DenyClanMemberApplicationArgs", "DenyClanMemberApplicationResponse"}},
      {"kick_member.proto", "protos", {"clan.proto"}, {"KickMemberArgs", "KickMemberResponse"}},
      {"promote_clan_member.proto", "protos", {"clan.proto"},
       {"PromoteClanMemberArgs", "PromoteClanMemberResponse"}},
      // Analytics catalogue.
      {"catalog/currency/currency_variation.proto", "catalog.currency", {},
       {"CurrencyVariation", "CurrencyVariationDetails"}},
      {"catalog/missions/mission_claimed.proto", "catalog.missions", {}, {"MissionClaimed"}},
      {"catalog/missions/mission_received.proto", "catalog.missions", {}, {"MissionReceived"}},
  };
  return files;
}

// Looks up each file by path, then rebuilds its import and message lists from the descriptor and
// compares them with the row.
TEST(ProtocolBDescriptors, EveryFileIsFoundByNameWithPackageImportsAndMessages) {
  // This pool holds the descriptors of the generated code linked into the program. The test names
  // no schema message type in its code, so the lookups also depend on those generated objects
  // being linked in.
  const DescriptorPool* pool = DescriptorPool::generated_pool();
  for (const SchemaFile& expected : SchemaFiles()) {
    // Puts the file name on each failure inside this pass of the loop; without it the shared
    // checks would not tell which row failed.
    SCOPED_TRACE(expected.name);
    const FileDescriptor* file = pool->FindFileByName(expected.name);
    // Must be an ASSERT, because the lines below go through the pointer. It leaves the whole test,
    // so rows after a missing file are not checked in that run.
    ASSERT_NE(file, nullptr);
    // The syntax decides how zero values behave: under proto3 a plain scalar has no presence, and
    // a zero in it is neither written nor listed by reflection.
    EXPECT_EQ(file->syntax(), FileDescriptor::SYNTAX_PROTO3);
    EXPECT_EQ(file->package(), expected.package);

    std::vector<std::string> imports;
    // Dependencies come in the order of the import statements, so the vector can be compared
    // without sorting.
    for (int i = 0; i < file->dependency_count(); ++i) imports.push_back(file->dependency(i)->name());
    EXPECT_EQ(imports, expected.imports);

    std::vector<std::string> messages;
    for (int i = 0; i < file->message_type_count(); ++i) {
      const auto* message = file->message_type(i);
      messages.push_back(message->name());
      // Top-level messages are named by package, dot and name, as in
      // catalog.missions.MissionClaimed.
      EXPECT_EQ(message->full_name(), expected.package + "." + message->name());
      // Compares addresses, not contents: a pool holds one descriptor for a full name, so the
      // lookup by name has to lead back to the very object the file lists.
      EXPECT_EQ(pool->FindMessageTypeByName(message->full_name()), message);
    }
    EXPECT_EQ(messages, expected.messages);
    // Counts only enumerations at file level; one declared inside a message would not be noticed
    // here.
    EXPECT_EQ(file->enum_type_count(), 0);
  }
}

// No schema declares reserved numbers or names; gaps stay plain gaps.
TEST(ProtocolBDescriptors, NoFileDeclaresReservedRanges) {
  const DescriptorPool* pool = DescriptorPool::generated_pool();
  for (const SchemaFile& expected : SchemaFiles()) {
    const FileDescriptor* file = pool->FindFileByName(expected.name);
    // The name is streamed into the assertion here instead of being set as a trace, so only this
    // check reports the file. The later ones report the message's full name.
    ASSERT_NE(file, nullptr) << expected.name;
    // Walks top-level messages only; nested types are not visited.
    for (int i = 0; i < file->message_type_count(); ++i) {
      const auto* message = file->message_type(i);
      EXPECT_EQ(message->reserved_range_count(), 0) << message->full_name();
      EXPECT_EQ(message->reserved_name_count(), 0) << message->full_name();
    }
  }
}

// Field names are the descriptor and text-form names, so their case matters.
TEST(ProtocolBDescriptors, FieldNamesKeepTheirCaseAndNumbers) {
  // One expected pairing of number and name. The number identifies the field in the binary form,
  // the name in descriptors and text output.
  struct Field {
    const char* message;
    int number;
    const char* name;
  };
  // A selection with mixed spellings, not a full list: camel case as in countryCode, a leading
  // capital as in PlayerID, and underscores as in score_needed. A change to a field that is not
  // listed goes unnoticed by this test.
  const Field fields[] = {
      {"protos.ChangeXPArgs", 1, "xp"},
      {"protos.ChangeFlagArgs", 1, "countryCode"},
      {"protos.GetIPsPerRegionResponse", 1, "ipsPerRegion"},
      {"protos.MatchPlayer", 13, "clanTag"},
      {"protos.EndMatchPlayerInfo", 6, "usedConsumables"},
      {"protos.Quest", 1, "PlayerID"},
      {"protos.Quest", 3, "TemplateID"},
      {"protos.Quest", 10, "QuestRewards"},
      {"protos.QuestRewards", 1, "Rewards"},
      {"protos.GetQuestsResponse", 4, "PlayerQuestChest"},
      {"protos.PlayerQuestsProgressPushResponse", 1, "UpdatedQuests"},
      {"protos.JoinClanResponse", 3, "clan"},
      {"protos.Profile", 12, "paintJobs"},
      {"catalog.currency.CurrencyVariation", 9, "additional_currency_variation"},
      {"catalog.missions.MissionReceived", 4, "score_needed"},
      {"catalog.missions.MissionReceived", 5, "difficulty"},
  };
  const DescriptorPool* pool = DescriptorPool::generated_pool();
  for (const Field& f : fields) {
    SCOPED_TRACE(std::string(f.message) + "." + f.name);
    // The lookup takes the full name with its package and without a leading dot.
    const auto* message = pool->FindMessageTypeByName(f.message);
    ASSERT_NE(message, nullptr);
    // Searching by number and then comparing the name catches both kinds of change: a renamed
    // field gives a different name, and a renumbered one gives null or whichever field now has
    // that number.
    const auto* field = message->FindFieldByNumber(f.number);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->name(), f.name);
    // None of the listed fields sets a json_name in its schema, so their JSON names follow from
    // the field names by protobuf's usual rule.
    EXPECT_FALSE(field->has_json_name());
  }
  // Number 3 is a gap below score_needed at 4 and difficulty at 5. The lookup result is used
  // without a null check, which holds because the table above includes this message and its ASSERT
  // would already have left the test.
  EXPECT_EQ(pool->FindMessageTypeByName("catalog.missions.MissionReceived")->FindFieldByNumber(3), nullptr);
}

// For a map field the protobuf compiler generates a nested message named after the field in camel
// case with a leading capital, plus Entry. So usedConsumables gives UsedConsumablesEntry, and
// additional_currency_variation gives AdditionalCurrencyVariationEntry.
TEST(ProtocolBDescriptors, MapEntriesAreNamedAfterTheirField) {
  struct Map {
    const char* message;
    const char* entry;
  };
  // The same entry name may appear under two messages, as UsedConsumablesEntry does, because each
  // entry type is scoped to the message that holds the map.
  const Map maps[] = {
      {"protos.UpdateOnboardingArgs", "OnboardingEntry"},
      {"protos.GetIPsPerRegionResponse", "IpsPerRegionEntry"},
      {"protos.MatchPlayer", "UpgradesEntry"},
      {"protos.EndMatchPlayerInfo", "UsedConsumablesEntry"},
      {"protos.ConsumeConsumablesArgs", "UsedConsumablesEntry"},
      {"protos.ClaimAircraftUpgradeResponse", "UpgradesEntry"},
      {"protos.Quest", "ParametersEntry"},
      {"catalog.currency.CurrencyVariation", "AdditionalCurrencyVariationEntry"},
      {"catalog.missions.MissionClaimed", "RewardsEntry"},
  };
  const DescriptorPool* pool = DescriptorPool::generated_pool();
  for (const Map& m : maps) {
    SCOPED_TRACE(m.message);
    const auto* message = pool->FindMessageTypeByName(m.message);
    ASSERT_NE(message, nullptr);
    // Each listed message has exactly one nested type, its map entry. A second map or a nested
    // message added to one of them fails here. It is an ASSERT because nested_type(0) needs at
    // least one to exist.
    ASSERT_EQ(message->nested_type_count(), 1);
    EXPECT_EQ(message->nested_type(0)->name(), m.entry);
    // The name alone proves little, since a schema could hold a repeated message that looks alike.
    // This option marks a real map entry, and it is what makes reflection treat the field as a
    // map.
    EXPECT_TRUE(message->nested_type(0)->options().map_entry());
  }
}

}  // namespace
}  // namespace cv
