// The profile family on a client connected to the test backend on loopback,
// with the real player and purchase requestors over the player-model caches:
// the change name popup opened from the profile, the flag picker opened from
// the top bar, and the profile of the local player and of another one.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/audio/audio_manager.h"
#include "app/factory/view_controller_factory.h"
#include "app/ui/popups/generic_popup.h"
#include "app/ui/templates/framework_templates.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "app/testing/counting_app_delegate.h"
#include "authenticate.pb.h"
#include "base.pb.h"
#include "combat/visuals/gameplay_aircraft_visuals.h"
#include "leaderboard.pb.h"
#include "menus/profile/change_flag_view_controller.h"
#include "menus/profile/change_name_view_controller.h"
#include "menus/profile/player_profile_view_controller.h"
#include "menus/profile/profile_screens.h"
#include "metagame/cache/metagame_clan_cache.h"
#include "metagame/cache/metagame_leaderboards_cache.h"
#include "metagame/client/backend_routes.h"
#include "metagame/requestors/metagame_clan_requestor.h"
#include "metagame/requestors/metagame_player_requestor.h"
#include "metagame/requestors/metagame_purchase_requestor.h"
#include "metagame/testing/screen_backend_fixture.h"
#include "platform/audio/sound_engine.h"
#include "platform/render/screen.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"
#include "profile.pb.h"
#include "change_flag.pb.h"
#include "change_name.pb.h"
#include "get_clan.pb.h"

