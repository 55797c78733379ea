// The clan information tab on a client connected to the test backend, with
// the real clan cache and requestor, attached to a bare host screen and
// driven through the event system: the buttons a viewer sees, join as an
// application and its cancel, the options a member row offers by role, the
// waits before a profile or a kick confirmation, and the changes shown
// before the backend answers.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/testing/packaged_strings.h"
#include "app/factory/stand_in_screens.h"
#include "app/model/in_memory_caches.h"
#include "app/ui/popups/generic_popup.h"
#include "app/ui/popups/option_popups.h"
#include "app/ui/templates/framework_templates.h"
#include "app/ui/templates/view_template.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "approve_clan_member_application.pb.h"
#include "authenticate.pb.h"
#include "clan.pb.h"
#include "clans/badge/clan_badge_view.h"
#include "clans/info/attachable_clan_info_view_controller.h"
#include "clans/info/clan_screens.h"
#include "get_clan.pb.h"
#include "join_clan.pb.h"
#include "kick_member.pb.h"
#include "metagame/cache/metagame_clan_cache.h"
#include "metagame/requestors/metagame_clan_requestor.h"
#include "metagame/testing/screen_backend_fixture.h"
#include "platform/draw/drawer.h"
#include "platform/draw/testing/draw_fixture.h"
#include "platform/render/screen.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"
#include "promote_clan_member.pb.h"
#include "shell/text/text_utils.h"

namespace cv {
namespace {

using testing::BackendReply;

// These paths both script the test server through server->On and look up the requests that arrived
// on it, so one spelling has to serve both sides of a test.
constexpr const char* kJoin = "metagame.clanHandler.joinClan";
constexpr const char* kCancelJoin = "metagame.clanHandler.cancelJoinClan";
constexpr const char* kApprove = "metagame.clanHandler.approveClanMemberApplication";
constexpr const char* kGetClan = "metagame.clanHandler.getClan";
constexpr const char* kLeave = "metagame.clanHandler.leaveClan";
constexpr const char* kKick = "metagame.clanHandler.kickMember";
constexpr const char* kPromote = "metagame.clanHandler.promoteMember";
constexpr const char* kDemote = "metagame.clanHandler.demoteMember";

// A screen that only holds the tab, as the clan screens do.
class ClanTabHostView final : public RegularView {
 public:
  Ref<RectTransform> content;
};

// One entry for ClanMessage. The role is an index into the Roles that SetUp configures, 0 to 3,
// and the shown name is made from the id, so "r0" appears as "Pilot r0".
struct Member {
  std::string id;
  std::int32_t role = 0;
};

// A test builds a message with ClanMessage, opens the tab with OpenOwn or OpenForeign, then taps
// through the helpers and reads the view or the requests on the server. The caches, the requestor
// and the tab work on the same objects, so a change made by a tap shows up in the rows without the
// test passing it on.
class ClanInfoTabTest : public testing::ScreenBackendFixture {
 protected:
  void SetUp() override {
    ScreenBackendFixture::SetUp();
    OpenScreensScene();
    RegisterViewTemplate<ClanTabHostView>("ClanTabHostView", [](GameObject& root, ClanTabHostView& view) {
      view.content = ViewTemplate::Stretch("Content", root.transform());
    });
    // The tests compare finished labels, so the texts are short and keep their placeholders:
    // "Members {0}/{1}" with two members and a limit of five must read "Members 2/5".
    SetStrings({
        {"checkPlayerProfile", "Profile"},
        {"banFromClan", "Kick"},
        {"promoteClanPlayer", "Promote to {0}"},
        {"demoteClanPlayer", "Demote to {0}"},
        {"roleMember", "Member"},
        {"roleAdvisor", "Advisor"},
        {"roleVice", "Vice"},
        {"roleCommander", "Commander"},
        {"pendingCount", "Pending ({0})"},
        {"membersCount", "Members {0}/{1}"},
        {"unexpectedErrorMessage", "Something went wrong"},
        {"waitForApprovalTitle", "Applied"},
        {"waitForApprovalMessage", "Wait for the answer"},
    });

    // Together with MinRankIndex 1 below, this gives the join limit the tests lean on: a viewer
    // with 99 xp finds the join button locked, one with 100 xp may join.
    SetRanks(2);
    ClanConfig& rules = config.clanData.MutableConfig();
    // Five is what makes a clan full in the button table, where two members plus "c", "d" and "e"
    // reach the limit.
    rules.MaxMembers = 5;
    rules.JoinClan.MinRankIndex = 1;
    rules.Roles = {{"Member", "roleMember", 0}, {"Advisor", "roleAdvisor", 1}, {"Vice", "roleVice", 2},
                   {"Commander", "roleCommander", 3}};
    rules.Languages = {{"English", "languageEnglish", "en"}};
    Login(100, "");

    // The requestor gets the same clans and player objects that go into the injected collection
    // below. With separate copies, a change it writes before the backend answers would not reach
    // the tab.
    requestor = std::make_shared<MetagameClanRequestor>(SharedClient(), clans, player, config, chat);
    ScreenMakers makers;
    RegisterClanScreens(makers);
    // The catalogues are handed over by address, which lets the picture suite fill badges after
    // this call and still have the factory see the art.
    MakeFactory(makers, FactoryCatalogues{.flags = &flags, .leagues = &leagues, .badges = &badges});
    MetagameCacheCollection collection = inMemory.Collection();
    // The in-memory collection supplies the caches a clan test does not care about; the player and
    // clan entries are then replaced by the ones the requestor writes to.
    collection.Player = player;
    collection.Clan = clans;
    MetagameRequestorCollection requestors;
    requestors.Clan = requestor;
    Inject(collection, requestors);
  }
  // The tab goes before its host, and both before the base class takes down the scene and the
  // session they were built on.
  void TearDown() override {
    tab.reset();
    host.reset();
    ScreenBackendFixture::TearDown();
  }
  void ReleaseOwn() override { requestor.reset(); }

