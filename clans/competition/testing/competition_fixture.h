/*
 * SetUp builds in dependency order: scenes and physics, then league and lootbox data, then the
 * leaderboards cache and its requestor, then the screen factory, and last the injection and a
 * first login. A test can log in again to change the player's league or XP, build a leaderboard
 * message with Board, and drive the screens with Tap and TapBackdrop, which raycast before
 * pressing so that they can tell what lay in front. The fixture and the injected collection point
 * to the same player and leaderboards caches, so an update made here reaches the objects handed to
 * the screens.
 */
#pragma once
// The competition screens on a client connected to the test backend: the
// real player and leaderboards caches over one configuration (four league
// tiers of three divisions, a ranks ladder, a base match reward of 1500),
// the league and lootbox catalogues with pictures, the factory with these
// screens and the hub.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/model/in_memory_caches.h"
#include "app/model/lootbox_collection.h"
#include "app/ui/templates/framework_templates.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "authenticate.pb.h"
#include "clans/competition/competition_screens.h"
#include "clans/competition/plain_sprite.h"
#include "hangar/lootbox/lootbox_screens.h"
#include "hangar/menu/hangar_menu_screens.h"
#include "hangar/scene/hangar_scene.h"
#include "leaderboard.pb.h"
#include "metagame/cache/metagame_leaderboards_cache.h"
#include "metagame/requestors/metagame_leaderboard_requestor.h"
#include "metagame/testing/screen_backend_fixture.h"
#include "platform/physics/physics.h"
#include "platform/render/screen.h"
#include "platform/render/sprite.h"
#include "platform/scene/scene.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/event_system.h"
#include "platform/tween/tween.h"

namespace cv::testing {

class CompetitionFixture : public ScreenBackendFixture {
 protected:
  void SetUp() override {
    ScreenBackendFixture::SetUp();
    OpenScreensScene();
    physics = std::make_unique<Physics>();
    HangarScene::Register();
    SceneManager::LoadScene(HangarScene::SceneName, LoadSceneMode::Additive);

    const char* tiers[] = {"bronze", "silver", "gold", "diamond"};
    std::int64_t bonus = 0;
    for (const char* tier : tiers) {
      // The size is read before the push, so the shades run 0.4, 0.55, 0.7 and 0.85, which gives
      // each tier's picture its own brightness.
      const float shade = 0.4f + 0.15f * static_cast<float>(leagues.leagues.size());
      leagues.leagues.push_back({tier, PlainSprite(std::string("league-") + tier, Color(shade, shade * 0.8f, 0.3f, 1.0f)),
                                 std::string("league_") + tier});
      // Inside the loop this local hides the fixture's own config, which the lines after the loop
      // fill. The bonuses come out as 0, 250, 500 and 750 from bronze to diamond.
      LeagueTierConfig config;
      config.Id = tier;
      config.Divisions.resize(3);
      config.SoftCurrencyMatchBonus = bonus;
      bonus += 250;
      leagueTiers.push_back(config);
      // Subtracting 32 turns a lower-case ASCII letter into its capital, and tier + 1 is the rest
      // of the name, so "league_bronze" reads "Bronze". A tier name starting with anything else
      // would break this.
      localization->Set(std::string("league_") + tier, std::string(1, static_cast<char>(tier[0] - 32)) + (tier + 1));
    }
    // The blue part drops with the division, 0.65, 0.4, then 0.15, so the three pictures differ.
    for (int d = 1; d <= 3; ++d)
      leagues.divisionImages.push_back(
          PlainSprite("division-" + std::to_string(d), Color(0.9f, 0.9f, 0.9f - 0.25f * static_cast<float>(d), 1.0f)));
    leagues.Initialize();
    config.leaguesData.MutableConfig().Leagues = leagueTiers;
    // One long season, so the countdown runs.
    config.leaguesData.MutableConfig().Schedule = {now.AddHours(-24).ToUnixTimeSeconds(), 7 * 24 * 3600};
    config.scoreData.MutableConfig().MatchFinishedSoftCurrencyReward = 1500;

    Lootbox gold;
    gold.qualityId = "Gold";
    gold.localizationKey = "lootbox_gold";
    gold.icon = PlainSprite("lootbox-gold", Color(0.95f, 0.75f, 0.2f, 1.0f));
    lootboxCatalogue.lootboxes.push_back(gold);
    lootboxCatalogue.Initialize();
    localization->Set("lootbox_gold", "Gold chest");

    // One cache object goes both to the requestor here and into the injected collection below; a
    // second instance would split what is requested from what is displayed.
    leaderboards = std::make_shared<MetagameLeaderboardsCache>(config, flags);
    leaderboardRequestor = std::make_shared<MetagameLeaderboardRequestor>(SharedClient(), leaderboards, nullptr);
    ScreenMakers makers;
    RegisterCompetitionScreens(makers);
    RegisterHangarMenuScreens(makers);
    RegisterLootboxScreens(makers);
    // The factory receives pointers to the fixture's own catalogues, so these are filled first and
    // must stay in place while the factory is in use.
    MakeFactory(makers, FactoryCatalogues{.flags = &flags, .lootboxes = &lootboxCatalogue, .leagues = &leagues});
    // Starts from the in-memory caches and swaps in the real player and leaderboards caches; the
    // other entries stay in-memory.
    MetagameCacheCollection collection = inMemory.Collection();
    collection.Player = player;
    collection.Leaderboards = leaderboards;
    MetagameRequestorCollection requestors;
    requestors.Leaderboard = leaderboardRequestor;
    Inject(collection, requestors);
    // A test that needs another league or XP calls Login again after SetUp.
    Login(/*leagueIndex=*/4, /*xp=*/0);
  }
  void TearDown() override {
    // The base tears down first, so the physics world is still there while that runs.
    ScreenBackendFixture::TearDown();
    physics.reset();
  }
  // Gives up the fixture's own share of the requestor; the object lives on while another holder
  // keeps it.
  void ReleaseOwn() override { leaderboardRequestor.reset(); }

