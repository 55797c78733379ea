/*
 * Keeps the installed makers for the quests widget and the clan badge, along with the onboarding
 * bubble and a quests widget that only passes on clicks. Each maker is empty until its setter
 * runs, so it must be tested before it is called. Installing another replaces the one before and
 * affects only what is built afterwards.
 */
#include "hangar/menu/menu_stand_ins.h"

#include "shell/text/localization.h"
#include "app/ui/templates/view_template.h"
#include "platform/scene/game_object.h"

namespace cv {

namespace {
QuestsWidgetMaker& InstalledQuestsWidgetMaker() {
  // A local static is constructed on first use, so a setter may run even during another file's
  // static initialisation.
  static QuestsWidgetMaker maker;
  return maker;
}
ClanBadgeMaker& InstalledClanBadgeMaker() {
  static ClanBadgeMaker maker;
  return maker;
}
}  // namespace

void SetClanBadgeMaker(ClanBadgeMaker maker) { InstalledClanBadgeMaker() = std::move(maker); }
const ClanBadgeMaker& GetClanBadgeMaker() { return InstalledClanBadgeMaker(); }

ClanBadgeDisplay* AddClanBadge(const std::string& name, Transform* parent, Vector2 position, Vector2 size) {
  RectTransform* node = ViewTemplate::Node(name, parent, position, size);
  const ClanBadgeMaker& maker = GetClanBadgeMaker();
  // The node exists even without a maker, and the caller must then expect null.
  return maker ? maker(node) : nullptr;
}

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
  // The token is kept so that OnDisable removes exactly this listener.
  if (button) token_ = button->onClick.AddListener([this] { OnWidgetClicked.Raise(); });
}

void QuestsWidgetStandIn::OnDisable() {
  if (button) button->onClick.RemoveListener(token_);
}

}  // namespace cv
