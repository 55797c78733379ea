// The daily quests screen on a client connected to the test backend, with
// the real quests cache and requestor: the rows and the chest panel as the
// cache has them, a row's claim shown before the answer, the chest claim's
// lock and its ceremony, the last visit stored on leaving, and the hub's
// widget opening the screen.
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/testing/packaged_strings.h"
#include "app/model/in_memory_caches.h"
#include "app/model/lootbox_collection.h"
#include "shell/settings/env_player_prefs.h"
#include "shell/text/text_utils.h"
#include "app/ui/templates/framework_templates.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "authenticate.pb.h"
#include "clans/quests/quests_screens.h"
#include "clans/quests/quests_view_controller.h"
#include "hangar/lootbox/lootbox_opening_view_controller.h"
#include "hangar/lootbox/lootbox_screens.h"
#include "hangar/menu/hangar_menu_screens.h"
#include "hangar/menu/hangar_view_controller.h"
#include "hangar/scene/hangar_scene.h"
#include "metagame/cache/metagame_quests_cache.h"
#include "metagame/requestors/metagame_quests_requestor.h"
#include "metagame/testing/screen_backend_fixture.h"
#include "platform/draw/drawer.h"
#include "platform/draw/testing/draw_fixture.h"
#include "platform/physics/physics.h"
#include "platform/render/screen.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"
#include "quest.pb.h"
#include "platform/ui/canvas.h"

