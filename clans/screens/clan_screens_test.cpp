// The four clan screens with the real search tab, form, badge editor and
// information tab on a client connected to the test backend, driven through
// the event system: the tabs of the player clan screen, the join-or-create
// locks, back, the root replacements asked for while a screen presents,
// and the round from the hub without a clan to a new clan and back.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clans/form/clan_badge_view_controller.h"
#include "clans/form/create_clan_view_controller.h"
#include "clans/info/attachable_clan_info_view_controller.h"
#include "clans/info/clan_screens.h"
#include "clans/screens/clan_navigation.h"
#include "clans/screens/clan_screen_controllers.h"
#include "clans/search/attachable_search_clan_view_controller.h"
#include "clans/search/testing/clan_screens_fixture.h"
#include "clans/wars/attachable_clan_wars_history.h"
#include "create_clan.pb.h"
#include "get_clan.pb.h"
#include "hangar/lootbox/lootbox_screens.h"
#include "hangar/menu/hangar_menu_screens.h"
#include "hangar/menu/hangar_view_controller.h"
#include "hangar/scene/hangar_scene.h"
#include "platform/physics/physics.h"
#include "shell/text/text_utils.h"

namespace cv {
namespace {

using testing::BackendReply;
using testing::kCreateClanRoute;
using testing::kGetClanRoute;
using testing::kSearchRoute;
using testing::kSuggestionsRoute;

constexpr const char* kLeaveRoute = "metagame.clanHandler.leaveClan";

// Adds to the shared clan fixture what the root changes need: physics, the hangar scene and the
// hangar's makers, since back, leaving and a missing clan all end in the hangar.
class ClanScreensTest : public testing::ClanScreensFixture {
 protected:
  void SetUp() override {
    // Created before the base set-up and released after the base teardown, so physics exists for
    // as long as the client does.
    physics = std::make_unique<Physics>();
    HangarScene::Register();
    ClanScreensFixture::SetUp();
    // Loaded additively, so the scenes already present stay. The scene must have been registered
    // by then, which is why Register comes before the base set-up.
    SceneManager::LoadScene(HangarScene::SceneName, LoadSceneMode::Additive);
    // Texts are set in mixed case on purpose: the screens ask for upper case, so "Clan info" has
    // to come out as "CLAN INFO". In "Unlocks at {0} {1}" the rank's icon comes first and its
    // abbreviation second.
    for (const auto& [key, text] : std::vector<std::pair<std::string, std::string>>{
             {"clanInfo", "Clan info"},
             {"clanSearch", "Clan search"},
             {"clanWars", "Clan wars"},
             {"join", "Join"},
             {"create", "Create"},
             {"unlocksAtRank", "Unlocks at {0} {1}"},
             {"rankAbbreviation_lt", "Lt"},
             {"rankAbbreviation_maj", "Maj"},
             {"badgeShapes", "Shapes"},
             {"badgeSymbols", "Symbols"},
             {"confirmLeaveClanTitle", "Leave clan"},
             {"confirmLeaveClanMessage", "Leave {0}?"},
         })
      localization->Set(key, text);
    // The balance of 10000 covers the price of 500, so that creating a clan is not stopped by a
    // lack of funds.
    AddProduct("clan.create", Price{.Hard = 500});
    SetBalance(10000, 0);
    // An empty default answer, since merely opening the search tab sends a suggestions request and
    // several tests do that without caring about the result.
    server->On(kSuggestionsRoute, BackendReply::Answer(Clans({})));
  }
  void TearDown() override {
    ClanScreensFixture::TearDown();
    physics.reset();
  }
  void RegisterMakers(ScreenMakers& makers) override {
    RegisterClanScreens(makers);
    RegisterHangarMenuScreens(makers);
    RegisterLootboxScreens(makers);
  }

