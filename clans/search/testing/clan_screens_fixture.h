/*
 * Builds a signed-in client for clan screen tests and gives them helpers to drive it. SetUp fills
 * the badge catalogue and the clan rules, logs the account in, creates the requestor, collects the
 * makers from the derived test and only then builds the factory and injects the caches. The
 * requestor and the injected collection hold the same player and clan cache objects, so Login and
 * JoinOwn change what both work on. A test then puts a tab on a bare screen with Host and inspects
 * the result with the lookup helpers at the end.
 */
#pragma once
// The clan screens on a client connected to the test backend: the real
// player and clan caches with the clan requestor over one configuration
// (two ranks, clan rules with three privacy filters and two languages, the
// product "clan.create"), a small badge catalogue and the factory with the
// makers the test registers.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/factory/stand_in_screens.h"
#include "app/model/in_memory_caches.h"
#include "app/ui/popups/generic_popup.h"
#include "app/ui/popups/option_popups.h"
#include "app/ui/templates/framework_templates.h"
#include "app/ui/templates/view_template.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "authenticate.pb.h"
#include "clan.pb.h"
#include "metagame/cache/metagame_clan_cache.h"
#include "metagame/requestors/metagame_clan_requestor.h"
#include "metagame/testing/screen_backend_fixture.h"
#include "platform/render/screen.h"
#include "platform/render/sprite.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"
#include "search_clan.pb.h"

namespace cv::testing {

inline constexpr const char* kSearchRoute = "metagame.clanHandler.searchClan";
inline constexpr const char* kSuggestionsRoute = "metagame.clanHandler.getClanSuggestions";
inline constexpr const char* kGetClanRoute = "metagame.clanHandler.getClan";
inline constexpr const char* kCreateClanRoute = "metagame.clanHandler.createClan";
inline constexpr const char* kUpdateClanRoute = "metagame.clanHandler.updateClan";

// A screen that only holds a tab, as the clan screens do.
class ClanTabHostView final : public RegularView {
 public:
  // Stretched under the root by the template; Host moves the tab's base object into it.
  Ref<RectTransform> content;
};

class ClanScreensFixture : public ScreenBackendFixture {
 protected:
  // RegisterMakers is virtual and is reached from here rather than from a constructor, so the
  // derived test's override runs. Badges, rules, account and requestor are ready by then, but the
  // factory is not, because it is built from the makers.
  void SetUp() override {
    ScreenBackendFixture::SetUp();
    OpenScreensScene();
    RegisterViewTemplate<ClanTabHostView>("ClanTabHostView", [](GameObject& root, ClanTabHostView& view) {
      view.content = ViewTemplate::Stretch("Content", root.transform());
    });
    SetStrings({
        {"clanTypeOpen", "Open"},
        {"clanTypeByRequest", "By request"},
        {"clanTypeAll", "All"},
        {"orderByScore", "Score"},
        {"orderByName", "Name"},
        {"orderByMembers", "Members"},
        {"languageEnglish", "English"},
        {"languageGerman", "German"},
        {"clanRequestSent", "Request sent"},
        {"unexpectedErrorMessage", "Something went wrong"},
        {"serverErrorTitle", "Server error"},
        {"ok", "Ok"},
    });

    for (int i = 0; i < 3; ++i) badges.shapeSprites.push_back(Sprite::Create("shape" + std::to_string(i)));
    for (int i = 0; i < 3; ++i) badges.symbolSprites.push_back(Sprite::Create("symbol" + std::to_string(i)));
    badges.Initialize();

    SetRanks(3);
    ClanConfig& rules = config.clanData.MutableConfig();
    rules.MaxMembers = 30;
    // The minimum for creating is one above the minimum for joining, which leaves rank index 1 as
    // the case that meets the first and misses the second.
    rules.JoinClan.MinRankIndex = 1;
    rules.CreateClan.MinRankIndex = 2;
    rules.PrivacyFilters = {{"open", "clanTypeOpen", 0}, {"request", "clanTypeByRequest", 1}, {"all", "clanTypeAll", 2}};
    rules.Languages = {{"English", "languageEnglish", "en"}, {"Deutsch", "languageGerman", "de"}};
    rules.Roles = {{"Member", "roleMember", 0}, {"Commander", "roleCommander", 1}};
    Login(300, "");

    // Takes the same clans and player objects that go into the collection below, so requests and
    // screens do not work on separate copies.
    requestor = std::make_shared<MetagameClanRequestor>(SharedClient(), clans, player, config, chat);
    ScreenMakers makers;
    RegisterMakers(makers);
    MakeFactory(makers, FactoryCatalogues{.flags = &flags, .leagues = &leagues, .badges = &badges});
    MetagameCacheCollection collection = inMemory.Collection();
    // Only these two caches are swapped for the real ones; the rest of the collection stays in
    // memory. The swap has to come before Inject receives the collection.
    collection.Player = player;
    collection.Clan = clans;
    MetagameRequestorCollection requestors;
    requestors.Clan = requestor;
    Inject(collection, requestors);
  }
  void TearDown() override {
    // The fixture's own hold on the bare screen goes first, before the base class takes its part
    // down.
    host.reset();
    ScreenBackendFixture::TearDown();
  }
  void ReleaseOwn() override { requestor.reset(); }

