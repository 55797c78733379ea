/*
 * Connects the menu's community buttons to addresses kept in the settings, and runs the toast, the
 * sky and the start button. Button clicks all go through CommunityLinks::Open, which reads the
 * address at that moment. The other components work independently of it and of each other.
 */
#include "hangar/menu/menu_shortcuts.h"

#include <string_view>

#include "shell/log/logger.h"
#include "shell/settings/env_player_prefs.h"
#include "platform/device/native_bridges.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/time.h"
#include "platform/tween/tween_shortcuts.h"
#include "platform/ui/graphic.h"

namespace cv {

void CommunityLinks::Open(const char* key) {
  const std::string url = EnvPlayerPrefs::GetString(key, "");
  constexpr std::string_view kWeb = "https://";
  if (url.size() <= kWeb.size() || std::string_view(url).substr(0, kWeb.size()) != kWeb) {
    Logger::Error("[CommunityLinks] The address under {0} is not a web link: \"{1}\"", key, url);
    return;
  }
  if (auto& opener = NativeBridges::Instance().urlOpener) opener->OpenUrl(url);
}

void CommunityShortcutsWidget::OnEnable() {
  if (redditButton)
    redditToken_ = redditButton->onClick.AddListener([] { CommunityLinks::Open(CommunityLinks::RedditUrlKey); });
  if (facebookButton)
    facebookToken_ = facebookButton->onClick.AddListener([] { CommunityLinks::Open(CommunityLinks::FacebookUrlKey); });
}

void CommunityShortcutsWidget::OnDisable() {
  if (redditButton) redditButton->onClick.RemoveListener(redditToken_);
  if (facebookButton) facebookButton->onClick.RemoveListener(facebookToken_);
}

void WhatsAppIcon::Start() {
  if (auto* button = GetComponent<Button>())
    button->onClick.AddListener([] { CommunityLinks::Open(CommunityLinks::WhatsAppUrlKey); });
}

void MenuToast::Fade() {
  // Finishes a running fade first, so that two sequences don't drive the same alpha.
  if (sequence.IsActive()) sequence.Complete(true);
  auto* graphic = GetComponent<Graphic>();
  if (!graphic) return;
  sequence = DOTween::MakeSequence();
  sequence.Insert(0.0f, DOFade(graphic, 1.0f, 0.2f));
  // Times count from the start of the sequence: opaque from 0.2 s to 2 s, gone at 2.2 s.
  sequence.Insert(2.0f, DOFade(graphic, 0.0f, 0.2f));
}

void SkyRotation::Update() {
  // The angle comes from the total time rather than a running sum: 10 s at 1.2 gives 12.
  if (skyMaterial) skyMaterial->SetFloat("_Rotation", Time::time() * RotateSpeed);
}

void StartButton::OnPointerDown(PointerEventData&) { SceneManager::LoadScene(kScene); }

}  // namespace cv