  // Null when the root is of another type, which lets the tests use it both to fetch a screen and
  // to prove that a different one is showing.
  template <typename T>
  T* RootAs() const {
    return dynamic_cast<T*>(wireframe->CurrentViewController().get());
  }
  // The two frames let a replacement requested during Present run. The result is read from the
  // wireframe afterwards, so a screen that was replaced at once gives null and not a stale
  // pointer.
  template <typename T>
  T* ShowRoot(ViewControllerPtr screen) {
    auto vc = std::dynamic_pointer_cast<ViewController>(screen);
    if (!vc) return nullptr;
    wireframe->PresentViewController(vc);
    Frames(2);
    return RootAs<T>();
  }
  // Callers use the result without a check, so they must pass an id the view really has.
  static SettingsTab* TabButton(PlayerClanView* view, const std::string& id) {
    for (const auto& tab : view->tabs)
      if (tab && tab->TabId() == id) return tab.Get();
    return nullptr;
  }
  // Returns every marked id, so comparing with a list of one also proves that no other tab is
  // still marked.
  static std::vector<std::string> Marked(PlayerClanView* view) {
    std::vector<std::string> ids;
    for (const auto& tab : view->tabs)
      if (tab && tab->IsSelected()) ids.push_back(tab->TabId());
    return ids;
  }
  // False both for a tab never built and for one that is switched off, itself or through a parent.
  static bool TabShown(PlayerClanViewController* screen, const std::string& id) {
    GameObject* tab = screen->TabView(id);
    return tab && tab->activeInHierarchy();
  }
  // Goes through the real button so that the click routing is tested too. False means there was no
  // top bar to click or the click did not land.
  bool Back(ViewController* screen) {
    auto* bar = screen ? dynamic_cast<TopBarView*>(screen->View()) : nullptr;
    return bar && bar->TopBar() && UiDriver::Click(bar->TopBar()->backButton->gameObject());
  }

