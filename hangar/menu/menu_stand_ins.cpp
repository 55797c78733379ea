#include "hangar/menu/menu_stand_ins.h"

#include "shell/text/localization.h"
#include "platform/scene/game_object.h"

namespace cv {

namespace {
QuestsWidgetMaker& InstalledQuestsWidgetMaker() {
  static QuestsWidgetMaker maker;
  return maker;
}
}  // namespace

void SetQuestsWidgetMaker(QuestsWidgetMaker maker) { InstalledQuestsWidgetMaker() = std::move(maker); }
const QuestsWidgetMaker& GetQuestsWidgetMaker() { return InstalledQuestsWidgetMaker(); }

void OnboardingBubble::Setup(const std::string& titleKey, const std::string& messageKey) {
  if (bubbleTitle) bubbleTitle->SetText(LocalizationService::Localize(titleKey));
  if (bubbleMessage) bubbleMessage->SetText(LocalizationService::Localize(messageKey));
}

void OnboardingBubble::SetActive(bool active) {
  // A step may outlive the view that carried the bubble.
  if (GameObject* object = gameObject()) object->SetActive(active);
}

void QuestsWidgetStandIn::OnEnable() {
  if (button) token_ = button->onClick.AddListener([this] { OnWidgetClicked.Raise(); });
}

void QuestsWidgetStandIn::OnDisable() {
  if (button) button->onClick.RemoveListener(token_);
}

}  // namespace cv
