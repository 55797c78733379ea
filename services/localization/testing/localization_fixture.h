#pragma once
// A boot scene on a manual clock with the localisation manager on its own
// object, over temporary packaged and download folders and an in-memory
// settings store; a frame pump waits for the background reads.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/settings/prefs_store.h"
#include "platform/core/console.h"
#include "platform/scene/runtime.h"
#include "platform/testing/temp_folder.h"

namespace cv {

class GameObject;
class LocalizationManager;

class LocalizationTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The packaged metadata file with these build ids and version.
  void WriteMetadata(const std::vector<std::string>& ids, const std::string& version = "1.2");
  void WritePackaged(const std::string& name, const std::string& json);
  void WriteDownloaded(const std::string& langId, const std::string& json);
  // The device's language and region.
  void SetDevice(const std::string& language, const std::string& region);

  LocalizationManager& Manager();
  // Frames until `done` holds (false after a generous bound).
  bool Pump(const std::function<bool()>& done);
  // Initialize, then the start-up load to its end.
  void Load(const std::string& langId);
  // A language switch to its callback.
  void Switch(const std::string& langId);
  int LinesContaining(const std::string& fragment) const;

  testing::TempFolder folder;
  std::filesystem::path previousAssets;
  std::filesystem::path previousData;
  std::shared_ptr<MemoryPrefsStore> prefs = std::make_shared<MemoryPrefsStore>();
  std::unique_ptr<ScopedConsoleCapture> console;
  Runtime runtime;
  GameObject* boot = nullptr;
};

}  // namespace cv