  // Can be called again in the middle of a test to change the viewer's xp or clan. The id "me" is
  // fixed, and a member or applicant entry with that id is what makes the viewer part of a clan.
  // An empty clanId means a player without a clan.
  void Login(std::int64_t xp, const std::string& clanId) {
    protos::AuthenticateResponse account;
    account.set_playerid("me");
    account.set_playername("Maverick");
    account.set_playerflagid("fr");
    account.set_playerxp(xp);
    account.set_clanid(clanId);
    player->UpdateCache(account);
  }
  // The membership count is taken from the list, so a test makes a clan full by adding members and
  // the count cannot disagree with the rows. The owner flag is left unset here; OpenOwn sets it.
  static protos::Clan ClanMessage(const std::string& id, const std::vector<Member>& members,
                                  const std::vector<std::string>& applicants = {}) {
    protos::Clan message;
    message.set_hasclan(true);
    message.set_id(id);
    message.set_name("Clan " + id);
    message.set_tag("ACE");
    message.set_language("en");
    for (const Member& m : members) {
      protos::ClanMember* member = message.add_members();
      member->set_playerid(m.id);
      member->set_name("Pilot " + m.id);
      member->set_roleindex(m.role);
    }
    message.set_membershipcount(static_cast<std::int32_t>(members.size()));
    for (const std::string& a : applicants) {
      protos::ClanMemberApplication* application = message.add_membersapplications();
      application->set_playerid(a);
      application->set_name("Pilot " + a);
    }
    return message;
  }
  // The player's own clan in the cache, shown in the tab.
  AttachableClanInfoView* OpenOwn(const protos::Clan& message, bool owner = false) {
    // The flag goes on a copy because the message is const. The clan and its id are put into the
    // two caches before the tab exists, since SetupPlayerClan is given no clan and has to find the
    // player's own.
    protos::Clan mine = message;
    mine.set_isownerplayer(owner);
    clans->UpdateCache(&mine);
    player->UpdateClanId(mine.id());
    Frames(1);
    return Open([this] { tab->SetupPlayerClan(); });
  }
  AttachableClanInfoView* OpenForeign(const protos::Clan& message) {
    // The viewed clan goes to the tab as an argument and stays out of the clan cache, which keeps
    // holding the viewer's own clan, if there is one.
    const MetagameClan shown = MetagameClanCache::FromMessage(message);
    return Open([this, shown] { tab->SetupForeignClan(shown); });
  }
  // Builds a new host and tab on each call, so a loop over cases starts from a fresh screen. The
  // host is presented first because its content transform is where the tab's view is moved; setup
  // runs after that move and before the attach.
  AttachableClanInfoView* Open(const std::function<void()>& setup) {
    host = std::make_shared<EmptyViewController<ClanTabHostView>>(Templates::Get<ClanTabHostView>("ClanTabHostView"));
    wireframe->PresentViewController(host);
    tab = std::dynamic_pointer_cast<AttachableClanInfoViewController>(
        factory->CreateAttachableClanInfoViewController());
    // The cast gives null when the factory returns nothing or a controller of another type.
    // Callers assert on the returned view, so the test stops there and not at a later use of tab.
    if (!tab) return nullptr;
    tab->TransferBaseToTransform(host->TView()->content->transform());
    setup();
    host->AttachViewController(tab);
    Frames(6);
    return tab->TView();
  }
  // Finds a row by player id, not by position, so the order of the list does not matter. The
  // pointer is borrowed from the view; the promote and kick tests ask again after a change, and
  // null is how they see that a member has gone.
  ClanMemberItemView* MemberRow(const std::string& id) const {
    for (const auto& row : tab->TView()->MemberRows())
      if (row && row->PlayerId() == id) return row.Get();
    return nullptr;
  }
  // The same lookup over the applicant rows. Accepting an applicant moves the id from this list to
  // the one MemberRow searches.
  ClanMemberItemView* PendingRow(const std::string& id) const {
    for (const auto& row : tab->TView()->PendingRows())
      if (row && row->PlayerId() == id) return row.Get();
    return nullptr;
  }
  // Looks at the whole parent chain, so a button that is active itself but sits in a hidden block
  // counts as not shown. An unset reference also counts as not shown.
  static bool Shown(const Ref<Button>& button) { return button && button->gameObject()->activeInHierarchy(); }
  // Taps a member row; the options popup once it has faded in.
  ButtonOptionPopupViewController* TapMember(const std::string& id) {
    // Null comes back when the row is missing, the click does not land, or something other than
    // the options popup is presented after the wait.
    ClanMemberItemView* row = MemberRow(id);
    if (!row || !UiDriver::Click(row->profileButton->gameObject())) return nullptr;
    Frames(10);
    return dynamic_cast<ButtonOptionPopupViewController*>(tab->PresentedViewController());
  }
  static std::vector<std::string> Titles(ButtonOptionPopupViewController* popup) {
    // Inactive items in the list are skipped, so the result is what the viewer can read. A null
    // popup gives an empty list, which makes the comparison in the test fail instead of crashing
    // it.
    std::vector<std::string> titles;
    if (!popup) return titles;
    for (const auto& item : popup->TView()->OptionItems())
      if (item && item->gameObject()->activeSelf()) titles.push_back(item->Title());
    return titles;
  }
  static bool Choose(ButtonOptionPopupViewController* popup, std::size_t index) {
    // Chooses by place, since labels may read alike. For a top-role viewer on a member with role
    // 1, the places are 0 profile, 1 promote, 2 demote and 3 kick; for a member with role 0 there
    // is no demote and kick moves up to 2.
    const auto& items = popup->TView()->OptionItems();
    return index < items.size() && UiDriver::Click(items[index]->button->gameObject());
  }
  GenericPopupView* Popup() const {
    // Null both when nothing is presented and when the options popup is up, so waiting for a
    // non-null result waits for a message or confirmation in particular.
    auto* popup = dynamic_cast<GenericPopupViewController*>(tab->PresentedViewController());
    return popup ? popup->TView() : nullptr;
  }
  const StandInViewController* Root() const {
    return dynamic_cast<const StandInViewController*>(wireframe->CurrentViewController().get());
  }

