#include "tools/legacy_practice.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/log/logger.h"
#include "combat/match/legacy_practice_scene.h"
#include "platform/draw/draw_loop.h"
#include "platform/physics/physics.h"
#include "platform/scene/runtime.h"
#include "platform/scene/scene.h"
#include "tools/match_device.h"

namespace {

using namespace cv;

class LegacyPrintingViews final : public IMatchClientViews {
 public:
  void AppendKillLog(const DeathLogPlayer& cause, const DeathLogPlayer& target, DamageType type) override {
    PrintLine("KILL " + (cause.playerName.empty() ? std::string("-") : cause.playerName) + " -> " + target.playerName +
              " (" + (type == DamageType::Missile ? "missile" : type == DamageType::MachineGun ? "gun" : "none") + ")");
  }
};

const char* TeamText(Team team) { return team == Team::Attacker ? "Attacker" : team == Team::Defender ? "Defender" : "None"; }

// A number option's value, or `fallback` when absent; false for a bad value.
bool NumberOption(int argc, char** argv, const char* name, double& value) {
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) != name) continue;
    if (i + 1 >= argc) return false;
    char* end = nullptr;
    value = std::strtod(argv[i + 1], &end);
    return end != argv[i + 1] && *end == '\0';
  }
  return true;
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
  if (!drawing.error.empty() || !NumberOption(argc, argv, "--seat", seat) ||
      !NumberOption(argc, argv, "--seats", seats) || !NumberOption(argc, argv, "--eta", eta) || seats < 1 ||
      seat < 0 || seat >= seats || !(eta > 0)) {
    std::fprintf(stderr, "corvantis: --legacy-practice [--headless] [--seat N] [--seats N] [--eta S] %s\n",
                 drawing.error.c_str());
    return 2;
  }
  Logger::Install(std::make_shared<ConsoleLogger>());
  LegacyPrintingViews views;
  MatchData matchData;
  int code = 1;
  {
    Runtime runtime(Runtime::ClockKind::Real);
    Physics physics;
    Application::SetBatchMode(drawing.headless);
    Application::SetTargetFrameRate(60);
    LegacyPracticeOptions options;
    options.seats = static_cast<std::int32_t>(seats);
    options.playerSeat = static_cast<std::int32_t>(seat);
    options.convoyEta = static_cast<float>(eta);
    options.computerPilotsOwnJet = !drawing.drawsToWindow();
    LegacyMatchController* controller = nullptr;
    SceneManager::RegisterScene(LegacyPracticeSceneName, [&](Scene& scene) {
      controller = BuildLegacyPracticeScene(scene, matchData, options);
    });
    if (!SceneManager::LoadScene(LegacyPracticeSceneName) || !controller) return 1;
    controller->OnMatchStarted.Add([] { PrintLine("MATCH started"); });
    controller->OnMatchEnded.Add([](Team winner, std::int32_t score, std::int32_t, std::int32_t) {
      PrintLine(std::string("WINNER ") + TeamText(winner) + " SCORE " + std::to_string(score));
      Application::Quit(0);
    });
    const auto start = [&] {
      LegacyMatchController::Collaborators collaborators;
      collaborators.views = &views;
      controller->Setup(std::move(collaborators));
      if (controller->Done() && !controller->Running()) Application::Quit(1);  // the start-up failed
    };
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
