/*
 * Sets up a complete client around the war screens and gives tests short steps to drive it. SetUp
 * fills the catalogue, rules and caches, then builds the factory and injects the caches and the
 * requestor. A test shapes a message with War and Contribute, hands it to the cache through
 * SetWar, and opens the screen with Present or the history tab with AttachTab. The cache objects
 * held here are the ones the screens read, so a later SetWar reaches an open screen too.
 * CloseOpening relies on the counters that CountChildren connects, so CountChildren has to come
 * first, after Present.
 */
#pragma once
// The clan war screens' tests on a client connected to the test backend,
// with the real clan, clan wars and player caches and the real clan wars
// requestor: the fixture, the scripted wars and the helpers that drive the
// screens through the event system.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/factory/stand_in_screens.h"
#include "app/model/in_memory_caches.h"
#include "app/model/lootbox_collection.h"
#include "app/ui/templates/framework_templates.h"
#include "app/ui/templates/view_template.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "authenticate.pb.h"
#include "clan.pb.h"
#include "clan_war_info.pb.h"
#include "clans/badge/clan_badge_view.h"
#include "clans/wars/attachable_clan_wars_history.h"
#include "clans/wars/clan_wars_rewards.h"
#include "clans/wars/clan_wars_screens.h"
#include "clans/wars/clan_wars_texts.h"
#include "clans/wars/clan_wars_view_controller.h"
#include "hangar/lootbox/lootbox_opening_view_controller.h"
#include "hangar/lootbox/lootbox_screens.h"
#include "hangar/menu/hangar_menu_screens.h"
#include "hangar/menu/hangar_view_controller.h"
#include "hangar/scene/hangar_scene.h"
#include "metagame/cache/metagame_clan_cache.h"
#include "metagame/cache/metagame_clan_wars_cache.h"
#include "metagame/requestors/metagame_clan_wars_requestor.h"
#include "metagame/testing/screen_backend_fixture.h"
#include "platform/draw/drawer.h"
#include "platform/draw/testing/draw_fixture.h"
#include "platform/files/json.h"
#include "platform/physics/physics.h"
#include "platform/render/screen.h"
#include "platform/render/texture.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "shell/text/format_utils.h"
#include "shell/text/text_utils.h"

namespace cv::clan_wars_test {

using cv::testing::BackendReply;

inline constexpr const char* kWarInfo = "metagame.clanWarsHandler.getInfo";
inline constexpr const char* kWarClaim = "metagame.clanWarsHandler.claimRewards";
// JoinClan's eligibility in SetUp and the dates in War are offsets from this moment, so they keep
// their distance if it is changed.
inline constexpr std::int64_t kWarNow = 1798286400;  // the fixture's clock, epoch seconds
// These three equal ClanWarsView's default progressColor, opponentColor and semiTransparent.
// CountColoured compares exactly, so a change to the view's defaults has to be made here as well.
inline const Color kProgress{1.0f, 0.965f, 0.655f, 1.0f};
inline const Color kOpponent{1.0f, 0.349f, 0.467f, 1.0f};
inline const Color kDimmed{1.0f, 1.0f, 1.0f, 0.3f};

// A drawn chest-coloured square: the catalogue's icon, without missing art.
inline SpritePtr ChestIcon() {
  auto texture = std::make_shared<Texture2D>(4, 4, true);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) texture->SetPixel(x, y, Color(0.85f, 0.6f, 0.2f, 1.0f));
  texture->Apply();
  return Sprite::Create(texture, Rect(0.0f, 0.0f, 4.0f, 4.0f));
}

// The countdown text to compare a label with: the clock icon in the progress colour, one space,
// then the short form of the span.
inline std::string WarClock(TimeSpan span) {
  return TextUtils::GetIconMeshWithColor(TextUtils::IconClock, kProgress) + " " + FormatUtils::TimeSpanShort(span);
}

// A bare host screen for the tab, as the clan screens hold it.
class ClanWarsTabHostView final : public RegularView {
 public:
  // AttachTab moves the tab's base under this transform, which the template registered in SetUp
  // creates.
  Ref<RectTransform> content;
};