  ClanBadgeCollection badges;
  InMemoryCacheCollection inMemory;
  std::shared_ptr<MetagameClanCache> clans = std::make_shared<MetagameClanCache>();
  std::shared_ptr<MetagameClanRequestor> requestor;
  // Strong references held by the test itself. The leave test gives both up early to find out
  // whether something else still keeps the old screens alive.
  std::shared_ptr<EmptyViewController<ClanTabHostView>> host;
  std::shared_ptr<AttachableClanInfoViewController> tab;
};

// Each case opens the tab for one viewer and checks the four visitor buttons, the two for members
// and the pending block together, so a button that shows beside the wrong one fails as well.
TEST_F(ClanInfoTabTest, EachViewerSeesTheButtonsAndBlocksItsPlaceGives) {
  struct Case {
    const char* name;
    bool own;
    std::int32_t myRole;  // own clan
    bool owner;
    bool hasClan;  // visitor
    std::int64_t xp;
    bool full, applied;
    // join, locked, cancel, full, edit, leave, pending
    bool join, locked, cancel, fullMark, edit, leave, pending;
  };
  // The limits are independent: the viewer with 99 xp on a full clan gets both the locked button
  // and the full mark, while a member of another clan gets no join or locked button whatever the
  // xp. In the own clan, edit goes with the owner flag and the pending block with a role above 0.
  const Case cases[] = {
      {"member of another clan", false, 0, false, true, 100, false, false, false, false, false, false, false, false,
       false},
      {"member of another, full clan", false, 0, false, true, 100, true, false, false, false, false, true, false, false,
       false},
      {"below the join rank, full clan", false, 0, false, false, 99, true, false, false, true, false, true, false,
       false, false},
      {"may join", false, 0, false, false, 100, false, false, true, false, false, false, false, false, false},
      {"applied", false, 0, false, false, 100, false, true, false, false, true, false, false, false, false},
      {"owner", true, 3, true, true, 100, false, false, false, false, false, false, true, true, true},
      {"advisor", true, 1, false, true, 100, false, false, false, false, false, false, false, true, true},
      {"plain member", true, 0, false, true, 100, false, false, false, false, false, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For the own clan the id is left empty here because OpenOwn writes it afterwards.
    Login(c.xp, c.hasClan && !c.own ? "other" : "");
    std::vector<Member> members{{"me", c.myRole}, {"wing", 0}, {"lead", 2}};
    // A visitor must not be in the member list, so "me" is replaced by two strangers. Three more
    // bring a full clan to the limit of five.
    if (!c.own) members = {{"a", 3}, {"b", 0}};
    if (c.full) members.insert(members.end(), {{"c", 0}, {"d", 0}, {"e", 0}});
    // Having "me" among the applicants is what turns the join button into cancel. The stranger "x"
    // is there in each case, so the pending block has one row when the viewer may see it.
    protos::Clan message = ClanMessage("c1", members, c.applied ? std::vector<std::string>{"me", "x"} : std::vector<std::string>{"x"});
    if (!c.own) {
      protos::Clan mine = ClanMessage("other", {{"me", 0}});
      // The cache lives on from case to case, so the visitor's own clan is written again each
      // time: the clan "other", or null for a visitor without one. Otherwise the clan of an
      // earlier case could decide the buttons.
      clans->UpdateCache(c.hasClan ? &mine : nullptr);
      Frames(1);
    }
    AttachableClanInfoView* view = c.own ? OpenOwn(message, c.owner) : OpenForeign(message);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Shown(view->clanVisitorJoinButton), c.join);
    EXPECT_EQ(Shown(view->clanVisitorJoinLockedButton), c.locked);
    EXPECT_EQ(Shown(view->clanVisitorCancelJoinButton), c.cancel);
    EXPECT_EQ(Shown(view->clanVisitorFullButton), c.fullMark);
    EXPECT_EQ(Shown(view->clanEditButton), c.edit);
    EXPECT_EQ(Shown(view->clanLeaveButton), c.leave);
    EXPECT_EQ(view->pendingRow->activeInHierarchy(), c.pending);
    EXPECT_EQ(view->PendingRows().size(), c.pending ? 1u : 0u) << "applicants only for a role above 0";
    if (c.pending) {
      EXPECT_EQ(view->pendingRowTitleText->text(), "Pending (1)");
    }
    EXPECT_EQ(view->membersRowTitleText->text(), "Members " + std::to_string(members.size()) + "/5");
    if (c.own) {
      // Role 0 does have a configured name, "Member", which the demote option uses; the row leaves
      // it out on purpose. The second member with role 2 shows that higher roles do get their
      // label.
      EXPECT_EQ(MemberRow("wing")->roleText->text(), "") << "role 0 has no label";
      EXPECT_EQ(MemberRow("lead")->roleText->text(), "Vice");
    }
  }
}

TEST_F(ClanInfoTabTest, BackendTextsShowAsTypedAndTheLockedButtonNamesTheRank) {
  localization->Set("unlocksAtRank", "Unlocks at {0} {1}");
  localization->Set("rankAbbreviation_lt", "Lt");
  // The three texts try different ways out of plain display: an opening size tag, a closing tag
  // that would end a literal section early, and a colour tag in a member's name.
  protos::Clan message = ClanMessage("c1", {{"a", 3}});
  message.set_name("<size=400>Big");
  message.set_description("</noparse><b>loud</b>");
  message.mutable_members(0)->set_name("<color=#FF0000>Red");
  // With 0 xp the viewer is below the join rank, which is what brings up the locked button read at
  // the end.
  Login(0, "");
  AttachableClanInfoView* view = OpenForeign(message);
  ASSERT_NE(view, nullptr);
  // Parses the label as the renderer would, from a base size of 14. If the size tag were live, the
  // name would come out as a run of 400 without the tag in its text; here it stays in the text and
  // the run keeps size 14.
  const auto runs = RichText::Runs(view->clanNameText->text(), 14.0f, FontStyle::Normal, true);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].text, " <size=400>Big");
  EXPECT_FLOAT_EQ(runs[1].size, 14.0f);
  // Strip removes live markup and leaves what a reader sees, so getting the typed text back
  // unchanged shows that the closing tag did not take effect.
  EXPECT_EQ(RichText::Strip(view->clanDescriptionText->text()), "</noparse><b>loud</b>");
  EXPECT_EQ(RichText::Strip(MemberRow("a")->playerView->playerNameText->text()), "<color=#FF0000>Red");
  EXPECT_EQ(view->clanVisitorJoinLockedText->text(), "Unlocks at " + TextUtils::GetIconMesh("lt") + " Lt");
}

