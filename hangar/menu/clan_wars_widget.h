#pragma once
// The main menu's clan war at a glance: hidden without a clan or while no
// war is near; the countdown to the next war (with the opponent once drawn);
// or the running war's tags, badges, score bar and time left or result.
// While shown it follows the two caches itself; once hidden the main menu
// sets it up again on each clan wars change.
#include <string>

#include "app/model/game_data.h"
#include "app/model/metagame_caches.h"
#include "app/widgets/score_progress_bar.h"
#include "shell/text/clan_badge_collection.h"
#include "hangar/menu/menu_stand_ins.h"
#include "platform/core/event.h"
#include "platform/math/color.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/text/time_span.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class ClanWarsWidget : public Component {
 public:
  Ref<Button> button;
  Ref<GameObject> activeContainer, inactiveContainer;
  Ref<ClanBadgeDisplay> clanBadgeActive1, clanBadgeActive2, clanBadgeInactive1, clanBadgeInactive2;
  Ref<GameObject> clanBadgeUnknown;
  Ref<Text> clanTag1, clanTag2, bottomText, timerText;
  Ref<ScoreProgressBar> scoreProgressBar;
  Color progressColor{1.0f, 0.965f, 0.655f, 1.0f};

  std::shared_ptr<IMetagameClanWarsCache> cache;
  std::shared_ptr<IMetagameClanCache> clanCache;
  const ClanBadgeCollection* badgeCollection = nullptr;
  const ClanWarsData* config = nullptr;

  Event<> OnClick;

  void Setup(std::shared_ptr<IMetagameClanWarsCache> warsCache, std::shared_ptr<IMetagameClanCache> clans,
             const ClanBadgeCollection* badges, const ClanWarsData* clanWarsConfig);
  void Setup(const IMetagameClanWarsCache& warsCache);
  void HandleClanChanged(const IMetagameClanCache& clans);
  std::string GetCountdownText(TimeSpan timeSpan) const;
  std::string GetFixedText(const std::string& localizationKey) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  // The next war is no further away than the configured minutes.
  bool CountdownDue(const IMetagameClanWarsCache& warsCache) const;
  void ShowBeforeWar(const IMetagameClanWarsCache& warsCache, bool opponentDrawn);
  void SetPlayerBadges(const IMetagameClanCache& clans);
  EventToken clickToken_ = 0;
};

}  // namespace cv
