/*
 * Fills one list row and turns taps on its buttons into events for the list's owner. The template
 * at the end builds the objects and stores them in the component's references; Setup writes the
 * content, and the buttons are hooked while the component is enabled. The id is read when a tap
 * comes, so a row can be set up again for another player without hooking its buttons anew.
 */
#include "clans/info/clan_member_item_view.h"

#include "app/ui/templates/view_template.h"
#include "platform/scene/game_object.h"
#include "platform/scene/templates.h"
#include "platform/ui/rect_transform.h"
#include "shell/text/format_utils.h"

namespace cv {

void ClanMemberItemView::Setup(const std::string& id, const std::string& playerName, const std::string& playerRole,
                               const SpritePtr& flagSprite, const SpritePtr& rankSprite, std::int64_t playerScore,
                               bool showButtons) {
  playerId_ = id;
  if (playerView) playerView->Setup(playerName, "", flagSprite, rankSprite);
  if (roleText) roleText->SetText(playerRole);
  if (scoreText) {
    scoreText->SetText(FormatUtils::FormatInteger(playerScore));
    // The score and the button panel lie over the same right end of the row, so one flag switches
    // them in opposite directions: members show the score, applicants the buttons.
    scoreText->gameObject()->SetActive(!showButtons);
  }
  if (buttonsPanel) buttonsPanel->SetActive(showButtons);
}

void ClanMemberItemView::SetButtonsEnabled(bool enabled) {
  if (acceptButton) acceptButton->SetInteractable(enabled);
  if (rejectButton) rejectButton->SetInteractable(enabled);
}

// The tokens are kept because they are the means by which OnDisable takes off exactly these
// listeners.
void ClanMemberItemView::OnEnable() {
  if (profileButton) profileToken_ = profileButton->onClick.AddListener([this] { OnShowProfile.Raise(playerId_); });
  if (acceptButton)
    acceptToken_ = acceptButton->onClick.AddListener([this] { OnAcceptPlayer.Raise(AcceptPlayerInfo{playerId_, this}); });
  if (rejectButton) rejectToken_ = rejectButton->onClick.AddListener([this] { OnRejectPlayer.Raise(playerId_); });
}

// The listeners hold a plain pointer to this row, so they come off when it is disabled. Without
// this, enabling it again would add a second set and one tap would raise its event twice.
void ClanMemberItemView::OnDisable() {
  if (profileButton) profileButton->onClick.RemoveListener(profileToken_);
  if (acceptButton) acceptButton->onClick.RemoveListener(acceptToken_);
  if (rejectButton) rejectButton->onClick.RemoveListener(rejectToken_);
  profileToken_ = acceptToken_ = rejectToken_ = 0;
}

void RegisterClanMemberItemTemplate() {
  Templates::Register(ClanMemberItemView::TemplateName, [](GameObject& root) {
    auto* rect = root.AddComponent<RectTransform>();
    rect->SetSizeDelta({640.0f, 54.0f});
    // Anchors and pivot sit at the top centre, so a row's position is measured down from the top
    // edge of its parent.
    rect->SetAnchorMin({0.5f, 1.0f});
    rect->SetAnchorMax({0.5f, 1.0f});
    rect->SetPivot({0.5f, 1.0f});
    auto* item = root.AddComponent<ClanMemberItemView>();
    Transform* t = root.transform();
    // The row's background is its profile button; the rest lies on top.
    item->profileButton = ViewTemplate::AddButton("ProfileButton", t, "", {0.0f, 0.0f}, {640.0f, 54.0f});
    item->profileButton->gameObject()->GetComponent<Image>()->SetColor(Color(0.1f, 0.16f, 0.26f, 0.9f));
    item->playerView = ViewTemplate::AddPlayerNameView("Player", t, {-110.0f, 0.0f}, {380.0f, 44.0f});
    item->roleText = ViewTemplate::AddText("Role", t, "", {140.0f, 0.0f}, {160.0f, 40.0f});
    item->scoreText = ViewTemplate::AddText("Score", t, "", {265.0f, 0.0f}, {100.0f, 40.0f});
    GameObject* buttons = ViewTemplate::Node("Buttons", t, {250.0f, 0.0f}, {130.0f, 50.0f})->gameObject();
    item->buttonsPanel = buttons;
    item->acceptButton = ViewTemplate::AddButton("AcceptButton", buttons->transform(), "+", {-32.0f, 0.0f}, {60.0f, 46.0f});
    item->acceptButton->gameObject()->GetComponent<Image>()->SetColor(Color(0.2f, 0.7f, 0.35f, 1.0f));
    item->rejectButton = ViewTemplate::AddButton("RejectButton", buttons->transform(), "x", {32.0f, 0.0f}, {60.0f, 46.0f});
    item->rejectButton->gameObject()->GetComponent<Image>()->SetColor(Color(0.85f, 0.25f, 0.25f, 1.0f));
  });
}

}  // namespace cv