  std::unique_ptr<Physics> physics;
};

TEST_F(ClanScreensTest, ThePlayerClanScreenOpensOnItsInfoTabAndWarsKeepsTheTitle) {
  // Without a clan in the cache the screen would leave for the hangar before anything could be
  // checked; the tests that show this screen for its tabs start the same way.
  JoinOwn(ClanMessage("own", "Own"));
  auto* screen = ShowRoot<PlayerClanViewController>(factory->CreatePlayerClanViewController());
  ASSERT_NE(screen, nullptr);
  PlayerClanView* view = screen->TView();
  ASSERT_EQ(view->tabs.size(), 3u);
  // No tab has been clicked yet: the mark, the title and the attached tab all come from the
  // selection made while the screen presents.
  EXPECT_EQ(Marked(view), std::vector<std::string>{"InfoTab"});
  EXPECT_EQ(screen->ViewTitle(), "CLAN INFO");
  ASSERT_TRUE(TabShown(screen, "InfoTab"));
  auto* info = dynamic_cast<AttachableClanInfoViewController*>(screen->attachedViewControllers().at(0).get());
  ASSERT_NE(info, nullptr);
  // Shows that the set-up for the player's own clan ran, and the id that it used the clan from the
  // cache.
  EXPECT_TRUE(info->IsPlayerClan());
  EXPECT_EQ(info->Clan().Id, "own");

  ASSERT_TRUE(UiDriver::Click(TabButton(view, "WarsTab")->button->gameObject()));
  EXPECT_EQ(screen->ViewTitle(), "CLAN INFO") << "the wars tab sets no title";
  EXPECT_EQ(Marked(view), std::vector<std::string>{"WarsTab"});
  EXPECT_TRUE(TabShown(screen, "WarsTab"));
  EXPECT_FALSE(TabShown(screen, "InfoTab"));
  // Search follows wars here, so the new title proves that the title kept by the wars tab was not
  // stuck.
  ASSERT_TRUE(UiDriver::Click(TabButton(view, "SearchTab")->button->gameObject()));
  EXPECT_EQ(screen->ViewTitle(), "CLAN SEARCH");
}

TEST_F(ClanScreensTest, TheWarsTabOfThePlayerClanScreenListsTheClansPastWars) {
  JoinOwn(ClanMessage("own", "Own"));
  inMemory.ClanWars->Update([](ClanWarsValues& v) {
    v.Status = ClanWarStatus::None;
    // Two finished wars against a score of 200: 300 gives the victory, 100 the defeat. They are
    // pushed in that order, and the row checks below expect the same order.
    for (const auto& [result, opponent] : {std::pair{ClanWarStatus::Victory, "Foes"}, {ClanWarStatus::Defeat, "Rivals"}}) {
      MetagameClanWarsHistoryEntry entry;
      entry.Result = result;
      entry.OpponentId = std::string("c-") + opponent;
      entry.OpponentName = opponent;
      entry.OpponentTag = "FOE";
      entry.Score = result == ClanWarStatus::Victory ? 300 : 100;
      entry.OpponentScore = 200;
      v.HistoryEntries.push_back(entry);
    }
  });
  auto* screen = ShowRoot<PlayerClanViewController>(factory->CreatePlayerClanViewController());
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(UiDriver::Click(TabButton(screen->TView(), "WarsTab")->button->gameObject()));
  Frames(2);
  ASSERT_TRUE(TabShown(screen, "WarsTab"));
  // Searched by view type because the info tab, opened first, is attached as well and stands
  // before it.
  AttachableClanWarsHistoryView* wars = nullptr;
  for (const auto& attached : screen->attachedViewControllers())
    if (auto* tab = dynamic_cast<AttachableClanWarsHistoryView*>(attached->View())) wars = tab;
  ASSERT_NE(wars, nullptr);
  ASSERT_NE(wars->DataSource(), nullptr);
  ASSERT_EQ(wars->DataSource()->GetNumberOfCells(), 2);
  // Casts the cell the scroller built for that index. It can be null when no such row is on
  // display, hence the two assertions before the row's fields are read.
  const auto row = [&](int i) { return dynamic_cast<WarHistoryItem*>(wars->scroller->GetCellViewAtDataIndex(i)); };
  ASSERT_NE(row(0), nullptr);
  ASSERT_NE(row(1), nullptr);
  EXPECT_TRUE(row(0)->victoryText->gameObject()->activeInHierarchy());
  EXPECT_TRUE(row(1)->defeatText->gameObject()->activeInHierarchy());
  EXPECT_NE(row(0)->opponentClanName->text().find("Foes"), std::string::npos);
  EXPECT_NE(row(1)->opponentClanName->text().find("Rivals"), std::string::npos);
}

TEST_F(ClanScreensTest, ATabChosenAgainIsShownNotRebuilt) {
  JoinOwn(ClanMessage("own", "Own"));
  auto* screen = ShowRoot<PlayerClanViewController>(factory->CreatePlayerClanViewController());
  ASSERT_NE(screen, nullptr);
  PlayerClanView* view = screen->TView();
  ASSERT_TRUE(UiDriver::Click(TabButton(view, "SearchTab")->button->gameObject()));
  // Waits for the first request to arrive, so that the count at the end starts from a known one.
  ASSERT_TRUE(WaitForRequest(kSuggestionsRoute));
  GameObject* search = screen->TabView("SearchTab");
  ASSERT_NE(search, nullptr);
  ASSERT_TRUE(UiDriver::Click(TabButton(view, "InfoTab")->button->gameObject()));
  ASSERT_TRUE(UiDriver::Click(TabButton(view, "SearchTab")->button->gameObject()));
  // Comparing addresses is what separates showing the old view from building an equal new one.
  EXPECT_EQ(screen->TabView("SearchTab"), search) << "the same instance";
  // Two and not three: the wars tab was not chosen, so it was not built. The attached controllers
  // must agree, or a repeated choice would have attached a duplicate.
  EXPECT_EQ(screen->TabCount(), 2u);
  EXPECT_EQ(screen->attachedViewControllers().size(), 2u);
  EXPECT_TRUE(TabShown(screen, "SearchTab"));
  EXPECT_FALSE(TabShown(screen, "InfoTab"));
  // Gives a possible second request time to arrive; counting straight away could miss it and pass
  // wrongly.
  Settle();
  EXPECT_EQ(ArrivedOn(kSuggestionsRoute).size(), 1u) << "not presented again";
}

TEST_F(ClanScreensTest, AnUnknownTabIdOnlyMovesTheMarks) {
  JoinOwn(ClanMessage("own", "Own"));
  auto made = std::dynamic_pointer_cast<PlayerClanViewController>(factory->CreatePlayerClanViewController());
  ASSERT_NE(made, nullptr);
  // Added before the screen is presented, because Present is where the view subscribes to its
  // tabs; a button added later would have no listener.
  SettingsTab* other = ViewTemplate::AddSettingsTab("OtherTab", made->TView()->tabsRegion->transform(), "OtherTab",
                                                     "Other", {0.0f, -60.0f}, {200.0f, 40.0f});
  auto* screen = ShowRoot<PlayerClanViewController>(made);
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->TView()->tabs.size(), 4u);
  // The id matches no branch in HandleTabSelection, so nothing is created and the switching loop
  // is not reached. That is why the info tab stays visible although its mark is gone.
  ASSERT_TRUE(UiDriver::Click(other->button->gameObject()));
  EXPECT_EQ(Marked(screen->TView()), std::vector<std::string>{"OtherTab"});
  EXPECT_EQ(screen->TabCount(), 1u);
  EXPECT_TRUE(TabShown(screen, "InfoTab")) << "the shown tab stays";
  EXPECT_EQ(screen->ViewTitle(), "CLAN INFO");
}

TEST_F(ClanScreensTest, TheJoinAndCreateButtonsUnlockAtTheirRanks) {
  struct Case {
    std::int64_t xp;
    bool join, create;
  };
  // The values sit on the edges: 99 is one short of the join rank, 100 reaches it exactly, and 200
  // reaches the create rank. An off-by-one in the comparison would fail the first or the second
  // case.
  for (const Case& c : {Case{99, false, false}, Case{100, true, false}, Case{200, true, true}}) {
    SCOPED_TRACE(c.xp);
    Login(c.xp, "");
    auto* screen = ShowRoot<JoinClanViewController>(factory->CreateJoinClanViewController());
    ASSERT_NE(screen, nullptr);
    JoinClanView* view = screen->TView();
    EXPECT_EQ(Shown(view->joinButton), c.join);
    EXPECT_EQ(Shown(view->joinLockedButton), !c.join);
    EXPECT_EQ(Shown(view->createButton), c.create);
    EXPECT_EQ(Shown(view->createLockedButton), !c.create);
    // Checked in all three cases, because the screen passes both ranks to the view whether or not
    // the buttons are locked.
    EXPECT_EQ(view->joinLockedMinRankText->text(), "Unlocks at " + TextUtils::GetIconMesh("lt") + " Lt");
    EXPECT_EQ(view->createLockedMinRankText->text(), "Unlocks at " + TextUtils::GetIconMesh("maj") + " Maj");
    // Fails only if the click lands and a screen opens. Where the locked button is hidden the
    // click itself is refused, and the expectation holds as well.
    EXPECT_FALSE(UiDriver::Click(view->joinLockedButton->gameObject()) && screen->PresentedViewController())
        << "the locked button does nothing";
  }
}

TEST_F(ClanScreensTest, BackOnTheJoinScreenReturnsBelowItOrToTheHangar) {
  // Opened from the top bar over another screen: back returns to it.
  JoinOwn(ClanMessage("own", "Own"));
  // The clan is a local of this lambda and is gone before the screen is shown, which works because
  // the controller keeps its own copy.
  auto* under = ShowRoot<ClanViewController>([&] {
    MetagameClan other = MetagameClanCache::FromMessage(ClanMessage("c2", "Other"));
    return factory->CreateClanViewController(&other);
  }());
  ASSERT_NE(under, nullptr);
  // The join screen leaves as soon as the cache has a clan, so the clan is cleared before it
  // opens. The clan screen beneath keeps its own data and stays.
  clans->UpdateCache(nullptr);
  Frames(1);
  auto join = std::dynamic_pointer_cast<JoinClanViewController>(factory->CreateJoinClanViewController());
  ASSERT_NE(join, nullptr);
  under->PresentViewController(join);
  Frames(2);
  ASSERT_TRUE(Back(join.get()));
  EXPECT_EQ(under->PresentedViewController(), nullptr);
  EXPECT_EQ(RootAs<ClanViewController>(), under);

  // As the root: back leads to the hangar.
  auto* root = ShowRoot<JoinClanViewController>(factory->CreateJoinClanViewController());
  ASSERT_NE(root, nullptr);
  // The hangar is expected with no frame in between: a back click happens outside Present, so the
  // root is replaced immediately.
  ASSERT_TRUE(Back(root));
  EXPECT_NE(RootAs<HangarViewController>(), nullptr);
}

TEST_F(ClanScreensTest, ARootReplacementAskedForWhileAScreenPresentsRunsAfterIt) {
  struct Case {
    const char* name;
    bool hasClan;
    bool asChild;
    bool dismissedAtOnce = false;
  };
  // Each case shows a screen that contradicts the clan cache: join-or-create with a clan, or the
  // player clan screen without one. The cache's report during Present then asks for a new root.
  // The last case dismisses the screen before that request can run.
  for (const Case& c : {Case{"join screen with a clan", true, false}, Case{"join screen over another", true, true},
                        Case{"player clan screen without a clan", false, false},
                        Case{"join screen dismissed before the next frame", true, true, true}}) {
    SCOPED_TRACE(c.name);
    if (c.hasClan) JoinOwn(ClanMessage("own", "Own"));
    else clans->UpdateCache(nullptr);
    Frames(1);
    ViewControllerPtr screen = c.hasClan ? factory->CreateJoinClanViewController() : factory->CreatePlayerClanViewController();
    auto vc = std::dynamic_pointer_cast<ViewController>(screen);
    ASSERT_NE(vc, nullptr);
    if (c.asChild) {
      auto* under = ShowRoot<HangarViewController>(factory->CreateHangarViewController());
      ASSERT_NE(under, nullptr);
      under->PresentViewController(vc);
      // Happens in the same frame as the presentation, while the replacement is still pending, so
      // the request has to notice that its screen is gone.
      if (c.dismissedAtOnce) vc->DismissViewController();
    } else {
      wireframe->PresentViewController(vc);
      EXPECT_EQ(wireframe->CurrentViewController(), vc) << "the presentation completes first";
    }
    // By now a pending replacement has either run or been dropped.
    Frames(2);
    if (c.dismissedAtOnce) {
      EXPECT_NE(RootAs<HangarViewController>(), nullptr) << "a dismissed screen replaces nothing";
      EXPECT_EQ(RootAs<PlayerClanViewController>(), nullptr);
    } else if (c.hasClan) {
      EXPECT_NE(RootAs<PlayerClanViewController>(), nullptr);
    } else {
      EXPECT_NE(RootAs<HangarViewController>(), nullptr);
    }
    // Holds in all four cases, whether the screen was replaced or dismissed.
    EXPECT_FALSE(vc->Presented());
  }
}

TEST_F(ClanScreensTest, ARootReplacementThatCannotStartLogsAnError) {
  for (bool hostInactive : {false, true}) {
    SCOPED_TRACE(hostInactive ? "inactive host" : "no host");
    auto* hub = ShowRoot<HangarViewController>(factory->CreateHangarViewController());
    ASSERT_NE(hub, nullptr);
    View* host = nullptr;
    if (hostInactive) {
      host = hub->View();
      ASSERT_NE(host, nullptr);
      host->gameObject()->SetActive(false);
    }
    // Cleared so that the message found below can only come from this attempt.
    console->Clear();
    bool made = false;
    // The true asks for a delayed replacement, which needs an active host to wait on. The lambda
    // records whether the next screen was built: it must not be, since it could not be shown.
    ReplaceRootScreen(*wireframe, host, true, [&]() -> ViewControllerPtr {
      made = true;
      return factory->CreateJoinClanViewController();
    });
    Frames(2);
    EXPECT_FALSE(made);
    EXPECT_EQ(RootAs<HangarViewController>(), hub);
    EXPECT_TRUE(console->Contains("[ClanScreens] The next screen cannot be shown")) << "a stuck screen is traceable";
    // Switched on again so that the hangar is not left inactive when the next screen is shown or
    // the fixture is torn down.
    if (host) host->gameObject()->SetActive(true);
  }
}

TEST_F(ClanScreensTest, TheHubsClanButtonOpensEitherScreenByTheClanCache) {
  // The order matters: the first pass relies on the fixture starting without a clan, and the
  // second adds one.
  for (bool hasClan : {false, true}) {
    SCOPED_TRACE(hasClan);
    if (hasClan) JoinOwn(ClanMessage("own", "Own"));
    ASSERT_NE(ShowRoot<HangarViewController>(factory->CreateHangarViewController()), nullptr);
    // Ten steps of 0.1 are one second of screen time, which lets the hangar settle before its
    // button is clicked.
    Step(10, 0.1);
    ASSERT_TRUE(UiDriver::Click("HangarView(Clone)/LeftBar/ClanButton"));
    Frames(2);
    // Both roots are checked, so an outcome with neither screen fails too.
    EXPECT_EQ(RootAs<PlayerClanViewController>() != nullptr, hasClan);
    EXPECT_EQ(RootAs<JoinClanViewController>() != nullptr, !hasClan);
  }
}

TEST_F(ClanScreensTest, FromTheHubToANewClanAndBack) {
  // 300 XP lies above the 200 at which creating unlocks, so both buttons on the join screen can be
  // clicked.
  Login(300, "");
  SetBalance(10000, 0);
  clans->UpdateCache(nullptr);
  auto* hub = ShowRoot<HangarViewController>(factory->CreateHangarViewController());
  ASSERT_NE(hub, nullptr);
  Step(10, 0.1);
  ASSERT_TRUE(UiDriver::Click("HangarView(Clone)/LeftBar/ClanButton"));
  auto* join = RootAs<JoinClanViewController>();
  ASSERT_NE(join, nullptr);
  Frames(2);

  // Join opens the search screen; back returns.
  ASSERT_TRUE(UiDriver::Click(join->TView()->joinButton->gameObject()));
  // Looked up as the presented child and not as the root: the join screen must still be there
  // beneath for back to return to it.
  auto* search = dynamic_cast<SearchClanViewController*>(join->PresentedViewController());
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search->ViewTitle(), "CLAN SEARCH");
  Frames(4);
  ASSERT_TRUE(Back(search));
  Frames(2);
  EXPECT_EQ(join->PresentedViewController(), nullptr);