// One row of the war's ranking, as Contribute writes it. Tests can fill it by position, so the
// order of the fields matters.
struct Contribution {
  std::string id, clanId, name;
  std::int64_t score;
};

class ClanWarsScreensTest : public testing::ScreenBackendFixture {
 protected:
  // The order matters: the base comes first, templates and scenes are registered before they are
  // looked up by name, and the catalogue, rules and makers are complete before the factory is
  // made.
  void SetUp() override {
    ScreenBackendFixture::SetUp();
    OpenScreensScene();
    physics = std::make_unique<Physics>();
    HangarScene::Register();
    // Loaded additively, so the screens scene opened above stays in place.
    SceneManager::LoadScene(HangarScene::SceneName, LoadSceneMode::Additive);
    RegisterViewTemplate<ClanWarsTabHostView>("ClanWarsTabHostView", [](GameObject& root, ClanWarsTabHostView& view) {
      view.content = ViewTemplate::Stretch("Content", root.transform());
    });
    // The texts that take arguments keep their placeholders, so a test can see which values were
    // put in and in what order.
    SetStrings({
        {"clanWarsDescription", "Time left: {0}"},
        {"clanWarsCurrentRewards", "Now: {0} {1}"},
        {"chest", "chest"},
        {"chests", "chests"},
        {"clanWarsIneligible", "Need {0} members active in {1} days; penalty {2}"},
        {"clanWarsVictoryDesc", "You won."},
        {"clanWarsVictoryDesc2", "Claim your chests."},
        {"clanWarsFailedDesc", "You lost."},
        {"clanWarsWaitingNext", "Waiting next"},
        {"processing", "Processing..."},
        {"timeLeft", "Time left"},
        {"waiting", "Waiting"},
        {"clanWarsStartsIn", "Starts in"},
    });

    // One catalogue entry for each known quality, so the controller's GetById has a box and a
    // model name to find whichever quality a claim awards.
    for (const LootboxQuality* q : LootboxQuality::qualities()) {
      Lootbox entry;
      entry.qualityId = q->Id();
      entry.model = HangarScene::BoxModelName(*q);
      entry.icon = ChestIcon();
      lootboxCatalogue.lootboxes.push_back(entry);
    }
    lootboxCatalogue.Initialize();
    LootboxQualityConfig gold;
    gold.Rewards = {.ConsumablesAmount = 3, .MinSoftCurrency = 1000, .MaxSoftCurrency = 2000, .MinHardCurrency = 5,
                    .MaxHardCurrency = 12};
    // War names "Gold" as its reward level, and this is the key it has to match. Another level in
    // a test needs its own entry.
    lootboxData.MutableConfig().Qualities.Add("Gold", gold);
    ClanWarsConfig& rules = config.clanWarsData.MutableConfig();
    rules.CacheTimeInSeconds = 60;
    // War puts the next event 600 seconds ahead, which is 10 minutes and so inside this window of
    // 20. A test of the time before the countdown needs a date more than 1200 seconds ahead.
    rules.MinutesBeforeToShowCountdown = 20;
    rules.Eligibility = {.MinActiveMembers = 5, .MembersLastLoginDays = 7};
    rules.Penalty = 50;

    protos::AuthenticateResponse account;
    // A contribution with the id "me" belongs to the local player, since the controller passes
    // this cache's player id to the view.
    account.set_playerid("me");
    account.set_playername("Maverick");
    player->UpdateCache(account);
    JoinClan(kWarNow + 86400);

    // The requestor shares the war and clan caches with the screens, so what a claim sees is what
    // the screen shows.
    requestor = std::make_shared<MetagameClanWarsRequestor>(SharedClient(), nullptr, wars, clans, applier);
    ScreenMakers makers;
    // Badge views and the makers of the three screen groups are registered before MakeFactory
    // receives them. The hangar menu is among them because the claim ends on that screen.
    RegisterClanBadgeView();
    AuthorClanBadges(badges);
    RegisterClanWarsScreens(makers);
    RegisterLootboxScreens(makers);
    RegisterHangarMenuScreens(makers);
    // The catalogues are passed by address, so they are members of the fixture and not locals of
    // SetUp.
    MakeFactory(makers, FactoryCatalogues{.flags = &flags, .lootboxes = &lootboxCatalogue, .leagues = &leagues,
                                          .badges = &badges});
    // Starts from the in-memory caches and replaces just the player, clan and clan wars ones with
    // the real caches that the helpers update.
    MetagameCacheCollection collection = inMemory.Collection();
    collection.Player = player;
    collection.Clan = clans;
    collection.ClanWars = wars;
    MetagameRequestorCollection requestors;
    requestors.ClanWars = requestor;
    Inject(collection, requestors);
  }
  // The controllers are released before the base takes down what they were presented on. Physics
  // was made after the base's SetUp but goes last, so it is still there during the base's
  // teardown.
  void TearDown() override {
    screen.reset();
    tab.reset();
    host.reset();
    ScreenBackendFixture::TearDown();
    physics.reset();
  }
  // Releases the requestor, which was built on the shared client.
  void ReleaseOwn() override { requestor.reset(); }

