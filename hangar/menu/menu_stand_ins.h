#pragma once
// What the main menu shows of the clans, quests and onboarding folders while
// those are not built: the same operations, keeping only their state; the
// quests widget's and the clan badge's interfaces, which the clans folder
// implements.
#include <functional>
#include <string>
#include <vector>

#include "app/model/metagame_caches.h"
#include "shell/text/clan_badge_collection.h"
#include "platform/core/event.h"
#include "platform/math/vector2.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/text/date_time.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class QuestTemplateData;

// The daily quests widget as the hub drives it. The quests folder builds the
// widget and hands its maker to SetQuestsWidgetMaker before the hub's
// template is first built; without one the hub shows a bare button.
class QuestsWidget : public Component {
 public:
  virtual void Setup(bool setOpen, bool chestAvailable, DateTime refreshTime) = 0;
  virtual void SetQuests(const std::vector<MetagameQuest>& questList, const QuestTemplateData* templatesData) = 0;

  // A tap on the widget's panel: open the quests screen.
  Event<> OnWidgetClicked;
};

// Builds the widget under `parent` (the hub's left bar) at `position`.
using QuestsWidgetMaker = std::function<QuestsWidget*(Transform* parent, Vector2 position)>;
void SetQuestsWidgetMaker(QuestsWidgetMaker maker);
const QuestsWidgetMaker& GetQuestsWidgetMaker();

// The widget while the quests folder has none: a button that only clicks.
class QuestsWidgetStandIn final : public QuestsWidget {
 public:
  Ref<Button> button;
  void Setup(bool, bool, DateTime) override {}
  void SetQuests(const std::vector<MetagameQuest>&, const QuestTemplateData*) override {}

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  EventToken token_ = 0;
};

// A clan badge as the hub and the profile draw it; an empty badge (no
// shape, colour or symbol) is made from the clan id. The clans folder builds
// it (ClanBadgeView) and hands its maker to SetClanBadgeMaker before the
// first template is built; without one a badge's node stays empty.
class ClanBadgeDisplay : public Component {
 public:
  virtual void Setup(const std::string& clanId, const ClanBadgeInfo& badge, const ClanBadgeCollection* badges) = 0;
};

// Puts a badge on `node` (a UI node of the badge's size).
using ClanBadgeMaker = std::function<ClanBadgeDisplay*(RectTransform* node)>;
void SetClanBadgeMaker(ClanBadgeMaker maker);
const ClanBadgeMaker& GetClanBadgeMaker();
// A node named `name` under `parent` with the installed maker's badge on it;
// none without a maker.
ClanBadgeDisplay* AddClanBadge(const std::string& name, Transform* parent, Vector2 position, Vector2 size);

// A speech bubble of the first-run guide, next to a control: a title and a
// message, each looked up by key. Also the battle screen's equip reminder.
class OnboardingBubble : public Component {
 public:
  Ref<Text> bubbleTitle;
  Ref<Text> bubbleMessage;

  void Setup(const std::string& titleKey, const std::string& messageKey);
  void SetActive(bool active);
};

}  // namespace cv