TEST_F(ClanInfoTabTest, AnApplicationShowsCancelAndTheWaitPopupAndCancelHidesBeforeTheAnswer) {
  AttachableClanInfoView* view = OpenForeign(ClanMessage("c1", {{"a", 3}}));
  ASSERT_NE(view, nullptr);
  protos::JoinClanResponse answer;
  answer.set_success(true);
  // Success without approval is the case of an application: the request was taken, but the player
  // is not a member yet. The tab must then offer cancel instead of leaving the screen.
  answer.set_approved(false);
  server->On(kJoin, BackendReply::Answer(answer.SerializeAsString()));
  ASSERT_TRUE(UiDriver::Click(view->clanVisitorJoinButton->gameObject()));
  ASSERT_TRUE(Until([&] { return Popup() != nullptr; }));
  // The title comes from the string "Applied", so the popup puts titles in capitals; the message
  // below it is left as written.
  EXPECT_EQ(Popup()->titleText->text(), "APPLIED");
  EXPECT_EQ(Popup()->messageText->text(), "Wait for the answer");
  EXPECT_TRUE(Shown(view->clanVisitorCancelJoinButton));
  EXPECT_FALSE(Shown(view->clanVisitorJoinButton));
  // The answer carries no applicant, so the entry in the tab's clan has to be built from the
  // player cache, which is where the name "Maverick" from Login comes from.
  ASSERT_NE(tab->Clan().GetApplicationByPlayerId("me"), nullptr);
  EXPECT_EQ(tab->Clan().GetApplicationByPlayerId("me")->Name, "Maverick");
  EXPECT_EQ(LastRequest<protos::JoinClanArgs>(kJoin).clanid(), "c1");
  EXPECT_TRUE(Root() == nullptr) << "the screen stays on the clan";

  // The popup gets time to fade in before it is tapped, and time to fade out before the test
  // checks that it has gone.
  Frames(10);
  ASSERT_TRUE(UiDriver::Click(Popup()->oneButtonComponent->gameObject()));
  Frames(10);
  EXPECT_EQ(tab->PresentedViewController(), nullptr) << "ok closes the popup";
  // A held request stays unanswered, so the swap back to the join button, checked right after the
  // tap with no frame between, can only come from the tap itself.
  server->On(kCancelJoin, BackendReply::Hold());
  ASSERT_TRUE(UiDriver::Click(view->clanVisitorCancelJoinButton->gameObject()));
  EXPECT_FALSE(Shown(view->clanVisitorCancelJoinButton));
  EXPECT_TRUE(Shown(view->clanVisitorJoinButton));
  EXPECT_TRUE(WaitForRequest(kCancelJoin));
}

