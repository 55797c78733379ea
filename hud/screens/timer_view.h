#pragma once
// The pre-match countdown: which side the player is on, every player's tag
// (shown together once all have been added) and the seconds to the agreed
// start, then the start text for the last second.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/view.h"
#include "app/ui/view_controller_implementation.h"
#include "combat/jets/jet_components.h"
#include "platform/core/event.h"
#include "platform/core/task.h"
#include "platform/math/color.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"

namespace cv {

class PlayerTag : public Component {
 public:
  Ref<Text> nameText;
  Ref<Image> flag;

  std::string Name() const { return nameText.Get() ? nameText->text() : std::string(); }
  void SetName(const std::string& value) {
    if (Text* t = nameText.Get()) t->SetText(value);
  }
  void SetFlag(const std::string& sprite) {
    if (Image* i = flag.Get()) {
      i->SetSpriteByName(sprite);
      // No blank square for a flag without art.
      i->gameObject()->SetActive(i->sprite() != nullptr);
    }
  }
};

class TimerView : public RegularView {
 public:
  Ref<Text> text, attackLabel, defendLabel;
  Ref<Transform> allyList, enemyList;
  Ref<PlayerTag> allyTagTemplate, enemyTagTemplate;
  Ref<CanvasGroup> playersListCanvas;
  Color clanTagColor = Color(1.0f, 0.9647059f, 0.654902f, 1.0f);
  Event<> OnDone;

  Team _playerTeam = Team::None;
  std::int64_t _startTime = 0;  // Unix ms; 0 while no countdown runs
  std::int32_t _lastRemainingInt = 0;
  std::int32_t totalPlayers = 0;
  std::int32_t tagsCount = 0;

  void Setup(std::int32_t players);
  void SetTeam(Team team);
  void AddPlayer(const std::string& playerName, const std::string& clanTag, const std::string& flag, Team playerTeam);
  // Completes when the start time is reached. A later call moves the start;
  // every waiter completes at the same moment.
  Task<void> CountDown(std::int64_t startTime);
  // A countdown still waiting ends with the view: nothing else would resume
  // it, and its frame would never be freed.
  ~TimerView() override;

  std::int64_t RemainingTime() const;
  std::int32_t RemainingTimeSeconds() const;

 protected:
  void Update() override;

 private:
  void ShowRemaining(std::int32_t seconds);
  // The number at the label's own size.
  void ShowNumber(std::int32_t number);

  std::vector<std::weak_ptr<TaskCompletionSource<void>>> waiters_;

  // The label's size before the start text halved it (0: not halved), so
  // that a later CountDown neither halves it again nor keeps a number small.
  std::int32_t fullFontSize_ = 0;
};

class TimerViewController : public ViewControllerImplementation<TimerView> {
 public:
  TimerViewController(const TimerView* viewTemplate, std::int32_t totalPlayers)
      : ViewControllerImplementation(viewTemplate) {
    if (TimerView* view = TView()) view->Setup(totalPlayers);
  }

 protected:
  void Present() override {}
  void Dismiss() override {}
};

}  // namespace cv
