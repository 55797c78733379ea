/*
 * Runs one match's screen over caches held in memory, then steers it and reports on it frame by
 * frame. The constructor fills the caches and the configuration; Prepare registers scenes and
 * templates and builds the factory, then the wireframe on top of it; Present has that factory make
 * the match screen and hands it to the wireframe, so the calls must come in that order. Two
 * components share the session: one turns elapsed time into key states, the other compares the
 * screen's texts with those it last printed. Both look the screen up anew each frame and do
 * without it until Present has made one.
 */
#include "tools/match_screen_session.h"

#include <cstdio>

#include "app/data/flag_collection.h"
#include "app/data/league_collection.h"
#include "app/factory/screen_makers.h"
#include "app/factory/view_controller_factory.h"
#include "shell/log/logger.h"
#include "app/model/lootbox_collection.h"
#include "app/model/metagame_config_collection.h"
#include "app/ui/popups/rank_up_popup.h"
#include "app/ui/popups/rating_popup.h"
#include "app/ui/templates/framework_templates.h"
#include "app/ui/view.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "combat/data/jet_health_data.h"
#include "combat/jets/jet_system.h"
#include "hud/match_screens.h"
#include "shell/text/localization.h"
#include "hud/screens/match_view_controller.h"
#include "metagame/data/economy_data.h"
#include "platform/files/json.h"
#include "platform/input/input.h"
#include "platform/render/screen.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/text/format.h"
#include "platform/ui/event_system.h"
#include "services/localization/localization_manager.h"
#include "services/localization/localization_wrapper.h"

namespace cv {

namespace {
// Flushed line by line: a pipe would otherwise hold the text back until its buffer fills.
void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}
}  // namespace

// The order of the members matters: the factory receives the addresses of the collections above
// it, and members are destroyed from the last to the first, so those collections outlive the
// factory, the wireframe and the screen.
struct MatchScreenSession::Parts {
  MetagameConfigCollection configs;
  PurchasableData purchasables;
  LootboxCollection lootboxes;
  LeagueCollection leagues;
  FlagCollection flags;
  std::unique_ptr<ViewControllerFactory> factory;
  std::unique_ptr<SceneWireframe> wireframe;
  std::shared_ptr<MatchViewController> screen;
};

MatchScreenSession::MatchScreenSession(MatchData& matchData, Options options)
    : matchData_(matchData), options_(std::move(options)), parts_(std::make_unique<Parts>()) {
  caches_.Player->Update([this](PlayerValues& v) {
    v.PlayerId = options_.playerId;
    v.Name = options_.playerId;
    v.SoftCurrency = options_.softCurrency;
    v.HardCurrency = options_.hardCurrency;
  });
  // Energy starts full, five charges of five.
  caches_.Energy->Update([](EnergyValues& v) {
    v.Charges = 5;
    v.MaxCharges = 5;
  });
  Parts& p = *parts_;
  // The instant respawn's price until the store's documents bring one.
  PurchasableItems items;
  // With the default options the player holds 1000 soft currency, enough for twenty respawns at
  // this price.
  Product respawn;
  respawn.Price.Soft = 50;
  items.DirectPurchases.Add(MatchViewController::InstantRespawnProductId, respawn);
  p.purchasables.Load(items);
  p.configs.purchasableData.Set(&p.purchasables);
  // The same documents as the match scene, so the respawn screen counts its time.
  const OrderedJson documents = OrderedJson::parse(options_.config.empty() ? "{}" : options_.config, nullptr, false);
  // An empty configuration was replaced by "{}" and still goes through LoadFrom. Text that does
  // not parse comes back as a value that is no object, because exceptions are switched off in the
  // call, and the health data then keeps its defaults.
  if (documents.is_object()) p.configs.playerHealthData.LoadFrom(documents);
}

// Takes things down in the reverse of the order they were built. The screen is dismissed while its
// wireframe and factory still exist, and the wireframe goes before the factory it was constructed
// on. A screen that was made but is not presented is released without a dismissal.
MatchScreenSession::~MatchScreenSession() {
  if (parts_->screen && parts_->screen->Presented()) parts_->screen->DismissImplementation();
  parts_->screen.reset();
  parts_->wireframe.reset();
  parts_->factory.reset();
}

