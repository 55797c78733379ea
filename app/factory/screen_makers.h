#pragma once
// The typed slots behind the screen factory's operations. Each folder above
// app/ fills the slots of its screens from a registration function called by
// the program's composition root (RegisterHangarScreens(ScreenMakers&), ...).
// A maker receives the factory (for its fields and templates) and the
// operation's own arguments. An empty slot makes the stand-in described in
// view_controller_factory.h.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/model/metagame_records.h"
#include "app/ui/overlays.h"
#include "app/ui/view_controller.h"

namespace cv {

class ViewControllerFactory;
// Types of the folders above app/: passed through, never read here.
class LootboxModel;
class TeamComponent;
class MetagameClan;
struct ClanBadgeInfo;

template <typename R, typename... A>
using ScreenMaker = std::function<std::shared_ptr<R>(ViewControllerFactory&, A...)>;
template <typename... A>
using Maker = ScreenMaker<ViewController, A...>;

struct ScreenMakers {
  // Hangar, battle entry and lootboxes.
  Maker<> Hangar, Battle, Matchmaking, LootboxInventory, LootboxPopup;
  Maker<LootboxModel*> LootboxOpening;
  // Menus.
  Maker<> Store, AircraftStore, UpgradeStore, Inventory, FuelDetails, Customization;
  Maker<const std::string&> PlayerProfile;
  Maker<> Settings, ChangeName, ChangeFlag;
  // Clans and competition.
  Maker<LeaderboardType> Leaderboard;
  Maker<> Ranks, LeagueProgression, LeagueChange, Quests, JoinClan, SearchClan, PlayerClan;
  Maker<MetagameClan*> Clan;
  Maker<> CreateClan;
  Maker<ClanBadgeInfo*> ClanBadgeCreation;
  Maker<> AttachableClanInfo, AttachableSearchClan, ClanWars, ClanWarsRewards, AttachableClanWarsHistory;
  // Chat.
  ScreenMaker<IChatViewController> Chat;
  ScreenMaker<IQuickMessageViewController> QuickMessage;
  // Match screens.
  Maker<> Gameplay, ShipProgression;
  Maker<TeamComponent*> DeathLog;
  Maker<std::int32_t> Timer;
  Maker<> MatchEnd, ScoreTable, Respawn, Ping, Debug, FullMap;
  // Tutorial and onboarding.
  Maker<> Tutorial, TutorialOverlay, TutorialEnd, TutorialObjective, TutorialSpeedWarning, TutorialMoveUpIndicator,
      TutorialSkipButton, FadeScreen;
  Maker<const std::string&, const std::vector<std::string>&, float> OnboardingInfo;
};

}  // namespace cv
