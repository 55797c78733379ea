#pragma once
// The client booted as the game boots, on its local stand-ins and the
// packaged string files, for the tests that present every screen the
// factory makes. MissingKeys, installed over the localisation manager, keeps
// every key the English table lacks.
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <regex>

#include "shell/core/frame_thread_dispatcher.h"
#include "app/factory/view_controller_factory.h"
#include "app/session/app_delegate.h"
#include "app/session/game_initializer.h"
#include "shell/settings/env_player_prefs.h"
#include "shell/settings/prefs_store.h"
#include "shell/text/localization.h"
#include "app/ui/view.h"
#include "app/ui/view_controller.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "platform/draw/drawer.h"
#include "platform/draw/testing/draw_fixture.h"
#include "platform/files/files.h"
#include "platform/physics/physics.h"
#include "platform/render/screen.h"
#include "platform/scene/game_object.h"
#include "platform/scene/runtime.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/ui/canvas.h"
#include "platform/text/culture.h"
#include "platform/tween/tween.h"
#include "platform/ui/text.h"
#include "services/localization/localization_manager.h"
#include "tools/boot_composition.h"
#include "tools/data_set_catalogues.h"
#include "tools/match_view.h"

namespace cv {

// Forwards to the manager and keeps every key the English table lacks.
class MissingKeys final : public ILocalization {
 public:
  std::string GetLocalizedStringWithPreprocessing(std::string_view key, LocalizationPreprocess preprocess,
                                                  std::span<const FormatArg> args) override {
    LocalizationManager* manager = LocalizationManager::Instance();
    if (!manager) return std::string(key);
    const LocalizationTable* english = manager->GetCurrentLanguageStrings();
    std::string text = manager->GetLocalizedStringWithPreprocessing(key, preprocess, args);
    // A text already localised that a view looks up again (the guide's info
    // popup does, and shows it unchanged) is no missing key.
    if (!english || (!english->contains(key) && !IsEnglishText(*english, key))) {
      missing.emplace(key);
      shownForMissing.emplace(text);
    }
    return text;
  }
  // An English text as is, or with its "{N}" arguments filled in.
  static bool IsEnglishText(const LocalizationTable& english, std::string_view text) {
    for (const auto& [key, value] : english) {
      if (value == text) return true;
      if (value.find('{') == std::string::npos) continue;
      std::string pattern;
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '{') {
          const std::size_t close = value.find('}', i);
          if (close != std::string::npos) {
            pattern += ".*";
            i = close;
            continue;
          }
        }
        if (std::string("\\^$.|?*+()[]{}").find(value[i]) != std::string::npos) pattern += '\\';
        pattern += value[i];
      }
      if (std::regex_match(std::string(text), std::regex(pattern))) return true;
    }
    return false;
  }
  std::set<std::string, std::less<>> missing;
  // What those lookups answered (the key, in whatever casing was asked).
  std::set<std::string, std::less<>> shownForMissing;
};

class LocalizedScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousAssets = Files::AssetsPath();
    Files::SetAssetsPath(CORVANTIS_PACKAGED_ASSETS);
    EnvPlayerPrefs::SetStore(prefs);
    EnvPlayerPrefs::SetFinishedOfflineTutorial(true);
    Screen::SetResolution(1280, 720);
    FrameThreadDispatcher::Initialize();
    BootComposition::RegisterScenesAndTemplates();
    // The hangar's aircraft models with their bodies, as the game's window
    // registers them: the stage shows the player's jet.
    RegisterPresentationModels(BuiltDataSet(), MatchView::DressPresentation);
    SceneManager::RegisterScene("Boot", [this](Scene& scene) {
      boot = scene.CreateGameObject("AppDelegate");
      app = &composition.AddAppDelegate(*boot);
    });
  }
  void TearDown() override {
    if (boot) DestroyImmediate(boot);
    runtime.Step(1.0 / 60);
    DOTween::KillAll();
    LocalizationService::Install(nullptr);
    EnvPlayerPrefs::SetStore(nullptr);
    Templates::UnregisterAll();
    Files::SetAssetsPath(previousAssets);
  }

  bool Pump(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      runtime.Step(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) runtime.Step(1.0 / 60);
  }

  // The labels now shown that hold what a lookup of a key the English table
  // lacks answered, in any casing, alone or inside a longer text.
  std::vector<std::string> KeysOnLabels(const MissingKeys& keys) const {
    std::vector<std::string> shown;
    for (Text* label : FindObjectsOfType<Text>()) {
      const std::string text = ToUpper(label->text(), "");
      for (const std::string& answer : keys.shownForMissing) {
        if (answer.empty() || text.find(ToUpper(answer, "")) == std::string::npos) continue;
        shown.push_back(label->gameObject()->name() + ": " + label->text());
        break;
      }
    }
    return shown;
  }

  std::filesystem::path previousAssets;
  std::shared_ptr<MemoryPrefsStore> prefs = std::make_shared<MemoryPrefsStore>();
  Runtime runtime;
  Physics physics;
  BootComposition composition;
  GameObject* boot = nullptr;
  AppDelegate* app = nullptr;
};

}  // namespace cv
