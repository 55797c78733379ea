/*
 * Runs a practice match on this device from command-line options, either headless, offscreen or in
 * a window. After the options are checked, the scene is built and the start lambda launches the
 * controller. Without a screen it calls Setup directly; with one, a waiting component holds back
 * until the session's strings are loaded and then presents it. Match events are printed as text
 * lines, and the loop's result becomes the exit code.
 */
#include "tools/legacy_practice.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/log/logger.h"
#include "combat/convoy/ship.h"
#include "combat/health/health_component.h"
#include "combat/jets/jet_system.h"
#include "combat/match/device_match_scene.h"
#include "combat/match/legacy_practice_scene.h"
#include "hud/screens/legacy_match_view_controller.h"
#include "platform/draw/draw_loop.h"
#include "platform/physics/physics.h"
#include "platform/scene/runtime.h"
#include "platform/scene/scene.h"
#include "tools/match_device.h"
#include "tools/match_screen_session.h"
#include "tools/match_view.h"

namespace {

using namespace cv;

class LegacyPrintingViews final : public IMatchClientViews {
 public:
  // A kill without a named cause shows a dash, for example "KILL - -> Pilot (none)".
  void AppendKillLog(const DeathLogPlayer& cause, const DeathLogPlayer& target, DamageType type) override {
    PrintLine("KILL " + (cause.playerName.empty() ? std::string("-") : cause.playerName) + " -> " + target.playerName +
              " (" + (type == DamageType::Missile ? "missile" : type == DamageType::MachineGun ? "gun" : "none") + ")");
  }
};

const char* TeamText(Team team) { return team == Team::Attacker ? "Attacker" : team == Team::Defender ? "Defender" : "None"; }

// A number option's value, or `fallback` when absent; false for a bad value.
bool NumberOption(int argc, char** argv, const char* name, double& value) {
  // The first occurrence of the name decides; later ones are not looked at.
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) != name) continue;
    if (i + 1 >= argc) return false;
    char* end = nullptr;
    value = std::strtod(argv[i + 1], &end);
    // The whole argument has to be a number: "3x" stops at the x and an empty argument consumes
    // nothing, so both are refused.
    return end != argv[i + 1] && *end == '\0';
  }
  return true;
}

bool HasFlag(int argc, char** argv, const char* name) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == name) return true;
  return false;
}

// A player's caches as a fresh device has them: the default aircraft chosen,
// a few missiles and flares in the loadout.
void SeedPracticeCaches(const InMemoryCacheCollection& caches) {
  caches.Aircrafts->Update([](AircraftsValues& v) {
    MetagameAircraft aircraft;
    aircraft.Id = "owned-aircraft_a";
    aircraft.AircraftId = "aircraft_a";
    aircraft.Selected = true;
    v.Owned = {aircraft};
  });
  // The loadouts hold only ids; the amounts, 5 flares and 4 missiles, sit in the inventory under
  // the same ids.
  caches.Consumables->Update([](ConsumablesValues& v) {
    v.Inventory["flare"] = MetagameConsumable("flare", 5);
    v.Inventory["missile_default"] = MetagameConsumable("missile_default", 4);
    v.CountermeasureLoadout = {"flare"};
    v.MissileLoadout = {"missile_default"};
  });
}

// Runs `run` once, on the first frame `ready` allows it.
class LegacyWhenReady final : public Component {
 public:
  std::function<bool()> ready;
  std::function<void()> run;

 protected:
  void Update() override {
    // Without a ready condition the component never fires.
    if (done_ || !ready || !ready()) return;
    // Set before the call, so nothing that run triggers can start it a second time.
    done_ = true;
    if (run) run();
  }

 private:
  bool done_ = false;
};

// The art of the practice scene, once the controller has set the seats up
// (the computer pilots fly the scene's default aircraft).
void DressPracticeScene(LegacyMatchController& controller, const std::string& ownAircraft) {
  std::vector<MatchView::Seat> seats;
  for (std::size_t k = 0; k < controller.bots.size(); ++k) {
    const bool own = static_cast<std::int32_t>(k) == controller.matchData->playerIndex;
    HealthComponent* health = controller.bots[k].Get();
    // The player's jet comes from the controller, the others from the object that carries the
    // bot's health. The result may be null, yet the seat is still added below, so the list keeps
    // one entry per bot in the same order. Ships that are gone are left out instead.
    JetSystemsController* jet = own ? controller.playerJet.Get()
                                    : health ? health->GetComponent<JetSystemsController>() : nullptr;
    seats.push_back({jet, own ? ownAircraft : std::string("aircraft_a"), own});
  }
  std::vector<Ship*> ships;
  for (const auto& ship : controller.objectives)
    if (Ship* s = ship.Get()) ships.push_back(s);
  MatchView::Dress(controller.gameObject()->scene(), controller.GetComponent<DeviceMatchAssets>(), seats, ships);
}

}  // namespace

bool IsLegacyPractice(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--legacy-practice") return true;
  return false;
}