  virtual void RegisterMakers(ScreenMakers& makers) = 0;

  // Writes the account straight into the player cache without a request, so a test can call it
  // again to change xp, clan or tier. The player id stays "me".
  void Login(std::int64_t xp, const std::string& clanId, std::int32_t tier = 1) {
    protos::AuthenticateResponse account;
    account.set_playerid("me");
    account.set_playername("Maverick");
    account.set_playerflagid("fr");
    account.set_playerxp(xp);
    account.set_clanid(clanId);
    account.set_tier(tier);
    player->UpdateCache(account);
  }

  static protos::Clan ClanMessage(const std::string& id, const std::string& name, std::int64_t score = 0,
                                  std::int32_t members = 1) {
    protos::Clan message;
    message.set_hasclan(true);
    message.set_id(id);
    message.set_name(name);
    message.set_tag("ACE");
    message.set_language("en");
    message.set_membershipcount(members);
    message.set_membersscore(score);
    return message;
  }
  // Serialises the clans in list order as the body of a search reply. An empty list gives an empty
  // string, which still parses as a reply with no clans.
  static std::string Clans(const std::vector<protos::Clan>& list) {
    protos::SearchClanResponse response;
    for (const auto& clan : list) *response.add_clans() = clan;
    return response.SerializeAsString();
  }
  // The player's own clan in the cache.
  void JoinOwn(const protos::Clan& message) {
    // The clan is stored before the player's clan id changes, so whoever reacts to the new id can
    // already find the clan.
    clans->UpdateCache(&message);
    player->UpdateClanId(message.id());
    Frames(1);
  }

  // A bare screen holding `tab` the way the clan screens hold theirs.
  template <typename Tab>
  std::shared_ptr<Tab> Host(std::shared_ptr<IViewController> made) {
    host = std::make_shared<EmptyViewController<ClanTabHostView>>(Templates::Get<ClanTabHostView>("ClanTabHostView"));
    wireframe->PresentViewController(host);
    // A null controller or one of another type gives null here, with the bare screen already
    // presented, so callers check the result before using it.
    auto tab = std::dynamic_pointer_cast<Tab>(made);
    if (!tab) return nullptr;
    tab->TransferBaseToTransform(host->TView()->content->transform());
    host->AttachViewController(tab);
    Frames(6);
    return tab;
  }

  // Tests the whole parent chain: a node that is on under a parent that is off counts as not
  // shown, and so does null.
  static bool Shown(const GameObject* node) { return node && node->activeInHierarchy(); }
  static bool Shown(const Ref<GameObject>& node) { return Shown(node.Get()); }
  template <typename T>
  static bool Shown(const Ref<T>& c) {
    return c && c->gameObject()->activeInHierarchy();
  }
  static const StandInViewController* StandIn(ViewController* vc) {
    return dynamic_cast<const StandInViewController*>(vc);
  }
  const StandInViewController* Root() const {
    return dynamic_cast<const StandInViewController*>(wireframe->CurrentViewController().get());
  }
  // Null when there is no controller, when it presents nothing, or when what it presents is not a
  // generic popup.
  static GenericPopupView* PopupOf(ViewController* vc) {
    auto* popup = vc ? dynamic_cast<GenericPopupViewController*>(vc->PresentedViewController()) : nullptr;
    return popup ? popup->TView() : nullptr;
  }

  // The factory catalogues keep a pointer to this member, so it is filled in place and not
  // replaced.
  ClanBadgeCollection badges;
  InMemoryCacheCollection inMemory;
  std::shared_ptr<MetagameClanCache> clans = std::make_shared<MetagameClanCache>();
  std::shared_ptr<MetagameClanRequestor> requestor;
  std::shared_ptr<EmptyViewController<ClanTabHostView>> host;
};

}  // namespace cv::testing
