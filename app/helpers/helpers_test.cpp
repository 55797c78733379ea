// The game helpers and the flag and league data.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>

#include "shell/core/game_utils.h"
#include "app/data/flag_collection.h"
#include "app/data/league_collection.h"
#include "app/data/map_textures_asset.h"
#include "app/factory/view_controller_factory.h"
#include "app/helpers/async_utils.h"
#include "app/helpers/collection_utils.h"
#include "app/helpers/lootbox_utils.h"
#include "app/helpers/purchase_utils.h"
#include "app/testing/logged_console.h"
#include "app/testing/sample_screen.h"
#include "app/testing/screen_test_fixture.h"
#include "shell/text/clan_utils.h"
#include "shell/text/localization.h"
#include "shell/text/text_utils.h"
#include "platform/core/random.h"
#include "platform/scene/engine.h"
#include "platform/scene/templates.h"

namespace cv {
namespace {

using ::testing::ElementsAre;

// 2229 entries with 2119 distinct names means 110 entries are repeats, and both counts are pinned.
// The character check admits printable ASCII without the space, so a name holding a blank or an
// accented letter fails here.
TEST(GameUtilsTest, BotNamesAssetHasItsPromisedShape) {
  auto names = GameUtils::randomNames();
  ASSERT_EQ(names.size(), 2229u);
  std::set<std::string> distinct;
  for (const char* name : names) {
    const std::string n = name;
    EXPECT_GE(n.size(), 2u) << n;
    EXPECT_LE(n.size(), 19u) << n;
    for (char c : n) EXPECT_TRUE(c > ' ' && c < 127) << n;
    distinct.insert(n);
  }
  EXPECT_EQ(distinct.size(), 2119u);
  // The seed is fixed before the draws, but the check does not depend on which names come out,
  // only on each being in the list.
  Random::InitState(7);
  for (int i = 0; i < 50; ++i) EXPECT_TRUE(distinct.count(GameUtils::GetRandomBotName()));
}

// The pattern admits 1000000 to 9999999 and the extra check takes out the top value, so the upper
// bound of the draw is exclusive. The 200 draws only sample that range.
TEST(GameUtilsTest, GeneratedPilotNamesHaveSevenDigits) {
  const std::regex form("Pilot[1-9][0-9]{6}");
  for (int i = 0; i < 200; ++i) {
    const std::string name = GameUtils::GenerateRandomName();
    EXPECT_TRUE(std::regex_match(name, form)) << name;
    EXPECT_NE(name, "Pilot9999999");
  }
}

// Zero maps to zero and doubling the speed doubles the clamp, about 6.5368 at 1000 and 13.0736 at
// 2000, so the test expects a plain proportion with no offset.
TEST(GameUtilsTest, ThrustClampOfTopSpeed) {
  EXPECT_NEAR(GameUtils::MaxVelocityToJetThrustClamp(1000.0f), 6.5368f, 1e-4f);
  EXPECT_EQ(GameUtils::MaxVelocityToJetThrustClamp(0.0f), 0.0f);
  EXPECT_NEAR(GameUtils::MaxVelocityToJetThrustClamp(2000.0f), 2 * GameUtils::MaxVelocityToJetThrustClamp(1000.0f), 1e-4f);
}

// Builds a catalogue with sprites named shape0, shape1 and so on, and symbols likewise, so an
// expected index can be read off the name. Initialize comes after the lists are filled because the
// tests then look names up in Shapes and Symbols.
ClanBadgeCollection Badges(int shapes, int symbols) {
  ClanBadgeCollection badges;
  for (int i = 0; i < shapes; ++i) badges.shapeSprites.push_back(Sprite::Create("shape" + std::to_string(i)));
  for (int i = 0; i < symbols; ++i) badges.symbolSprites.push_back(Sprite::Create("symbol" + std::to_string(i)));
  badges.Initialize();
  return badges;
}

// The three id parts choose shape, symbol and colour in that order, each as a hex number modulo
// the size of its list. The leading X of the third part, in either case, does not count as a
// digit. A part that is absent or not hex counts as 0, hence shape0, symbol0 or the first colour
// 727272; "abc" alone is 2748, and 2748 mod 7 = 4 gives shape4.
TEST(ClanUtilsTest, BadgeFromClanIdTable) {
  const ClanBadgeCollection badges = Badges(7, 5);
  struct Case {
    const char* id;
    ClanBadgeInfo badge;
  } cases[] = {
      // 0xffffffff = 4294967295: mod 7 = 3; 0x00000010 = 16 mod 5 = 1; 0x0000000d = 13 mod 12 = 1.
      {"ffffffff-00000010-X0000000d", {"shape3", "FFFFFF", "symbol1"}},
      {"FFFFFFFF-00000010-X0000000d", {"shape3", "FFFFFF", "symbol1"}},
      {"", {"shape0", "727272", "symbol0"}},
      {"abc", {"shape" + std::to_string(0xabc % 7), "727272", "symbol0"}},
      {"zzzzzzzz-00000002-x00000003", {"shape0", "40FFDD", "symbol2"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClanUtils::GenerateBadgeFromClanId(c.id, badges), c.badge) << c.id;
    // The badge must depend on the id alone, so two calls with the same id and catalogue have to
    // agree.
    EXPECT_EQ(ClanUtils::GenerateBadgeFromClanId(c.id, badges), ClanUtils::GenerateBadgeFromClanId(c.id, badges));
  }
}

TEST(ClanUtilsTest, RandomBadgeDrawsFromTheCatalogue) {
  const ClanBadgeCollection badges = Badges(3, 2);
  for (int i = 0; i < 30; ++i) {
    ClanBadgeInfo badge = ClanUtils::RandomizeBadge(badges);
    EXPECT_TRUE(badges.Shapes.count(badge.Shape)) << badge.Shape;
    EXPECT_TRUE(badges.Symbols.count(badge.Symbol)) << badge.Symbol;
    EXPECT_EQ(badge.ShapeColor.size(), 6u);
  }
  // An authored colour list replaces the default; an empty one gives no colour.
  ClanBadgeCollection authored = Badges(3, 2);
  // With a single colour the random draw has one possible outcome, and the id's colour number 3
  // becomes 3 mod 1 = 0, so both paths must give that entry.
  authored.Colors = {"123456"};
  EXPECT_EQ(ClanUtils::RandomizeBadge(authored).ShapeColor, "123456");
  EXPECT_EQ(ClanUtils::GenerateBadgeFromClanId("zzzzzzzz-00000002-x00000003", authored).ShapeColor, "123456");
  // An empty list has no entry to draw, so the expected colour is an empty string instead of an
  // out-of-range access.
  authored.Colors.clear();
  EXPECT_EQ(ClanUtils::RandomizeBadge(authored).ShapeColor, "");
}

// Each currency is tested at its threshold and one above it: 50 and 1000 pass without a popup, 51
// and 1001 need one. An amount left out of the initializer does not take part, so a price with
// only Hard set is judged as hard.
TEST(PurchaseUtilsTest, ConfirmationStartsStrictlyAboveTheThreshold) {
  MetagameConfigCollection configs;
  configs.constantsData.Load({.MinSoftValueToConfirmPurchase = 1000, .MinHardValueToConfirmPurchase = 50});
  EXPECT_FALSE(PurchaseUtils::ShouldConfirmPurchase(configs, {.Hard = 50}));
  EXPECT_TRUE(PurchaseUtils::ShouldConfirmPurchase(configs, {.Hard = 51}));
  EXPECT_FALSE(PurchaseUtils::ShouldConfirmPurchase(configs, {.Soft = 1000}));
  EXPECT_TRUE(PurchaseUtils::ShouldConfirmPurchase(configs, {.Soft = 1001}));
  // Soft set makes it a soft price, whatever the hard amount.
  EXPECT_FALSE(PurchaseUtils::ShouldConfirmPurchase(configs, {.Soft = 10, .Hard = 500}));
}

// The quality is compared by address, since callers get a reference to the shared LootboxQuality
// object and not a copy. The two throwing cases fail at different steps: "lootbox" has no dot at
// all, while "lootbox.wood" splits well but names no known quality.
TEST(LootboxUtilsTest, ProductIdsAndBack) {
  EXPECT_EQ(&LootboxUtils::QualityFromProductId("lootbox.GOLD"), &LootboxQuality::Gold);
  EXPECT_EQ(LootboxUtils::ProductIdFromQualityId(LootboxQuality::Gold.Id()), "lootbox.gold");
  EXPECT_THROW(LootboxUtils::QualityFromProductId("lootbox"), std::invalid_argument);
  EXPECT_THROW(LootboxUtils::QualityFromProductId("lootbox.wood"), std::invalid_argument);
}

TEST(CollectionUtilsTest, KeysInOrderAndPairs) {
  // Inserted as b, a on purpose: std::map enumerates in key order, so the expected list is a, b.
  std::map<std::string, int> dict{{"b", 2}, {"a", 1}};
  EXPECT_THAT(CollectionUtils::GetKeysListFormDict(dict), ElementsAre("a", "b"));
  std::string key;
  int value = 0;
  CollectionUtils::Deconstruct(*dict.begin(), key, value);
  EXPECT_EQ(key, "a");
  EXPECT_EQ(value, 1);
}

// No frame is stepped in this test, so whatever is complete after a call was completed inside that
// call.
TEST(AsyncUtilsTest, ZeroWaitsFinishBeforeReturning) {
  int ran = 0;
  auto delayed = AsyncUtils::DelayActionMillis([&] { ++ran; }, 0);
  EXPECT_TRUE(delayed.IsCompletedSuccessfully());
  EXPECT_EQ(ran, 1);
  auto viaSeconds = AsyncUtils::DelayAction([&] { ++ran; }, 0.0004f);  // rounds to 0 ms
  EXPECT_TRUE(viaSeconds.IsCompleted());
  EXPECT_EQ(ran, 2);
  int tests = 0;
  // The predicate holds on its first test, so the 100 ms interval is not waited for and the count
  // stays at 1.
  auto waited = AsyncUtils::WaitUntil([&] { ++tests; return true; }, 100);
  EXPECT_TRUE(waited.IsCompletedSuccessfully());
  EXPECT_EQ(tests, 1);
  EXPECT_EQ(AsyncUtils::ToMillis(0.0025f), 2);  // a half goes to the even neighbour
  EXPECT_EQ(AsyncUtils::ToMillis(1.5f), 1500);
}

// The exception is stored in the task and does not leave the call itself, so a caller that neither
// awaits nor inspects the task would not notice it.
TEST(AsyncUtilsTest, AnErrorOfTheCallbackEndsTheTask) {
  auto failed = AsyncUtils::DelayActionMillis([] { throw std::runtime_error("boom"); }, 0);
  EXPECT_TRUE(failed.IsFaulted());
}

// Five records with FR listed twice and two under Continent::Other, enough to exercise duplicates,
// fallback and grouping.
class FlagCollectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    flags.flags = {{"Default", "default", Continent::Other},
                   {"France", "FR", Continent::Europe},
                   {"Japan", "JP", Continent::AsiaPacific},
                   {"France again", "FR", Continent::Europe},
                   {"Nowhere", "XX", Continent::Other}};
    flags.Initialize();
  }
  // Constructed before SetUp runs, so it is already in place when Initialize reports the duplicate
  // code.
  LoggedConsole console;
  FlagCollection flags;
};

// The later "France again" record must not replace the first. The count is taken after a lookup,
// so it also shows that looking up FR does not log the duplicate again.
TEST_F(FlagCollectionTest, ARepeatedCodeKeepsTheFirstAndLogsOnce) {
  EXPECT_EQ(flags.GetByCountryCode("FR")->countryName, "France");
  int lines = 0;
  for (const auto& line : console.capture.Lines())
    if (line.text.find("[FlagCollection] Duplicate country code: FR") != std::string::npos) ++lines;
  EXPECT_EQ(lines, 1);
}

TEST_F(FlagCollectionTest, LookupsFallBack) {
  for (int i = 0; i < 20; ++i) {
    // An empty code may give any of the records, so the test repeats the call and only checks that
    // the pointer lies inside flags.flags. The lookup thus returns a pointer into that vector, and
    // changing the vector afterwards could leave it dangling.
    const FlagData* any = flags.GetByCountryCode("");
    ASSERT_NE(any, nullptr);
    EXPECT_GE(any, &flags.flags.front());
    EXPECT_LE(any, &flags.flags.back());
  }
  // An unknown code is treated differently from an empty one: it resolves to the record whose code
  // is "default".
  EXPECT_EQ(flags.GetByCountryCode("ZZ")->countryCode, "default");
  EXPECT_EQ(flags.GetByCountryCode("JP"), flags.GetByCountryCode("JP"));
  std::vector<std::string> other;
  for (const FlagData* f : flags.OfContinent(Continent::Other)) other.push_back(f->countryName);
  EXPECT_THAT(other, ElementsAre("Default", "Nowhere"));
}

// The lookup key is "countryCode_" followed by the code. Only JP has an entry in the table, so FR
// falls back to its authored countryName.
TEST_F(FlagCollectionTest, CountryNameIsTheTranslationWhenThereIsOne) {
  LocalizationService::Install(std::make_shared<TableLocalization>(
      std::map<std::string, std::string, std::less<>>{{"countryCode_JP", "Nippon"}}));
  EXPECT_EQ(flags.GetByCountryCode("JP")->CountryName(), "Nippon");
  EXPECT_EQ(flags.GetByCountryCode("FR")->CountryName(), "France");
  // The installed service is shared by the whole process, so it is taken out again to keep this
  // table away from later tests.
  LocalizationService::Install(nullptr);
}

TEST(LeagueCollectionTest, LookupsAndNames) {
  LeagueCollection leagues;
  leagues.leagues = {{"bronze", nullptr, "league_bronze"}, {"silver", nullptr, "league_silver"}};
  leagues.divisionImages = {Sprite::Create("d1"), Sprite::Create("d2")};
  leagues.Initialize();
  EXPECT_EQ(leagues.GetById("silver")->localizationKey, "league_silver");
  EXPECT_EQ(leagues.GetById("gold"), nullptr);
  // Division numbers start at 1: 2 gives the second image, while 0 and 3 lie outside the two
  // images and give null.
  EXPECT_EQ(leagues.GetDivisionSprite(2)->name(), "d2");
  EXPECT_EQ(leagues.GetDivisionSprite(3), nullptr);
  EXPECT_EQ(leagues.GetDivisionSprite(0), nullptr);
  // The key has no translation here, so the name falls back to the key itself.
  EXPECT_EQ(leagues.GetById("bronze")->NameLocalized(), "league_bronze");
}

TEST(MapTexturesAssetTest, LookupByMapId) {
  MapTexturesAsset maps;
  maps.MapTextures = {{"MatchMap", nullptr, 512.0f, {1.0f, 2.0f}}};
  maps.Initialize();
  // Asserted first, because at() would throw on a missing key.
  ASSERT_EQ(maps.MapTexturesDictionary().count("MatchMap"), 1u);
  EXPECT_EQ(maps.MapTexturesDictionary().at("MatchMap").Size, 512.0f);
}

class PurchaseFlowTest : public ScreenTest {};

// One screen receives three purchases: 50 equals the threshold and buys at once, 51 opens the
// popup, and 1 is again below the threshold.
TEST_F(PurchaseFlowTest, HandleConfirmPurchasePresentsTheConfirmationOnlyAboveTheThreshold) {
  MetagameConfigCollection configs;
  configs.constantsData.Load({.MinHardValueToConfirmPurchase = 50});
  LocalizationService::Install(std::make_shared<TableLocalization>(
      std::map<std::string, std::string, std::less<>>{{"confirmPurchaseMessage", "{0} {2}"}}));
  NullAppDelegate app;
  ViewControllerFactory factory(ViewBundle{}, {}, nullptr, Templates::Get<GenericPopupView>("GenericPopupView"), nullptr,
                                &app);
  auto screen = std::make_shared<EmptyViewController<SampleView>>(Templates::Get<SampleView>("SampleView"));
  // The host screen is presented first, so that it can present the popup in turn.
  screen->PresentImplementation(false);
  int bought = 0;
  PurchaseUtils::HandleConfirmPurchase(*screen, factory, configs, "Jet", {.Hard = 50}, [&] { ++bought; });
  EXPECT_EQ(bought, 1);
  EXPECT_FALSE(screen->IsPresentingViewController());
  PurchaseUtils::HandleConfirmPurchase(*screen, factory, configs, "Jet", {.Hard = 51}, [&] { ++bought; });
  // Still 1: above the threshold the callback waits for the popup's confirm button, which is not
  // pressed here.
  EXPECT_EQ(bought, 1);
  ASSERT_TRUE(screen->IsPresentingViewController());
  auto* popup = dynamic_cast<GenericPopupViewController*>(screen->PresentedViewController());
  ASSERT_NE(popup, nullptr);
  // The message pattern "{0} {2}" shows that argument 0 is the currency icon and argument 2 the
  // cost.
  EXPECT_EQ(popup->TView()->messageText->text(), TextUtils::GetCurrencyIcon("hard") + " 51");
  PurchaseUtils::HandleConfirmPurchase(*screen, factory, configs, "Jet", {.Hard = 1}, nullptr);  // nothing to run
  screen->Destroy();
}

}  // namespace
}  // namespace cv

namespace cv {
namespace {

// Destruction is deferred, so the child count only changes when the frame is stepped. An empty
// parent must be accepted as well.
TEST(GameUtilsTest, DestroyAllChildrenGoesAtTheEndOfTheFrame) {
  Runtime runtime;
  SceneManager::RegisterScene("Children", [](Scene&) {});
  SceneManager::LoadScene("Children");
  GameObject* parent = GameObject::Create("Parent");
  GameUtils::DestroyAllChildren(parent->transform());  // none: nothing
  GameObject::Create("A", parent->transform());
  GameObject* b = GameObject::Create("B", parent->transform());
  // B is already marked for destruction when DestroyAllChildren reaches it, so a second request
  // for the same object has to be harmless.
  Destroy(b);
  GameUtils::DestroyAllChildren(parent->transform());
  EXPECT_EQ(parent->transform()->childCount(), 2) << "still listed until the frame ends";
  runtime.Step(0.02);
  EXPECT_EQ(parent->transform()->childCount(), 0);
  // Scene registrations are static, so they are cleared to keep "Children" out of other tests.
  SceneManager::UnregisterAll();
}

}  // namespace
}  // namespace cv
