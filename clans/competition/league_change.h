#pragma once
// The league change popup: the previous and the current league side by
// side, the text and animation of a promotion, demotion or no change, and
// the rewards (soft currency, a lootbox, or the note that the lootbox slots
// were full). Closes at once on a backdrop tap, without a fade; its
// dismissal acknowledges the result, so it shows once.
#include <functional>
#include <optional>
#include <string>

#include "app/data/league_collection.h"
#include "app/model/lootbox_collection.h"
#include "app/model/metagame_records.h"
#include "app/ui/view.h"
#include "app/ui/view_controller_implementation.h"
#include "league.pb.h"
#include "platform/core/event.h"
#include "platform/render/animator.h"
#include "platform/render/sprite.h"
#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class LeagueCard final : public Component {
 public:
  Ref<Image> leagueImage, divisionImage;
  Ref<Text> leagueTitle;

  void Setup(const SpritePtr& leagueSprite, const SpritePtr& divisionSprite, const std::string& leagueText);
};

class LeagueChangeView final : public RegularView {
 public:
  static constexpr const char* TemplateName = "LeagueChangeView";
  enum class PromotionStatus { PROMOTED = 0, DEMOTED = 1, UNCHANGED = 2 };

  static constexpr const char* promotedLocalizationKey = "leaguePromotion";
  static constexpr const char* demotedLocalizationKey = "leagueDemotion";
  static constexpr const char* noChangeLocalizationKey = "leagueNoChange";
  static constexpr const char* promotedTrigger = "Promoted";
  static constexpr const char* demotedTrigger = "Demoted";
  static constexpr const char* noChangeTrigger = "NoChange";

  struct LeagueInfos {
    SpritePtr leagueMedal;
    SpritePtr divisionSymbol;
    std::string leagueDivisionTitle;
  };

  Ref<LeagueCard> previousLeague, currentLeague;
  Ref<Text> infoText;
  Ref<GameObject> lootboxArea;
  Ref<Image> lootboxImage;
  Ref<Text> lootboxText;
  Ref<GameObject> lootboxSlotsFull;
  Ref<GameObject> softCurrencyArea;
  Ref<Text> softCurrencyText;
  Ref<Animator> changeAnimatior;
  Ref<Button> backdrop;
  // Fades in over 0.5 s as the other popups do; closing is at once.
  Ref<CanvasGroup> canvasGroup;

  Event<> OnClose;

  // Above, below or equal by tier, then by division (division I the best).
  static PromotionStatus StatusOf(const League& previous, const League& current);
  // The localisation key and the animator trigger of a status; an unknown
  // status throws std::invalid_argument naming the argument.
  static const char* InfoKey(PromotionStatus promotionStatus);
  static const char* Trigger(PromotionStatus leagueChange);

  void Setup(const LeagueInfos& previousLeagueInfos, const LeagueInfos& currentLeagueInfos,
             PromotionStatus leagueChange);
  void SetupSoftCurrencyReward(std::int64_t softCurrency);
  void SetupLootboxReward(const Lootbox* lootboxData);
  void SetupLootboxSlotsFull();
  void Show();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  EventToken backdropToken_ = 0;
  Tween fade_;
};

// What the popup shows and how it acknowledges it: the two leagues and the
// pending result, read from the player cache by the screen's maker.
struct LeagueChangeSource {
  League Current;
  League Previous;
  std::optional<protos::LeagueProgressResult> Result;
  std::function<void()> Acknowledge;
};

class LeagueChangeViewController final : public ViewControllerImplementation<LeagueChangeView> {
 public:
  LeagueChangeViewController(const LeagueChangeView* viewTemplate, LeagueChangeSource source,
                             const LeagueCollection& leagues, const LootboxCollection* lootboxes);

  LeagueChangeView::PromotionStatus Status() const { return status_; }

 protected:
  void Present() override;
  void Dismiss() override;

 private:
  LeagueChangeView::LeagueInfos InfosOf(const League& league) const;

  LeagueChangeSource source_;
  const LeagueCollection& leagues_;
  LeagueChangeView::PromotionStatus status_ = LeagueChangeView::PromotionStatus::UNCHANGED;
  EventToken closeToken_ = 0;
};

void RegisterLeagueChangeTemplate();

}  // namespace cv
