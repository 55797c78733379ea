// Every screen the factory makes, as a player meets it, at the two screen
// sizes the game is laid out for: each hub and top-bar entry over the hub,
// each popup with its longest message, the match's HUD pieces, the end
// screen and its rewards page. Each is drawn into build/screenshots/screens/
// and checked from what the drawing drew (the labels' boxes and glyphs, the
// art it found, what showed): no text is a localisation key, no art is
// missing, every label fits its box and the screen, no two texts overlap, a
// popup shows a message, a full-screen screen shows nothing of the one
// below, and the hangar's stage holds the player's aircraft.
#include <cctype>
#include <fstream>
#include <limits>
#include <sstream>

#include "app/model/in_memory_caches.h"
#include "app/time/app_date_time.h"
#include "app/ui/popups/generic_popup.h"
#include "app/ui/popups/option_popups.h"
#include "clans/form/clan_badge_view_controller.h"
#include "clans/form/create_clan_view_controller.h"
#include "clans/info/attachable_clan_info_view_controller.h"
#include "clans/info/clan_member_item_view.h"
#include "clans/screens/clan_screen_controllers.h"
#include "clans/screens/clan_views.h"
#include "clans/competition/leaderboard_view.h"
#include "menus/customisation/customization_view.h"
#include "menus/customisation/customization_view_controller.h"
#include "menus/fuel/fuel_details_view_controller.h"
#include "menus/profile/change_name_view_controller.h"
#include "menus/profile/player_profile_view.h"
#include "menus/settings/settings_view_controller.h"
#include "menus/upgrades/upgrade_store_view_controller.h"
#include "metagame/cache/metagame_consumables_cache.h"
#include "metagame/data/iap.h"
#include "app/ui/lists/snap_scroll.h"
#include "shell/settings/env_player_prefs.h"
#include "firstrun/onboarding/onboarding_controller.h"
#include "firstrun/onboarding/onboarding_info_view.h"
#include "firstrun/tutorial/tutorial_view_controller.h"
#include "combat/health/health_component.h"
#include "combat/jets/jet_components.h"
#include "combat/match/device_match_scene.h"
#include "app/ui/popups/rank_up_popup.h"
#include "hangar/battle/battle_view_controller.h"
#include "hangar/lootbox/lootbox_opening_view_controller.h"
#include "hangar/lootbox/lootbox_popup_view_controller.h"
#include "hangar/scene/hangar_scene.h"
#include "hangar/scene/lootbox_model.h"
#include "hangar/menu/hangar_jet.h"
#include "hangar/menu/hangar_view_controller.h"
#include "combat/assembly/device_jet_model.h"
#include "tools/data_set_catalogues.h"
#include "hud/gameplay_view.h"
#include "hud/screens/match_end_view.h"
#include "hud/screens/match_view_controller.h"
#include "hud/screens/respawn_view.h"
#include "hud/screens/score_table_view_controller.h"
#include "hud/screens/timer_view.h"
#include "platform/render/mesh.h"
#include "platform/testing/ui_driver.h"
#include "platform/files/json.h"
#include "platform/scene/transform.h"
#include "shell/config/remote_config.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "rewards.pb.h"
#include "tools/testing/booted_screens_fixture.h"

namespace cv {
namespace {

enum class Shown {
  FullScreen,  // hides the screen it goes over
  Popup,       // over the screen below, with a message
  Overlay,     // a piece over the screen below (the match's HUD pieces)
};

// Where the game opens a screen.
enum class Opened {
  AsRoot,   // replacing the hub (the hub's own entries)
  OverHub,  // over the hub (the top bar's entries, the system popups)
  OverFrom, // over the screen `from` makes
};

struct ScreenCase {
  std::string name;
  Shown shown;
  Opened opened;
  std::function<ViewControllerPtr()> make;
  std::function<ViewControllerPtr()> from = {};
  // Puts the shown screen into the state it is drawn in, as its caller would.
  std::function<void(ViewController&)> prepare = {};
  // Makes the shown screen open a popup of its own, through the screen's own
  // call or button: the popup is then what is checked.
  std::function<void(ViewController&)> open = {};
  // Undoes what `make` changed of the player's model.
  std::function<void()> after = {};
  // What `open` opens, when it is not a generic popup.
  std::function<ViewController*(ViewController*)> opens = {};
};

// The controller of type T that `root` or a screen below it shows (presented
// or attached), the last one found; none otherwise.
template <typename T>
T* FindShown(ViewController* root) {
  if (!root) return nullptr;
  T* found = dynamic_cast<T*>(root);
  for (const auto& attached : root->attachedViewControllers())
    if (T* below = FindShown<T>(attached.get())) found = below;
  if (T* below = FindShown<T>(root->PresentedViewController())) found = below;
  return found;
}
ViewController* ShownGenericPopup(ViewController* root) { return FindShown<GenericPopupViewController>(root); }

// A single word in lower camel case or with an underscore, as the string
// files' keys are written ("mainMenu", "rankAbbreviation_cdt").
bool LooksLikeKey(const std::string& text) {
  if (text.empty() || !std::islower(static_cast<unsigned char>(text[0]))) return false;
  bool inner = false;
  for (char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    if (std::isupper(static_cast<unsigned char>(c)) || c == '_') inner = true;
  }
  return inner;
}

// The words of a text: its runs of letters and digits.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text + " ") {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

// A word of capitalised parts run together, as code names enum values and
// nodes ("DynamicRadar", "NorthAmerica", "BotBot5"): a small letter followed
// by a capital. Words the game's own texts hold ("McKinley" in a string, a
// name of the data set) are real.
bool RunTogether(const std::string& word, const std::set<std::string, std::less<>>& realWords) {
  for (std::size_t i = 1; i < word.size(); ++i)
    if (std::islower(static_cast<unsigned char>(word[i - 1])) && std::isupper(static_cast<unsigned char>(word[i])))
      return !realWords.contains(word);
  return false;
}

std::string Trim(std::string text) {
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!text.empty() && blank(static_cast<unsigned char>(text.back()))) text.pop_back();
  std::size_t i = 0;
  while (i < text.size() && blank(static_cast<unsigned char>(text[i]))) ++i;
  return text.substr(i);
}

// A label of a HUD marker that follows a jet across the screen.
// The marker that follows a jet a node belongs to, if any.
const Transform* FollowingMarker(const GameObject* node) {
  for (const Transform* t = node ? node->transform() : nullptr; t && t->parent(); t = t->parent())
    if (t->parent()->gameObject()->name() == "TargetFollows") return t;
  return nullptr;
}

std::string Path(const GameObject* node) {
  std::string path = node ? node->name() : "";
  for (Transform* t = node ? node->transform()->parent() : nullptr; t && t->parent(); t = t->parent())
    path = t->gameObject()->name() + "/" + path;
  return path;
}

std::string Box(const Rect& r) {
  std::ostringstream out;
  out << "(" << static_cast<int>(r.xMin()) << "," << static_cast<int>(r.yMin()) << ")-(" << static_cast<int>(r.xMax())
      << "," << static_cast<int>(r.yMax()) << ")";
  return out.str();
}

Rect Bounds(const std::vector<Rect>& rects) {
  Rect all = rects.front();
  for (const Rect& r : rects)
    all = Rect::MinMaxRect(std::min(all.xMin(), r.xMin()), std::min(all.yMin(), r.yMin()), std::max(all.xMax(), r.xMax()),
                           std::max(all.yMax(), r.yMax()));
  return all;
}

float Overlap(const Rect& a, const Rect& b) {
  const float w = std::min(a.xMax(), b.xMax()) - std::max(a.xMin(), b.xMin());
  const float h = std::min(a.yMax(), b.yMax()) - std::max(a.yMin(), b.yMin());
  return w > 0 && h > 0 ? w * h : 0.0f;
}

// What the factory makes that the walk does not draw, and why.
struct NotDrawn {
  const char* screen;
  const char* reason;
};
constexpr NotDrawn kNotDrawn[] = {
    {"ToggleOptionPopup", "no caller in the game"},
    {"QuickMessage", "no caller in the game: only the wireframe's ShowMessage makes one, and nothing calls that"},
    {"TutorialMoveUpIndicator", "no caller in the game"},
    {"DebugView", "a developer's tool, not a screen a player meets"},
    {"TutorialOverlay", "attached to the tutorial's screen, drawn with it by the tutorial's own test"},
};

// The info tab a member's clan screen attached.
AttachableClanInfoViewController* InfoTab(ViewController& clanScreen) {
  for (const auto& attached : clanScreen.attachedViewControllers())
    if (auto* tab = dynamic_cast<AttachableClanInfoViewController*>(attached.get())) return tab;
  return nullptr;
}

class EveryScreenTest : public LocalizedScreensTest {
 protected:
  // What the last frame showed that breaks a rule, one line each.
  struct Findings {
    std::vector<std::string> keys, art, fit, overlap, message, through, stage;
  };