int RunLegacyPractice(int argc, char** argv) {
  const auto drawing = draw::ParseDrawOptions(argc, argv);
  double seat = 0, seats = 8, eta = 300;
  // Seats count from 0, so with --seats 4 the seat 3 is accepted and 4 is refused.
  if (!drawing.error.empty() || !NumberOption(argc, argv, "--seat", seat) ||
      !NumberOption(argc, argv, "--seats", seats) || !NumberOption(argc, argv, "--eta", eta) || seats < 1 ||
      seat < 0 || seat >= seats || !(eta > 0)) {
    std::fprintf(stderr,
                 "corvantis: --legacy-practice [--headless [--screen] [--scripted-keys]] [--seat N] [--seats N] "
                 "[--eta S] %s\n",
                 drawing.error.c_str());
    // Bad options return 2, which sets them apart from the 1 used when the scene or the match
    // fails to start.
    return 2;
  }
  const bool scriptedKeys = HasFlag(argc, argv, "--scripted-keys");
  // Any drawn run has the screen. A headless run gets it through --screen, or through
  // --scripted-keys because the key component works on the screen session.
  const bool withScreen = !drawing.headless || scriptedKeys || HasFlag(argc, argv, "--screen");
  Logger::Install(std::make_shared<ConsoleLogger>());
  // The views and the match data are declared outside the block so that they outlive the runtime,
  // the session and the controller that use them.
  LegacyPrintingViews views;
  MatchData matchData;
  int code = 1;
  {
    Runtime runtime(Runtime::ClockKind::Real);
    Physics physics;
    Application::SetBatchMode(drawing.headless);
    Application::SetTargetFrameRate(60);
    // Stays null without a screen, which is what start tests to choose its path. Being declared
    // after the runtime and the physics, it is destroyed before them.
    std::unique_ptr<MatchScreenSession> session;
    if (withScreen) {
      MatchScreenSession::Options screenOptions;
      screenOptions.playerId = "Pilot";
      screenOptions.screens = [](ScreenMakers& makers) { RegisterLegacyMatchScreen(makers); };
      screenOptions.onHangar = [](const InMemoryCacheCollection&) { PrintLine("HANGAR"); };
      session = std::make_unique<MatchScreenSession>(matchData, std::move(screenOptions));
      // The caches are filled before Prepare, so the session is never prepared with an empty
      // hangar or loadout.
      SeedPracticeCaches(session->Caches());
      session->Prepare();
    }
    LegacyPracticeOptions options;
    options.seats = static_cast<std::int32_t>(seats);
    options.playerSeat = static_cast<std::int32_t>(seat);
    options.convoyEta = static_cast<float>(eta);
    // In a window the player flies (or the scripted keys do); otherwise the computer.
    options.computerPilotsOwnJet = !drawing.drawsToWindow() && !scriptedKeys;
    // Filled in by the scene builder while LoadScene runs, which is why it is checked right after
    // the load. This function only borrows the pointer.
    LegacyMatchController* controller = nullptr;
    SceneManager::RegisterScene(LegacyPracticeSceneName, [&](Scene& scene) {
      controller = BuildLegacyPracticeScene(scene, matchData, options);
    });
    if (!SceneManager::LoadScene(LegacyPracticeSceneName, withScreen ? LoadSceneMode::Additive : LoadSceneMode::Single) ||
        !controller)
      return 1;
    // The event handlers are attached before start is called, so the beginning of the match cannot
    // slip past them.
    controller->OnMatchStarted.Add([] { PrintLine("MATCH started"); });
    controller->OnMatchEnded.Add([withScreen](Team winner, std::int32_t score, std::int32_t, std::int32_t) {
      PrintLine(std::string("WINNER ") + TeamText(winner) + " SCORE " + std::to_string(score));
      // With the screen the player leaves through Continue.
      if (!withScreen) Application::Quit(0);
    });
    // Tells a start that went wrong from one under way: the controller is done although no match
    // is running. It is asked right after Setup or Present.
    const auto failed = [&] { return controller->Done() && !controller->Running(); };
    // The lambdas capture this block's locals by reference, which holds because the loops below
    // run and return inside the same block.
    const auto start = [&] {
      if (!session) {
        LegacyMatchController::Collaborators collaborators;
        collaborators.views = &views;
        collaborators.loadout = LegacyPracticeLoadout();
        controller->Setup(std::move(collaborators));
        if (failed()) Application::Quit(1);
        return;
      }
      // The screen, once its strings are there, starts the controller with
      // the caches' loadout.
      GameObject* desk = GameObject::Create("Desk");
      auto* present = desk->AddComponent<LegacyWhenReady>();
      present->ready = [&session] { return session->StringsLoaded(); };
      // desk is copied because it is a local of start, which has already returned when a later
      // frame calls run; a reference to it would dangle. The other captures belong to the
      // enclosing function and are still alive.
      present->run = [&, desk] {
        // Present has to come first: it starts the controller, whose state failed() then reads. If
        // Present itself fails, the controller is not asked.
        if (!session->Present() || failed()) {
          Application::Quit(1);
          return;
        }
        // The art is added only when something is drawn, and only after Present, because it reads
        // the seats the controller has set up.
        if (!drawing.headless) DressPracticeScene(*controller, "aircraft_a");
        desk->AddComponent<ScreenProbe>()->session = session.get();
        if (scriptedKeys) desk->AddComponent<ScriptedKeys>()->session = session.get();
      };
    };
    // Headless runs call start themselves before entering the loop, while the drawing loops
    // receive it as a callback.
    if (drawing.headless) {
      start();
      code = runtime.Run();
    } else {
      code = drawing.drawsToWindow() ? draw::RunWindowed(runtime, drawing, "Corvantis", start)
                                     : draw::RunOffscreen(runtime, drawing, start);
    }
  }
  return code;
}
