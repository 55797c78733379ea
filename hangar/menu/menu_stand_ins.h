#pragma once
// What the main menu shows of the clans, quests and onboarding folders while
// those are not built: the same operations, keeping only their state.
#include <string>
#include <vector>

#include "app/model/metagame_caches.h"
#include "shell/text/clan_badge_collection.h"
#include "platform/core/event.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/text/date_time.h"
#include "platform/ui/selectable.h"

namespace cv {

class QuestTemplateData;

// The daily quests widget; a click on its button raises OnWidgetClicked.
class QuestsWidgetView : public Component {
 public:
  Ref<Button> button;
  bool setOpen = false;
  bool chestAvailable = false;
  DateTime refreshTime;
  std::vector<MetagameQuest> questList;
  const QuestTemplateData* templates = nullptr;

  Event<> OnWidgetClicked;

  void Setup(bool open, bool chest, DateTime refresh) {
    setOpen = open;
    chestAvailable = chest;
    refreshTime = refresh;
  }
  void SetQuests(const std::vector<MetagameQuest>& quests, const QuestTemplateData* templatesData) {
    questList = quests;
    templates = templatesData;
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  EventToken token_ = 0;
};

// Draws a clan badge; a missing badge is made from the clan id.
class ClanBadgeView : public Component {
 public:
  std::string clanId;
  ClanBadgeInfo badge;
  void Setup(const std::string& id, const ClanBadgeInfo& clanBadge, const ClanBadgeCollection* /*collection*/) {
    clanId = id;
    badge = clanBadge;
  }
};

// The share of the war score bar filled for the player's clan.
class ScoreProgressBar : public Component {
 public:
  float ratio = 0.5f;
  void SetProgressRatio(float leftGroupProgressRatio) { ratio = leftGroupProgressRatio; }
};

// A hint bubble of the first-run guide.
class OnboardingBubble : public Component {
 public:
  void SetActive(bool active) { gameObject()->SetActive(active); }
};

}  // namespace cv
