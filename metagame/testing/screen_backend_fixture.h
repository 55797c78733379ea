#pragma once
// Screens presented through the factory and the wireframe on a client
// connected to the test backend: the captured console and logger, an
// installed localization table, the factory with its wireframe and the
// frame helpers that also run the cache notifications posted meanwhile.
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "app/factory/view_controller_factory.h"
#include "app/model/in_memory_chat_client.h"
#include "shell/text/localization.h"
#include "metagame/testing/economy_requestor_fixture.h"
#include "platform/core/console.h"

namespace cv {
class MetagamePurchaseRequestor;
class SceneWireframe;
}

namespace cv::testing {

class ScreenBackendFixture : public EconomyRequestorFixture {
 protected:
  ScreenBackendFixture();
  ~ScreenBackendFixture() override;

  void SetUp() override;
  // Destroys the wireframe and the factory, then `ReleaseOwn`, then the
  // installed services. A test's own screen is released before this.
  void TearDown() override;
  // The test's own requestors and services, released once the factory that
  // holds them is gone.
  virtual void ReleaseOwn() {}

  // The factory over all the stand-in templates, registered here, and its wireframe.
  void MakeFactory(ScreenMakers makers, FactoryCatalogues catalogues, IAppDelegate* delegate = nullptr);
  // The same over `bundle`, made after the stand-in templates are registered.
  void MakeFactory(ViewBundle bundle, ScreenMakers makers, FactoryCatalogues catalogues,
                   IAppDelegate* delegate = nullptr);
  // Hands the factory the connected client, these caches and requestors, the
  // configuration and the chat.
  void Inject(const MetagameCacheCollection& caches, const MetagameRequestorCollection& requestors);

  // The purchase requestor over all the fixture's caches.
  std::shared_ptr<MetagamePurchaseRequestor> MakePurchaseRequestor(const ConsumableCollection* catalogue = nullptr);

  // A 1280 x 720 screen over an empty root scene, the framework's templates
  // and the event system: where the screens under test are shown.
  void OpenScreensScene();

  // Puts each key's text into the installed table.
  void SetStrings(std::initializer_list<std::pair<const char*, const char*>> strings) {
    for (const auto& [key, text] : strings) localization->Set(key, text);
  }
  // The first `count` (at most 3) ranks of the screens' tests: "cadet"
  // ("cdt") from 0 xp, "pilot" ("lt") from 100, "major" ("maj") from 200.
  void SetRanks(std::size_t count) {
    std::vector<Rank> ranks{{.Id = "cadet", .Abbreviation = "cdt", .XpNeeded = 0},
                            {.Id = "pilot", .Abbreviation = "lt", .XpNeeded = 100},
                            {.Id = "major", .Abbreviation = "maj", .XpNeeded = 200}};
    ranks.resize(std::min(count, ranks.size()));
    config.rankData.MutableConfig() = std::move(ranks);
  }

  // `count` frames of `seconds` each.
  void Step(int count, double seconds);
  void Frames(int count) { Step(count, 0.0625); }
  // Frames (with real time for the network) until `done`; false after 5 s.
  bool Until(const std::function<bool()>& done);

  std::unique_ptr<ScopedConsoleCapture> console;
  std::shared_ptr<TableLocalization> localization = std::make_shared<TableLocalization>();
  FlagCollection flags;
  LeagueCollection leagues;
  std::shared_ptr<InMemoryChatClient> chat = std::make_shared<InMemoryChatClient>();
  std::unique_ptr<ViewControllerFactory> factory;
  std::unique_ptr<SceneWireframe> wireframe;
};

}  // namespace cv::testing
