/*
 * Counts down to an agreed start in Unix milliseconds and lists the players meanwhile. CountDown
 * stores the start and waits; Update compares it with the network clock, redraws the label when
 * the whole second changes and raises OnDone once the start is reached, which completes the
 * waiters. Setup and SetTeam must come before AddPlayer, which needs the expected total and the
 * local team.
 */
#include "hud/screens/timer_view.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "shell/text/clan_utils.h"
#include "shell/text/localization.h"
#include "match/net/net_time.h"
#include "platform/text/format.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/rect_transform.h"

namespace cv {

void TimerView::Setup(std::int32_t players) {
  if (CanvasGroup* group = playersListCanvas.Get()) group->SetAlpha(0.0f);
  totalPlayers = players;
}

void TimerView::SetTeam(Team team) {
  _playerTeam = team;
  if (Text* a = attackLabel.Get()) a->gameObject()->SetActive(team == Team::Attacker);
  if (Text* d = defendLabel.Get()) d->gameObject()->SetActive(team == Team::Defender);
}

void TimerView::AddPlayer(const std::string& playerName, const std::string& clanTag, const std::string& flag,
                          Team playerTeam) {
  const bool ally = playerTeam == _playerTeam;
  PlayerTag* source = ally ? allyTagTemplate.Get() : enemyTagTemplate.Get();
  Transform* list = ally ? allyList.Get() : enemyList.Get();
  if (source && list) {
    PlayerTag* tag = Instantiate(source, list);
    tag->gameObject()->SetActive(true);
    tag->SetName(ClanUtils::GetNameTag(playerName, clanTag, clanTagColor));
    tag->SetFlag(flag);
    // The list's layout runs only when asked: without it every tag sits on the first.
    if (auto* rect = list->GetComponent<RectTransform>()) LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
  }
  // Counted even if a template or list is missing, so the total is still reached. The test is for
  // equality: the list appears with the last expected player.
  if (++tagsCount == totalPlayers)
    if (CanvasGroup* group = playersListCanvas.Get()) group->SetAlpha(1.0f);
}

std::int64_t TimerView::RemainingTime() const { return _startTime - NetTime::UnixTime(); }

std::int32_t TimerView::RemainingTimeSeconds() const {
  // Rounded up: 1500 ms left counts as 2 seconds, 1 ms as 1.
  return static_cast<std::int32_t>(std::ceil(static_cast<double>(RemainingTime()) / 1000.0));
}

Task<void> TimerView::CountDown(std::int64_t startTime) {
  _startTime = startTime;
  // The first label is always the number; the frames bring the start text.
  ShowNumber(RemainingTimeSeconds() - 1);
  auto done = std::make_shared<TaskCompletionSource<void>>();
  // Finished countdowns leave expired entries behind; clearing them here keeps the list short.
  std::erase_if(waiters_, [](const auto& w) { return w.expired(); });
  waiters_.push_back(done);
  auto token = std::make_shared<EventToken>(0);
  *token = OnDone.Add([done] { done->TrySetResult(); });
  if (Text* label = text.Get()) label->gameObject()->SetActive(true);
  // The view may be gone when the wait ends, so the code after it goes through this reference
  // instead of this.
  Ref<TimerView> self = this;
  co_await done->GetTask();
  if (TimerView* view = self.Get()) {
    view->OnDone.Remove(*token);
    if (Text* label = view->text.Get()) label->gameObject()->SetActive(false);
  }
}

TimerView::~TimerView() {
  for (const auto& waiter : waiters_)
    if (auto done = waiter.lock()) done->TrySetResult();
}

void TimerView::ShowNumber(std::int32_t number) {
  Text* label = text.Get();
  if (!label) return;
  // Restores the full size and resets the field to 0, so the next start text halves it afresh.
  if (fullFontSize_ > 0) label->SetFontSize(std::exchange(fullFontSize_, 0));
  label->SetText(Format("{0}", number));
}

void TimerView::ShowRemaining(std::int32_t seconds) {
  Text* label = text.Get();
  if (!label) return;
  // Numbers run one behind the seconds left: 3 shows 2, 2 shows 1, and 1 shows the start text.
  if (seconds >= 2) {
    ShowNumber(seconds - 1);
    return;
  }
  label->SetText(LocalizationService::Localize("startBattle", LocalizationPreprocess::AllUpperCase));
  // Halved only once: a size of 40 becomes 20, and a repeated call would otherwise make it 10.
  if (fullFontSize_ == 0) {
    fullFontSize_ = label->fontSize();
    label->SetFontSize(fullFontSize_ / 2);
  }
}

void TimerView::Update() {
  if (_startTime == 0) return;
  if (_startTime - NetTime::UnixTime() <= 0) {
    // Cleared before raising, so a listener that starts another countdown keeps its new start
    // time.
    _startTime = 0;
    OnDone.Raise();
    return;
  }
  const std::int32_t s = RemainingTimeSeconds();
  if (s == _lastRemainingInt) return;
  ShowRemaining(s);
  _lastRemainingInt = s;
}

}  // namespace cv
