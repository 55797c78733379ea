/*
 * Puts the view controller factory and the scene wireframe on top of the economy fixture and
 * drives frames for them. A test calls MakeFactory before Inject, which uses both objects. Step
 * advances the runtime by simulated time, while Until pumps the connection; both also run the
 * actions posted to the main thread.
 */
#include "metagame/testing/screen_backend_fixture.h"

#include <utility>

#include "shell/log/logger.h"
#include "app/ui/loading/loading_view.h"
#include "app/ui/popups/generic_popup.h"
#include "app/ui/templates/framework_templates.h"
#include "app/ui/view.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "metagame/requestors/metagame_purchase_requestor.h"
#include "platform/render/screen.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"
#include "platform/tween/tween.h"

namespace cv::testing {

ScreenBackendFixture::ScreenBackendFixture() = default;
ScreenBackendFixture::~ScreenBackendFixture() = default;

void ScreenBackendFixture::SetUp() {
  EconomyRequestorFixture::SetUp();
  // The capture encloses the logger: it starts before the logger is installed and ends after the
  // logger is removed.
  console = std::make_unique<ScopedConsoleCapture>();
  Logger::Install(std::make_shared<ConsoleLogger>());
  LocalizationService::Install(localization);
}

void ScreenBackendFixture::TearDown() {
  // The wireframe was built on the factory, so it goes first. There is none when the test never
  // called MakeFactory.
  if (wireframe) wireframe->Destroy();
  wireframe.reset();
  factory.reset();
  ReleaseOwn();
  DOTween::KillAll();
  Templates::UnregisterAll();
  LocalizationService::Install(nullptr);
  Logger::Install(nullptr);
  console.reset();
  EconomyRequestorFixture::TearDown();
}

void ScreenBackendFixture::MakeFactory(ScreenMakers makers, FactoryCatalogues catalogues, IAppDelegate* delegate) {
  // Must come first, since the bundle on the next line is built from the registered templates by
  // name.
  ViewControllerFactory::RegisterStandInTemplates();
  MakeFactory(ViewBundle::FromTemplates(ViewControllerFactory::TemplateNames()), std::move(makers), catalogues,
              delegate);
}

void ScreenBackendFixture::MakeFactory(ViewBundle bundle, ScreenMakers makers, FactoryCatalogues catalogues,
                                       IAppDelegate* delegate) {
  factory = std::make_unique<ViewControllerFactory>(
      std::move(bundle), catalogues, Templates::Get<LoadingView>("LoadingView"),
      Templates::Get<GenericPopupView>("GenericPopupView"), nullptr, delegate, std::move(makers));
  wireframe = std::make_unique<SceneWireframe>(*factory);
}

void ScreenBackendFixture::Inject(const MetagameCacheCollection& caches,
                                  const MetagameRequestorCollection& requestors) {
  factory->Inject(SharedClient(), wireframe.get(), caches, requestors, &config, chat);
}

std::shared_ptr<MetagamePurchaseRequestor> ScreenBackendFixture::MakePurchaseRequestor(
    const ConsumableCollection* catalogue) {
  return std::make_shared<MetagamePurchaseRequestor>(
      SharedClient(), MetagamePurchaseCaches{player, aircrafts, deliveries, consumables, lootboxes, decals, paintJobs},
      applier, config, catalogue);
}

void ScreenBackendFixture::OpenScreensScene() {
  Screen::SetResolution(1280, 720);
  SceneManager::RegisterScene("ScreensScene", [](Scene&) {});
  Framework::SetRootScene(SceneManager::LoadScene("ScreensScene"));
  RegisterFrameworkViewTemplates();
  UiDriver::Events();
}

void ScreenBackendFixture::Step(int count, double seconds) {
  for (int i = 0; i < count; ++i) {
    runtime.Step(seconds);
    // What a frame posted runs before the next frame starts. Frames(4) makes four such rounds of
    // 0.0625 s, 0.25 s in all.
    mainThread.RunPending();
  }
}

bool ScreenBackendFixture::Until(const std::function<bool()>& done) {
  return Pump([&] {
    // Run before the check, so that `done` sees the effect of notifications in the same round.
    mainThread.RunPending();
    return done();
  });
}

}  // namespace cv::testing