  // Create: name, tag, a badge from the editor.
  ASSERT_TRUE(UiDriver::Click(join->TView()->createButton->gameObject()));
  auto* form = dynamic_cast<CreateClanViewController*>(join->PresentedViewController());
  ASSERT_NE(form, nullptr);
  Frames(4);
  CreateClanView* view = form->TView();
  ASSERT_TRUE(UiDriver::Type(view->nameInput->gameObject(), "Night Owls"));
  ASSERT_TRUE(UiDriver::Type(view->tagInput->gameObject(), "OWL"));
  ASSERT_TRUE(UiDriver::Click(view->editClanBadgeButton->gameObject()));
  Frames(10);
  auto* editor = dynamic_cast<ClanBadgeViewController*>(form->PresentedViewController());
  ASSERT_NE(editor, nullptr);
  // After this click the items are symbols, so the item at index 2 sets the badge's symbol to
  // "symbol2".
  ASSERT_TRUE(UiDriver::Click(editor->TView()->spriteTypeWidget->nextButton->gameObject()));
  ASSERT_TRUE(UiDriver::Click(editor->SpriteItems().at(2)->button->gameObject()));
  ASSERT_TRUE(UiDriver::Click(editor->ColorItems().at(5)->button->gameObject()));
  // Copied before confirming, because the editor closes then and its pointer must not be used
  // afterwards. The copy is compared with the form's badge and later with the request.
  const ClanBadgeInfo chosen = editor->Badge();
  EXPECT_EQ(chosen.Symbol, "symbol2");
  EXPECT_EQ(chosen.ShapeColor, "FFDE60");
  ASSERT_TRUE(UiDriver::Click(editor->TView()->confirmButton->gameObject()));
  Step(12, 0.1);
  EXPECT_EQ(view->ClanBadge, chosen);

