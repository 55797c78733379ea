/*
 * Drives the start-up panel frame by frame through a recording GUI and checks what it draws, which
 * role it starts and what it stores. Each test builds a panel, sets its fields, then steps the
 * runtime so that Start, Update and OnGUI see them. Sync state, settings, GUI records and batch
 * mode are shared by the whole process, so the fixture resets them on both sides of a test.
 */
#include "match/objectsync/sync_startup_hud.h"

#include <gtest/gtest.h>

#include "match/objectsync/sync_manager.h"
#include "match/objectsync/testing/sync_testing.h"
#include "platform/files/files.h"
#include "platform/prefs/settings_store.h"
#include "platform/scene/engine.h"
#include "platform/testing/temp_folder.h"
#include "platform/ui/immediate_gui.h"
#include "platform/ui/text.h"

namespace cv {
namespace {

class SyncStartupHUDTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::SetFixedDeltaTime(0.02f);
    synctest::ResetSyncState();
    // The path is set before the settings store is dropped, so a store created later works in this
    // test's temporary folder.
    Files::SetAppDataPath(folder.Path());
    SettingsStore::ResetInstance();
    RecordingGui::Instance().Clear();
    Application::SetBatchMode(false);
  }
  void TearDown() override {
    synctest::ResetSyncState();
    Application::SetBatchMode(false);
    SettingsStore::ResetInstance();
    RecordingGui::Instance().Clear();
  }
  // Fields are filled in after the component is added, which is early enough because Start does
  // not run until the next Step. Callers may change them further until then.
  SyncStartupHUD* Panel(bool release = false) {
    auto* hud = GameObject::Create("Panel")->AddComponent<SyncStartupHUD>();
    hud->serverPort = 0;
    hud->password = "panel-key";
    hud->isRelease = release;
    hud->availableHost = {{"here", "127.0.0.1", 1}, {"there", "127.0.0.1", 2}};
    return hud;
  }

  cv::testing::TempFolder folder;
  // Declared after the folder and so destroyed before it: the folder outlives the scene.
  Runtime runtime;
};

TEST_F(SyncStartupHUDTest, WhileIdleThePanelOffersTheServerAndEveryHost) {
  Panel();
  runtime.Step(0.02);
  EXPECT_EQ(Application::targetFrameRate(), 60);
  const RecordingGui& gui = RecordingGui::Instance();
  struct Expected {
    RecordingGui::Kind kind;
    const char* text;
    GuiRect rect;
  };
  // Listed in drawing order, since the loop below compares widgets by index.
  const Expected expected[] = {
      {RecordingGui::Kind::TextArea, "Nickname:", {100, 200, 200, 80}},
      {RecordingGui::Kind::TextField, "Pilot", {300, 200, 400, 80}},
      {RecordingGui::Kind::Button, "Start Server", {100, 300, 600, 80}},
      {RecordingGui::Kind::Button, "Connect to here", {100, 400, 600, 80}},
      {RecordingGui::Kind::Button, "Connect to there", {100, 500, 600, 80}},
  };
  // Must be an ASSERT: with fewer widgets than expected, the loop would index past the end of the
  // frame.
  ASSERT_EQ(gui.LastFrame().size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const RecordingGui::Widget& w = gui.LastFrame()[i];
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(w.kind, expected[i].kind);
    EXPECT_EQ(w.text, expected[i].text);
    EXPECT_EQ(w.rect.x, expected[i].rect.x);
    EXPECT_EQ(w.rect.y, expected[i].rect.y);
    EXPECT_EQ(w.rect.width, expected[i].rect.width);
    EXPECT_EQ(w.rect.height, expected[i].rect.height);
    EXPECT_EQ(w.style.fontSize, 32);
    EXPECT_TRUE(w.style.centreText);
    EXPECT_EQ(w.style.background.r, 0.0f);
    EXPECT_EQ(w.style.text.r, 1.0f);
  }

  RecordingGui::Instance().Press("Start Server");
  runtime.Step(0.02);
  EXPECT_TRUE(SyncManager::IsServer());
  // A second frame is needed because the one that handled the press had already drawn the nickname
  // widgets before the role started.
  runtime.Step(0.02);
  EXPECT_TRUE(RecordingGui::Instance().LastFrame().empty());  // gone once a role runs
}

TEST_F(SyncStartupHUDTest, ConnectingStoresTheNickname) {
  SyncStartupHUD* hud = Panel();
  runtime.Step(0.02);
  // The field is picked by the text it shows now, and the typed text reaches the panel during the
  // next step.
  RecordingGui::Instance().Type("Pilot", "Kestrel");
  runtime.Step(0.02);
  EXPECT_EQ(hud->nickname, "Kestrel");
  RecordingGui::Instance().Press("Connect to there");
  runtime.Step(0.02);
  EXPECT_TRUE(SyncManager::IsRunning());
  // The client role exists as soon as the button is handled, but it is not yet connected.
  EXPECT_FALSE(SyncManager::IsConnected);
  // Drops the copy in memory, so the check below can pass only if Connect saved the nickname.
  SettingsStore::ResetInstance();
  EXPECT_EQ(SettingsStore::Instance().GetString("Nickname"), "Kestrel");  // saved to the file
}

TEST_F(SyncStartupHUDTest, HeadlessServesAndAReleaseBuildConnectsToTheFirstHost) {
  Application::SetBatchMode(true);
  Panel();
  runtime.Step(0.02);
  EXPECT_TRUE(SyncManager::IsServer());
  // Stops the server from the headless half, so the role checked below can come only from the
  // release panel.
  synctest::ResetSyncState();
  Application::SetBatchMode(false);

  // A stored name that differs from the authored one shows which of the two wins.
  SettingsStore::Instance().SetString("Nickname", "Stored");
  SyncStartupHUD* release = Panel(true);
  release->nickname = "Authored";
  runtime.Step(0.02);
  EXPECT_TRUE(SyncManager::IsRunning());
  EXPECT_FALSE(SyncManager::IsServer());
  EXPECT_EQ(release->nickname, "Authored");  // a release build writes its own
}

TEST_F(SyncStartupHUDTest, TheStatusLineShowsPingLossAndTheLoadEstimate) {
  SyncStartupHUD* hud = Panel();
  auto* label = GameObject::Create("Ping")->AddComponent<Text>();
  // Set before the step, because Update writes the status line only when an indicator is present.
  hud->pingIndicator = label;
  runtime.Step(0.02);
  EXPECT_EQ(label->text(), "Ping 0 :: Loss 0 :: Load 0.00kb/s");
  // Chosen by hand so the estimate can be worked out without traffic; the resulting 1000 is shown
  // as 1.00 after scaling by 0.001.
  hud->_estimatedLoadPerSecond = 3000;
  hud->_lastLoad = 1000;
  hud->UpdateLoadEstimate();  // (0 + 3000 - 1000) / 2
  EXPECT_EQ(hud->_estimatedLoadPerSecond, 1000);
  EXPECT_EQ(hud->StatusLine(), "Ping 0 :: Loss 0 :: Load 1.00kb/s");
}

}  // namespace
}  // namespace cv