  // The hangar's stage holds the model of `prefab`, with its body: the jet
  // the player sees there.
  void ExpectStageHolds(const std::string& name, const std::string& prefab) {
    auto* jet = FindObjectOfType<HangarJet>(true);
    Transform* pivot = jet ? (jet->jetObjectPivot ? jet->jetObjectPivot.Get() : jet->transform()) : nullptr;
    GameObject* model = pivot && pivot->childCount() == 1 ? pivot->GetChild(0)->gameObject() : nullptr;
    const MeshFilter* body = nullptr;
    if (model)
      for (MeshFilter* filter : model->GetComponentsInChildren<MeshFilter>(true))
        if (filter->gameObject()->name() == DeviceJetModel::BodyNode) body = filter;
    if (!model || !model->activeInHierarchy() || model->name() != PresentationTemplateOf(prefab) + "(Clone)" || !body ||
        !body->sharedMesh)
      found.stage.push_back(size + " " + name + ": " + (model ? model->name() : std::string("nothing")) +
                            " on the stage, not " + prefab + "'s model with its body");
  }

  // Draws the frame, keeps its picture, and checks it: `shown` is the screen
  // on top, `own` says whether its labels are its own.
  void Check(const std::string& name, Shown kind, ViewController& top) {
    drawer->Draw();
    draw::SaveUnderBuild(drawer->Capture(), "screens/" + size + "/" + name + ".png");
    const std::string where = size + " " + name + ": ";
    const int width = drawer->width(), height = drawer->height();
    const Transform* own = top.View() ? top.View()->transform() : nullptr;
    const LocalizationTable* english = LocalizationManager::Instance()->GetCurrentLanguageStrings();

    std::vector<const draw::DrawnLabel*> mine;
    // Where the shown screen starts drawing: a text of a screen below drawn
    // after it lies over the screen that should cover it.
    int firstOwn = std::numeric_limits<int>::max();
    if (!allOwn && own)
      for (const draw::DrawnLabel& drawn : drawer->drawer().drawnLabels())
        if (!drawn.ink.empty() && drawn.label->transform()->IsChildOf(own)) firstOwn = std::min(firstOwn, drawn.order);
    for (const draw::DrawnLabel& drawn : drawer->drawer().drawnLabels()) {
      // Clipped away by a mask (a list scrolled past it), or wholly off the
      // screen (a marker of what the camera does not see): not shown.
      if (drawn.ink.empty()) continue;
      const Rect ink = Bounds(drawn.ink);
      if (ink.xMax() <= 0 || ink.yMax() <= 0 || ink.xMin() >= width || ink.yMin() >= height) continue;
      const std::string text = Trim(RichText::Strip(drawn.label->text()));
      const std::string label = Path(drawn.label->gameObject()) + " \"" + text + "\"";
      const bool isOwn = allOwn || (own && drawn.label->transform()->IsChildOf(own));
      if (!isOwn) {
        if (kind == Shown::FullScreen && !Covered(ink, drawn.order)) found.through.push_back(where + label);
        else if (drawn.order > firstOwn && !Covered(ink, drawn.order))
          found.through.push_back(where + label + " drawn over the screen above it");
        continue;
      }
      // Under a picture of its own screen drawn over it: not shown either.
      if (Covered(ink, drawn.order)) continue;
      mine.push_back(&drawn);
      // A key shown as it stands, one the English table has, or what a
      // lookup of a key it lacks answered.
      bool key = LooksLikeKey(text);
      if (auto it = english->find(text); it != english->end() && it->second != text) key = true;
      // The name of the node that shows it (or of the item that holds it),
      // not a text of the strings: a code name put on the screen.
      const GameObject* node = drawn.label->gameObject();
      const Transform* holder = node->transform()->parent();
      if (!text.empty() && !englishTexts.contains(text) &&
          (text == node->name() || (holder && text == holder->gameObject()->name())))
        key = true;
      for (const std::string& word : Words(text))
        if (RunTogether(word, realWords)) key = true;
      for (const std::string& answer : keys->shownForMissing)
        if (!answer.empty() && ToUpper(text, "").find(ToUpper(answer, "")) != std::string::npos) key = true;
      if (key) found.keys.push_back(where + label);
      if (!drawn.fits)
        found.fit.push_back(where + label + " in its box " + Box(drawn.box) + ", drawn at " + Box(ink));
      else if ((ink.xMin() < -1 || ink.yMin() < -1 || ink.xMax() > width + 1 || ink.yMax() > height + 1) &&
               !drawn.label->gameObject()->GetComponentInParent<ScrollRect>())
        // What a scroll area holds runs past the screen by design (the card
        // strips): the player scrolls it into view.
        found.fit.push_back(where + label + " off the screen at " + Box(ink));
    }
    for (std::size_t i = 0; i < mine.size(); ++i)
      for (std::size_t j = i + 1; j < mine.size(); ++j) {
        if (Overlap(Bounds(mine[i]->ink), Bounds(mine[j]->ink)) <= 0) continue;
        float shared = 0;
        for (const Rect& a : mine[i]->ink)
          for (const Rect& b : mine[j]->ink) shared += Overlap(a, b);
        // Antialiased edges of neighbours touch; glyphs over glyphs do not.
        if (shared < 12.0f) continue;
        // A marker that follows a jet across the screen passes over what the
        // jet passes over; its own texts still must not run together.
        const Transform* markerA = FollowingMarker(mine[i]->label->gameObject());
        const Transform* markerB = FollowingMarker(mine[j]->label->gameObject());
        if ((markerA || markerB) && markerA != markerB) continue;
        found.overlap.push_back(where + Path(mine[i]->label->gameObject()) + " \"" + RichText::Strip(mine[i]->label->text()) +
                                "\" and " + Path(mine[j]->label->gameObject()) + " \"" +
                                RichText::Strip(mine[j]->label->text()) + "\"");
      }
    if (kind == Shown::Popup) {
      // The generic popup's message, or any text of a popup of its own
      // besides its buttons' captions.
      bool message = false;
      auto* generic = top.View() ? top.View()->GetComponent<GenericPopupView>() : nullptr;
      for (const draw::DrawnLabel* drawn : mine) {
        if (Trim(RichText::Strip(drawn->label->text())).empty()) continue;
        if (generic ? drawn->label == generic->messageText.Get()
                    : drawn->label->gameObject()->GetComponentInParent<Selectable>() == nullptr)
          message = true;
      }
      if (!message) found.message.push_back(where + "no message shown");
    }
    for (const std::string& art : drawer->drawer().missingArt())
      if (artSeen.insert(art).second) found.art.push_back(where + art);
  }

  // Whether a picture drawn after `order` hides all of `ink`.
  bool Covered(const Rect& ink, int order) const {
    for (const draw::DrawnPanel& panel : drawer->drawer().drawnPanels())
      if (panel.order > order && panel.box.xMin() <= ink.xMin() + 1 && panel.box.yMin() <= ink.yMin() + 1 &&
          panel.box.xMax() >= ink.xMax() - 1 && panel.box.yMax() >= ink.yMax() - 1)
        return true;
    return false;
  }