// The scenes get empty builders: their names must be known before anything loads them, but nothing
// has to stand in them.
void MatchScreenSession::Prepare() {
  SceneManager::RegisterScene("Boot", [](Scene&) {});
  SceneManager::RegisterScene(GameplayViewController::HangarScene, [](Scene&) {});
  SceneManager::RegisterScene(GameplayViewController::MetagameScene, [](Scene&) {});
  // Headless, the screen is laid out as on a window of the default size.
  if (Screen::width() <= 0 || Screen::height() <= 0) Screen::SetResolution(1280, 720);
  Scene* boot = SceneManager::LoadScene("Boot");
  // The packaged strings, unless the caller installed texts of its own.
  if (!LocalizationService::Instance()) {
    // The object has to survive scene changes, since the match scene loads after this and the
    // strings arrive some frames later.
    GameObject* localization = GameObject::Create("Localization");
    DontDestroyOnLoad(localization);
    localization->AddComponent<LocalizationManager>();
    // The callback writes into this session, so the session must stay alive until the strings have
    // loaded.
    LocalizationWrapper::Initialize([this] { stringsLoaded_ = true; });
  } else {
    stringsLoaded_ = true;
  }
  // From here to the factory the order counts: the templates are registered first because the
  // factory's arguments fetch several of them by name.
  Framework::SetRootScene(boot);
  RegisterFrameworkViewTemplates();
  RegisterRatingViewTemplate();
  RegisterRankUpViewTemplate();
  ScreenMakers makers;
  RegisterMatchScreens(makers);
  // Runs after the standard makers are registered, so the caller can replace one of them, and
  // before they are moved into the factory, after which changes here would have no effect.
  if (options_.screens) options_.screens(makers);
  ViewControllerFactory::RegisterStandInTemplates();
  Parts& p = *parts_;
  // The catalogues are plain pointers into Parts and to the caller's match data, which therefore
  // has to outlive the session.
  FactoryCatalogues catalogues;
  catalogues.match = &matchData_;
  catalogues.lootboxes = &p.lootboxes;
  catalogues.leagues = &p.leagues;
  catalogues.flags = &p.flags;
  p.factory = std::make_unique<ViewControllerFactory>(
      ViewBundle::FromTemplates(ViewControllerFactory::TemplateNames()), catalogues,
      Templates::Get<LoadingView>("LoadingView"), Templates::Get<GenericPopupView>("GenericPopupView"),
      Templates::Get<View>("QuickMessageView"), this, std::move(makers));
  p.wireframe = std::make_unique<SceneWireframe>(*p.factory);
  // Factory and wireframe need each other: the wireframe takes the factory in its constructor, and
  // the factory learns of the wireframe here, once it exists.
  p.factory->Inject(nullptr, p.wireframe.get(), caches_.Collection(), {}, &p.configs, nullptr);
  if (!EventSystem::current()) GameObject::Create("EventSystem")->AddComponent<EventSystem>();
}

// Needs Prepare first, as it uses the factory and the wireframe unchecked. The cast gives null
// when a replaced maker returns a screen of another type; nothing is presented then and Screen()
// stays null.
bool MatchScreenSession::Present() {
  Parts& p = *parts_;
  p.screen = std::dynamic_pointer_cast<MatchViewController>(p.factory->CreateGameplayViewController());
  if (!p.screen) return false;
  p.wireframe->PresentViewController(p.screen);
  return p.screen->HasMatchController();
}

MatchViewController* MatchScreenSession::Screen() const { return parts_->screen.get(); }

void MatchScreenSession::RestartGame() {
  // The hangar stand-in asks for a new session: this program has none.
  if (hangarReached_) return;
  // Set before the callback, so a second request coming from inside it returns at once. The
  // callback runs before Quit and can still read the caches.
  hangarReached_ = true;
  if (options_.onHangar) options_.onHangar(caches_);
  Application::Quit(0);
}

ViewControllerFactory* MatchScreenSession::GetViewControllerFactory() { return parts_->factory.get(); }