  // The login answer: the player "me" in that global league, with that XP.
  protos::AuthenticateResponse Account(std::int32_t leagueIndex, std::int64_t xp) const {
    protos::AuthenticateResponse account;
    account.set_playerid("me");
    account.set_playername("Me");
    account.set_playerflagid("fr");
    account.set_playerxp(xp);
    account.set_leagueindex(leagueIndex);
    return account;
  }
  // Writes straight into the player cache, with no request to the backend.
  void Login(std::int32_t leagueIndex, std::int64_t xp) { player->UpdateCache(Account(leagueIndex, xp)); }

  // `count` leaders at positions first, first + 1, ...; the own row at `own`.
  static protos::PlayerLeaderboard Board(int count, std::int64_t own, int first = 0) {
    // Scores fall by 1000 per row down to 1000, so Board(3, 7, 10) gives p10, p11 and p12 with
    // 3000, 2000 and 1000. The own row is stored apart, is not added to the leaders and gets no
    // score. If its position lies within the leaders' range, the leader there still keeps its "p"
    // id.
    protos::PlayerLeaderboard board;
    for (int i = 0; i < count; ++i) {
      protos::PlayerEntry* entry = board.add_leaders();
      entry->set_position(first + i);
      entry->set_playerid("p" + std::to_string(first + i));
      entry->set_name("Pilot" + std::to_string(first + i));
      entry->set_score(1000 * (count - i));
    }
    board.mutable_player()->set_playerid("me");
    board.mutable_player()->set_name("Me");
    board.mutable_player()->set_position(own);
    return board;
  }

  // A press and release at the node's centre; on a miss, what was hit there.
  static ::testing::AssertionResult Tap(std::string_view path) {
    GameObject* node = UiDriver::Find(path);
    if (!node) return ::testing::AssertionFailure() << "no node " << path;
    return Tap(node);
  }
  static ::testing::AssertionResult Tap(GameObject* node) {
    if (!node) return ::testing::AssertionFailure() << "no node";
    // The name and the hits are taken before the click, because a click may change the screen and
    // the failure message has to describe what was there beforehand.
    const std::string path = node->name();
    const auto hits = UiDriver::Events().RaycastAll(UiDriver::ScreenCenter(node));
    if (UiDriver::Click(node)) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << path << " is covered by:";
    for (const auto& hit : hits) failure << " " << hit.gameObject->name();
    return failure;
  }
  // A tap near the screen's corner, outside a popup's panel: whether the
  // backdrop was the front-most there.
  static bool TapBackdrop(GameObject* backdrop) {
    const Vector2 corner{10.0f, 10.0f};
    const auto hits = UiDriver::Events().RaycastAll(corner);
    // Decided before the press, since the press may close the popup. The press and release are
    // sent whatever the answer, so a false result does not mean that nothing was tapped.
    const bool hit = !hits.empty() && hits.front().gameObject.Get() == backdrop;
    UiDriver::Events().PointerDown(corner);
    UiDriver::Events().PointerUp(corner);
    return hit;
  }
  // Console lines holding `fragment`.
  std::size_t LogCount(std::string_view fragment) const {
    std::size_t n = 0;
    // Counts lines, not occurrences: a line holding the fragment twice adds one, and an empty
    // fragment matches every line.
    for (const auto& line : console->Lines()) n += line.text.find(fragment) != std::string::npos ? 1 : 0;
    return n;
  }

  std::unique_ptr<Physics> physics;
  // Copied into the configuration during SetUp; changing this list afterwards does not alter the
  // configuration.
  std::vector<LeagueTierConfig> leagueTiers;
  LootboxCollection lootboxCatalogue;
  InMemoryCacheCollection inMemory;
  std::shared_ptr<MetagameLeaderboardsCache> leaderboards;
  std::shared_ptr<MetagameLeaderboardRequestor> leaderboardRequestor;
};

}  // namespace cv::testing
