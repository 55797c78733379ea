/*
 * Starts a server or client role for object sync, by itself or from buttons, and shows the state
 * of the link. Start picks the role in batch mode or a release build; otherwise OnGUI offers the
 * choice until SyncManager runs one. Update samples the manager's load about once a second, and
 * StatusLine formats the estimate for the label.
 */
#include "match/objectsync/sync_startup_hud.h"

#include <cstdio>

#include "match/objectsync/sync_filter.h"
#include "match/objectsync/sync_manager.h"
#include "platform/prefs/settings_store.h"
#include "platform/scene/game_object.h"
#include "platform/scene/runtime.h"
#include "platform/scene/time.h"
#include "platform/scene/transform.h"
#include "platform/ui/immediate_gui.h"
#include "platform/ui/text.h"

namespace cv {

namespace {

std::string Shortest(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

}  // namespace

void SyncStartupHUD::Awake() { instance_ = Ref<SyncStartupHUD>(this); }

void SyncStartupHUD::OnDestroy() {
  // Clears the shared reference only if it still points here, so destroying an older panel does
  // not unhook a newer one.
  if (instance_.Get() == this) instance_.Reset();
}

void SyncStartupHUD::Start() {
  Application::SetTargetFrameRate(60);
  if (Application::isBatchMode()) SyncManager::StartServer(serverPort, password);
  if (isRelease && !availableHost.empty()) {
    // Written before the read at the end of Start, so a release build keeps its own nickname; in
    // other builds the stored one replaces the field, which serves as the fallback.
    SettingsStore::Instance().SetString(NicknameKey, nickname);
    SettingsStore::Instance().Save();
    SyncManager::StartClient(availableHost[0].address, availableHost[0].port, password);
  }
  untilLoadUpdate_ = 1.0f;
  nickname = SettingsStore::Instance().GetString(NicknameKey, nickname);
}

void SyncStartupHUD::UpdateLoadEstimate() {
  const int load = static_cast<int>(SyncManager::Load());
  // Averages the old estimate with the growth of the load since the last sample. With load 5000,
  // last 4000 and estimate 3000 the result is (5000 + 3000 - 4000) / 2 = 2000.
  _estimatedLoadPerSecond = (load + _estimatedLoadPerSecond - _lastLoad) / 2;
  _lastLoad = load;
}

std::string SyncStartupHUD::StatusLine() const {
  char load[32];
  std::snprintf(load, sizeof load, "%.2f", static_cast<double>(_estimatedLoadPerSecond) * 0.001);
  return "Ping " + std::to_string(SyncManager::Ping()) + " :: Loss " + Shortest(SyncManager::Loss()) + " :: Load " +
         load + "kb/s";
}

void SyncStartupHUD::Update() {
  untilLoadUpdate_ -= Time::unscaledDeltaTime();
  // A long frame makes up for each second it covered: with 1.0 left, a 2.5 s frame samples twice
  // and leaves 0.5.
  while (untilLoadUpdate_ <= 0.0f) {
    UpdateLoadEstimate();
    untilLoadUpdate_ += 1.0f;
  }
  if (pingIndicator) pingIndicator->SetText(StatusLine());
}

void SyncStartupHUD::Connect(const SyncHost& host) {
  SettingsStore::Instance().SetString(NicknameKey, nickname);
  SettingsStore::Instance().Save();
  SyncManager::StartClient(host.address, host.port, password);
}

void SyncStartupHUD::OnGUI() {
  if (SyncManager::IsRunning()) return;
  ImmediateGui& gui = ImmediateGui::Current();
  GuiStyle style;
  style.background = Color::black();
  style.text = Color::white();
  style.fontSize = 32;
  style.centreText = true;
  gui.SetStyle(style);
  gui.TextArea({100, 200, 200, 80}, "Nickname:");
  gui.TextField({300, 200, 400, 80}, nickname);
  if (gui.Button({100, 300, 600, 80}, "Start Server")) {
    SyncManager::StartServer(serverPort, password);
    // The press has just started a role, so the remaining buttons must not be offered in this
    // pass.
    return;
  }
  for (std::size_t i = 0; i < availableHost.size(); ++i) {
    const float y = 400.0f + 100.0f * static_cast<float>(i);
    if (gui.Button({100, y, 600, 80}, "Connect to " + availableHost[i].alias)) {
      Connect(availableHost[i]);
      return;
    }
  }
}

void LocalPeerContextSetter::Update() {
  SyncManager::SetPeerContext(SyncManager::LocalPeerId, SyncFilter::AllBits, transform()->position());
}

}  // namespace cv