TEST_F(ClanInfoTabTest, ARefusedJoinShowsTheUnexpectedError) {
  AttachableClanInfoView* view = OpenForeign(ClanMessage("c1", {{"a", 3}}));
  ASSERT_NE(view, nullptr);
  // The backend's own text "down" must not reach the player; the popup shows the general error
  // string instead.
  server->On(kJoin, BackendReply::Error("CV-500", "down"));
  ASSERT_TRUE(UiDriver::Click(view->clanVisitorJoinButton->gameObject()));
  ASSERT_TRUE(Until([&] { return Popup() != nullptr; }));
  EXPECT_EQ(Popup()->messageText->text(), "Something went wrong");
  EXPECT_TRUE(Shown(view->clanVisitorJoinButton)) << "nothing changed";
}

TEST_F(ClanInfoTabTest, AMemberRowOffersWhatTheViewersRoleAllows) {
  // Four roles: 3 is the top one.
  struct Case {
    std::int32_t viewer;
    std::string target;
    std::vector<std::string> titles;
  };
  // Traced for a viewer with role 2: on role 0 promotion leads to 1 and is offered, on role 1 it
  // would lead to 2, the viewer's own role, and is not. The top role 3 is the exception and may
  // promote a 2 to 3. Demotion is missing for role 0, which has nothing below it, and a viewer
  // with role 1, the player's own row or a higher role gives the profile alone.
  const Case cases[] = {
      {3, "me", {"Profile"}},
      {1, "r0", {"Profile"}},
      {3, "r2", {"Profile", "Promote to Commander", "Demote to Advisor", "Kick"}},
      {3, "r0", {"Profile", "Promote to Advisor", "Kick"}},
      {2, "r0", {"Profile", "Promote to Advisor", "Kick"}},
      {2, "r1", {"Profile", "Demote to Member", "Kick"}},
      {2, "r3", {"Profile"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.viewer) + " on " + c.target);
    ASSERT_NE(OpenOwn(ClanMessage("c1", {{"me", c.viewer}, {"r0", 0}, {"r1", 1}, {"r2", 2}, {"r3", 3}})), nullptr);
    ButtonOptionPopupViewController* popup = TapMember(c.target);
    ASSERT_NE(popup, nullptr);
    // Player names reach the title wrapped by TextUtils::Literal, so markup in a name stays plain
    // text there too.
    EXPECT_EQ(popup->TView()->titleText->text(), TextUtils::Literal("Pilot " + c.target));
    EXPECT_EQ(Titles(popup), c.titles);
  }
}

TEST_F(ClanInfoTabTest, WithoutTheOwnEntryThereIsNoPendingBlockAndOnlyTheProfile) {
  // The owner flag is set but "me" is not in the list. The viewer's role comes from that entry,
  // and ownership does not stand in for it, so neither the applicant "x" nor the kick and promote
  // options may appear.
  AttachableClanInfoView* view = OpenOwn(ClanMessage("c1", {{"r0", 0}, {"r3", 3}}, {"x"}), true);
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->pendingRow->activeInHierarchy());
  EXPECT_EQ(Titles(TapMember("r0")), std::vector<std::string>{"Profile"});
}