  protos::CreateClanResponse created;
  protos::Clan clan = ClanMessage("clan-9", "Night Owls");
  clan.set_tag("OWL");
  // The new clan lists the player, under the id "me", as a member.
  protos::ClanMember* me = clan.add_members();
  me->set_playerid("me");
  me->set_name("Maverick");
  me->set_roleindex(1);
  *created.mutable_clan() = clan;
  // The answer is in place before the button is clicked, so the request cannot meet a route
  // without a reply.
  server->On(kCreateClanRoute, BackendReply::Answer(created.SerializeAsString()));
  ASSERT_TRUE(UiDriver::Click(view->createButton->gameObject()));
  // The answer arrives over the connection, not within a fixed number of frames, so the test polls
  // until the root has changed.
  ASSERT_TRUE(Until([&] { return RootAs<PlayerClanViewController>() != nullptr; }));
  const auto sent = LastRequest<protos::CreateClanArgs>(kCreateClanRoute);
  EXPECT_EQ(sent.name(), "Night Owls");
  EXPECT_EQ(sent.tag(), "OWL");
  EXPECT_EQ(sent.badge().shape(), chosen.Shape);
  EXPECT_EQ(sent.badge().symbol(), "symbol2");
  EXPECT_EQ(sent.badge().shapecolor(), "FFDE60");
  auto* own = RootAs<PlayerClanViewController>();
  Frames(4);
  EXPECT_EQ(Marked(own->TView()), std::vector<std::string>{"InfoTab"});
  EXPECT_TRUE(TabShown(own, "InfoTab"));

