// The clan screens drawn offscreen over the packaged English strings and the
// authored badge art: a picture of each under the build folder, and no shown
// label holding a bare key.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/testing/packaged_strings.h"
#include "clans/badge/clan_badge_view.h"
#include "clans/form/clan_badge_view_controller.h"
#include "clans/form/create_clan_view_controller.h"
#include "clans/info/clan_screens.h"
#include "clans/screens/clan_screen_controllers.h"
#include "clans/search/testing/clan_screens_fixture.h"
#include "hangar/lootbox/lootbox_screens.h"
#include "hangar/menu/hangar_menu_screens.h"
#include "platform/draw/drawer.h"
#include "platform/draw/testing/draw_fixture.h"
#include "platform/ui/canvas.h"

namespace cv {
namespace {

using testing::BackendReply;
using testing::kSearchRoute;
using testing::kSuggestionsRoute;

// Runs the clan screens against the scripted server of the shared fixture, but with real strings
// and badge art, so that the pictures show what a player would read.
class ClanPicturesTest : public draw::WithSuiteDrawer<testing::ClanScreensFixture> {
 protected:
  void SetUp() override {
    ASSERT_NE(drawer, nullptr) << "no offscreen GL context";
    ClanScreensFixture::SetUp();
    // Fills the localization and keeps the list of its keys, which Picture compares with the
    // labels.
    keys = testing::LoadPackagedEnglish(*localization, CORVANTIS_ASSETS_DIR);
    // With no keys the label check in Picture would pass whatever was shown.
    ASSERT_FALSE(keys.empty());
    config.rankData.MutableConfig() = {{.Id = "cdt", .Abbreviation = "cdt", .XpNeeded = 0},
                                       {.Id = "lt", .Abbreviation = "lt", .XpNeeded = 100},
                                       {.Id = "cpt", .Abbreviation = "cpt", .XpNeeded = 200}};
    // A member's role index picks from these: 0 is Member and 1 is Commander.
    config.clanData.MutableConfig().Roles = {{"Member", "clanRoleMember", 0}, {"Commander", "clanRoleCommander", 1}};
    // The fixture's own sprites are removed before the authored ones are added, and Initialize
    // comes last so that it works on the final lists.
    badges.shapeSprites.clear();
    badges.symbolSprites.clear();
    AuthorClanBadges(badges);
    badges.Initialize();
    AddProduct("clan.create", Price{.Hard = 500});
    SetBalance(10000, 0);
  }
  // The screens open one another through the factory, so the makers of the hangar menu and lootbox
  // screens are registered beside the clan ones.
  void RegisterMakers(ScreenMakers& makers) override {
    RegisterClanScreens(makers);
    RegisterHangarMenuScreens(makers);
    RegisterLootboxScreens(makers);
  }
  // Lets the fades end, draws, saves, and checks the shown labels.
  void Picture(const std::string& name) {
    // Sixteen steps of 0.0625 make one second.
    Step(16, 0.0625);
    // Brings the layout up to date with the latest text before it is drawn.
    Canvas::ForceUpdateCanvases();
    drawer->Draw();
    draw::SaveUnderBuild(drawer->Capture(), name);
    for (Text* label : FindObjectsOfType<Text>()) {
      // Hidden labels may still hold template text, and a player does not see them.
      if (!label->gameObject()->activeInHierarchy()) continue;
      // Compares whole texts: a label that is exactly a key fails, while a key inside a longer
      // text passes.
      for (const std::string& key : keys) EXPECT_NE(label->text(), key) << name << ": " << label->gameObject()->name();
    }
  }
  template <typename T>
  T* Root() const {
    // Null when the current root is of another type, so the tests assert the result before using
    // it.
    return dynamic_cast<T*>(wireframe->CurrentViewController().get());
  }
  void Present(ViewControllerPtr screen) {
    auto controller = std::dynamic_pointer_cast<ViewController>(screen);
    // A failed assertion leaves this helper but not the test that called it, which is why the
    // tests check the root again afterwards.
    ASSERT_NE(controller, nullptr);
    wireframe->PresentViewController(controller);
  }
  static protos::Clan Listed(const std::string& id, const std::string& name, const std::string& tag,
                             std::int64_t score, std::int32_t members, bool open) {
    protos::Clan clan = ClanMessage(id, name, score, members);
    clan.set_tag(tag);
    static const char* const kShapes[] = {"badge_shape_round", "badge_shape_shield", "badge_shape_hexagon"};
    static const char* const kColors[] = {"FFDE60", "40BEFF", "FF6555"};
    // The score picks the badge, so a clan looks the same in each run: 1200 % 3 = 0 gives the
    // round shape with the bolt, and 52000 % 3 = 1 gives the shield with the wings.
    const std::size_t pick = static_cast<std::size_t>(score) % 3;
    clan.mutable_badge()->set_shape(kShapes[pick]);
    clan.mutable_badge()->set_shapecolor(kColors[pick]);
    clan.mutable_badge()->set_symbol(pick == 1 ? "badge_symbol_wings" : "badge_symbol_bolt");
    clan.set_autojoin(open);
    return clan;
  }