  // Shows each case where the game opens it (as the root screen, or over the
  // screen it is opened from) and checks it.
  void Walk(const std::vector<ScreenCase>& cases) {
    SceneWireframe& wireframe = *app->gameInitializer()->wireframe();
    ViewControllerFactory& factory = *app->GetViewControllerFactory();
    for (const ScreenCase& screen : cases) {
      std::shared_ptr<ViewController> below;
      if (screen.opened != Opened::AsRoot) {
        below = std::dynamic_pointer_cast<ViewController>(screen.opened == Opened::OverHub
                                                              ? factory.CreateHangarViewController()
                                                              : screen.from());
        ASSERT_NE(below, nullptr) << screen.name;
        wireframe.PresentViewController(below);
        Frames(30);
        // What the screen below opens of its own (the rating popup) goes first.
        below->DismissPresentedViewController();
        Frames(2);
      }
      auto made = std::dynamic_pointer_cast<ViewController>(screen.make());
      if (!made || std::dynamic_pointer_cast<StandInViewController>(made)) {
        found.message.push_back(size + " " + screen.name + ": the factory made no screen");
        continue;
      }
      if (below)
        below->PresentViewController(made);
      else
        wireframe.PresentViewController(made);
      Frames(30);
      if (screen.prepare) {
        screen.prepare(*made);
        Frames(30);
      }
      if (screen.open) {
        screen.open(*made);
        Frames(30);
        ViewController* popup = screen.opens ? screen.opens(made.get()) : ShownGenericPopup(made.get());
        if (!popup) {
          found.message.push_back(size + " " + screen.name + ": the screen opened no popup");
        } else {
          Check(screen.name, screen.shown, *popup);
        }
      } else {
        Check(screen.name, screen.shown, *made);
      }
      if (screen.after) screen.after();
      if (!below) continue;
      below->DismissPresentedViewController();
      Frames(30);
      Canvas* belowCanvas = below->View() ? below->View()->gameObject()->GetComponent<Canvas>() : nullptr;
      if (belowCanvas && !belowCanvas->enabled())
        found.through.push_back(size + " " + screen.name + ": leaves the screen below hidden once closed");
    }
  }

  // The opening's chest entered, waited for its rewards and opened; the
  // first prize shown.
  void RevealFirstPrize(LootboxOpeningViewController& screen) {
    LootboxOpeningView* view = screen.TView();
    const bool revealed = Pump([view] {
      LootboxRewardCeremony* prizes = view ? view->RewardCeremony() : nullptr;
      return prizes && prizes->CeremonyStarted && !prizes->timelineBase->IsPlaying();
    });
    if (!revealed) found.message.push_back(size + " LootboxOpening: the first prize was never shown");
    Frames(60);
  }

  // Whatever was found, also when the walk stopped half way.
  void TearDown() override {
    Report("texts that are keys", found.keys);
    Report("pictures drawn without art", found.art);
    Report("labels that do not fit", found.fit);
    Report("texts over texts", found.overlap);
    Report("popups without a message or screens not made", found.message);
    Report("texts of the screen below shown through", found.through);
    Report("stages without the player's aircraft", found.stage);
    LocalizedScreensTest::TearDown();
  }
  static void Report(const char* rule, const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    std::string all;
    for (const std::string& line : lines) all += "\n  " + line;
    ADD_FAILURE() << lines.size() << " " << rule << ":" << all;
  }

  // The English texts, and the words they and the data set's texts hold.
  void LearnRealTexts(const LocalizationTable& english, const OrderedJson& dataSet) {
    for (const auto& [key, value] : english) {
      englishTexts.insert(value);
      for (const std::string& word : Words(RichText::Strip(value))) realWords.insert(word);
    }
    std::function<void(const OrderedJson&)> visit = [&](const OrderedJson& node) {
      if (node.is_string()) {
        for (const std::string& word : Words(node.get<std::string>())) realWords.insert(word);
      } else if (node.is_structured()) {
        for (const auto& child : node) visit(child);
      }
    };
    visit(dataSet);
  }

  // Draws and checks `screen` at each size; the last size stays set.
  void AtBothSizes(const std::string& name, ViewController& screen, Shown kind = Shown::FullScreen) {
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{1280, 720}, {800, 480}}) {
      size = std::to_string(width) + "x" + std::to_string(height);
      drawer->Resize(width, height);
      Screen::SetResolution(width, height);
      Canvas::ForceUpdateCanvases();
      Frames(2);
      Check(name, kind, screen);
    }
  }

  // The client booted on the local stand-ins with the packaged strings, and
  // the data set's texts learnt.
  bool Boot() {
    drawer = draw::OffscreenDrawer::Create(1280, 720);
    if (!drawer) return false;
    drawer->drawer().RecordLabels(true);
    SceneManager::LoadScene("Boot");
    LocalizationService::Install(keys);
    return true;
  }

  std::unique_ptr<draw::OffscreenDrawer> drawer;
  // The labels of every screen count as the checked screen's own (a scene's
  // screens drawn together, as the tutorial's).
  bool allOwn = false;
  std::set<std::string, std::less<>> englishTexts, realWords;
  std::shared_ptr<MissingKeys> keys = std::make_shared<MissingKeys>();
  std::string size;
  Findings found;
  std::set<std::string> artSeen;
};

