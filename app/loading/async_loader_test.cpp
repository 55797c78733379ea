/*
 * Checks the group loader in two ways: three tests run it on fake loads that they finish by hand,
 * and the last one loads a real scene and reads a real bundle file. The fixture's starter makes
 * one fake per record and keeps it in a map by URI, so a test can set its progress, finish loads
 * in a chosen order and compare the log of callbacks. The background-loading level is global, so
 * it is put back to Normal before each test.
 */
#include "app/loading/async_loader.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/files.h"
#include "platform/scene/engine.h"

namespace cv {
namespace {

// A load the test finishes by hand.
class ManualLoad final : public AsyncLoadOperation {
 public:
  float value = 0.0f;
  int priority = 0;
  std::function<void()> done;
  float progress() const override { return value; }
  void SetPriority(int p) override { priority = p; }
  void OnCompleted(std::function<void()> callback) override { done = std::move(callback); }
  // The value becomes 1 first, so a callback that asks for progress sees a finished load. Moving
  // the callback to a local keeps it alive through its own call, even if that call assigns done
  // again.
  void Finish() {
    value = 1.0f;
    if (auto d = std::move(done)) d();
  }
};

class AsyncLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override { SceneManager::SetBackgroundLoadingPriority(ThreadPriority::Normal); }

  std::shared_ptr<AsyncLoader> ManualLoader() {
    // The kind is ignored, so scenes and bundles get the same fake. The lambda captures the
    // fixture, so the loader must not outlive the test. A repeated URI would replace the earlier
    // fake in the map, so records within a test need distinct names.
    return std::make_shared<AsyncLoader>([this](AsyncLoadKind, const std::string& uri) {
      auto load = std::make_shared<ManualLoad>();
      loads[uri] = load;
      return load;
    });
  }
  std::vector<AsyncOperationData> Records(std::initializer_list<const char*> uris) {
    std::vector<AsyncOperationData> records;
    for (const char* uri : uris) {
      records.emplace_back(uri, 3);
      records.back().OnCompleted = [this, uri](AsyncLoadOperation&) { log.push_back(uri); };
    }
    return records;
  }
  static ThreadPriority Level() { return SceneManager::backgroundLoadingPriority(); }

