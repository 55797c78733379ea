/*
 * Builds the hub's quests panel and turns the state it is handed into text and movement. Setup and
 * SetQuests store what to show; FixedUpdate reads it while the panel is open, rewriting the
 * countdown on each step and rolling the second line by time. Toggle starts a tween and flips the
 * open flag that FixedUpdate tests once the tween completes. AddQuestsWidget assembles the nodes
 * while they are inactive and activates them last, because OnEnable attaches listeners to the
 * buttons it finds assigned.
 */
#include "clans/quests/quests_widget_view.h"

#include <string>

#include "shell/text/format_utils.h"
#include "shell/text/localization.h"
#include "app/time/app_date_time.h"
#include "app/ui/templates/dark_buttons.h"
#include "app/ui/templates/view_template.h"
#include "metagame/data/item_data.h"
#include "platform/render/sprite.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/text/format.h"
#include "platform/tween/tween_shortcuts.h"
#include "platform/ui/canvas.h"

namespace cv {

namespace {
// Zero once the refresh is due.
TimeSpan WidgetTimeUntil(const DateTime& instant) {
  TimeSpan left = instant - AppDateTime::UtcNow();
  return left < TimeSpan::Zero() ? TimeSpan::Zero() : left;
}

// Mirrors the arrow through a negative x scale, so one sprite serves both directions.
void SetWidgetArrow(Image* arrow, bool expanded) {
  if (arrow) arrow->transform()->SetLocalScale(Vector3(expanded ? -1.0f : 1.0f, 1.0f, 1.0f));
}
}  // namespace

// Safe to repeat with fresh data: the icon, the chest message and the refresh time follow each
// call, while the width and open state are set once.
void QuestsWidgetView::Setup(bool setOpen, bool chestAvailable, DateTime refreshTime) {
  questChestAvailable_ = chestAvailable;
  if (backgroundImage) backgroundImage->SetSprite(chestAvailable ? backgroundHighlighted : backgroundNormal);
  if (questsImage) questsImage->SetSprite(chestAvailable ? questsIconHighlighted : questsIconNormal);
  if (chestAvailable && textMission) textMission->SetText(LocalizationService::Localize("questChestAvailable"));
  refreshAt_ = refreshTime;
  // Without this return a later call would resize the panel under a running slide or undo what the
  // player chose.
  if (isSetup_) return;
  isSetup_ = true;
  expanded_ = setOpen;
  if (widgetContainer) {
    Vector2 size = widgetContainer->sizeDelta();
    widgetContainer->SetSizeDelta({setOpen ? sizeOpen : sizeClosed, size.y});
  }
  SetWidgetArrow(arrowImage.Get(), expanded_);
}

// Copies the quests but keeps just the pointer to the templates, so they must outlive their use
// here; null is accepted and gives an empty key. The roll position is kept: with index_ at 4 and a
// new list of two, the next step shows (4 + 1) % 2 = 1.
void QuestsWidgetView::SetQuests(const std::vector<MetagameQuest>& questList, const QuestTemplateData* templatesData) {
  quests_ = questList;
  questTemplateData_ = templatesData;
}

void QuestsWidgetView::OnEnable() {
  if (mainButton) mainToken_ = mainButton->onClick.AddListener([this] { OnWidgetClicked.Raise(); });
  if (toggleButton) toggleToken_ = toggleButton->onClick.AddListener([this] { Toggle(); });
}

// Gives back the tokens taken in OnEnable, so that disabling and enabling again does not leave a
// button with two listeners.
void QuestsWidgetView::OnDisable() {
  if (mainButton) mainButton->onClick.RemoveListener(mainToken_);
  if (toggleButton) toggleButton->onClick.RemoveListener(toggleToken_);
}

void QuestsWidgetView::FixedUpdate() {
  // A default refresh time means Setup has not supplied one yet, so there is nothing to count down
  // to.
  if (!expanded_ || refreshAt_ == DateTime()) return;
  if (textTitle) {
    const std::string title = LocalizationService::Localize("dailyQuests", LocalizationPreprocess::AllUpperCase);
    textTitle->SetText(Format("<color=#FFF6A7>{0}</color> <color=#FFFFFF44>{1}</color>", title,
                              FormatUtils::TimeSpanShort(WidgetTimeUntil(refreshAt_))));
  }
  // The chest message owns the second line while it applies. The empty check also protects the
  // modulo below from dividing by zero.
  if (questChestAvailable_ || quests_.empty()) return;
  const float now = Time::time();
  // lastRollTime_ starts at the lowest float, and adding the interval to that leaves it far below
  // any game time, so the first quest appears on the first open step instead of after five
  // seconds.
  if (now <= lastRollTime_ + rollInterval) return;
  // Starting from -1, three quests give 0, 1, 2 and then 0 again.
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
  // The arrow turns as the slide starts, but expanded_ changes when it ends; that is why the new
  // direction is passed in negated.
  SetWidgetArrow(arrowImage.Get(), !expanded_);
  // With no container there is nothing to animate and no completion to wait for, so the state
  // flips at once.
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
  constexpr float kEntryWidth = 150.0f, kHeight = 120.0f;
  // The panel slides open to the right: its left edge stays where the
  // closed entry stands, centred on `position`.
  RectTransform* node = ViewTemplate::Node("QuestsWidget", parent, position, {kEntryWidth, kHeight});
  // With the pivot on the left edge, a wider size grows to the right. For a position.x of 0 the
  // edge stays at -75, half the entry's width.
  node->SetPivot({0.0f, 0.5f});
  node->SetAnchoredPosition({position.x - kEntryWidth / 2, position.y});
  // Wired before it is enabled: it listens to its buttons from OnEnable on.
  node->gameObject()->SetActive(false);
  auto* widget = node->gameObject()->AddComponent<QuestsWidgetView>();
  widget->widgetContainer = node;
  Transform* t = node->transform();
  // The plate behind the open panel's lines, as wide as the panel.
  widget->backgroundImage = ViewTemplate::AddImage("Background", t, {0, 0}, {0, 0});
  // Anchored to both edges with no extra size, the plate follows the panel's width throughout a
  // slide.
  widget->backgroundImage->rectTransform()->SetAnchors(Vector2::zero(), Vector2::one());
  widget->backgroundImage->raycastTarget = false;
  widget->backgroundImage->SetColor(Color(0.1f, 0.16f, 0.26f, 0.9f));
  // The hub's side panel art, as the chests and clan entries beside it.
  Button* main = ViewTemplate::AddButton("MainButton", t, "", {0, 0}, {kEntryWidth, kHeight});
  // Held to the panel's left edge, the entry stays in place while the panel widens.
  main->GetComponent<RectTransform>()->SetAnchors({0.0f, 0.5f}, {0.0f, 0.5f});
  main->GetComponent<RectTransform>()->SetAnchoredPosition({kEntryWidth / 2, 0});
  main->GetComponent<Image>()->SetSprite(DarkButtons::Panel());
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
  // The title and preview lines fill the panel right of the entry, clipped
  // to it, so a closed panel shows none of them.
  RectTransform* lines = ViewTemplate::Stretch("Lines", t);
  // The lines start 162 from the left and end 12 before the right edge: 711 wide at the open size
  // of 885, and less than nothing at the closed 150, which leaves the mask no area to show.
  lines->SetOffsetMin({kEntryWidth + 12, 0});
  lines->SetOffsetMax({-12, 0});
  lines->gameObject()->AddComponent<RectMask2D>();
  auto line = [&](const char* name, float y) {
    Text* text = ViewTemplate::AddText(name, lines->transform(), "", {0, y}, {0, 40});
    text->rectTransform()->SetAnchors({0.0f, 0.5f}, {1.0f, 0.5f});
    text->rectTransform()->SetSizeDelta({0, 40});
    text->rectTransform()->SetAnchoredPosition({0, y});
    text->alignment = TextAnchor::MiddleLeft;
    text->SetFontSize(20);
    // A long quest name runs on in one line and is cut by the mask instead of wrapping into the
    // line below.
    text->horizontalOverflow = HorizontalWrapMode::Overflow;
    return text;
  };
  widget->textTitle = line("Title", 25);
  widget->textMission = line("Mission", -25);
  Button* toggle = ViewTemplate::AddButton("ToggleButton", t, "", {0, 0}, {40, kHeight});
  // Held to the right edge, the toggle travels with the slide. It sits outside the masked lines,
  // so it stays visible while closed.
  toggle->GetComponent<RectTransform>()->SetAnchors({1.0f, 0.5f}, {1.0f, 0.5f});
  toggle->GetComponent<RectTransform>()->SetAnchoredPosition({24, 0});
  toggle->GetComponent<Image>()->SetSprite(DarkButtons::Panel());
  widget->toggleButton = toggle;
  widget->arrowImage = ViewTemplate::AddImage("Arrow", toggle->transform(), {0, 0}, {24, 24});
  widget->arrowImage->raycastTarget = false;
  widget->arrowImage->SetSprite(Sprite::Create("icon_arrow_light"));
  node->gameObject()->SetActive(true);
  return widget;
}

void RegisterQuestsWidget() { SetQuestsWidgetMaker(&AddQuestsWidget); }

}  // namespace cv