TEST_F(EveryScreenTest, EveryScreenShowsWordsThatFitOneScreenAtATimeAtBothSizes) {
  if (!Boot()) GTEST_SKIP() << "no offscreen GL context";
  ASSERT_TRUE(Pump([this] {
    GameInitializer* session = app->gameInitializer();
    return session && session->State() == SessionState::Running;
  }));
  ASSERT_TRUE(Pump([] { return !LocalizationManager::Instance()->GetCurrentLanguageStrings()->empty(); }));
  Frames(10);
  keys->missing.clear();
  keys->shownForMissing.clear();

  ViewControllerFactory& factory = *app->GetViewControllerFactory();
  SceneWireframe& wireframe = *app->gameInitializer()->wireframe();
  // The store's prices come from the platform's store, as an online session
  // asks them (the desktop has none: its answer comes a frame later).
  if (!Iap::Initialized()) Iap::Initialize();
  // The model slot of the player's aircraft, whose model the hangar's stage shows.
  std::string ownPrefab;
  // The configuration a login brings: the project's data set, so that the
  // screens show its ranks, products and chests.
  {
    std::ifstream file(CORVANTIS_DATA_SET);
    const OrderedJson document = OrderedJson::parse(file, nullptr, false);
    ASSERT_TRUE(document.is_object());
    ASSERT_NE(factory.configCollection(), nullptr);
    RemoteConfigLoader::LoadConfigs(factory.configCollection()->RemoteConfigurables(), document);
    LearnRealTexts(*LocalizationManager::Instance()->GetCurrentLanguageStrings(), document);
    ownPrefab = document["Aircrafts"]["aircraft_a"].value("PrefabIdentifier", "");
    ASSERT_FALSE(ownPrefab.empty());
  }
  // A player as the backend makes one: the first aircraft of the data set
  // chosen, a name and a flag, a full tank.
  const MetagameCacheCollection& caches = factory.cacheCollection();
  auto aircrafts = std::dynamic_pointer_cast<InMemoryAircraftsCache>(caches.Aircrafts);
  auto player = std::dynamic_pointer_cast<InMemoryPlayerCache>(caches.Player);
  auto energy = std::dynamic_pointer_cast<InMemoryEnergyCache>(caches.Energy);
  auto consumables = std::dynamic_pointer_cast<InMemoryConsumablesCache>(caches.Consumables);
  auto clan = std::dynamic_pointer_cast<InMemoryClanCache>(caches.Clan);
  auto deliveries = std::dynamic_pointer_cast<InMemoryPendingDeliveriesCache>(caches.PendingDeliveries);
  ASSERT_TRUE(aircrafts && player && energy && consumables && clan && deliveries) << "the local stand-ins' caches";
  aircrafts->Update([](AircraftsValues& v) {
    v.Owned = {MetagameAircraft{.Id = "owned-1", .AircraftId = "aircraft_a", .Selected = true}};
  });
  // Its flag too: with none the top bar draws a random one on every screen.
  player->Update([](PlayerValues& v) {
    v.Name = "Maverick";
    v.CountryCode = "US";
  });
  const auto fillTank = [energy](int charges) {
    energy->Update([charges](EnergyValues& v) {
      v.MaxCharges = 5;
      v.Charges = charges;
    });
  };
  fillTank(5);
  // A member of a clan of four, for the CLAN entry of a member; its
  // commander (role 3) for a member's action list.
  const auto joinClan = [clan, player](std::int32_t role = 1) {
    const std::string self = player->PlayerId().empty() ? "local-player" : player->PlayerId();
    clan->Update([&self, role](ClanValues& v) {
      MetagameClan own;
      own.Id = "clan-1";
      own.Name = "Northern Lights Wing";
      own.Description = "We fly at dawn.";
      own.Tag = "[NLW]";
      own.Language = "en";
      own.CreatedAt = AppDateTime::UtcNow().AddDays(-40.0);
      own.MembershipCount = 4;
      own.MembersScore = 7500;
      own.Badge = {"badge_shape_shield", "40BEFF", "badge_symbol_wings"};
      own.Score = 120;
      own.League = "bronze";
      own.Members = {{self, "Maverick", "US", 1200, role, {}}, {"p-2", "Goose", "GB", 900, 1, {}},
                     {"p-3", "Iceman", "DE", 3300, 0, {}}, {"p-4", "Viper", "FR", 2100, 2, {}}};
      v.ClanId = own.Id;
      v.Tag = own.Tag;
      v.PlayerClan = own;
    });
  };
  const auto leaveClan = [clan] { clan->Update([](ClanValues& v) { v = {}; }); };
  MetagameClan otherClan;
  otherClan.Id = "clan-2";
  otherClan.Name = "Desert Falcons";
  otherClan.Description = "Open to every pilot of rank Lieutenant and above.";
  otherClan.Tag = "[DSF]";
  otherClan.Language = "en";
  otherClan.AutoJoin = true;
  otherClan.CreatedAt = AppDateTime::UtcNow().AddDays(-200.0);
  otherClan.MembershipCount = 1;
  otherClan.MembersScore = 800;
  otherClan.Badge = {"badge_shape_round", "FF6555", "badge_symbol_bolt"};
  otherClan.Members = {{"p-9", "Sandstorm", "EG", 800, 1, {}}};
  otherClan.League = "bronze";
  // The longest of the texts of these keys, as a screen would show one.
  const auto longest = [](std::initializer_list<const char*> names) {
    std::string text;
    for (const char* key : names) {
      std::string candidate = LocalizationService::Localize(key);
      if (candidate.size() > text.size()) text = std::move(candidate);
    }
    return text;
  };
  // The button's press through the event system; a finding when it cannot be pressed.
  const auto press = [this](const std::string& what, Component* button) {
    if (!button || !UiDriver::Click(button->gameObject()))
      found.message.push_back(size + " " + what + ": could not be pressed");
  };
  // The first card of a strip of cards, pressed.
  const auto pressFirstCard = [this](const std::string& what, ScrollViewSelection* strip) {
    Transform* content = strip ? strip->transform()->Find("Content") : nullptr;
    Transform* button = content && content->childCount() > 0 ? content->GetChild(0)->Find("Button") : nullptr;
    if (!button || !UiDriver::Click(button->gameObject()))
      found.message.push_back(size + " " + what + ": no card to choose");
  };
  using Make = std::function<ViewControllerPtr()>;
  using Prepare = std::function<void(ViewController&)>;
  const auto as = [](const char* name, Shown shown, Opened opened, Make make, Make from = {}, Prepare prepare = {}) {
    return ScreenCase{name, shown, opened, std::move(make), std::move(from), std::move(prepare)};
  };
  // Ranks as the data set has them: a major rank and one that unlocks a tier.
  static const Rank cadet{.Id = "rank_1", .Name = "Cadet", .Abbreviation = "cdt", .GradeNumber = 1, .Major = true};
  static const Rank lieutenant{.Id = "rank_4", .Name = "Lieutenant", .Abbreviation = "lt", .GradeNumber = 1,
                               .XpNeeded = 4000, .Major = true, .TierUnlock = 2};
  const auto popup = [](auto make) -> Make { return [make] { return std::dynamic_pointer_cast<IViewController>(make()); }; };
  const Make battle = [&] { return factory.CreateBattleViewController(); };
  // The player's own profile, as the top bar opens it: filled from the caches.
  const Make profile = [&] { return factory.CreatePlayerProfileViewController(player->PlayerId()); };
  const Make leaderboard = [&] { return factory.CreateLeaderboardViewController(LeaderboardType::League); };
  const Make joinClanScreen = [&] { return factory.CreateJoinClanViewController(); };
  // The day's quests as the backend deals them from the data set: one under
  // way, one done and not claimed, one not begun; a chest half earned.
  auto quests = std::dynamic_pointer_cast<InMemoryQuestsCache>(caches.Quests);
  ASSERT_TRUE(quests) << "the local stand-ins' quests cache";
  const auto dailyQuests = [quests] {
    quests->Update([](QuestsValues& v) {
      const DateTime end = AppDateTime::UtcNow().AddDays(0.4);
      const auto quest = [end](const char* id, const char* templateId, const char* difficulty, std::int32_t score,
                               std::int32_t goal, std::int64_t soft, std::int64_t hard) {
        MetagameQuest q;
        q.Id = id;
        q.TemplateId = templateId;
        q.Score = score;
        q.TargetScore = goal;
        q.Difficulty = difficulty;
        q.ExpiresAt = end;
        q.Rewards.Currency = RewardCurrency{.Hard = hard, .Soft = soft};
        q.Parameters = {{"goal", std::to_string(goal)}};
        return q;
      };
      v.quests = {quest("q-1", "win_matches", "easy", 1, 3, 100, 0),
                  quest("q-2", "destroy_jets", "medium", 10, 10, 200, 0),
                  quest("q-3", "sink_ships", "hard", 0, 2, 300, 2)};
      v.RefreshesAt = end;
      v.QuestPoints = 2;
    });
  };
  const auto noQuests = [quests] { quests->Update([](QuestsValues& v) { v = {}; }); };
  // The clan wars screen as a member opens it: the next war counted down,
  // or a war under way against another clan.
  auto wars = std::dynamic_pointer_cast<InMemoryClanWarsCache>(caches.ClanWars);
  ASSERT_TRUE(wars) << "the local stand-ins' clan wars cache";
  const auto nextWar = [wars] {
    wars->Update([](ClanWarsValues& v) {
      v = {};
      v.NextEventDate = AppDateTime::UtcNow().AddDays(2.5);
    });
  };
  const auto warUnderWay = [wars] {
    wars->Update([](ClanWarsValues& v) {
      v = {};
      v.Status = ClanWarStatus::Ongoing;
      v.EndDate = AppDateTime::UtcNow().AddDays(1.25);
      v.Score = 5400;
      v.OpponentScore = 3900;
      v.OpponentId = "clan-2";
      v.OpponentName = "Desert Falcons";
      v.OpponentTag = "DSF";
      v.OpponentHonor = 95;
      v.OpponentMembers = 6;
      v.OpponentBadge = {"badge_shape_round", "FF6555", "badge_symbol_bolt"};
      v.RewardLevel = &LootboxQuality::Silver;
      v.StartingHonor = 100;
      v.Contributions = {{"p-3", "clan-1", "Iceman", 2600}, {"p-9", "clan-2", "Sandstorm", 2200},
                         {"local-player", "clan-1", "Maverick", 1700}, {"p-2", "clan-1", "Goose", 1100},
                         {"p-10", "clan-2", "Mirage", 1000}, {"p-11", "clan-2", "Dune", 700}};
    });
  };
  const auto warWon = [wars, warUnderWay] {
    warUnderWay();
    wars->Update([](ClanWarsValues& v) {
      v.Status = ClanWarStatus::Victory;
      v.EndDate = AppDateTime::UtcNow().AddDays(-0.5);
      v.RewardCount = 2;
    });
  };
  const auto endWar = [wars, leaveClan] {
    wars->Update([](ClanWarsValues& v) { v = {}; });
    leaveClan();
  };
  const Make clanWarsOngoing = [&] {
    joinClan();
    warUnderWay();
    return factory.CreateClanWarsViewController();
  };
  const Make clanWars = [&] {
    joinClan();
    nextWar();
    return factory.CreateClanWarsViewController();
  };
  const Make lootboxes = [&] { return factory.CreateLootboxInventoryViewController(); };
  const std::string longName = "Hawkeye Interceptor Mk II Limited Edition";
  // A gold chest's opening with what a chest holds: missiles, diamonds, coins.
  const Make opening = [&]() -> ViewControllerPtr {
    auto* model = Templates::Get<LootboxModel>(HangarScene::BoxModelName(LootboxQuality::Gold));
    auto screen = std::dynamic_pointer_cast<LootboxOpeningViewController>(factory.CreateLootboxOpeningViewController(model));
    if (!screen) return nullptr;
    protos::Rewards rewards;
    (*rewards.mutable_consumables())["missile_fast"] = 2;
    rewards.set_hard(50);
    rewards.set_soft(1200);
    screen->SetupWithRewards(rewards);
    return screen;
  };
  const auto F = Shown::FullScreen, P = Shown::Popup, O = Shown::Overlay;
  const auto Root = Opened::AsRoot, Hub = Opened::OverHub, From = Opened::OverFrom;
  const std::vector<ScreenCase> cases{
      // The hub's entries replace it.
      as("Battle", F, Root, battle),
      as("Store", F, Root, [&] { return factory.CreateStoreViewController(); }),
      as("AircraftStore", F, Root, [&] { return factory.CreateAircraftStoreViewController(); }, {},
         [&](ViewController&) { ExpectStageHolds("AircraftStore", ownPrefab); }),
      as("UpgradeStore", F, Root, [&] { return factory.CreateUpgradeStoreViewController(); }),
      as("LootboxInventory", F, Root, lootboxes),
      // The data set's decals and paint jobs, one card of each chosen.
      as("Customization", F, Root, [&] { return factory.CreateCustomizationViewController(); }, {},
         [&](ViewController& screen) {
           pressFirstCard("Customization", dynamic_cast<CustomizationViewController&>(screen).TView()->decalScrollView.Get());
           Frames(10);
           ExpectStageHolds("Customization", ownPrefab);
         }),
      as("CustomizationPaintJobs", F, Root, [&] { return factory.CreateCustomizationViewController(); }, {},
         [&](ViewController& screen) {
           CustomizationView* view = dynamic_cast<CustomizationViewController&>(screen).TView();
           press("CustomizationPaintJobs", view->paintJobsTab.Get());
           Frames(10);
           pressFirstCard("CustomizationPaintJobs", view->paintJobsScrollView.Get());
         }),
      // The CLAN entry of a member: the info tab, then the wars tab.
      ScreenCase{.name = "PlayerClan", .shown = F, .opened = Root,
                 .make = [&] { joinClan(); return factory.CreatePlayerClanViewController(); },
                 .after = leaveClan},
      ScreenCase{.name = "PlayerClanWars", .shown = F, .opened = Root,
                 .make = [&] { joinClan(); return factory.CreatePlayerClanViewController(); },
                 .prepare = [&](ViewController& screen) {
                   press("PlayerClanWars", dynamic_cast<PlayerClanViewController&>(screen).TView()->warsTab.Get());
                 },
                 .after = leaveClan},
      ScreenCase{.name = "PlayerClanSearch", .shown = F, .opened = Root,
                 .make = [&] { joinClan(); return factory.CreatePlayerClanViewController(); },
                 .prepare = [&](ViewController& screen) {
                   press("PlayerClanSearch", dynamic_cast<PlayerClanViewController&>(screen).TView()->searchTab.Get());
                 },
                 .after = leaveClan},
      // Another clan, as the search opens it.
      as("OtherClan", F, Root, [&] { return factory.CreateClanViewController(&otherClan); }),
      ScreenCase{.name = "Quests", .shown = F, .opened = Root,
                 .make = [&] {
                   dailyQuests();
                   return factory.CreateQuestsViewController();
                 },
                 .after = noQuests},
      as("JoinClan", F, Root, joinClanScreen),
      ScreenCase{.name = "ClanWars", .shown = F, .opened = Root, .make = clanWars, .after = endWar},
      ScreenCase{.name = "ClanWarsOngoing", .shown = F, .opened = Root, .make = clanWarsOngoing, .after = endWar},
      ScreenCase{.name = "ClanWarsVictory", .shown = F, .opened = Root,
                 .make = [&] {
                   joinClan();
                   warWon();
                   return factory.CreateClanWarsViewController();
                 },
                 .after = endWar},
      // The top bar's entries go over the hub.
      as("PlayerProfile", F, Hub, profile),
      as("PlayerProfileCollection", F, Hub, profile, {},
         [&](ViewController& screen) {
           auto* view = dynamic_cast<TopBarViewControllerImplementation<PlayerProfileView>&>(screen).TView();
           press("PlayerProfileCollection", view->collectionTab ? view->collectionTab->button.Get() : nullptr);
         }),
      as("Settings", F, Hub, [&] { return factory.CreateSettingsViewController(); }),
      as("SettingsGraphics", F, Hub, [&] { return factory.CreateSettingsViewController(); }, {},
         [&](ViewController& screen) {
           SettingsView* view = dynamic_cast<SettingsViewController&>(screen).TView();
           press("SettingsGraphics", view->graphicsTab ? view->graphicsTab->button.Get() : nullptr);
         }),
      as("SettingsControls", F, Hub, [&] { return factory.CreateSettingsViewController(); }, {},
         [&](ViewController& screen) {
           SettingsView* view = dynamic_cast<SettingsViewController&>(screen).TView();
           press("SettingsControls", view->controlsTab ? view->controlsTab->button.Get() : nullptr);
         }),
      as("RegionalLeaderboard", F, Hub, leaderboard, {},
         [&](ViewController& screen) {
           auto* view = dynamic_cast<TopBarViewControllerImplementation<LeaderboardView>&>(screen).TView();
           press("RegionalLeaderboard", view->regionalTab ? view->regionalTab->button.Get() : nullptr);
         }),
      as("StoreOverHub", F, Hub, [&] { return factory.CreateStoreViewController(); }),
      as("GlobalLeaderboard", F, Hub, [&] { return factory.CreateLeaderboardViewController(LeaderboardType::Global); }),
      as("LeagueLeaderboard", F, Hub, leaderboard),
      as("Ranks", F, Hub, [&] { return factory.CreateRanksViewController(); }),
      as("ChangeFlag", P, Hub, [&] { return factory.CreateChangeFlagViewController(); }),
      as("FuelDetails", P, Hub, [&] { return factory.CreateFuelDetailsViewController(); }),
      as("LeagueChange", P, Hub, [&] { return factory.CreateLeagueChangeViewController(); }),
      as("Rating", P, Hub, popup([&] { return factory.CreateRatingViewController(); })),
      as("RankUp", P, Hub, popup([&] { return factory.CreateRankUpViewController(); }), {},
         [](ViewController& popup) { dynamic_cast<RankUpViewController&>(popup).Show(cadet, lieutenant); }),
      // What the entries open over themselves.
      as("Matchmaking", P, From, [&] { return factory.CreateMatchmakingViewController(); }, battle),
      as("Inventory", F, From, [&] { return factory.CreateInventoryViewController(); }, battle),
      as("ChangeName", P, From, [&] { return factory.CreateChangeNameViewController(); }, profile),
      as("LeagueProgression", P, From, [&] { return factory.CreateLeagueProgressionViewController(); }, leaderboard),
      as("SearchClan", F, From, [&] { return factory.CreateSearchClanViewController(); }, joinClanScreen),
      as("CreateClan", F, From, [&] { return factory.CreateCreateClanViewController(); }, joinClanScreen),
      // Its button is in the running war's area.
      ScreenCase{.name = "ClanWarsRewards", .shown = P, .opened = From,
                 .make = [&] { return factory.CreateClanWarsRewardsViewController(); },
                 .from = clanWarsOngoing, .after = endWar},
      as("LootboxToBuy", P, From, [&] { return factory.CreateLootboxPopupViewController(); }, lootboxes,
         [](ViewController& popup) {
           dynamic_cast<LootboxPopupViewController&>(popup).SetupPurchase(LootboxQuality::Silver);
         }),
      as("LootboxLocked", P, From, [&] { return factory.CreateLootboxPopupViewController(); }, lootboxes,
         [](ViewController& popup) {
           dynamic_cast<LootboxPopupViewController&>(popup).Setup(MetagameLootbox{"box-1", &LootboxQuality::Gold});
         }),
      // The chest's opening over the inventory: its first prize, then the summary.
      as("LootboxOpening", F, From, [&] { return opening(); }, lootboxes,
         [&](ViewController& screen) { RevealFirstPrize(dynamic_cast<LootboxOpeningViewController&>(screen)); }),
      as("LootboxOpeningSummary", F, From, [&] { return opening(); }, lootboxes,
         [&](ViewController& screen) {
           auto& ceremony = dynamic_cast<LootboxOpeningViewController&>(screen);
           RevealFirstPrize(ceremony);
           for (int tap = 0; tap < 12 && ceremony.PendingSteps() > 0; ++tap) {
             ceremony.HandleScreenTap();
             Frames(90);
           }
           // The summary's tiles popped in.
           Frames(180);
         }),
      // The system popups, each with its longest message.
      as("NetworkFail", P, Hub, popup([&] { return factory.CreateNetworkFailPopup([] {}); })),
      as("Disconnected", P, Hub, popup([&] { return factory.CreateDisconnectedPopup([] {}); })),
      as("DisconnectedFromMatch", P, Hub, popup([&] { return factory.CreateDisconnectedFromMatchPopup([] {}); })),
      as("Maintenance", P, Hub, popup([&] { return factory.CreateMaintenancePopup([] {}); })),
      as("ForceUpdate", P, Hub, popup([&] { return factory.CreateForceUpdatePopup([] {}); })),
      as("ServerError", P, Hub, popup([&] { return factory.CreateServerErrorPopup([] {}); })),
      as("ConfirmPurchase", P, Hub,
         popup([&] { return factory.CreateConfirmPurchasePopup(longName, "hard", 1250000, [] {}, [] {}); })),
      as("NotEnoughSoft", P, Hub,
         popup([&] { return factory.CreateNotEnoughCurrencyPopup("soft", 1250000, [] {}, [] {}); })),
      as("NotEnoughHard", P, Hub,
         popup([&] { return factory.CreateNotEnoughCurrencyPopup("hard", 1250000, [] {}, [] {}); })),
      as("ConfirmLeaveClan", P, Hub,
         popup([&] { return factory.CreateConfirmLeaveClanPopup("Northern Lights Wing", [] {}, [] {}); })),
      as("ConfirmKickMember", P, Hub,
         popup([&] { return factory.CreateConfirmKickMemberPopup("Maximilian_Longname", [] {}, [] {}); })),
      as("PurchaseResult", P, Hub,
         popup([&] { return factory.CreatePurchaseResultPopup(longest({"purchaseFailed", "freeItemClaimError"})); })),
      // The popups the screens open of their own, each through the screen's call.
      ScreenCase{.name = "NotEnoughFuel", .shown = P, .opened = Root,
                 .make = [&] { fillTank(0); return battle(); },
                 .open = [&](ViewController& screen) {
                   BattleView* view = dynamic_cast<BattleViewController&>(screen).TView();
                   if (!view->startButton->gameObject()->activeInHierarchy()) press("NotEnoughFuel", view->onlineButton.Get());
                   Frames(30);
                   press("NotEnoughFuel", view->startButton.Get());
                 },
                 .after = [&] { fillTank(5); }},
      ScreenCase{.name = "EquipReminder", .shown = P, .opened = Root,
                 .make = [&] {
                   // Missiles in the inventory the loadout lacks, and no reminder today
                   // yet. The battle screen reads the loadouts of the metagame's own
                   // cache, which the local stand-ins do not have: one for this case.
                   auto owned = std::make_shared<MetagameConsumablesCache>();
                   owned->Add(MetagameConsumable("missile_fast", 3));
                   owned->Add(MetagameConsumable("heal_small", 2));
                   MetagameCacheCollection withMissiles = factory.cacheCollection();
                   withMissiles.Consumables = owned;
                   factory.Inject(factory.client(), factory.wireframe(), withMissiles, factory.requestorCollection(),
                                  factory.configCollection(), factory.chatClient());
                   EnvPlayerPrefs::SetLastConsumablesReminderTimestamp(0);
                   return battle();
                 },
                 .open = [&](ViewController& screen) {
                   BattleView* view = dynamic_cast<BattleViewController&>(screen).TView();
                   if (!view->startButton->gameObject()->activeInHierarchy()) press("EquipReminder", view->onlineButton.Get());
                   Frames(30);
                   press("EquipReminder", view->startButton.Get());
                 },
                 .after = [&] {
                   MetagameCacheCollection standIns = factory.cacheCollection();
                   standIns.Consumables = consumables;
                   factory.Inject(factory.client(), factory.wireframe(), standIns, factory.requestorCollection(),
                                  factory.configCollection(), factory.chatClient());
                 }},
      ScreenCase{.name = "FuelPurchaseFailed", .shown = P, .opened = Hub,
                 .make = [&] { return factory.CreateFuelDetailsViewController(); },
                 .open = [&](ViewController& screen) {
                   dynamic_cast<FuelDetailsViewController&>(screen).ShowMetagamePurchaseErrorPopup(
                       longest({"notEnoughDiamonds", "unexpectedErrorMessage"}));
                 }},
      ScreenCase{.name = "ChangeNameConfirmation", .shown = P, .opened = From,
                 .make = [&] { return factory.CreateChangeNameViewController(); }, .from = profile,
                 .open = [&](ViewController& screen) {
                   dynamic_cast<ChangeNameViewController&>(screen).ShowConfirmationPopup("Maverick", "Maximilian_Longname",
                                                                                        [] {});
                 }},
      ScreenCase{.name = "SettingsAccountSync", .shown = P, .opened = Hub,
                 .make = [&] { return factory.CreateSettingsViewController(); },
                 .open = [&](ViewController& screen) {
                   dynamic_cast<SettingsViewController&>(screen).ShowDataSyncConfirmation({}, ProviderType::GooglePlay);
                 }},
      ScreenCase{.name = "SettingsAccountSyncError", .shown = P, .opened = Hub,
                 .make = [&] { return factory.CreateSettingsViewController(); },
                 .open = [&](ViewController& screen) {
                   const std::array<FormatArg, 1> args{FormatArg("no credentials store in this session")};
                   dynamic_cast<SettingsViewController&>(screen).ShowAccountSyncError(LocalizationService::Localize(
                       "errorAccountSyncRecoveryMessage", LocalizationPreprocess::None, args));
                 }},
      ScreenCase{.name = "UpgradeInProgress", .shown = P, .opened = Root,
                 .make = [&] {
                   deliveries->CreateDelivery("aircraft_a:Cockpit:2", ItemType::AircraftUpgrade, 600);
                   return factory.CreateUpgradeStoreViewController();
                 },
                 .open = [&](ViewController& screen) {
                   dynamic_cast<UpgradeStoreViewController&>(screen).HandleOnUpgrade("aircraft_a:Fuselage:2");
                 },
                 .after = [&] { deliveries->RemovePendingDelivery("aircraft_a:Cockpit:2"); }},
      ScreenCase{.name = "CustomizationNoFreeSlot", .shown = P, .opened = Root,
                 .make = [&] { return factory.CreateCustomizationViewController(); },
                 .open = [&](ViewController& screen) {
                   dynamic_cast<CustomizationViewController&>(screen).ShowSelectionNotAllowedErrorPopup();
                 }},
      ScreenCase{.name = "CreateClanFailed", .shown = P, .opened = From,
                 .make = [&] { return factory.CreateCreateClanViewController(); }, .from = joinClanScreen,
                 .open = [&](ViewController& screen) {
                   dynamic_cast<CreateClanViewController&>(screen).ShowErrorPopup(
                       longest({"notEnoughDiamonds", "createClanErrorNotEnoughRank", "createClanErrorBlankName",
                                "createClanErrorBlankTag", "unexpectedErrorMessage"}));
                 }},
      // The form's language list and its badge editor, through its own buttons' calls.
      ScreenCase{.name = "CreateClanLanguage", .shown = P, .opened = From,
                 .make = [&] { return factory.CreateCreateClanViewController(); }, .from = joinClanScreen,
                 .open = [](ViewController& screen) {
                   dynamic_cast<CreateClanViewController&>(screen).HandleSelectLanguage();
                 },
                 .opens = [](ViewController* root) -> ViewController* {
                   return FindShown<ButtonOptionPopupViewController>(root);
                 }},
      ScreenCase{.name = "ClanBadgeEditor", .shown = P, .opened = From,
                 .make = [&] { return factory.CreateCreateClanViewController(); }, .from = joinClanScreen,
                 .open = [](ViewController& screen) { dynamic_cast<CreateClanViewController&>(screen).HandleEditBadge(); },
                 .opens = [](ViewController* root) -> ViewController* {
                   return FindShown<ClanBadgeViewController>(root);
                 }},
      // A member's action list, as its commander meets it: the advisor's row
      // pressed shows their name over the profile, promote, demote and kick.
      ScreenCase{.name = "ClanMemberActions", .shown = P, .opened = Root,
                 .make = [&] { joinClan(3); return factory.CreatePlayerClanViewController(); },
                 .open = [&](ViewController& screen) {
                   AttachableClanInfoViewController* tab = InfoTab(screen);
                   ClanMemberItemView* goose = nullptr;
                   for (const Ref<ClanMemberItemView>& row : tab ? tab->TView()->MemberRows()
                                                                 : std::vector<Ref<ClanMemberItemView>>{})
                     if (row && row->PlayerId() == "p-2") goose = row.Get();
                   press("ClanMemberActions", goose ? goose->profileButton.Get() : nullptr);
                 },
                 .after = leaveClan,
                 .opens = [&](ViewController* root) -> ViewController* {
                   auto* actions = FindShown<ButtonOptionPopupViewController>(root);
                   ButtonOptionPopupView* view = actions ? actions->TView() : nullptr;
                   if (view) {
                     std::vector<std::string> titles;
                     for (const auto& item : view->OptionItems())
                       if (item && item->gameObject()->activeSelf()) titles.push_back(item->Title());
                     const std::array<FormatArg, 1> promoted{FormatArg(LocalizationService::Localize("clanRoleViceCommander"))};
                     const std::array<FormatArg, 1> demoted{FormatArg(LocalizationService::Localize("clanRoleMember"))};
                     const std::vector<std::string> expected{
                         LocalizationService::Localize("checkPlayerProfile"),
                         LocalizationService::Localize("promoteClanPlayer", LocalizationPreprocess::None, promoted),
                         LocalizationService::Localize("demoteClanPlayer", LocalizationPreprocess::None, demoted),
                         LocalizationService::Localize("banFromClan")};
                     if (view->titleText->text() != "Goose" || titles != expected)
                       found.message.push_back(size + " ClanMemberActions: \"" + view->titleText->text() + "\" with " +
                                               ::testing::PrintToString(titles));
                   }
                   return actions;
                 }},
      ScreenCase{.name = "ClanInfoError", .shown = P, .opened = Root,
                 .make = [&] { joinClan(); return factory.CreatePlayerClanViewController(); },
                 .open = [&](ViewController& screen) {
                   if (auto* tab = InfoTab(screen))
                     tab->ShowMetagameErrorPopup(LocalizationService::Localize("unexpectedErrorMessage"));
                 },
                 .after = leaveClan},
      ScreenCase{.name = "ClanWaitForApproval", .shown = P, .opened = Root,
                 .make = [&] { joinClan(); return factory.CreatePlayerClanViewController(); },
                 .open = [&](ViewController& screen) {
                   if (auto* tab = InfoTab(screen)) tab->ShowWaitForApprovalPopup();
                 },
                 .after = leaveClan},
      // The match's pieces the factory makes on their own.
      as("Ping", O, Hub, [&] { return factory.CreatePingViewController(); }),
      as("FullMap", O, Hub, [&] { return factory.CreateFullMapViewController(); }),
      as("ShipProgression", O, Hub, [&] { return factory.CreateShipProgressionViewController(); }),
  };

  for (const NotDrawn& skipped : kNotDrawn)
    for (const ScreenCase& drawn : cases)
      EXPECT_NE(drawn.name, skipped.screen) << "drawn, yet listed as not drawn: " << skipped.reason;

  // A new player's hub, as the guide opens it.
  size = "1280x720";
  {
    auto hub = std::dynamic_pointer_cast<ViewController>(wireframe.CurrentViewController());
    ASSERT_NE(hub, nullptr);
    Frames(30);
    Check("HubGuide", Shown::Popup, *hub);
  }
  ASSERT_NE(OnboardingController::Instance(), nullptr);
  OnboardingController::Instance()->ForceCompleteOnboarding();

  for (const auto& [width, height] : std::vector<std::pair<int, int>>{{1280, 720}, {800, 480}}) {
    size = std::to_string(width) + "x" + std::to_string(height);
    drawer->Resize(width, height);
    Screen::SetResolution(width, height);
    Canvas::ForceUpdateCanvases();
    // A hub of a player past the guide.
    wireframe.PresentViewController(std::dynamic_pointer_cast<ViewController>(factory.CreateHangarViewController()));
    Frames(30);
    auto hub = std::dynamic_pointer_cast<ViewController>(wireframe.CurrentViewController());
    ASSERT_NE(hub, nullptr);
    hub->DismissPresentedViewController();
    Frames(30);
    Check("Hub", Shown::FullScreen, *hub);
    ExpectStageHolds("Hub", ownPrefab);
    Walk(cases);

    // The top bar's chat over a hub; the local stand-ins' chat is not
    // connected, so it shows the panel that says so.
    wireframe.PresentViewController(std::dynamic_pointer_cast<ViewController>(factory.CreateHangarViewController()));
    Frames(30);
    if (auto shown = std::dynamic_pointer_cast<ViewController>(wireframe.CurrentViewController()))
      shown->DismissPresentedViewController();
    wireframe.PresentChatView();
    Frames(40);
    if (auto chat = std::dynamic_pointer_cast<ViewController>(wireframe.ChatViewController()))
      Check("Chat", Shown::Overlay, *chat);
    else
      found.message.push_back(size + " Chat: the factory made no screen");
    wireframe.DismissChat();
    Frames(10);
    // The loading screen as the wireframe shows it, with its message.
    if (auto loading = factory.CreateLoadingViewController()) {
      loading->PresentImplementation(false);
      loading->SetupProgressMessage("connectingToServers");
      Frames(30);
      if (auto* shown = dynamic_cast<ViewController*>(loading.get())) Check("Loading", Shown::Overlay, *shown);
      loading->DismissImplementation();
      loading->Destroy();
      Frames(10);
    } else {
      found.message.push_back(size + " Loading: the factory made no screen");
    }
  }

  // A practice match from the battle screen: its countdown, HUD, respawn
  // screen, end screen and an online win's rewards page, each at both sizes.
  MatchControllerClient* controller = nullptr;
  SceneManager::RegisterScene("MatchScene", [&](Scene& scene) {
    DeviceMatchSceneOptions options;
    options.computerPilotsOwnJet = true;
    options.config = R"({"Convoys": {"StartingEta": 3}})";
    controller = BuildDeviceMatchScene(scene, composition.matchData(), "p-1", options);
    // Long enough to draw the countdown (the clock of the start is the wall's).
    if (controller) controller->matchOfflineStartDelay = 2000;
  });
  const auto top = [&]() -> ViewController* {
    auto current = std::dynamic_pointer_cast<ViewController>(wireframe.CurrentViewController());
    ViewController* shown = current.get();
    while (shown && shown->PresentedViewController()) shown = shown->PresentedViewController();
    return shown;
  };
  drawer->Resize(1280, 720);
  Screen::SetResolution(1280, 720);
  wireframe.PresentViewController(std::dynamic_pointer_cast<ViewController>(factory.CreateHangarViewController()));
  Frames(30);
  auto* hub = dynamic_cast<HangarViewController*>(top());
  ASSERT_NE(hub, nullptr);
  ASSERT_TRUE(UiDriver::Click(hub->TView()->battleButton->gameObject()));
  ASSERT_TRUE(Pump([&] { return dynamic_cast<BattleViewController*>(top()) != nullptr; }));
  Frames(30);
  BattleView* battleView = dynamic_cast<BattleViewController*>(top())->TView();
  if (!battleView->attackButton->gameObject()->activeInHierarchy()) {
    ASSERT_TRUE(UiDriver::Click(battleView->offlineButton->gameObject()));
    Frames(30);
  }
  ASSERT_TRUE(UiDriver::Click(battleView->attackButton->gameObject()));
  MatchViewController* match = nullptr;
  ASSERT_TRUE(Pump([&] {
    match = dynamic_cast<MatchViewController*>(top());
    return match && controller && controller->playerJet && match->Timer() &&
           match->Timer()->gameObject()->activeInHierarchy();
  })) << "no countdown";
  AtBothSizes("MatchCountdown", *match);
  ASSERT_TRUE(Pump([&] {
    return match->TView()->hud->gameObject()->activeInHierarchy() && match->TView()->hud->alpha() > 0.99f;
  }));
  AtBothSizes("MatchHud", *match);
  // The HUD's options button pauses the practice match and shows its menu;
  // its resume button goes on.
  ASSERT_TRUE(UiDriver::Click(match->TView()->optionsButton->gameObject()));
  Frames(30);
  {
    auto* pause = dynamic_cast<GenericPopupViewController*>(ShownGenericPopup(match));
    ASSERT_NE(pause, nullptr) << "no pause menu";
    AtBothSizes("PauseMenu", *pause, Shown::Popup);
    ASSERT_TRUE(UiDriver::Click(pause->TView()->rightButtonComponent->gameObject()));
    Frames(30);
  }
  // The quit confirmation, and its "no".
  match->ShowQuitMatchConfirmationPopup();
  Frames(30);
  {
    auto* quit = dynamic_cast<GenericPopupViewController*>(ShownGenericPopup(match));
    ASSERT_NE(quit, nullptr) << "no quit confirmation";
    AtBothSizes("QuitConfirmation", *quit, Shown::Popup);
    ASSERT_TRUE(UiDriver::Click(quit->TView()->leftButtonComponent->gameObject()));
    Frames(30);
  }
  // The scoreboard, as the ship progression bar's press shows it, with its
  // column headers over the rows.
  ASSERT_NE(match->ScoreTable(), nullptr);
  // The bots may have shot the player down by now: the scoreboard is drawn
  // without the respawn screen over it (that one is drawn on its own below).
  if (RespawnView* shotDown = match->Respawn()) shotDown->Hide();
  match->ScoreTable()->Show();
  Frames(30);
  if (auto* scoreboard = FindShown<ScoreTableViewController>(match)) {
    AtBothSizes("Scoreboard", *scoreboard, Shown::Overlay);
    // Each side's columns are named over its rows.
    std::set<std::string> headers;
    for (const draw::DrawnLabel& drawn : drawer->drawer().drawnLabels())
      if (!drawn.ink.empty() && drawn.label->gameObject()->name().ends_with("Header"))
        headers.insert(Path(drawn.label->gameObject()));
    EXPECT_EQ(headers.size(), 10u) << "the scoreboard's column headers drawn: " << ::testing::PrintToString(headers);
  } else {
    ADD_FAILURE() << "no scoreboard";
  }
  if (Image* overlay = match->ScoreTable()->overlay.Get()) UiDriver::Click(overlay->gameObject());
  Frames(30);
  // Shot down by an enemy, as a player meets it: the match shows the respawn
  // screen and the scoreboard beside it.
  RespawnView* respawn = match->Respawn();
  ASSERT_NE(respawn, nullptr);
  if (!respawn->Shown()) {
    ASSERT_TRUE(controller->playerJet);
    auto* health = controller->playerJet->GetComponent<HealthComponent>();
    ASSERT_NE(health, nullptr);
    // Shot down before the scoreboard (its respawn screen hidden there): back
    // in the air first.
    ASSERT_TRUE(Pump([health] { return !health->IsDestroyed(); })) << "the own jet never came back";
    const auto team = [](JetSystemsController* jet) {
      auto* component = jet ? jet->GetComponent<TeamComponent>() : nullptr;
      return component ? component->team : Team::None;
    };
    DamageSource enemy;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(controller->remoteJets.size()) && enemy.jetIndex < 0; ++i)
      if (JetSystemsController* jet = controller->GetJet(i); jet && team(jet) != team(controller->playerJet.Get()))
        enemy.jetIndex = i;
    ASSERT_GE(enemy.jetIndex, 0) << "no enemy to be shot down by";
    enemy.damageType = DamageType::Missile;
    // The bots may have taken all but the last life by now; the last one ends
    // in no respawn screen.
    health->lives = std::max(health->lives, 2);
    health->Damage(enemy, health->MaxHealth() * 2.0f);
  }
  // The death's own moments come first; a loaded machine draws fewer frames in them.
  ASSERT_TRUE(Pump([respawn] { return respawn->Shown(); })) << "no respawn screen once shot down";
  Frames(10);
  AtBothSizes("Respawn", *match);
  respawn->Hide();
  if (ScoreTableView* table = match->ScoreTable()) table->HideRespawn();
  ASSERT_TRUE(Pump([&] {
    MatchEndView* end = match->MatchEnd();
    return end && end->continueButton.Get() && end->continueButton->gameObject()->activeInHierarchy();
  }));
  Frames(30);
  AtBothSizes("MatchEnd", *match);
  // What an online win's end screen is given (a practice match hides the rewards).
  MatchEndView* end = match->MatchEnd();
  ASSERT_NE(end->rewardsArea.Get(), nullptr);
  end->rewardsArea->SetActive(true);
  // With the data set's ranks and the player's league, as the match gives them.
  SpritePtr badge, division;
  if (const LeagueCollection* leagues = factory.catalogues().leagues) {
    if (const LeagueData* data = leagues->GetById("bronze")) badge = data->Sprite();
    division = leagues->GetDivisionSprite(1);
  }
  end->Setup(true, 0, 150, 3, 1200, 300, 0, &factory.configCollection()->rankData, badge, division);
  end->SetupReceivedLootbox(SpriteRegistry::Find("Lootboxes/Gold"), "Gold chest");
  end->ContinuePressed();
  Frames(60);
  AtBothSizes("MatchRewards", *match);
}