namespace cv {
namespace {

using testing::BackendReply;

// The tests script a reply for a route before the tap and afterwards look up the requests that
// arrived under the same name.
constexpr const char* kClaimRoute = "metagame.questsHandler.claimQuest";
constexpr const char* kChestRoute = "metagame.questsHandler.claimQuestChest";
// Rows are instantiated under this node and share one name, so a path such as kRows +
// "QuestItem(Clone)/ClaimButton" is relied on to reach the first row, q1.
const std::string kRows = "QuestsView(Clone)/QuestScroller/Items/";

// A rewards line is the parts that are not 0, in order hard, soft, points.
TEST(QuestRewardsLine, ShowsOnlyThePartsThatAreNotZero) {
  // The expected lines are built from the same icon markup call as the code under test, so the
  // cases check only the choice, order and spacing of the parts.
  const std::string hard = TextUtils::GetIconMesh("icon-hard", false);
  const std::string soft = TextUtils::GetIconMesh("icon-soft", false);
  const std::string score = TextUtils::GetIconMesh("icon-score", false);
  struct Case {
    std::int64_t hardAmount, softAmount;
    std::int32_t points;
    std::string line;
  };
  // Each currency part carries its own three trailing spaces, so the second case, 250 soft and no
  // points, still ends in spaces. The points part adds none.
  const Case cases[] = {
      {0, 250, 10, soft + " 250   " + score + " 10"},
      {0, 250, 0, soft + " 250   "},
      {5, 0, 1, hard + " 5   " + score + " 1"},
      {0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    Reward reward;
    reward.Currency = RewardCurrency{c.hardAmount, c.softAmount};
    EXPECT_EQ(QuestItem::ParseRewardsString(reward, c.points), c.line) << c.hardAmount << "/" << c.softAmount;
  }
  // A Reward without a Currency counts as 0 hard and 0 soft, which leaves only the points.
  EXPECT_EQ(QuestItem::ParseRewardsString(Reward{}, 3), score + " 3") << "no currency at all";
}

// Sets up a session in which the cycle starts with a Bronze chest at 30 points and an easy quest
// is worth 10. The screen and the requestor share the cache in quests, so a claim made by the one
// is seen by the other through the cache observer. Tests call Fill for the data and then Present
// for the screen.
class QuestsScreenTest : public testing::ScreenBackendFixture {
 protected:
  void SetUp() override {
    ScreenBackendFixture::SetUp();
    // The last visit goes into this in-memory store, where a test can read it back.
    EnvPlayerPrefs::SetStore(prefs);
    OpenScreensScene();
    physics = std::make_unique<Physics>();
    HangarScene::Register();
    SceneManager::LoadScene(HangarScene::SceneName, LoadSceneMode::Additive);
    SetStrings({{"quests", "Quests"},
                {"questPoints", "Quest points"},
                {"refreshesIn", "Refreshes in {0}"},
                {"quest_win", "Win __count__ matches"}});

    // Every quality gets an entry whose model name is the one the hangar scene uses for that box.
    // The controller looks the model up by this name, and the chest test compares against the same
    // lookup.
    for (const LootboxQuality* q : LootboxQuality::qualities()) {
      Lootbox entry;
      entry.qualityId = q->Id();
      entry.model = HangarScene::BoxModelName(*q);
      lootboxCatalogue.lootboxes.push_back(entry);
    }
    lootboxCatalogue.Initialize();
    // Position 0 of the cycle is Bronze and position 1 is Gold. The points to open are kept by
    // quality name, so a name in Cycle without an entry there is a place without a chest.
    chests.MutableConfig().Cycle = {"Bronze", "Gold"};
    chests.MutableConfig().PointsToOpen.Add("Bronze", 30);
    chests.MutableConfig().PointsToOpen.Add("Gold", 60);
    chests.MutableConfig().PointsPerQuest.Add("easy", 10);
    // The config is given the address of the fixture's own object, so a test can still change
    // chests or templates after SetUp and the screen will read the new values.
    config.questChestData.Set(&chests);
    QuestTemplate win;
    // The template id "Win" is the one Fill gives its quests, and this key leads to the string
    // whose __count__ is replaced by the quest's "count" parameter.
    win.metadata.Add("localizationKey", "quest_win");
    templates.MutableConfig().Add("Win", win);
    config.questData.Set(&templates);
    protos::AuthenticateResponse account;
    account.set_playerid("me");
    player->UpdateCache(account);

    requestor = std::make_shared<MetagameQuestsRequestor>(SharedClient(), quests, player, applier, config, nullptr);
    ScreenMakers makers;
    // The makers have to be filled before the factory is built from them. Beside the quests screen
    // the tests need the hub, for its widget, and the lootbox screen, which a chest claim
    // presents.
    RegisterQuestsScreens(makers);
    RegisterHangarMenuScreens(makers);
    RegisterLootboxScreens(makers);
    MakeFactory(makers, FactoryCatalogues{.flags = &flags, .lootboxes = &lootboxCatalogue, .leagues = &leagues});
    MetagameCacheCollection collection = inMemory.Collection();
    // Puts the fixture's player and quests caches in place of the in-memory ones, so that the
    // screen observes the very cache the requestor was built with.
    collection.Player = player;
    collection.Quests = quests;
    MetagameRequestorCollection requestors;
    requestors.Quests = requestor;
    Inject(collection, requestors);
  }
  // The fixture lets go of its screen before the base tears the session down. The preferences
  // store is detached last, because a screen dismissed during that tear-down would still write its
  // last visit.
  void TearDown() override {
    screen.reset();
    ScreenBackendFixture::TearDown();
    // The widget maker is set outside the fixture's objects, so it is cleared here rather than
    // carried into the next test.
    SetQuestsWidgetMaker({});
    physics.reset();
    EnvPlayerPrefs::SetStore(nullptr);
  }
  void ReleaseOwn() override { requestor.reset(); }

  // q1: 3/3, 250 soft, claimable; q2: 1/4, locked; q3: done and claimed;
  // q4: a target of 0. The chest holds `points` at cycle `cycle`.
  void Fill(std::int32_t points, std::int32_t cycle = 0) {
    // The data takes the form of a server answer and goes through UpdateCache, so an open screen
    // is refreshed through its observer. A second Fill replaces the first one's quests.
    protos::GetQuestsResponse response;
    auto add = [&](const std::string& id, std::int32_t score, std::int32_t target, bool claimed) {
      protos::Quest* quest = response.add_activequests();
      quest->set_questid(id);
      quest->set_templateid("Win");
      quest->set_score(score);
      quest->set_targetscore(target);
      quest->set_difficulty("easy");
      quest->set_claimed(claimed);
      // The expiry is counted from the fixture's clock, which puts every quest five hours ahead of
      // it.
      quest->set_expiresat(now.AddHours(5).ToUnixTimeSeconds());
      (*quest->mutable_parameters())["count"] = std::to_string(target);
      (*quest->mutable_parameters())["goal"] = std::to_string(target);
      quest->mutable_questrewards()->mutable_rewards()->set_soft(250);
    };
    add("q1", 3, 3, false);
    add("q2", 1, 4, false);
    add("q3", 5, 5, true);
    add("q4", 0, 0, true);
    response.mutable_playerquestchest()->set_questpoints(points);
    response.mutable_playerquestchest()->set_cyclecount(cycle);
    quests->UpdateCache(response);
    // One frame runs here, so a test that calls Fill on an open screen can check the labels
    // straight away.
    Frames(1);
  }
  // Gives null when the factory makes no quests screen, which is why the tests assert on the
  // result. The screen member keeps the controller alive for Row and ChestButton, so these need a
  // successful call first.
  QuestsViewController* Present() {
    screen = std::dynamic_pointer_cast<QuestsViewController>(factory->CreateQuestsViewController());
    if (!screen) return nullptr;
    wireframe->PresentViewController(screen);
    Frames(4);
    return screen.get();
  }
  // The index is not checked. A cache change rebuilds the rows, so a pointer taken before a Fill
  // or a claim must be fetched again afterwards.
  QuestItem* Row(int i) const { return screen->TView()->QuestItems()[i].Get(); }
  Button* ChestButton() const { return screen->TView()->questBoxClaimButton.Get(); }

  std::shared_ptr<MemoryPrefsStore> prefs = std::make_shared<MemoryPrefsStore>();
  std::unique_ptr<Physics> physics;
  LootboxCollection lootboxCatalogue;
  QuestChestData chests;
  QuestTemplateData templates;
  InMemoryCacheCollection inMemory;
  // Built with the inherited config, which exists before this class's own members are initialised.
  std::shared_ptr<MetagameQuestsCache> quests = std::make_shared<MetagameQuestsCache>(config);
  std::shared_ptr<MetagameQuestsRequestor> requestor;
  std::shared_ptr<QuestsViewController> screen;
};

TEST_F(QuestsScreenTest, RowsAndTheChestPanelShowTheCache) {
  Fill(30);
  ASSERT_NE(Present(), nullptr);
  QuestsView* view = screen->TView();
  // The packaged string set in SetUp is "Quests"; the title shows it in upper case.
  EXPECT_EQ(screen->ViewTitle(), "QUESTS");
  ASSERT_EQ(view->RowCount(), 4);

  QuestItem* claimable = Row(0);
  // The "count" parameter is the target, 3, put in place of __count__.
  EXPECT_EQ(claimable->questNameText->text(), "Win 3 matches");
  EXPECT_EQ(claimable->questProgressText->text(), "(3/3)");
  EXPECT_EQ(claimable->questRewardsText->text(), QuestItem::ParseRewardsString(claimable->Quest().Rewards, 10));
  EXPECT_TRUE(claimable->questClaimButton->gameObject()->activeSelf());
  EXPECT_TRUE(claimable->questStateCheckIcon->activeSelf());
  EXPECT_FALSE(claimable->questStateLockIcon->activeSelf());
  // Complete but not yet claimed, so the row is not dimmed.
  EXPECT_EQ(claimable->canvasGroup->alpha(), 1.0f);

  QuestItem* locked = Row(1);
  EXPECT_FALSE(locked->questClaimButton->gameObject()->activeSelf());
  EXPECT_TRUE(locked->questStateLockIcon->activeSelf());
  // A score of 1 over a target of 4 scales the bar to 0.25.
  EXPECT_FLOAT_EQ(locked->questProgressBar->transform()->localScale().x, 0.25f);

  QuestItem* claimed = Row(2);
  EXPECT_FALSE(claimed->questClaimButton->gameObject()->activeSelf());
  EXPECT_TRUE(claimed->questStateCheckIcon->activeSelf());
  // Dimming needs a quest that is both complete and claimed: q3 has 5 of 5 and its claimed flag
  // set.
  EXPECT_EQ(claimed->canvasGroup->alpha(), QuestItem::kClaimedAlpha);
  EXPECT_EQ(Row(3)->questProgressBar->transform()->localScale().x, 1.0f) << "a target of 0 reads full";

  // Points equal to the points to open: the button, a full bar.
  EXPECT_EQ(view->questBoxProgressionText->text(), "(30/30)");
  EXPECT_EQ(view->questBoxProgressionBar->transform()->localScale().x, 1.0f);
  EXPECT_TRUE(ChestButton()->gameObject()->activeSelf());
  EXPECT_EQ(view->questBoxTitleText->text(), TextUtils::GetIconMesh("icon-score", false) + " Quest points");
  // Searching backwards from position 0 matches only at the start, so this checks the prefix and
  // leaves the time itself open.
  EXPECT_EQ(view->refreshesInText->text().rfind("Refreshes in ", 0), 0u);

  // The screen is not presented again: the new points arrive through the cache observer. 12 of 30
  // gives a bar of 0.4 and is too few for the button.
  Fill(12);
  EXPECT_EQ(view->questBoxProgressionText->text(), "(12/30)");
  EXPECT_FLOAT_EQ(view->questBoxProgressionBar->transform()->localScale().x, 0.4f);
  EXPECT_FALSE(ChestButton()->gameObject()->activeSelf());
  EXPECT_EQ(view->RowCount(), 4) << "the rows of the last set-up are replaced";
}

TEST_F(QuestsScreenTest, ACyclePlaceWithoutAChestShowsNoChestAndNoClaim) {
  chests.MutableConfig().Cycle = {"Bronze", "Gold", "Silver"};  // no points to open a Silver chest
  // Cycle 2 is the Silver place. The 100 points would be enough for either of the other chests, so
  // the hidden button can only come from the missing chest.
  Fill(100, 2);
  ASSERT_NE(Present(), nullptr);
  EXPECT_FALSE(ChestButton()->gameObject()->activeSelf());
  EXPECT_FALSE(screen->TView()->questBoxImage->gameObject()->activeSelf());
  EXPECT_TRUE(console->Contains("Silver")) << "the missing chest is logged";
}

TEST_F(QuestsScreenTest, ARowsClaimIsSentAndShownClaimedBeforeTheAnswer) {
  Fill(0);
  ASSERT_NE(Present(), nullptr);
  // Holding the reply keeps the claim unanswered, so whatever the row shows next cannot come from
  // the server.
  server->On(kClaimRoute, BackendReply::Hold());
  ASSERT_TRUE(UiDriver::Click(kRows + "QuestItem(Clone)/ClaimButton"));
  Frames(1);
  // Fetched after the tap, because the cache change made by the claim has replaced the rows.
  QuestItem* row = Row(0);
  EXPECT_EQ(row->canvasGroup->alpha(), QuestItem::kClaimedAlpha);
  EXPECT_FALSE(row->questClaimButton->gameObject()->activeSelf());
  // The chest started at 0 points and an easy quest adds 10.
  EXPECT_EQ(screen->TView()->questBoxProgressionText->text(), "(10/30)") << "the quest's chest points";
  ASSERT_TRUE(WaitForRequest(kClaimRoute));
  EXPECT_EQ(LastRequest<protos::ClaimQuestArgs>(kClaimRoute).questid(), "q1");
}

// Follows one chest claim from the tap to the ceremony, with the reply held in between so that the
// locked state can be examined.
TEST_F(QuestsScreenTest, TheChestStaysLockedWhileClaimedAndOpensTheBoxThatWasDue) {
  Fill(30);
  ASSERT_NE(Present(), nullptr);
  protos::ClaimQuestChestResponse answer;
  answer.mutable_rewards()->set_soft(500);
  // The answer moves the cycle on to Gold. A box chosen only after the answer would therefore be
  // the wrong one, which the model check below would show.
  answer.mutable_playerquestchest()->set_cyclecount(1);
  server->On(kChestRoute, BackendReply::Hold());
  ASSERT_TRUE(UiDriver::Click("QuestsView(Clone)/QuestBox/ClaimButton"));
  // No frame is run first: the lock is set within the click itself, before the request is sent.
  EXPECT_FALSE(ChestButton()->interactable());
  ASSERT_TRUE(WaitForRequest(kChestRoute));
  // The result of this click is ignored on purpose; what counts is the number of requests that
  // arrive.
  UiDriver::Click("QuestsView(Clone)/QuestBox/ClaimButton");
  Frames(2);
  EXPECT_EQ(ArrivedOn(kChestRoute).size(), 1u) << "a second tap sends nothing";

  ASSERT_TRUE(server->Release(ArrivedOn(kChestRoute)[0].id, BackendReply::Answer(answer.SerializeAsString())));
  LootboxOpeningViewController* opening = nullptr;
  // The answer comes in over later frames, so the test waits for the presented screen rather than
  // expecting it at once.
  ASSERT_TRUE(Until([&] {
    opening = dynamic_cast<LootboxOpeningViewController*>(screen->PresentedViewController());
    return opening != nullptr;
  }));
  EXPECT_TRUE(ChestButton()->interactable());
  EXPECT_EQ(quests->QuestChestCycleCount(), 1);
  EXPECT_EQ(opening->Model(), Templates::Get<LootboxModel>(HangarScene::BoxModelName(LootboxQuality::Bronze)))
      << "the box of the cycle before the claim";
  // The answer holds soft currency only, which makes one reward step, followed by the summary.
  EXPECT_EQ(opening->PendingSteps(), 2u) << "the coins and the summary";
}

TEST_F(QuestsScreenTest, AFailedChestClaimOnlyUnlocksTheButton) {
  Fill(30);
  ASSERT_NE(Present(), nullptr);
  server->On(kChestRoute, BackendReply::Error("CV-500", "down"));
  ASSERT_TRUE(UiDriver::Click("QuestsView(Clone)/QuestBox/ClaimButton"));
  // Only the failure callback can unlock the button here, since the success path is never taken.
  ASSERT_TRUE(Until([&] { return ChestButton()->interactable(); }));
  EXPECT_FALSE(screen->IsPresentingViewController());
}

TEST_F(QuestsScreenTest, TheHubsWidgetOpensTheScreenAndLeavingItStoresTheLastVisit) {
  Fill(0);
  // This test goes in through the hub, so Present is not used and the screen member stays null.
  auto hub = std::dynamic_pointer_cast<ViewController>(factory->CreateHangarViewController());
  ASSERT_NE(hub, nullptr);
  wireframe->PresentViewController(hub);
  Frames(8);
  ASSERT_TRUE(UiDriver::Click("HangarView(Clone)/LeftBar/QuestsWidget/MainButton"));
  Frames(2);
  // The widget creates the controller itself, so it is reached through the wireframe.
  auto* shown = dynamic_cast<QuestsViewController*>(wireframe->CurrentViewController().get());
  ASSERT_NE(shown, nullptr);
  // Opening the screen stores nothing; the visit is written when the screen is dismissed.
  EXPECT_EQ(prefs->GetString("questsLastDate", ""), "");

  // Presenting another hub dismisses the quests screen, whose Dismiss stores the visit as the Unix
  // seconds of the fixture's clock.
  wireframe->PresentViewController(std::dynamic_pointer_cast<ViewController>(factory->CreateHangarViewController()));
  Frames(2);
  EXPECT_EQ(prefs->GetString("questsLastDate", ""), std::to_string(now.ToUnixTimeSeconds()));
}

// The screen drawn offscreen over the packaged English strings: a picture
// under the build folder, and no label showing a key.
class QuestsPictureTest : public draw::WithSuiteDrawer<QuestsScreenTest> {
 protected:
  void SetUp() override {
    // Checked before the session is built, because the test body does not run after a fatal
    // failure in SetUp.
    ASSERT_NE(drawer, nullptr) << "no offscreen GL context";
    QuestsScreenTest::SetUp();
    // Loaded after the base SetUp, so that the packaged texts are added to the localization the
    // session already uses.
    keys = testing::LoadPackagedEnglish(*localization, CORVANTIS_ASSETS_DIR);
    // Without keys the loop over the labels would compare nothing and pass.
    ASSERT_FALSE(keys.empty());
  }
  std::vector<std::string> keys;
};

TEST_F(QuestsPictureTest, TheScreenIsDrawnWithTextsForEveryKey) {
  QuestTemplate win;
  win.metadata.Add("localizationKey", "quest_win_matches");
  // The fixture has already added a "Win" template, so the table is emptied before the one with
  // the packaged key goes in.
  templates.MutableConfig() = {};
  templates.MutableConfig().Add("Win", win);
  Fill(30);
  ASSERT_NE(Present(), nullptr);
  // Sixteen steps of 0.0625 add up to 1.0, which gives the countdown, written in FixedUpdate, time
  // to appear before the picture is taken.
  Step(16, 0.0625);
  // Brings the layout up to date, so that the picture shows the texts as they now stand.
  Canvas::ForceUpdateCanvases();
  drawer->Draw();
  draw::SaveUnderBuild(drawer->Capture(), "quests_screen.png");
  for (Text* label : FindObjectsOfType<Text>()) {
    // Hidden labels, such as the one on a locked row's claim button, are not in the picture and
    // are not checked.
    if (!label->gameObject()->activeInHierarchy()) continue;
    for (const std::string& key : keys) EXPECT_NE(label->text(), key) << label->gameObject()->name();
    // A leftover double underscore means that a parameter such as __count__ was not filled in.
    EXPECT_EQ(label->text().find("__"), std::string::npos) << label->text();
  }
}

}  // namespace
}  // namespace cv