TEST_F(ClanInfoTabTest, TheChosenOptionsPlaceDecidesWhenTwoLabelsReadAlike) {
  // Promote and kick get the same label. On a member with role 0 they are places 1 and 2, so a
  // lookup by text could not tell them apart and might kick the player.
  localization->Set("banFromClan", "Do it");
  localization->Set("promoteClanPlayer", "Do it");
  ASSERT_NE(OpenOwn(ClanMessage("c1", {{"me", 3}, {"r0", 0}})), nullptr);
  ButtonOptionPopupViewController* popup = TapMember("r0");
  ASSERT_EQ(Titles(popup), (std::vector<std::string>{"Profile", "Do it", "Do it"}));
  server->On(kPromote, BackendReply::Hold());
  ASSERT_TRUE(Choose(popup, 1));
  // As long as the wait in the kick test, so a confirmation opened by mistake would be up by now.
  Frames(12);
  ASSERT_TRUE(WaitForRequest(kPromote));
  EXPECT_EQ(LastRequest<protos::PromoteClanMemberArgs>(kPromote).memberplayerid(), "r0");
  EXPECT_EQ(tab->PresentedViewController(), nullptr) << "no kick confirmation";
  // Checked after Settle, since a stray request might not have arrived yet and the check would
  // pass too early.
  Settle();
  EXPECT_TRUE(ArrivedOn(kKick).empty());
}

TEST_F(ClanInfoTabTest, PromoteShowsTheNewRoleBeforeTheAnswer) {
  ASSERT_NE(OpenOwn(ClanMessage("c1", {{"me", 3}, {"r1", 1}})), nullptr);
  // The answer is held for the whole test, so the new label can only come from the change made
  // before it: role 1 plus one is 2, "Vice".
  server->On(kPromote, BackendReply::Hold());
  ButtonOptionPopupViewController* popup = TapMember("r1");
  ASSERT_EQ(Titles(popup), (std::vector<std::string>{"Profile", "Promote to Vice", "Demote to Member", "Kick"}));
  ASSERT_TRUE(Choose(popup, 1));
  ASSERT_TRUE(WaitForRequest(kPromote));
  // The row is looked up after these frames and not kept from before, because the change may have
  // replaced it.
  Frames(2);
  ASSERT_NE(MemberRow("r1"), nullptr);
  EXPECT_EQ(MemberRow("r1")->roleText->text(), "Vice");
  EXPECT_TRUE(ArrivedOn(kDemote).empty());
}

TEST_F(ClanInfoTabTest, KickAndConfirmRemoveTheRow) {
  ASSERT_NE(OpenOwn(ClanMessage("c1", {{"me", 3}, {"r1", 1}})), nullptr);
  server->On(kKick, BackendReply::Hold());
  ButtonOptionPopupViewController* popup = TapMember("r1");
  // Place 3 is kick here, as a member with role 1 can be both promoted and demoted by the top
  // role.
  ASSERT_TRUE(Choose(popup, 3));
  Frames(12);
  GenericPopupView* confirm = Popup();
  ASSERT_NE(confirm, nullptr) << "the confirmation once the options have gone";
  // Choosing kick must send nothing by itself; the request belongs to the right button of the
  // confirmation.
  EXPECT_EQ(ArrivedOn(kKick).size(), 0u);
  ASSERT_TRUE(UiDriver::Click(confirm->rightButtonComponent->gameObject()));
  ASSERT_TRUE(WaitForRequest(kKick));
  EXPECT_EQ(LastRequest<protos::KickMemberArgs>(kKick).kickedplayerid(), "r1");
  Frames(2);
  EXPECT_EQ(MemberRow("r1"), nullptr);
}

TEST_F(ClanInfoTabTest, AMemberPushedOutWhileTheKickWaitsGetsNoPopupAndNoRequest) {
  ASSERT_NE(OpenOwn(ClanMessage("c1", {{"me", 3}, {"r1", 1}})), nullptr);
  ButtonOptionPopupViewController* popup = TapMember("r1");
  ASSERT_TRUE(Choose(popup, 3));
  // The push lands while the options fade out.
  const protos::Clan without = ClanMessage("c1", {{"me", 3}});
  clans->UpdateCache(&without);
  // Two frames longer than the wait after which the kick test finds its confirmation, so a popup
  // that was merely late would still be caught.
  Frames(14);
  EXPECT_EQ(tab->PresentedViewController(), nullptr);
  Settle();
  EXPECT_TRUE(ArrivedOn(kKick).empty());
}

