#include "clans/quests/quests_widget_view.h"

#include <string>

#include "shell/text/format_utils.h"
#include "shell/text/localization.h"
#include "app/time/app_date_time.h"
#include "app/ui/templates/view_template.h"
#include "metagame/data/item_data.h"
#include "platform/render/sprite.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/text/format.h"
#include "platform/tween/tween_shortcuts.h"

namespace cv {

namespace {
// Zero once the refresh is due.
TimeSpan WidgetTimeUntil(const DateTime& instant) {
  TimeSpan left = instant - AppDateTime::UtcNow();
  return left < TimeSpan::Zero() ? TimeSpan::Zero() : left;
}

void SetWidgetArrow(Image* arrow, bool expanded) {
  if (arrow) arrow->transform()->SetLocalScale(Vector3(expanded ? -1.0f : 1.0f, 1.0f, 1.0f));
}
}  // namespace

void QuestsWidgetView::Setup(bool setOpen, bool chestAvailable, DateTime refreshTime) {
  questChestAvailable_ = chestAvailable;
  if (backgroundImage) backgroundImage->SetSprite(chestAvailable ? backgroundHighlighted : backgroundNormal);
  if (questsImage) questsImage->SetSprite(chestAvailable ? questsIconHighlighted : questsIconNormal);
  if (chestAvailable && textMission) textMission->SetText(LocalizationService::Localize("questChestAvailable"));
  refreshAt_ = refreshTime;
  if (isSetup_) return;
  isSetup_ = true;
  expanded_ = setOpen;
  if (widgetContainer) {
    Vector2 size = widgetContainer->sizeDelta();
    widgetContainer->SetSizeDelta({setOpen ? sizeOpen : sizeClosed, size.y});
  }
  SetWidgetArrow(arrowImage.Get(), expanded_);
}

void QuestsWidgetView::SetQuests(const std::vector<MetagameQuest>& questList, const QuestTemplateData* templatesData) {
  quests_ = questList;
  questTemplateData_ = templatesData;
}

void QuestsWidgetView::OnEnable() {
  if (mainButton) mainToken_ = mainButton->onClick.AddListener([this] { OnWidgetClicked.Raise(); });
  if (toggleButton) toggleToken_ = toggleButton->onClick.AddListener([this] { Toggle(); });
}

void QuestsWidgetView::OnDisable() {
  if (mainButton) mainButton->onClick.RemoveListener(mainToken_);
  if (toggleButton) toggleButton->onClick.RemoveListener(toggleToken_);
}

void QuestsWidgetView::FixedUpdate() {
  if (!expanded_ || refreshAt_ == DateTime()) return;
  if (textTitle) {
    const std::string title = LocalizationService::Localize("dailyQuests", LocalizationPreprocess::AllUpperCase);
    textTitle->SetText(Format("<color=#FFF6A7>{0}</color> <color=#FFFFFF44>{1}</color>", title,
                              FormatUtils::TimeSpanShort(WidgetTimeUntil(refreshAt_))));
  }
  if (questChestAvailable_ || quests_.empty()) return;
  const float now = Time::time();
  if (now <= lastRollTime_ + rollInterval) return;
  index_ = (index_ + 1) % static_cast<int>(quests_.size());
  const MetagameQuest& quest = quests_[index_];
  const std::string key = questTemplateData_ ? questTemplateData_->GetTemplateById(quest.TemplateId).LocalizationKey() : "";
  if (textMission)
    textMission->SetText(Format("{0} <color=#87E7FF>{1}</color>", quest.GetLocalizedName(key),
                                Format("({0}/{1})", quest.Score, quest.TargetScore)));
  lastRollTime_ = now;
}

void QuestsWidgetView::Toggle() {
  if (transitioning_) return;
  transitioning_ = true;
  const float target = expanded_ ? sizeClosed : sizeOpen;
  SetWidgetArrow(arrowImage.Get(), !expanded_);
  if (!widgetContainer) {
    transitioning_ = false;
    expanded_ = !expanded_;
    return;
  }
  const float height = widgetContainer->sizeDelta().y;
  DOSizeDelta(widgetContainer.Get(), {target, height}, kSlideSeconds).OnComplete([this] {
    transitioning_ = false;
    expanded_ = !expanded_;
  });
}

QuestsWidgetView* AddQuestsWidget(Transform* parent, Vector2 position) {
  RectTransform* node = ViewTemplate::Node("QuestsWidget", parent, position, {150, 120});
  // Wired before it is enabled: it listens to its buttons from OnEnable on.
  node->gameObject()->SetActive(false);
  auto* widget = node->gameObject()->AddComponent<QuestsWidgetView>();
  widget->widgetContainer = node;
  Transform* t = node->transform();
  widget->backgroundImage = ViewTemplate::AddImage("Background", t, {0, 0}, {150, 120});
  widget->backgroundImage->raycastTarget = false;
  widget->backgroundImage->SetColor(Color(0.1f, 0.16f, 0.26f, 0.9f));
  // The hub's side panel art, as the chests and clan entries beside it.
  static const SpritePtr panel = [] {
    SpritePtr sprite = Sprite::Create("hub_panel");
    for (float& side : sprite->border) side = 16.0f;
    return sprite;
  }();
  Button* main = ViewTemplate::AddButton("MainButton", t, "", {0, 0}, {150, 120});
  main->GetComponent<Image>()->SetSprite(panel);
  widget->mainButton = main;
  widget->questsImage = ViewTemplate::AddImage("QuestsIcon", main->transform(), {0, 14}, {56, 56});
  widget->questsImage->raycastTarget = false;
  widget->questsIconNormal = Sprite::Create("icon_quests");
  widget->questsIconHighlighted = Sprite::Create("icon_quests_ready");
  widget->questsImage->SetSprite(widget->questsIconNormal);
  // What the entry is, under its icon, as the hub's other entries say.
  Text* label = ViewTemplate::AddText("Label", main->transform(), "QUESTS", {0, -36}, {140, 32});
  label->SetColor(Color(0.93f, 0.95f, 0.98f, 1.0f));
  label->SetFontSize(20);
  label->fontStyle = FontStyle::Bold;
  widget->textTitle = ViewTemplate::AddText("Title", main->transform(), "", {40, 25}, {600, 40});
  widget->textMission = ViewTemplate::AddText("Mission", main->transform(), "", {40, -25}, {600, 40});
  Button* toggle = ViewTemplate::AddButton("ToggleButton", t, "", {95, 0}, {40, 120});
  toggle->GetComponent<Image>()->SetSprite(panel);
  widget->toggleButton = toggle;
  widget->arrowImage = ViewTemplate::AddImage("Arrow", toggle->transform(), {0, 0}, {24, 24});
  widget->arrowImage->raycastTarget = false;
  widget->arrowImage->SetSprite(Sprite::Create("icon_arrow_light"));
  node->gameObject()->SetActive(true);
  return widget;
}

void RegisterQuestsWidget() { SetQuestsWidgetMaker(&AddQuestsWidget); }

}  // namespace cv
