#pragma once
// The header strip of the menu screens: name with clan tag and flag, fuel,
// title, balances, league and rank, and eleven buttons. It knows nothing of
// caches or screens: each setter fills one widget, each button raises one
// event. Widgets and buttons absent from the template are skipped; only the
// two balance labels are required.
#include <array>
#include <cstdint>
#include <string>

#include "app/data/league_collection.h"
#include "app/model/metagame_caches.h"
#include "app/ui/topbar/button_highlight.h"
#include "app/ui/view.h"
#include "app/widgets/fuel_tank_view.h"
#include "app/widgets/player_league_view.h"
#include "app/widgets/player_name_view.h"
#include "app/widgets/player_rank_view.h"
#include "platform/core/event.h"
#include "platform/render/sprite.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/text/date_time.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class TopBar : public Component {
 public:
  Ref<PlayerNameView> playerNameView;
  Ref<PlayerRankView> playerRankView;
  Ref<FuelTankView> fuelTankView;
  Ref<PlayerLeagueView> playerLeagueView;
  Ref<Text> viewTitleText;
  Ref<Button> backButton, fuelButton, rankingButton, settingsButton, changeNameButton, changeFlagButton,
      softCurrencyButton, hardCurrencyButton, ranksButton, chatButton, leagueButton;
  Ref<Text> hardCurrency, softCurrency;
  Ref<ButtonHighlight> BackButtonHighlight;

  Event<> OnBackButtonClicked, OnFuelButtonClicked, OnRankingButtonClicked, OnSettingsButtonClicked,
      OnChangeNameButtonClicked, OnChangeFlagButtonClicked, OnSoftCurrencyButtonClicked, OnHardCurrencyButtonClicked,
      OnRanksButtonClicked, OnChatButtonClicked, OnLeagueButtonClicked;

  void SetPlayerName(const std::string& playerName, const std::string& clanTag, const SpritePtr& flag);
  void SetEnergy(const IMetagameEnergyCache& energy);
  void SetPlayerRank(const Rank& rank, float rankFill);
  void SetViewTitle(const std::string& title);
  void SetPlayerCurrencies(std::int64_t hard, std::int64_t soft);
  void SetLeague(const LeagueData& leagueData, const SpritePtr& divisionSprite, int division, DateTime refreshesAt);

  // Total subscribers over the eleven events (nothing of a dismissed screen stays).
  std::size_t SubscriberCount() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Wire {
    Ref<Button> TopBar::*button;
    Event<> TopBar::*event;
  };
  static const std::array<Wire, 11>& Wiring();
  std::array<EventToken, 11> tokens_{};
};

// The strip as view templates author it: the four widgets, the title, the
// two balances, the eleven buttons (named after their fields) and the back
// button's highlight, across the top of `parent`.
TopBar* AddTopBar(const std::string& name, Transform* parent);

class TopBarView : public RegularView {
 public:
  Ref<cv::TopBar> topBar;
  cv::TopBar* TopBar() const { return topBar.Get(); }
};

}  // namespace cv