  Runtime runtime;
  std::map<std::string, std::shared_ptr<ManualLoad>> loads;
  std::vector<std::string> log;
};

TEST_F(AsyncLoaderTest, ProgressIsTheMeanOfTheLoadsStillRunning) {
  auto loader = ManualLoader();
  LoadProgressPtr progress = loader->LoadAssetBundlesAsyncNormalPriority(
      "bundles", [](AsyncOperationGroup&) {}, Records({"a", "b"}));
  EXPECT_EQ(progress->LoadName(), "bundles");
  EXPECT_EQ(loads["a"]->priority, 3);
  // Two running loads at 0.2 and 0.6 give a mean of 0.4. Once a finishes it leaves the mean, so
  // b's 0.6 stands alone rather than (1.0 + 0.6) / 2 = 0.8.
  loads["a"]->value = 0.2f;
  loads["b"]->value = 0.6f;
  EXPECT_FLOAT_EQ(progress->LoadProgress(), 0.4f);
  loads["a"]->Finish();
  EXPECT_FLOAT_EQ(progress->LoadProgress(), 0.6f);
  loads["b"]->value = 0.7f;
  EXPECT_FLOAT_EQ(loader->AsyncGroupLoadProgress("bundles"), 0.7f);
  loads["b"]->Finish();
  EXPECT_FLOAT_EQ(progress->LoadProgress(), 1.0f);
  EXPECT_FLOAT_EQ(loader->AsyncGroupLoadProgress("never used"), 1.0f);
}

TEST_F(AsyncLoaderTest, RecordCallbacksComeInCompletionOrderAndTheGroupsOnceAfterThem) {
  auto loader = ManualLoader();
  int groups = 0;
  loader->LoadAssetBundlesAsyncHighPriority(
      "bundles",
      [&](AsyncOperationGroup& group) {
        ++groups;
        EXPECT_FLOAT_EQ(group.Progress(), 1.0f);
        log.push_back("group");
      },
      Records({"a", "b", "c"}));
  loads["c"]->Finish();
  loads["a"]->Finish();
  EXPECT_EQ(groups, 0);
  loads["b"]->Finish();
  loads["b"]->Finish();
  EXPECT_EQ(log, (std::vector<std::string>{"c", "a", "b", "group"}));
  EXPECT_EQ(groups, 1);
}

TEST_F(AsyncLoaderTest, BundlesOnlyRaiseTheLevelScenesSetItAndTheLastGroupResetsIt) {
  auto loader = ManualLoader();
  loader->LoadAssetBundlesAsyncLowPriority("low", [](AsyncOperationGroup&) {}, Records({"l"}));
  EXPECT_EQ(Level(), ThreadPriority::Normal);
  loader->LoadAssetBundlesAsyncHighPriority("high", [](AsyncOperationGroup&) {}, Records({"h"}));
  EXPECT_EQ(Level(), ThreadPriority::High);
  loads["h"]->Finish();
  EXPECT_EQ(Level(), ThreadPriority::High);  // the low group still loads
  loads["l"]->Finish();
  EXPECT_EQ(Level(), ThreadPriority::Normal);

  loader->LoadSceneAsyncHighPriority("scene", Records({"s1"})[0]);
  EXPECT_EQ(Level(), ThreadPriority::High);
  // A scene load sets the level outright: this one brings it down from High to Normal although the
  // first scene is still loading.
  loader->LoadSceneAsyncNormalPriority("scene2", Records({"s2"})[0]);
  EXPECT_EQ(Level(), ThreadPriority::Normal);
  loader->LoadAssetBundlesAsyncLowPriority("low2", [](AsyncOperationGroup&) {}, Records({"l2"}));
  EXPECT_EQ(Level(), ThreadPriority::Normal);
}

TEST_F(AsyncLoaderTest, LoadsRealScenesAdditivelyAndReadsRealBundles) {
  SceneManager::RegisterScene("Boot", [](Scene&) {});
  SceneManager::RegisterScene("Hangar", [](Scene&) { GameObject::Create("HangarRoot"); });
  // Boot is loaded first so that the checks at the end can tell an additive load from one that
  // replaces the current scene.
  SceneManager::LoadScene("Boot");
  auto dir = std::filesystem::temp_directory_path() / ("corvantis_bundles_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "Bundles");
  std::string payload(300 * 1024, 'x');
  // The temporary stream closes at the end of this statement, so the 300 * 1024 = 307200 bytes are
  // written out before the loader opens the file.
  std::ofstream(dir / "Bundles" / "jets.bundle", std::ios::binary) << payload;
  std::filesystem::path assets = Files::AssetsPath();
  Files::SetAssetsPath(dir);

  auto loader = std::make_shared<AsyncLoader>();
  AsyncOperationData scene("Hangar", 0);
  scene.OnCompleted = [this](AsyncLoadOperation& op) {
    ASSERT_NE(op.sceneOperation(), nullptr);
    log.push_back("scene " + op.sceneOperation()->sceneName());
  };
  LoadProgressPtr sceneProgress = loader->LoadSceneAsyncHighPriority("hangar", std::move(scene));
  std::vector<AsyncOperationData> bundles;
  bundles.emplace_back("Bundles/jets.bundle", 1);
  bundles.back().OnCompleted = [this, &payload](AsyncLoadOperation& op) {
    ASSERT_NE(op.assetBundle(), nullptr);
    EXPECT_TRUE(op.assetBundle()->ok());
    EXPECT_EQ(op.assetBundle()->bytes().size(), payload.size());
    log.push_back("bundle");
  };
  // This load must complete with ok() false. If it never completed, the group would not finish and
  // all would stay false.
  bundles.emplace_back("../outside.bundle", 1);
  bundles.back().OnCompleted = [this](AsyncLoadOperation& op) {
    EXPECT_FALSE(op.assetBundle()->ok());
    log.push_back("refused");
  };
  bool all = false;
  LoadProgressPtr bundleProgress =
      loader->LoadAssetBundlesAsyncNormalPriority("jets", [&](AsyncOperationGroup&) { all = true; }, std::move(bundles));
  // The runtime has to be stepped for the loads to finish, and the short sleep gives other threads
  // time to run. The limit of 500 passes turns a stuck load into a failed check instead of a hang.
  for (int i = 0; i < 500 && !(all && sceneProgress->LoadProgress() == 1.0f); ++i) {
    runtime.Step(0.02);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(all);
  EXPECT_NE(SceneManager::GetSceneByName("Hangar"), nullptr);
  EXPECT_NE(SceneManager::GetSceneByName("Boot"), nullptr);
  EXPECT_FLOAT_EQ(bundleProgress->LoadProgress(), 1.0f);
  EXPECT_EQ(std::count(log.begin(), log.end(), "scene Hangar"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "bundle"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "refused"), 1);
  EXPECT_EQ(Level(), ThreadPriority::Normal);
  SceneManager::UnregisterAll();
  Files::SetAssetsPath(assets);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cv
