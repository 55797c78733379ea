/*
 * Checks the map's averaging and its replacement by name, the wrapper before and after Continue(),
 * and an async progress reading a fake loader.
 */
#include <memory>

#include <gtest/gtest.h>

#include "app/ui/load_progress.h"

namespace cv {
namespace {

TEST(LoadProgressTest, MapReportsTheUnweightedMeanAndReplacesByName) {
  auto map = std::make_shared<LoadProgressMap>(std::vector<LoadProgressPtr>{
      std::make_shared<ZeroLoadProgress>("scenes"), std::make_shared<CompletedLoadProgress>("configs")});
  EXPECT_EQ(map->LoadName(), "LoadProgressMap");
  EXPECT_EQ(map->LoadProgress(), 0.5f);
  // Takes the place of the zero entry "scenes", so the count stays 2 and the mean goes from (0 +
  // 1) / 2 to (1 + 1) / 2.
  map->AddLoadProgress(std::make_shared<CompletedLoadProgress>("scenes"));
  EXPECT_EQ(map->Count(), 2u);
  EXPECT_EQ(map->LoadProgress(), 1.0f);

  // A nested map is one entry with its own mean.
  LoadProgressMap outer({map, std::make_shared<ZeroLoadProgress>("x"), std::make_shared<ZeroLoadProgress>("y")});
  // Added after outer was built, yet outer sees it because it shares the map: the inner mean is (1
  // + 1 + 0) / 3 and the outer one (2/3 + 0 + 0) / 3, about 0.222.
  map->AddLoadProgress(std::make_shared<ZeroLoadProgress>("bundles"));
  EXPECT_FLOAT_EQ(outer.LoadProgress(), (2.0f / 3.0f) / 3.0f);
  EXPECT_EQ(LoadProgressMap().LoadProgress(), 0.0f);
}

TEST(LoadProgressTest, WrapperStandsInUntilContinued) {
  LoadProgressPtr next = std::make_shared<CompletedLoadProgress>("real");
  // The lambda holds next by reference, so reassigning next changes what the following Continue()
  // wraps.
  LoadProgressWrapper wrapper("later", [&] { return next; });
  EXPECT_EQ(wrapper.LoadName(), "later");
  EXPECT_EQ(wrapper.LoadProgress(), 0.0f);
  wrapper.Continue();
  EXPECT_EQ(wrapper.LoadName(), "real");
  EXPECT_EQ(wrapper.LoadProgress(), 1.0f);
  next = std::make_shared<CompletedLoadProgress>(std::nullopt);
  wrapper.Continue();
  EXPECT_EQ(wrapper.LoadName(), "later");  // the wrapped one has no name
  next = nullptr;
  // A null result drops the earlier progress, so the fraction falls back from 1 to 0.
  wrapper.Continue();
  EXPECT_EQ(wrapper.LoadProgress(), 0.0f);
}

class FakeLoader final : public IAsyncGroupProgressSource {
 public:
  float AsyncGroupLoadProgress(const std::string& name) const override { return name == "loading" ? 0.25f : 1.0f; }
};

TEST(LoadProgressTest, AsyncProgressReadsItsGroup) {
  auto loader = std::make_shared<FakeLoader>();
  EXPECT_EQ(AsyncLoadProgress("loading", loader).LoadProgress(), 0.25f);
  EXPECT_EQ(AsyncLoadProgress("never", loader).LoadProgress(), 1.0f);
  EXPECT_EQ(AsyncLoadProgress("never", loader).LoadName(), "never");
}

}  // namespace
}  // namespace cv
