/*
 * Passes values from the screens to the header's widgets and button clicks back out as events. One
 * table pairs each button with its event; enabling the bar subscribes along that table and
 * disabling it unsubscribes, so clicks are forwarded only in between. The setters keep no values
 * themselves.
 */
#include "app/ui/topbar/top_bar.h"

#include "shell/text/format_utils.h"
#include "platform/text/humanizer.h"

namespace cv {

// A row's index is also its index in tokens_, so both arrays must keep the same length, and a new
// button needs a row here and a larger size in each place.
const std::array<TopBar::Wire, 11>& TopBar::Wiring() {
  static const std::array<Wire, 11> wiring{{
      {&TopBar::backButton, &TopBar::OnBackButtonClicked},
      {&TopBar::fuelButton, &TopBar::OnFuelButtonClicked},
      {&TopBar::rankingButton, &TopBar::OnRankingButtonClicked},
      {&TopBar::settingsButton, &TopBar::OnSettingsButtonClicked},
      {&TopBar::changeNameButton, &TopBar::OnChangeNameButtonClicked},
      {&TopBar::changeFlagButton, &TopBar::OnChangeFlagButtonClicked},
      {&TopBar::softCurrencyButton, &TopBar::OnSoftCurrencyButtonClicked},
      {&TopBar::hardCurrencyButton, &TopBar::OnHardCurrencyButtonClicked},
      {&TopBar::ranksButton, &TopBar::OnRanksButtonClicked},
      {&TopBar::chatButton, &TopBar::OnChatButtonClicked},
      {&TopBar::leagueButton, &TopBar::OnLeagueButtonClicked},
  }};
  return wiring;
}

void TopBar::OnEnable() {
  const auto& wiring = Wiring();
  for (std::size_t i = 0; i < wiring.size(); ++i) {
    Button* button = (this->*wiring[i].button).Get();
    if (!button) continue;
    // The listener holds the address of an event inside this bar, so it must not outlive the bar;
    // OnDisable removes it.
    Event<>* event = &(this->*wiring[i].event);
    tokens_[i] = button->onClick.AddListener([event] {
      if (!event->Empty()) event->Raise();
    });
  }
}

void TopBar::OnDisable() {
  const auto& wiring = Wiring();
  for (std::size_t i = 0; i < wiring.size(); ++i) {
    Button* button = (this->*wiring[i].button).Get();
    // Zero marks a button that was not subscribed. The button may also have gone since OnEnable,
    // so it is looked up again.
    if (button && tokens_[i] != 0) button->onClick.RemoveListener(tokens_[i]);
    tokens_[i] = 0;
  }
}

std::size_t TopBar::SubscriberCount() const {
  std::size_t count = 0;
  for (const Wire& w : Wiring()) count += (this->*w.event).Count();
  return count;
}

void TopBar::SetPlayerName(const std::string& playerName, const std::string& clanTag, const SpritePtr& flag) {
  if (!playerNameView) return;
  playerNameView->Setup(playerName, clanTag, flag, nullptr);
  playerNameView->Show();
}

void TopBar::SetEnergy(const IMetagameEnergyCache& energy) {
  if (!fuelTankView) return;
  fuelTankView->SetupWithTenCharges();
  // The fill starts from empty before the new ratio is set.
  fuelTankView->ZeroFill();
  // Both counts are cast before dividing: 3 of 10 gives 0.3, where whole numbers would give 0.
  fuelTankView->SetFillRatio(static_cast<float>(energy.Charges()) / static_cast<float>(energy.MaxCharges()));
}

void TopBar::SetPlayerRank(const Rank& rank, float rankFill) {
  if (playerRankView) playerRankView->Setup(rank, rankFill);
}

void TopBar::SetViewTitle(const std::string& title) {
  if (viewTitleText) viewTitleText->SetText(title);
}

void TopBar::SetPlayerCurrencies(std::int64_t hard, std::int64_t soft) {
  // No check here, unlike the other setters: a template must supply both balance labels.
  hardCurrency->SetText(FormatUtils::FormatInteger(hard));
  softCurrency->SetText(FormatUtils::FormatInteger(soft));
}

void TopBar::SetLeague(const LeagueData& leagueData, const SpritePtr& divisionSprite, int division,
                       DateTime refreshesAt) {
  if (!playerLeagueView) return;
  // The division is joined to the name as a Roman numeral, so 3 adds " III".
  playerLeagueView->Setup(leagueData.NameLocalized() + " " + Humanizer::ToRoman(division), leagueData.Sprite(),
                          divisionSprite, refreshesAt);
}

}  // namespace cv