  std::vector<std::string> keys;
};

// Follows a player without a clan through joining, searching and creating, with a picture at each
// stop.
TEST_F(ClanPicturesTest, TheJoinScreenTheSearchScreenAndTheForm) {
  Login(150, "");
  SetBalance(10000, 0);
  protos::Clan applied = Listed("c3", "Iron Eagles", "IRN", 1200, 14, false);
  // An application from the player's own id puts a clan already applied to among the suggestions,
  // beside two that are open to join.
  applied.add_membersapplications()->set_playerid("me");
  // Scripted before the screen is presented, so the answer is ready when the suggestions are asked
  // for.
  server->On(kSuggestionsRoute,
             BackendReply::Answer(Clans({Listed("c1", "Night Owls", "OWL", 52000, 28, true), applied,
                                         Listed("c2", "Red Baron's", "RED", 880, 5, true)})));
  Present(factory->CreateJoinClanViewController());
  auto* join = Root<JoinClanViewController>();
  ASSERT_NE(join, nullptr);
  Picture("clan_join.png");

  ASSERT_TRUE(UiDriver::Click(join->TView()->joinButton->gameObject()));
  ASSERT_TRUE(WaitForRequest(kSuggestionsRoute));
  // The search screen is presented over the join screen, which stays the root, so it is looked for
  // there and not through Root.
  ASSERT_TRUE(Until([&] { return join->PresentedViewController() != nullptr; }));
  Settle();
  Picture("clan_search.png");
  join->DismissPresentedViewController();

  Login(300, "");
  SetBalance(10000, 0);
  Present(factory->CreateJoinClanViewController());
  // Presenting again replaced the root, so the earlier pointer must not be used any more.
  join = Root<JoinClanViewController>();
  ASSERT_NE(join, nullptr);
  ASSERT_TRUE(UiDriver::Click(join->TView()->createButton->gameObject()));
  // Read straight after the click, without waiting for a request as the search did above.
  auto* form = dynamic_cast<CreateClanViewController*>(join->PresentedViewController());
  ASSERT_NE(form, nullptr);
  Frames(2);
  ASSERT_TRUE(UiDriver::Type(form->TView()->nameInput->gameObject(), "Night Owls"));
  ASSERT_TRUE(UiDriver::Type(form->TView()->tagInput->gameObject(), "OWL"));
  Picture("clan_form.png");
  ASSERT_TRUE(UiDriver::Click(form->TView()->editClanBadgeButton->gameObject()));
  auto* editor = dynamic_cast<ClanBadgeViewController*>(form->PresentedViewController());
  ASSERT_NE(editor, nullptr);
  // Moves one sprite on from the initial choice, so the picture shows the editor after a change.
  ASSERT_TRUE(UiDriver::Click(editor->TView()->spriteTypeWidget->nextButton->gameObject()));
  Picture("clan_badge_editor.png");
}

TEST_F(ClanPicturesTest, ThePlayerClanScreen) {
  // The member count of 2 matches the two members added below.
  protos::Clan mine = Listed("own", "Night Owls", "OWL", 52000, 2, true);
  mine.set_description("We fly at dawn.");
  // The player gets role 1 and so appears as Commander; the other stays a plain Member.
  for (const auto& [id, role] : std::vector<std::pair<std::string, int>>{{"me", 1}, {"wing", 0}}) {
    protos::ClanMember* member = mine.add_members();
    member->set_playerid(id);
    member->set_name(id == "me" ? "Maverick" : "Goose");
    member->set_roleindex(role);
  }
  mine.set_isownerplayer(true);
  // The clan is joined before the screen is made, since the screen shows the player's own clan.
  JoinOwn(mine);
  Present(factory->CreatePlayerClanViewController());
  ASSERT_NE(Root<PlayerClanViewController>(), nullptr);
  Picture("clan_player_clan.png");
  // An empty result is scripted before the tab is tapped, so this picture shows the search tab
  // with no clans found.
  server->On(kSearchRoute, BackendReply::Answer(Clans({})));
  auto* screen = Root<PlayerClanViewController>();
  ASSERT_TRUE(UiDriver::Click(screen->TView()->searchTab->button->gameObject()));
  Settle();
  Picture("clan_player_clan_search.png");
}

}  // namespace
}  // namespace cv