// Works out every key's state afresh each frame and sets it down or up, so no key stays stuck when
// the manoeuvre changes.
void ScriptedKeys::Update() {
  time_ += Time::deltaTime();
  MatchViewController* screen = session ? session->Screen() : nullptr;
  Input::SetKey(KeyCode::LeftShift, true);
  // Once, a few seconds in, a dive into the sea, to see the respawn screen.
  RespawnView* respawn = screen ? screen->Respawn() : nullptr;
  // Any respawn screen counts, whatever brought the jet down, so a jet shot down early does not
  // dive later.
  if (respawn && respawn->Shown()) dived_ = true;
  JetSystemsController* own = screen && screen->Controller() ? screen->Controller()->playerJet.Get() : nullptr;
  // Counts just the time the match is under way; the dive's window of 2 to 25 seconds thus leaves
  // out loading and countdown. A dive that has not ended in a respawn by then is dropped for the
  // weave.
  if (screen && screen->Controller() && screen->Controller()->Status() == MatchStatus::Ongoing) played_ += Time::deltaTime();
  const bool diving = !dived_ && played_ > 2.0f && played_ < 25.0f;
  // Nose down until it points at the sea, then straight on.
  const bool pushing = diving && own && own->transform()->forward().y > -0.6f;
  // Otherwise a slow weave: six seconds one way, six the other, a climb in between.
  const int phase = static_cast<int>(time_ / 6.0f) % 4;
  // At 13 seconds the phase is 13 / 6 = 2, so D is held; the whole pattern A, W, D, W repeats
  // every 24 seconds. During a dive all three keys are up.
  Input::SetKey(KeyCode::A, !diving && phase == 0);
  Input::SetKey(KeyCode::D, !diving && phase == 2);
  Input::SetKey(KeyCode::W, !diving && (phase == 1 || phase == 3));
  // Pushing stops once the forward vector's height falls to -0.6, a nose about 37 degrees below
  // the horizon. Without an own jet S stays up.
  Input::SetKey(KeyCode::S, pushing);
  // The time within the current two seconds: 8.05 gives 0.05 and Space is down, 9.05 gives 1.05
  // and it is up. Letting go in between makes each beat a new press.
  const float beat = time_ - 2.0f * static_cast<float>(static_cast<int>(time_ / 2.0f));
  Input::SetKey(KeyCode::Space, beat < 0.1f);
  // Held for one whole second in nine: from 0 to 1, 9 to 10, 18 to 19.
  Input::SetKey(KeyCode::Q, static_cast<int>(time_) % 9 == 0);
  if (!screen) return;
  MatchEndView* end = screen->MatchEnd();
  if (!end || !end->gameObject()->activeInHierarchy()) return;
  // Grows just while the end screen is active, and starts again from zero after each press.
  endShownFor_ += Time::deltaTime();
  if (endShownFor_ < continueAfter) return;
  // The end screen's own button, as a click gives it: a win's rewards page
  // takes a second press.
  endShownFor_ = 0.0f;
  if (Button* button = end->continueButton.Get()) button->onClick.Invoke();
}

// Prints changes rather than states: each part keeps what it last reported and stays silent while
// the screen still shows the same.
void ScreenProbe::Update() {
  MatchViewController* screen = session ? session->Screen() : nullptr;
  if (!screen) return;
  // The last text is kept while the label is hidden, so the same text shown again later is not
  // printed twice.
  if (TimerView* timer = screen->Timer())
    if (timer->gameObject()->activeInHierarchy() && timer->text->gameObject()->activeSelf() &&
        timer->text->text() != countdown_) {
      countdown_ = timer->text->text();
      Say("SCREEN countdown " + countdown_);
    }
  if (DeathLogView* feed = screen->DeathLog(); feed && feed->shownCount > feedLines_) {
    const auto lines = feed->Lines();
    // The feed's running count tells how many lines are new. With a count of 7 after 4, indices 2,
    // 1 and 0 are printed, which puts the oldest first as index 0 is taken for the newest. If just
    // two lines are still on the screen, the oldest of the three is passed over.
    const std::int64_t fresh = feed->shownCount - feedLines_;
    for (std::int64_t i = std::min<std::int64_t>(fresh, static_cast<std::int64_t>(lines.size())) - 1; i >= 0; --i) {
      DeathLogElement* line = lines[static_cast<std::size_t>(i)];
      const bool agent = line->agentText->gameObject()->activeSelf();
      Say(Format("SCREEN feed {0} -> {1}", agent ? line->agentText->text() : std::string("-"), line->targetText->text()));
    }
    feedLines_ = feed->shownCount;
  }
  if (RespawnView* respawn = screen->Respawn()) {
    const bool shown = respawn->Shown();
    if (shown && !respawnShown_)
      Say(Format("SCREEN respawn {0}",
                 respawn->deathCause->gameObject()->activeSelf() ? respawn->deathCause->text() : std::string("-")));
    // Stored while hidden too, so the next respawn is seen as a new one and printed again.
    respawnShown_ = shown;
  }
  // The debug text alone decides whether there is something new; a change in the ping or
  // frame-rate label by itself prints nothing.
  if (PingViewController* ping = screen->Ping())
    if (PingView* line = ping->TView(); line && line->debugInfoLabel->text() != pingLine_) {
      pingLine_ = line->debugInfoLabel->text();
      Say(Format("SCREEN ping {0} {1} {2}", line->pingLabel->text(), line->fpsLabel->text(), pingLine_));
    }
  // Once per probe: the flag is not cleared, even if the end screen hides and shows again.
  if (MatchEndView* end = screen->MatchEnd(); end && !endShown_ && end->gameObject()->activeInHierarchy()) {
    endShown_ = true;
    Say(Format("SCREEN end {0}", end->victoryHeader->activeSelf() ? "victory" : "defeat"));
  }
}

}  // namespace cv