// The key check's word rules on the texts code has put on screens before
// ("DynamicRadar" and "NorthAmerica" as option labels, "BotBot5" as a
// target's tag) and on real words and names the strings hold.
TEST(KeyCheckTest, FlagsCodeWordsButNotTheWordsOfTheGamesTexts) {
  const std::set<std::string, std::less<>> real{"McKinley", "PvP"};
  const struct {
    const char* text;
    bool flagged;
  } cases[] = {
      {"DynamicRadar", true},  {"NorthAmerica", true}, {"Target BotBot5", true}, {"mainMenu", true},
      {"rankAbbreviation_cdt", true}, {"Kestrel", false},    {"HQ", false},          {"x3", false},
      {"Mount McKinley", false},      {"PvP battles", false}, {"2% Firepower", false}, {"OK", false},
  };
  for (const auto& c : cases) {
    bool flagged = LooksLikeKey(c.text);
    for (const std::string& word : Words(c.text)) flagged = flagged || RunTogether(word, real);
    EXPECT_EQ(flagged, c.flagged) << c.text;
  }
}

// The tutorial as a fresh install meets it, at both sizes: its first popup,
// its HUD with the objective, the speed warning, the skip button and its end
// screen.
TEST_F(EveryScreenTest, TheTutorialShowsWordsThatFitAtBothSizes) {
  EnvPlayerPrefs::SetFinishedOfflineTutorial(false);
  if (!Boot()) GTEST_SKIP() << "no offscreen GL context";
  TutorialViewController* tutorial = nullptr;
  OnboardingInfoViewController* popup = nullptr;
  ASSERT_TRUE(Pump([&] {
    GameInitializer* session = app->gameInitializer();
    auto current = session && session->wireframe() ? session->wireframe()->CurrentViewController() : nullptr;
    tutorial = dynamic_cast<TutorialViewController*>(current.get());
    popup = FindShown<OnboardingInfoViewController>(tutorial);
    return popup && popup->TView()->nextButtonCanvas->alpha() > 0.99f;
  })) << "no tutorial with its first popup";
  {
    std::ifstream file(CORVANTIS_DATA_SET);
    LearnRealTexts(*LocalizationManager::Instance()->GetCurrentLanguageStrings(),
                   OrderedJson::parse(file, nullptr, false));
  }
  allOwn = true;
  AtBothSizes("TutorialPopup", *popup, Shown::Popup);
  // Its popups paged to their end through their own buttons, until the
  // tutorial waits for the player.
  const auto closePopups = [&] {
    int pages = 0;
    for (; pages < 30; ++pages) {
      OnboardingInfoViewController* shown = FindShown<OnboardingInfoViewController>(tutorial);
      Button* next = shown && shown->TView() ? shown->TView()->nextButton.Get() : nullptr;
      if (!next || !next->gameObject()->activeInHierarchy()) break;
      UiDriver::Click(next->gameObject());
      Frames(120);
    }
    EXPECT_LT(pages, 30) << "the tutorial's popups do not close";
  };
  closePopups();
  AtBothSizes("TutorialHud", *tutorial, Shown::Overlay);
  ASSERT_NE(tutorial->SpeedWarning(), nullptr);
  tutorial->SpeedWarning()->SetWarning(true);
  Frames(60);
  AtBothSizes("TutorialSpeedWarning", *tutorial, Shown::Overlay);
  tutorial->SpeedWarning()->SetWarning(false);
  closePopups();
  tutorial->SetSkipEnabled(true);
  Frames(60);
  AtBothSizes("TutorialSkip", *tutorial, Shown::Overlay);
  tutorial->SetSkipEnabled(false);
  closePopups();
  // As at its real end: no step goes on behind the end screen, the HUD and
  // the objective leave it.
  ASSERT_NE(tutorial->EndView(), nullptr);
  tutorial->EndView()->Setup([] {});
  if (TutorialController* steps = tutorial->Controller()) {
    steps->SetEnabled(false);
    steps->OnMatchEnded.Raise();
  }
  Frames(90);
  AtBothSizes("TutorialEnd", *tutorial, Shown::Overlay);
}

}  // namespace
}  // namespace cv