TEST_F(ClanInfoTabTest, TheProfileOpensOnlyOnceTheOptionsHaveGone) {
  ASSERT_NE(OpenOwn(ClanMessage("c1", {{"me", 1}, {"r0", 0}})), nullptr);
  ButtonOptionPopupViewController* popup = TapMember("r0");
  ASSERT_TRUE(Choose(popup, 0));
  // Goes frame by frame because the order is the point: two popups presented at once, or a profile
  // that comes too early, would be missed by looking at the end state alone.
  for (int frame = 0; frame < 14; ++frame) {
    Frames(1);
    ViewController* shown = tab->PresentedViewController();
    if (auto* profile = dynamic_cast<StandInViewController*>(shown)) {
      EXPECT_EQ(profile->operation(), "CreatePlayerProfileViewController");
      EXPECT_EQ(profile->Argument<std::string>("playerId"), "r0");
      // The count starts at 0, so 7 is the eighth frame after the tap.
      EXPECT_GE(frame, 7) << "not before the 0.5 s fade is over";
      return;
    }
    // The popup pointer is compared but not read here, as the popup itself may be gone by this
    // time.
    EXPECT_TRUE(shown == popup || shown == nullptr) << "only the options, then the profile";
  }
  // Reached when 14 frames pass without a profile; the return above is the passing way out.
  FAIL() << "no profile";
}

TEST_F(ClanInfoTabTest, AcceptDisablesTheRowAndTheAnsweredClanMakesAMember) {
  AttachableClanInfoView* view = OpenOwn(ClanMessage("c1", {{"me", 1}}, {"new"}));
  ASSERT_NE(view, nullptr);
  server->On(kApprove, BackendReply::Hold());
  ClanMemberItemView* row = PendingRow("new");
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(UiDriver::Click(row->acceptButton->gameObject()));
  // Read straight after the tap, with no frame between, so the buttons are off before a second tap
  // could send the same approval again.
  EXPECT_FALSE(row->acceptButton->interactable());
  EXPECT_FALSE(row->rejectButton->interactable());
  ASSERT_TRUE(WaitForRequest(kApprove));
  EXPECT_EQ(LastRequest<protos::ApproveClanMemberApplicationArgs>(kApprove).applicantplayerid(), "new");

  // The answer carries the whole clan with "new" as a member and no applicants. Both lists follow
  // from it: the row leaves the pending block and appears among the members.
  protos::ApproveClanMemberApplicationResponse answer;
  *answer.mutable_clan() = ClanMessage("c1", {{"me", 1}, {"new", 0}});
  // The held request is answered by the id it arrived with, which is why the test waits for it
  // first.
  ASSERT_TRUE(server->Release(ArrivedOn(kApprove)[0].id, BackendReply::Answer(answer.SerializeAsString())));
  ASSERT_TRUE(Until([&] { return MemberRow("new") != nullptr; }));
  EXPECT_EQ(PendingRow("new"), nullptr);
}

TEST_F(ClanInfoTabTest, ARefusedApproveShowsTheErrorAndAsksForTheClan) {
  AttachableClanInfoView* view = OpenOwn(ClanMessage("c1", {{"me", 1}}, {"new"}));
  ASSERT_NE(view, nullptr);
  server->On(kApprove, BackendReply::Error("CV-500", "down"));
  // Held so that the clan stays as it is while the test looks; what matters is that a failed
  // approval makes the tab ask for the clan "c1" again.
  server->On(kGetClan, BackendReply::Hold());
  ASSERT_TRUE(UiDriver::Click(PendingRow("new")->acceptButton->gameObject()));
  ASSERT_TRUE(Until([&] { return Popup() != nullptr; }));
  EXPECT_EQ(Popup()->messageText->text(), "Something went wrong");
  ASSERT_TRUE(WaitForRequest(kGetClan));
  EXPECT_EQ(LastRequest<protos::GetClanArgs>(kGetClan).clanid(), "c1");
}

TEST_F(ClanInfoTabTest, LeaveAndConfirmMakeTheHangarRootBeforeTheAnswer) {
  AttachableClanInfoView* view = OpenOwn(ClanMessage("c1", {{"me", 0}, {"r3", 3}}));
  ASSERT_NE(view, nullptr);
  server->On(kLeave, BackendReply::Hold());
  ASSERT_TRUE(UiDriver::Click(view->clanLeaveButton->gameObject()));
  Frames(10);
  GenericPopupView* confirm = Popup();
  ASSERT_NE(confirm, nullptr);
  // The test drops its own references before the tap, leaving the weak pointer to tell whether a
  // callback or popup still holds the tab. The confirmation is kept alive by the presented
  // screens, not by the test.
  std::weak_ptr<AttachableClanInfoViewController> weakTab = tab;
  tab.reset();
  host.reset();
  ASSERT_TRUE(UiDriver::Click(confirm->rightButtonComponent->gameObject()));
  // No frame runs between the tap and these checks, so the new root and the emptied clan cache
  // belong to the tap, with the leave request still unanswered. The request must go out although
  // the tab that asked for it has been destroyed.
  ASSERT_NE(Root(), nullptr);
  EXPECT_EQ(Root()->operation(), "CreateHangarViewController");
  EXPECT_FALSE(clans->HasClan());
  EXPECT_TRUE(weakTab.expired()) << "the old screens are gone once the tap is over";
  ASSERT_TRUE(WaitForRequest(kLeave));
}