  // Writes the clan to both caches under the same id, "c1". Contributions that should count for
  // the local clan need that clanId; SetUp passes an eligibility that ends one day after kWarNow.
  void JoinClan(std::int64_t eligibleUntil) {
    protos::Clan message;
    message.set_hasclan(true);
    message.set_id("c1");
    message.set_name("Aces");
    message.set_tag("ACE");
    message.set_score(1200);
    message.set_membershipcount(12);
    message.set_eligibleuntil(eligibleUntil);
    clans->UpdateCache(&message);
    player->UpdateClanId("c1");
  }
  // Builds a message and touches no cache, so a test can change fields before giving it to SetWar.
  static protos::ClanWarInfo War(const std::string& status, std::int64_t score = 0, std::int64_t opponentScore = 0,
                                 std::int32_t rewardCount = 0) {
    protos::ClanWarInfo info;
    info.set_status(status);
    info.set_enddate(kWarNow + 3600);
    info.set_nexteventdate(kWarNow + 600);
    info.set_score(score);
    info.set_opponentscore(opponentScore);
    info.set_rewardcount(rewardCount);
    info.set_rewardlevel("Gold");
    info.set_startinghonor(1150);
    // A war with status "none" has no opponent, so those fields stay unset. For other statuses the
    // opponent is "c2", the clanId to use for the other side's contributions.
    if (status != "none") {
      info.set_opponentid("c2");
      info.set_opponentname("Foes");
      info.set_opponenttag("FOE");
      info.set_opponenthonor(900);
      info.set_opponentmembers(9);
    }
    return info;
  }
  // Appends in the order given and keeps what is already there, so a second call adds rows and
  // does not replace them.
  static void Contribute(protos::ClanWarInfo& info, const std::vector<Contribution>& contributions) {
    for (const Contribution& c : contributions) {
      protos::ClanWarPlayerInfo* row = info.add_contributions();
      row->set_id(c.id);
      row->set_clanid(c.clanId);
      row->set_name(c.name);
      row->set_score(c.score);
    }
  }
  // The cache tells an open screen of the change, and the two frames let the new layout settle
  // before a test looks at it.
  void SetWar(const protos::ClanWarInfo& info) {
    wars->UpdateCache(info);
    Frames(2);
  }
  // Returns null when the factory gives no war screen. The controller is kept in `screen`, on
  // which CountChildren and Opening depend.
  ClanWarsView* Present() {
    screen = std::dynamic_pointer_cast<ClanWarsViewController>(factory->CreateClanWarsViewController());
    if (!screen) return nullptr;
    wireframe->PresentViewController(screen);
    Frames(4);
    return screen->TView();
  }
  // The host is presented first, because its content transform is needed as the tab's parent. The
  // tab's base is moved there before the tab is attached.
  AttachableClanWarsHistoryView* AttachTab() {
    host = std::make_shared<EmptyViewController<ClanWarsTabHostView>>(
        Templates::Get<ClanWarsTabHostView>("ClanWarsTabHostView"));
    wireframe->PresentViewController(host);
    tab = std::dynamic_pointer_cast<AttachableClanWarsHistoryViewController>(
        factory->CreateAttachableClanWarsHistoryViewController());
    if (!tab) return nullptr;
    tab->TransferBaseToTransform(host->TView()->content->transform());
    host->AttachViewController(tab);
    Frames(4);
    return tab->TView();
  }
  // False for an empty reference, and also when the object is active itself but one of its parents
  // is not.
  static bool Shown(const Ref<GameObject>& object) { return object && object->activeInHierarchy(); }
  template <typename T>
  static bool Shown(const Ref<T>& widget) {
    return widget && widget->gameObject()->activeInHierarchy();
  }
  // Hidden images are left out even if their colour matches, so the result counts what the player
  // sees in that colour.
  static int CountColoured(const std::vector<Ref<Image>>& images, const Color& color) {
    int n = 0;
    for (const Ref<Image>& image : images)
      if (image && image->gameObject()->activeInHierarchy() && image->color() == color) ++n;
    return n;
  }
  static int CountShown(const std::vector<Ref<Image>>& images) {
    int n = 0;
    for (const Ref<Image>& image : images) n += Shown(image) ? 1 : 0;
    return n;
  }
  // Taps the opening on top of the war screen through its reveals until the
  // screen has seen `dismissals` children go.
  bool CloseOpening(int dismissals) {
    // At most 800 frames, so an opening that gets stuck makes the helper return false and does not
    // hang the test.
    for (int i = 0; i < 800; ++i) {
      if (dismissed >= dismissals) return true;
      // Fetched again on each pass, because the next box brings a new controller and between two
      // boxes there is none.
      LootboxOpeningViewController* opening = Opening();
      LootboxOpeningView* view = opening ? opening->TView() : nullptr;
      // Taps only once the ceremony has started and no reward is animating; otherwise the loop
      // just lets a frame pass.
      if (view && view->RewardCeremony() && view->RewardCeremony()->CeremonyStarted &&
          !view->RewardCeremony()->IsAnimatingReward)
        UiDriver::Click("ClanWarsView(Clone)/LootboxOpeningView(Clone)/ScreenButton");
      Frames(1);
    }
    return false;
  }
  // Counts the children the war screen presents and dismisses.
  void CountChildren() {
    // Call it once per screen, after Present: a second call would count each child twice. Without
    // it `dismissed` stays 0 and CloseOpening(1) runs through its frames and fails.
    screen->ViewControllerPresented.Add([this](IViewController*) { ++presented; });
    screen->ViewControllerDismissed.Add([this](IViewController*) { ++dismissed; });
  }
  // The claim has left the war screen when the wireframe's current controller is the hangar. With
  // no current controller the cast gives null and the answer is false.
  bool AtHangar() const { return dynamic_cast<HangarViewController*>(wireframe->CurrentViewController().get()) != nullptr; }
  // A tap in the screen's corner, where only a popup's backdrop is.
  static void TapCorner() {
    const Vector2 corner{10.0f, 10.0f};
    UiDriver::Events().PointerDown(corner);
    UiDriver::Events().PointerUp(corner);
  }
  // Null without a screen, without a child on it, or when the child is something else, such as the
  // rewards popup.
  LootboxOpeningViewController* Opening() const {
    return screen ? dynamic_cast<LootboxOpeningViewController*>(screen->PresentedViewController()) : nullptr;
  }

  std::unique_ptr<Physics> physics;
  ClanBadgeCollection badges;
  LootboxCollection lootboxCatalogue;
  InMemoryCacheCollection inMemory;
  std::shared_ptr<MetagameClanCache> clans = std::make_shared<MetagameClanCache>();
  // Created with `config` before SetUp writes the war rules, which is why SetUp edits the
  // configuration in place.
  std::shared_ptr<MetagameClanWarsCache> wars = std::make_shared<MetagameClanWarsCache>(config);
  std::shared_ptr<MetagameClanWarsRequestor> requestor;
  std::shared_ptr<ClanWarsViewController> screen;
  std::shared_ptr<EmptyViewController<ClanWarsTabHostView>> host;
  std::shared_ptr<AttachableClanWarsHistoryViewController> tab;
  // Running totals that are not reset between boxes. After CloseOpening(1) the second box needs
  // CloseOpening(2), since another CloseOpening(1) returns true at once.
  int presented = 0, dismissed = 0;
};

}  // namespace cv::clan_wars_test