namespace cv {
namespace {
using testing::CountingAppDelegate;

using testing::BackendReply;

// Presented children hang below the profile's node, so the popup paths start with the profile's.
// The "(Clone)" suffix marks an instance made from a template.
constexpr const char* kProfile = "PlayerProfileView(Clone)";
constexpr const char* kName = "PlayerProfileView(Clone)/ChangeNameView(Clone)";
constexpr const char* kFlag = "PlayerProfileView(Clone)/ChangeFlagView(Clone)";

// The other fields derive from the id: "hawk" gets the name "hawk name" and the prefab
// "hawk-model", which has to match the entry SetUp adds to models.
Aircraft MakeAircraft(const std::string& id, int tier) {
  Aircraft aircraft;
  aircraft.Id = id;
  aircraft.Name = id + " name";
  aircraft.Tier = tier;
  aircraft.PrefabIdentifier = id + "-model";
  return aircraft;
}

// The record's own id differs from the aircraft's: "hawk" becomes "own-hawk", so a mix-up of the
// two would show in a test.
MetagameAircraft Owned(const std::string& aircraftId, int wins, int losses) {
  MetagameAircraft a;
  a.Id = "own-" + aircraftId;
  a.AircraftId = aircraftId;
  a.Wins = wins;
  a.Losses = losses;
  return a;
}

// Gives each test a signed-in player with 500 diamonds, a small catalogue and a factory holding
// only the profile makers. Tests call Open first, then drive the screen by node paths and compare
// the caches, the view and the requests that reached the backend.
class ProfileTest : public testing::ScreenBackendFixture {
 protected:
  void SetUp() override {
    ScreenBackendFixture::SetUp();
    // Short distinct texts let Message() tell which rule spoke. The first one is filled with the
    // limits and reads "3 to 12".
    localization->Set("minMaxCharacters", "{0} to {1}");
    localization->Set("nameChangeToDifferentOne", "different");
    localization->Set("nameChangeLimitReached", "limit");
    localization->Set("nameChangeNotEnoughCurrency", "poor");
    localization->Set("unexpectedErrorMessage", "unexpected");
    // Installed before the audio manager starts, so that the voice lines it plays are recorded by
    // name.
    SoundEngine::SetSink(sounds);
    Screen::SetResolution(1280, 720);
    SceneManager::RegisterScene("HangarScene", [](Scene& scene) {
      scene.CreateGameObject("Audio")->AddComponent<AudioManager>();
    });
    Framework::SetRootScene(SceneManager::LoadScene("HangarScene", LoadSceneMode::Additive));
    AudioManager::Initialize();
    RegisterFrameworkViewTemplates();
    UiDriver::Events();

    // The prefab identifiers follow MakeAircraft's pattern. "ghost" is left out on purpose: tests
    // use it as an aircraft the catalogue lacks.
    for (const char* id : {"sparrow", "hawk", "eagle"}) {
      config.aircraftData.Add(MakeAircraft(id, 1));
      models.aircraftPrefabs.push_back({std::string(id) + "-model", "", "", Sprite::Create(id)});
    }
    models.Initialize();
    // The order within a continent matters, because the picker test expects the flags listed as
    // they are added here: "fr" before "de", then "jp", "kr", "cn".
    for (auto [code, continent] : std::vector<std::pair<const char*, Continent>>{
             {"fr", Continent::Europe}, {"de", Continent::Europe}, {"jp", Continent::AsiaPacific},
             {"kr", Continent::AsiaPacific}, {"cn", Continent::AsiaPacific}, {"default", Continent::Other}})
      flags.flags.push_back({code, code, continent, Sprite::Create(code)});
    flags.Initialize();
    // The paid test expects 120 at tier 3, which is 100 plus two steps of 10.
    AddProduct(ChangeNameViewController::NameChangeProductId, Price{100, 0, 10});
    SignIn(0, 1);
    SetBalance(500, 0);

    // The requestors work on the same cache objects that are injected into the factory below, so
    // what a requestor changes reaches the open screen.
    playerRequestor = std::make_shared<MetagamePlayerRequestor>(SharedClient(), nullptr, player, clan, leaderboards,
                                                                 nullptr);
    clanRequestor = std::make_shared<MetagameClanRequestor>(SharedClient(), clan, player, config, chat);
    purchase = MakePurchaseRequestor();

    ScreenMakers makers;
    RegisterProfileScreens(makers);
    // No other makers are registered, so the tests find a StandInViewController wherever the
    // hangar, customisation or clan screen would open, and identify it by its operation name.
    MakeFactory(makers, FactoryCatalogues{.flags = &flags, .aircraft = &models, .leagues = &leagues}, &delegate);
    MetagameCacheCollection collection;
    collection.Player = player;
    collection.Aircrafts = aircrafts;
    collection.Decals = decals;
    collection.PaintJobs = paintJobs;
    collection.Clan = clan;
    collection.Leaderboards = leaderboards;
    MetagameRequestorCollection requestors;
    requestors.Player = playerRequestor;
    requestors.Purchase = purchase;
    requestors.Clan = clanRequestor;
    Inject(collection, requestors);
  }
  // The screen is let go before the base tears down what it was built on.
  void TearDown() override {
    screen.reset();
    ScreenBackendFixture::TearDown();
  }
  void ReleaseOwn() override {
    purchase.reset();
    clanRequestor.reset();
    playerRequestor.reset();
    // Takes the recorder out of the global sound engine, so it does not carry over into the next
    // test.
    SoundEngine::SetSink(nullptr);
  }

