#pragma once
// The game's boot in this process against a game backend on loopback (TLS
// with a CA made for the test): the prefs, hosts, folders and scenes a
// device's boot reads, frames pumped until a condition holds, and a
// tear-down that leaves none of it to the next test. A test starts its
// backend, names its port (UseBackendPort) and loads "Boot".
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "app/environment/environment.h"
#include "app/session/app_delegate.h"
#include "app/session/game_initializer.h"
#include "hangar/menu/hangar_view_controller.h"
#include "platform/physics/physics.h"
#include "platform/scene/runtime.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_certificates.h"
#include "shell/settings/prefs_store.h"
#include "tools/boot_composition.h"

namespace cv::testing {

class OnlineBootFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The device's backend host: this machine, at `port`.
  void UseBackendPort(int port);
  // "Boot" makes the app delegate on the game's online session parts
  // (`chat`: with the chat client); `made` sees the delegate at once.
  void RegisterBootScene(bool chat = false, std::function<void(AppDelegate&)> made = {});

  // Frames of 1/60 s (with real time for the network) until `done`; false after `timeout`.
  bool Pump(const std::function<bool()>& done, std::chrono::seconds timeout);
  bool Pump(const std::function<bool()>& done) { return Pump(done, pumpTimeout); }
  void PumpSeconds(double seconds);

  GameInitializer* Session() const { return app ? app->gameInitializer() : nullptr; }
  // The wireframe's current screen as the hub, or none.
  std::shared_ptr<HangarViewController> Hub() const;

  // Before each frame a pump steps.
  virtual void BeforeFrame() {}
  // Between the device's end and the restore of the hosts and prefs.
  virtual void StopBackend() {}

  std::chrono::seconds pumpTimeout{15};
  TempFolder folder;
  TestCertificates certificates = TestCertificates::Generate();
  std::shared_ptr<MemoryPrefsStore> prefs = std::make_shared<MemoryPrefsStore>();
  EnvironmentHosts savedHosts;
  Runtime runtime;
  Physics physics;
  BootComposition composition;
  GameObject* boot = nullptr;
  AppDelegate* app = nullptr;
};

}  // namespace cv::testing