// The tab drawn offscreen over the packaged English strings and the
// authored badge art: pictures under the build folder, no label showing a
// key, no art missing.
class ClanInfoPictureTest : public draw::WithSuiteDrawer<ClanInfoTabTest> {
 protected:
  // The drawer is checked before anything else is built. The badge art is added after the base
  // setup, which has already given the factory the address of the collection.
  void SetUp() override {
    ASSERT_NE(drawer, nullptr) << "no offscreen GL context";
    ClanInfoTabTest::SetUp();
    AuthorClanBadges(badges);
    keys = testing::LoadPackagedEnglish(*localization, CORVANTIS_ASSETS_DIR);
    ASSERT_FALSE(keys.empty());
    // The base class uses role keys from its own small string table. The packaged strings have
    // other keys, and a role left on an old key would be drawn as the key itself.
    config.clanData.MutableConfig().Roles = {{"Member", "clanRoleMember", 0},
                                             {"Advisor", "clanRoleAdvisor", 1},
                                             {"Vice", "clanRoleViceCommander", 2},
                                             {"Commander", "clanRoleCommander", 3}};
  }
  void Picture(const std::string& file) {
    // Sixteen steps of 0.0625 s make one second, twice the 0.5 s fade of the options, so the
    // picture shows a finished state. The canvases are then laid out before the draw, so that
    // changes from the last step are in it.
    Step(16, 0.0625);
    Canvas::ForceUpdateCanvases();
    drawer->Draw();
    draw::SaveUnderBuild(drawer->Capture(), file);
    // A missing translation shows its key as the text, so a visible label equal to a packaged key
    // is a failure. Hidden labels are passed over, since they are not in the picture.
    for (Text* label : FindObjectsOfType<Text>()) {
      if (!label->gameObject()->activeInHierarchy()) continue;
      for (const std::string& key : keys) EXPECT_NE(label->text(), key) << label->gameObject()->name();
    }
    // Missing art does not stop the drawing; it is found by the message it leaves in the console.
    for (const auto& line : console->Lines()) EXPECT_EQ(line.text.find("is not found"), std::string::npos) << line.text;
  }
  std::vector<std::string> keys;
};

// A clan with content for each part of the tab. The markup in the description and in one
// applicant's name should appear in the picture as typed characters.
protos::Clan PictureClan(DateTime createdAt) {
  protos::Clan message;
  message.set_createdat(createdAt.ToUnixTimeSeconds());
  message.set_hasclan(true);
  message.set_id("5a0c31e2-7f41b9d3-c8e20a6f4b19");
  message.set_name("Sky Lancers");
  message.set_tag("SKY");
  message.set_description("We fly every evening. Escort the convoy, <b>no</b> lone wolves.");
  message.set_language("en");
  message.set_autojoin(false);
  message.set_membersscore(48210);
  message.set_score(1375);
  message.set_league("silver");
  const std::pair<const char*, std::int32_t> members[] = {{"me", 3}, {"Nightjar", 2}, {"Kestrel", 1}, {"Osprey", 0}};
  for (const auto& [name, role] : members) {
    protos::ClanMember* m = message.add_members();
    m->set_playerid(std::string(name) == "me" ? "me" : name);
    m->set_name(std::string(name) == "me" ? "Maverick" : name);
    m->set_roleindex(role);
    // Gives each member a different xp from the role: 1200 for role 0, 2400 for 1, 3600 for 2 and
    // 4800 for 3.
    m->set_xp(1200 * (role + 1));
  }
  // Set by hand and has to match the four members above; the visitor test lowers the limit to this
  // number.
  message.set_membershipcount(4);
  for (const char* name : {"Swift", "<size=400>Loud"}) {
    protos::ClanMemberApplication* a = message.add_membersapplications();
    a->set_playerid(name);
    a->set_name(name);
  }
  return message;
}

TEST_F(ClanInfoPictureTest, TheOwnClanAndAMembersOptions) {
  config.clanData.MutableConfig().Languages = {{"English", "languageEnglish", "en"}};
  // 24 * 95 hours back is 95 days, counted from the fixture's clock.
  ASSERT_NE(OpenOwn(PictureClan(now.AddHours(-24 * 95)), true), nullptr);
  Picture("clan_info_tab.png");
  // The viewer has role 3 and Kestrel role 1, so the popup is drawn with its longest list:
  // profile, promote, demote and kick.
  ASSERT_NE(TapMember("Kestrel"), nullptr);
  Picture("clan_member_options.png");
}

TEST_F(ClanInfoPictureTest, AVisitorOfAFullClan) {
  // Four members against a limit of four make the clan full without changing the message used by
  // the other picture.
  config.clanData.MutableConfig().MaxMembers = 4;
  Login(100, "");
  ASSERT_NE(OpenForeign(PictureClan(now.AddHours(-24 * 95))), nullptr);
  Picture("clan_info_visitor.png");
}

}  // namespace
}  // namespace cv