  // The search tab searches; a row fetches and opens the clan as a child.
  server->On(kSearchRoute, BackendReply::Answer(Clans({ClanMessage("c5", "Falcons", 40)})));
  ASSERT_TRUE(UiDriver::Click(TabButton(own->TView(), "SearchTab")->button->gameObject()));
  // A new tab is attached at the end of the list, so the last one is the search tab just opened.
  auto* tab = dynamic_cast<AttachableSearchClanViewController*>(own->attachedViewControllers().back().get());
  ASSERT_NE(tab, nullptr);
  Frames(2);
  ASSERT_TRUE(UiDriver::Type(tab->TView()->inputText->gameObject(), "fal"));
  ASSERT_TRUE(UiDriver::Click(tab->TView()->searchButton->gameObject()));
  ASSERT_TRUE(Until([&] { return tab->SearchClans().size() == 1; }));
  protos::GetClanResponse fetched;
  *fetched.mutable_clan() = ClanMessage("c5", "Falcons", 40, 6);
  // Search and fetch answer on separate routes: the row only starts the request, and the clan
  // screen shows the clan from this second reply.
  server->On(kGetClanRoute, BackendReply::Answer(fetched.SerializeAsString()));
  ASSERT_TRUE(UiDriver::Click(tab->TView()->GetClanRows().at(0)->button->gameObject()));
  // The clan screen is presented by the tab and not by the screen around it, which is why the tab
  // is asked here and again after back.
  ASSERT_TRUE(Until([&] { return tab->PresentedViewController() != nullptr; }));
  auto* other = dynamic_cast<ClanViewController*>(tab->PresentedViewController());
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->Clan().Name, "Falcons");
  EXPECT_EQ(RootAs<PlayerClanViewController>(), own) << "a child, not a new root";
  Frames(4);
  ASSERT_TRUE(Back(other));
  Frames(2);
  EXPECT_EQ(tab->PresentedViewController(), nullptr);

  // Leave and confirm: the hangar.
  ASSERT_TRUE(UiDriver::Click(TabButton(own->TView(), "InfoTab")->button->gameObject()));
  // The info tab was attached first and was kept while search was shown, so it is still at the
  // front.
  auto* info = dynamic_cast<AttachableClanInfoViewController*>(own->attachedViewControllers().front().get());
  ASSERT_NE(info, nullptr);
  // Leaving needs no data in the reply, so an empty body is enough.
  server->On(kLeaveRoute, BackendReply::Answer(""));
  ASSERT_TRUE(UiDriver::Click(info->TView()->clanLeaveButton->gameObject()));
  Frames(10);
  GenericPopupView* confirm = PopupOf(info);
  ASSERT_NE(confirm, nullptr);
  ASSERT_TRUE(UiDriver::Click(confirm->rightButtonComponent->gameObject()));
  Frames(2);
  // Checked before the leave request is awaited: the hangar has to appear within two frames of the
  // confirmation, whether or not the backend has been seen to receive the request.
  EXPECT_NE(RootAs<HangarViewController>(), nullptr);
  ASSERT_TRUE(WaitForRequest(kLeaveRoute));
}

}  // namespace
}  // namespace cv