  // The local player "me-1", "Maverick" from France, with that many name changes at that tier.
  void SignIn(int nameChanges, int tier) {
    protos::AuthenticateResponse response;
    response.set_playerid("me-1");
    response.set_playername("Maverick");
    response.set_playerflagid("fr");
    response.set_namechanges(nameChanges);
    response.set_tier(tier);
    // Sends the current balance back with the response, so signing in again with other name
    // changes or another tier keeps the diamonds.
    response.set_playerhardcurrency(player->HardCurrency());
    player->UpdateCache(response);
    // Runs what the cache update queued for the main thread, so the test goes on with the new
    // state.
    mainThread.RunPending();
  }
  // Pass 0 frames to look at the screen before any answer has been handled; the default of 10 lets
  // it settle.
  void Open(const std::string& playerId = "me-1", int frames = 10) {
    screen = std::dynamic_pointer_cast<PlayerProfileViewController>(factory->CreatePlayerProfileViewController(playerId));
    ASSERT_NE(screen, nullptr);
    wireframe->PresentViewController(screen);
    Frames(frames);
  }
  void Click(const std::string& path) {
    ASSERT_TRUE(UiDriver::Click(path)) << path;
    // One frame passes after each click. A test that must look at the state before that frame
    // calls UiDriver::Click itself.
    Frames(1);
  }
  void OpenChangeName() {
    Click(std::string(kProfile) + "/Main/EditName");
    Frames(10);
    ASSERT_NE(NameView(), nullptr);
  }
  ChangeNameView* NameView() const {
    GameObject* node = UiDriver::Find(kName);
    return node ? node->GetComponent<ChangeNameView>() : nullptr;
  }
  void Type(const std::string& text) {
    ASSERT_TRUE(UiDriver::Type(std::string(kName) + "/Panel/Input", text));
    Frames(1);
  }
  // Sends one backspace per character of the input, so "abc" gets three. The name popup must be
  // open.
  void Erase() { Type(std::string(NameView()->InputText().size(), '\b')); }
  void Submit() { Click(std::string(kName) + "/Panel/SubmitButton"); }
  std::string Message() const { return NameView()->messageText->text(); }
  // Compares with the view's own error colour, so the test holds whatever that colour is.
  bool Red() const { return NameView()->messageText->color() == NameView()->ErrorColor; }
  // The confirmation hangs below the name popup, unlike the failure popup, which hangs directly
  // below the profile.
  std::string ConfirmPath() const { return std::string(kName) + "/GenericPopupView(Clone)/Panel/TwoButtons/RightButton"; }
  std::string ShownName() const {
    GameObject* node = UiDriver::Find(std::string(kProfile) + "/TopBar/PlayerName/Name");
    return node ? node->GetComponent<Text>()->text() : "";
  }
  // True only if the node exists and all its parents are active as well, so a control inside a
  // hidden section counts as not shown.
  bool Shown(const std::string& path) const {
    GameObject* node = UiDriver::Find(path);
    return node && node->activeInHierarchy();
  }
  // Names come in child order, so lists can be compared for order as well as content. Inactive
  // children are left out, and a missing node gives an empty list.
  std::vector<std::string> ActiveChildren(const std::string& path) const {
    std::vector<std::string> names;
    GameObject* node = UiDriver::Find(path);
    for (int i = 0; node && i < node->transform()->childCount(); ++i)
      if (GameObject* child = node->transform()->GetChild(i)->gameObject(); child->activeSelf())
        names.push_back(child->name());
    return names;
  }

  std::shared_ptr<RecordingSoundSink> sounds = std::make_shared<RecordingSoundSink>();
  AircraftPrefabsCollection models;
  std::shared_ptr<MetagameClanCache> clan = std::make_shared<MetagameClanCache>();
  std::shared_ptr<MetagameLeaderboardsCache> leaderboards = std::make_shared<MetagameLeaderboardsCache>(config, flags);
  std::shared_ptr<MetagamePlayerRequestor> playerRequestor;
  std::shared_ptr<MetagamePurchaseRequestor> purchase;
  std::shared_ptr<MetagameClanRequestor> clanRequestor;
  CountingAppDelegate delegate;
  std::shared_ptr<PlayerProfileViewController> screen;
};

// The marks # . - _ are kept, while ! + @ $ % are removed, and input made only of removed marks
// becomes empty. Some literals are split in two because a hex escape takes in every hex digit
// after it: "\x80" directly followed by "ce" would be read as one escape.
TEST(ChangeNameCleaningTest, TheSharedInputCleaningTrimsThenRemovesPerCodeUnit) {
  struct Case {
    const char* typed;
    const char* cleaned;
  };
  // Trimmed before the removal, so the blank before a removed mark stays;
  // a letter outside the Basic Multilingual Plane goes with its surrogates.
  for (const Case& c : {Case{"Ace!", "Ace"}, Case{"  Ace  ", "Ace"}, Case{"Ace ", "Ace"}, Case{"Ace !", "Ace "},
                        Case{"A ce", "A ce"}, Case{"\xF0\x9D\x90\x80" "ce", "ce"},
                        Case{"a#b.c-d_e", "a#b.c-d_e"}, Case{"J\xC3\xBCrgen\xF0\x9F\x98\x80", "J\xC3\xBCrgen"},
                        Case{"\xE6\x9D\xB1\xE4\xBA\xAC+1", "\xE6\x9D\xB1\xE4\xBA\xAC" "1"}, Case{"@$%", ""}})
    EXPECT_EQ(ChangeNameViewController::FixNameInput(c.typed), c.cleaned) << c.typed;
}

TEST_F(ProfileTest, TypingShowsTheRequirementsCleansAndCutsAndRefusesTheCurrentName) {
  Open();
  OpenChangeName();
  // Two letters are one short of the minimum of 3; the next letter reaches it. The text stays the
  // same and only its colour and the submit state change.
  Type("ab");
  EXPECT_EQ(Message(), "3 to 12");
  EXPECT_TRUE(Red());
  EXPECT_FALSE(NameView()->CanSubmit());
  Type("c");
  EXPECT_EQ(Message(), "3 to 12");
  EXPECT_FALSE(Red());
  EXPECT_TRUE(NameView()->CanSubmit());
  // The mark and the blank are both cleaned away, leaving the three letters.
  Type("! ");
  EXPECT_EQ(NameView()->InputText(), "abc");

  Erase();
  // Fifteen letters go in and the first twelve stay, the maximum.
  Type("abcdefghijklmno");
  EXPECT_EQ(NameView()->InputText(), "abcdefghijkl");

  Erase();
  // The current name is refused without the error colour, so the colour alone does not tell
  // whether a name can be sent.
  Type("Maverick");
  EXPECT_EQ(Message(), "different");
  EXPECT_FALSE(Red());
  EXPECT_FALSE(NameView()->CanSubmit());
}

TEST_F(ProfileTest, TheFirstPresentationSendsAtOnceAndTheTopBarShowsTheNewName) {
  // An empty response stands for acceptance.
  server->On(BackendRoutes::PlayerChangeName, BackendReply::Answer(protos::Response().SerializeAsString()));
  Open();
  OpenChangeName();
  // The recorder holds exactly this one line after the first opening. The count at the end of the
  // test shows that the second opening added none.
  EXPECT_EQ(sounds->Names(), std::vector<std::string>{AudioManager::VoiceChangeName});
  Type("Iceman");
  Submit();
  ASSERT_TRUE(WaitForRequest(BackendRoutes::PlayerChangeName));
  EXPECT_EQ(LastRequest<protos::ChangeNameArgs>(BackendRoutes::PlayerChangeName).name(), "Iceman");
  EXPECT_FALSE(Shown(ConfirmPath()));
  // Waits for both effects, since the new name in the top bar and the closing of the popup need
  // not fall in the same frame.
  ASSERT_TRUE(Until([&] { return ShownName() == "Iceman" && NameView() == nullptr; }));
  EXPECT_EQ(player->NameChanges(), 1);

  // Later presentations ask first, and play no voice line.
  OpenChangeName();
  Type("Goose");
  Submit();
  Frames(10);
  // Gives a request sent too early the time to arrive. The count of one then shows that the second
  // name waits for the confirmation.
  Settle();
  EXPECT_EQ(ArrivedOn(BackendRoutes::PlayerChangeName).size(), 1u);
  Click(ConfirmPath());
  ASSERT_TRUE(WaitForRequest(BackendRoutes::PlayerChangeName, 2));
  EXPECT_EQ(sounds->Names().size(), 1u);
}

TEST_F(ProfileTest, WithBothFreeChangesUsedTheTieredPriceIsShownCheckedAgainAndCharged) {
  server->On(BackendRoutes::PurchasePurchaseNameChange, BackendReply::Answer(protos::Response().SerializeAsString()));
  // Two changes already made use up the free ones, and tier 3 raises the price.
  SignIn(2, 3);
  Open();
  OpenChangeName();
  EXPECT_EQ(NameView()->payText->text(), "120");
  EXPECT_TRUE(NameView()->paySection->activeSelf());
  Type("Iceman");
  // The limit is shown in the error colour, yet submitting stays possible because the change can
  // be paid for.
  EXPECT_EQ(Message(), "limit");
  EXPECT_TRUE(Red());
  EXPECT_TRUE(NameView()->CanSubmit());

  // The balance falls below the price while the confirmation is open.
  Submit();
  Frames(10);
  // 50 is below the price of 120. The submit had passed with 500, so only a second check at the
  // confirmation can catch this.
  SetBalance(50, 0);
  Click(ConfirmPath());
  EXPECT_EQ(Message(), "poor");
  // Lets a wrongly sent purchase arrive before the list of requests is found empty.
  Settle();
  EXPECT_TRUE(ArrivedOn(BackendRoutes::PurchasePurchaseNameChange).empty());

  // Unaffordable at the submit: no confirmation at all.
  Frames(20);
  Submit();
  EXPECT_EQ(Message(), "poor");
  EXPECT_FALSE(Shown(ConfirmPath()));

  SetBalance(500, 0);
  Submit();
  Frames(10);
  Click(ConfirmPath());
  ASSERT_TRUE(WaitForRequest(BackendRoutes::PurchasePurchaseNameChange));
  // 500 less the price of 120.
  EXPECT_EQ(player->HardCurrency(), 380);
  EXPECT_EQ(player->Name(), "Iceman");
}

TEST_F(ProfileTest, ARefusedPaidChangeRestoresNameDiamondsAndCountThenShowsThePopupAndANewHub) {
  // The backend refuses the purchase, so the name, diamonds and count must end at the values set
  // before the submit.
  server->On(BackendRoutes::PurchasePurchaseNameChange, BackendReply::Error("CV-NAME-9", "taken"));
  SignIn(2, 1);
  Open();
  OpenChangeName();
  Type("Iceman");
  Submit();
  Frames(10);
  Click(ConfirmPath());
  ASSERT_TRUE(WaitForRequest(BackendRoutes::PurchasePurchaseNameChange));
  // The failure popup is looked for directly below the profile and not below the name popup.
  const std::string popup = std::string(kProfile) + "/GenericPopupView(Clone)/Panel";
  ASSERT_TRUE(Until([&] { return Shown(popup + "/Message"); }));
  EXPECT_EQ(player->Name(), "Maverick");
  EXPECT_EQ(player->HardCurrency(), 500);
  EXPECT_EQ(player->NameChanges(), 2);
  EXPECT_EQ(UiDriver::Find(popup + "/Message")->GetComponent<Text>()->text(), "unexpected");
  // A refused name change must not restart the app; the delegate counts such calls.
  EXPECT_EQ(delegate.restarts, 0);
  Frames(20);
  Click(popup + "/OneButton/Button");
  ASSERT_TRUE(Until([&] {
    auto* root = dynamic_cast<StandInViewController*>(wireframe->CurrentViewController().get());
    return root && root->operation() == "CreateHangarViewController";
  }));
}

// The count must return to 0, or the refusal would have used up a free change. The balance must
// not move, as nothing was paid.
TEST_F(ProfileTest, ARefusedFreeChangeGivesTheFreeChangeBack) {
  server->On(BackendRoutes::PlayerChangeName, BackendReply::Error("CV-NAME-9", "taken"));
  Open();
  OpenChangeName();
  Type("Iceman");
  Submit();
  ASSERT_TRUE(WaitForRequest(BackendRoutes::PlayerChangeName));
  ASSERT_TRUE(Until([&] { return Shown(std::string(kProfile) + "/GenericPopupView(Clone)/Panel/Message"); }));
  EXPECT_EQ(player->Name(), "Maverick");
  EXPECT_EQ(player->NameChanges(), 0);
  EXPECT_EQ(player->HardCurrency(), 500);
}

TEST_F(ProfileTest, TheTopBarFlagOpensThePickerWhoseFlagIsSentAndTheCountryFollows) {
  server->On(BackendRoutes::PlayerChangeFlag, BackendReply::Answer(protos::Response().SerializeAsString()));
  Open();
  Click(std::string(kProfile) + "/TopBar/ChangeFlagButton");
  Frames(10);
  Click(std::string(kFlag) + "/Panel/Regions/Europe");
  // Only the chosen continent's flags are listed, in the order SetUp adds them.
  EXPECT_EQ(ActiveChildren(std::string(kFlag) + "/Panel/Flags/Scroll/Content"), (std::vector<std::string>{"fr", "de"}));
  Click(std::string(kFlag) + "/Panel/Flags/BackButton");
  EXPECT_TRUE(Shown(std::string(kFlag) + "/Panel/Regions"));
  Click(std::string(kFlag) + "/Panel/Regions/AsiaPacific");
  Frames(1);
  EXPECT_EQ(ActiveChildren(std::string(kFlag) + "/Panel/Flags/Scroll/Content"),
            (std::vector<std::string>{"jp", "kr", "cn"}));
  auto* content = UiDriver::Find(std::string(kFlag) + "/Panel/Flags/Scroll/Content")->GetComponent<RectTransform>();
  // Three flags, each 100 high with a gap of 15, make a content height of 345. Another flag in
  // that region would change this number.
  EXPECT_EQ(content->sizeDelta().y, 3 * (100 + 15));
  Click(std::string(kFlag) + "/Panel/Flags/Scroll/Content/jp/Button");
  ASSERT_TRUE(WaitForRequest(BackendRoutes::PlayerChangeFlag));
  EXPECT_EQ(LastRequest<protos::ChangeFlagArgs>(BackendRoutes::PlayerChangeFlag).countrycode(), "jp");
  // The cache follows the choice, not only the request.
  EXPECT_EQ(player->CountryCode(), "jp");
  ASSERT_TRUE(Until([&] { return UiDriver::Find(kFlag) == nullptr; }));

  // The flag already shown still sends.
  Click(std::string(kProfile) + "/TopBar/ChangeFlagButton");
  Frames(10);
  Click(std::string(kFlag) + "/Panel/Regions/AsiaPacific");
  Frames(1);
  Click(std::string(kFlag) + "/Panel/Flags/Scroll/Content/jp/Button");
  ASSERT_TRUE(WaitForRequest(BackendRoutes::PlayerChangeFlag, 2));
  ASSERT_TRUE(Until([&] { return UiDriver::Find(kFlag) == nullptr; }));

  // Closed: it fades out over half a second, then goes, and sends nothing.
  Click(std::string(kProfile) + "/TopBar/ChangeFlagButton");
  Frames(10);
  Click(std::string(kFlag) + "/Panel/CloseButton");
  // The click has already run one frame, so the picker is still there after five frames and gone
  // after eleven.
  Frames(4);
  EXPECT_NE(UiDriver::Find(kFlag), nullptr);
  Frames(6);
  EXPECT_EQ(UiDriver::Find(kFlag), nullptr);
  Settle();
  // Both requests come from the earlier choices; closing added none.
  EXPECT_EQ(ArrivedOn(BackendRoutes::PlayerChangeFlag).size(), 2u);
}

// Works on the static choice alone, with no screen or backend.
TEST(PlayerProfileBestAircraftTest, TheFirstOfTheGreatestRecordBeforeAnAircraftTheCatalogueLacks) {
  RemoteConfigCollection config;
  AircraftData data;
  for (const char* id : {"sparrow", "hawk", "eagle"}) data.Add(MakeAircraft(id, 1));
  config.aircraftData.Set(&data);
  // Returns the id as a copy, because the pointer leads into the list, which ends with the call.
  // No match reads as "none".
  auto best = [&](std::vector<MetagameAircraft> list) {
    const MetagameAircraft* b = PlayerProfileView::BestAircraft(list, &config);
    return b ? b->AircraftId : std::string("none");
  };
  // Hawk and eagle tie at 5 wins, and the earlier one is chosen.
  EXPECT_EQ(best({Owned("sparrow", 3, 0), Owned("hawk", 5, 0), Owned("eagle", 5, 0)}), "hawk");
  // Not a plain maximum over the known aircraft: with "ghost" at the front, hawk is expected with
  // 1 win although eagle has 5.
  EXPECT_EQ(best({Owned("ghost", 9, 0), Owned("hawk", 1, 0), Owned("eagle", 5, 0)}), "hawk");
  // Here eagle has more wins than sparrow but stands after the unknown aircraft, so sparrow is
  // expected.
  EXPECT_EQ(best({Owned("sparrow", 1, 0), Owned("ghost", 9, 0), Owned("eagle", 5, 0)}), "sparrow");
  EXPECT_EQ(best({Owned("ghost", 9, 0)}), "none");
  EXPECT_EQ(best({}), "none");
}

TEST_F(ProfileTest, TheOwnProfileOffersItsControlsAndRebuildsOnlyTheCurrentRows) {
  google::protobuf::RepeatedPtrField<protos::Aircraft> owned;
  // The aircraft missing from the catalogue has the best record, so the profile has to pass over
  // it to select hawk with 5 wins.
  for (auto [id, wins] : std::vector<std::pair<const char*, int>>{{"sparrow", 3}, {"ghost", 9}, {"hawk", 5}}) {
    protos::Aircraft* a = owned.Add();
    a->set_id(std::string("own-") + id);
    a->set_aircraftid(id);
    a->set_wins(wins);
  }
  aircrafts->UpdateCache(owned);
  mainThread.RunPending();
  Open();
  EXPECT_TRUE(Shown(std::string(kProfile) + "/Main/EditName"));
  EXPECT_TRUE(Shown(std::string(kProfile) + "/Main/JoinClan"));
  EXPECT_TRUE(Shown(std::string(kProfile) + "/Main/PaintJobButton"));
  EXPECT_TRUE(Shown(std::string(kProfile) + "/Main/Decal1Button"));
  EXPECT_TRUE(Shown(std::string(kProfile) + "/Main/Decal2Button"));
  EXPECT_FALSE(Shown(std::string(kProfile) + "/Main/NotInClan"));
  EXPECT_EQ(screen->TView()->selectedAircraftName->text(), "hawk name");
  // Sorted by record, the aircraft the catalogue lacks left out.
  EXPECT_EQ(ActiveChildren(std::string(kProfile) + "/Collection/List"), (std::vector<std::string>{"hawk", "sparrow"}));

  // A change of the player cache builds the profile again, with only the new rows.
  player->UpdatePlayerName("Iceman");
  Frames(2);
  EXPECT_EQ(screen->TView()->playerNameText->text(), "Iceman");
  // The rebuild does not sort by record, so the rows now come in cache order, sparrow with 3 wins
  // before hawk with 5. Replaced rows are inactive by now and do not appear in this list.
  EXPECT_EQ(ActiveChildren(std::string(kProfile) + "/Collection/List"), (std::vector<std::string>{"sparrow", "hawk"}));
  Frames(1);
  // childCount includes inactive children, so this shows that the replaced rows are really removed
  // a frame later and do not pile up.
  EXPECT_EQ(UiDriver::Find(std::string(kProfile) + "/Collection/List")->transform()->childCount(), 2);
}

TEST_F(ProfileTest, TheShortcutsOpenTheCustomisationScreen) {
  Open();
  Click(std::string(kProfile) + "/Main/Decal1Button");
  // The customisation screen replaces the profile as root instead of opening over it, so it is
  // found on the wireframe.
  auto* root = dynamic_cast<StandInViewController*>(wireframe->CurrentViewController().get());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->operation(), "CreateCustomizationViewController");
  // The stand-in has no tabs to open: said, not crashed.
  EXPECT_TRUE(console->Contains("has no tabs to open"));
}

TEST_F(ProfileTest, AnotherPlayersProfileIsFetchedAndHidesTheOwnControlsAndAnAbsentPosition) {
  protos::PlayerLeaderboard board;
  // The board holds someone else only, so the opened profile has no rank to show yet.
  protos::PlayerEntry* entry = board.add_leaders();
  entry->set_playerid("someone-else");
  entry->set_position(1);
  leaderboards->UpdateCache(LeaderboardType::Global, board);
  protos::Profile profile;
  profile.set_playerid("other-7");
  profile.set_playername("Viper");
  profile.set_playerflagid("jp");
  profile.set_wins(4);
  profile.set_losses(2);
  server->On(BackendRoutes::PlayerGetProfile, BackendReply::Answer(profile.SerializeAsString()));
  Open("other-7");
  ASSERT_TRUE(Until([&] { return screen->TView()->playerNameText->text() == "Viper"; }));
  Frames(2);
  EXPECT_EQ(LastRequest<protos::GetProfileArgs>(BackendRoutes::PlayerGetProfile).playerid(), "other-7");
  EXPECT_FALSE(screen->IsItMe());
  EXPECT_FALSE(Shown(std::string(kProfile) + "/Loading"));
  // Battles are wins plus losses: 4 + 2.
  EXPECT_EQ(screen->TView()->playerBattlesText->text(), "6");
  // The five own controls are for the local player alone. GlobalRank is in the list for the other
  // reason, that the player is absent from the board.
  for (const char* hidden : {"EditName", "JoinClan", "PaintJobButton", "Decal1Button", "Decal2Button", "GlobalRank"})
    EXPECT_FALSE(Shown(std::string(kProfile) + "/Main/" + hidden)) << hidden;
  EXPECT_TRUE(Shown(std::string(kProfile) + "/Main/NotInClan"));

  // Present on the board: its position is shown.
  entry->set_playerid("other-7");
  entry->set_position(4);
  leaderboards->UpdateCache(LeaderboardType::Global, board);
  Frames(2);
  EXPECT_TRUE(Shown(std::string(kProfile) + "/Main/GlobalRank"));
}

TEST_F(ProfileTest, TheClanButtonComesBackWhenItsRequestFailsOrTheClanScreenCloses) {
  protos::Profile profile;
  profile.set_playerid("other-7");
  profile.set_playername("Viper");
  profile.mutable_clan()->set_id("c-9");
  profile.mutable_clan()->set_name("Wings");
  server->On(BackendRoutes::PlayerGetProfile, BackendReply::Answer(profile.SerializeAsString()));
  // The profile loads but the clan request fails, which is the first way the button comes back.
  server->On(BackendRoutes::ClanGetClan, BackendReply::Error("CV-500", "down"));
  Open("other-7");
  ASSERT_TRUE(Until([&] { return Shown(std::string(kProfile) + "/Main/Clan"); }));
  Frames(2);
  Button* button = screen->TView()->clanProfileButton.Get();
  // Blocked at once, before any answer can arrive.
  ASSERT_TRUE(UiDriver::Click(std::string(kProfile) + "/Main/Clan/ClanButton"));
  EXPECT_FALSE(button->interactable());
  ASSERT_TRUE(WaitForRequest(BackendRoutes::ClanGetClan));
  // The failed answer gives the button back and no screen opens.
  ASSERT_TRUE(Until([&] { return button->interactable(); }));
  EXPECT_FALSE(screen->IsPresentingViewController());

  protos::GetClanResponse answer;
  *answer.mutable_clan() = profile.clan();
  // The same route now answers with the clan, so the second click gets as far as the clan screen.
  server->On(BackendRoutes::ClanGetClan, BackendReply::Answer(answer.SerializeAsString()));
  Click(std::string(kProfile) + "/Main/Clan/ClanButton");
  ASSERT_TRUE(Until([&] { return screen->IsPresentingViewController(); }));
  auto* shown = dynamic_cast<StandInViewController*>(screen->PresentedViewController());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->operation(), "CreateClanViewController");
  // The request has ended, but the button stays blocked while the clan screen is open.
  EXPECT_FALSE(button->interactable());
  // Closing the child raises the dismissal event, whose callback in Present unblocks the button.
  screen->DismissPresentedViewController();
  Frames(2);
  EXPECT_TRUE(button->interactable());
}

TEST_F(ProfileTest, AFailedProfileRequestShowsTheErrorScreen) {
  server->On(BackendRoutes::PlayerGetProfile, BackendReply::Error("CV-404", "no such player"));
  // Answers arrive in frames: none has run yet.
  Open("ghost-1", 0);
  EXPECT_TRUE(Shown(std::string(kProfile) + "/Loading"));
  // The error state replaces the loading state, and the main section stays hidden because there is
  // no profile to fill it.
  ASSERT_TRUE(Until([&] { return Shown(std::string(kProfile) + "/Error"); }));
  EXPECT_FALSE(Shown(std::string(kProfile) + "/Loading"));
  EXPECT_FALSE(Shown(std::string(kProfile) + "/Main"));
}

}  // namespace
}  // namespace cv
