#pragma once
// The player profile's view: a main tab (identity, record, rank, league,
// clan, the best aircraft with its paint job and decals) and a collection
// tab (one row per owned aircraft the catalogues hold, and the details of
// the row in focus), with loading and error states for another player's
// profile, fetched from the backend.
#include <functional>
#include <string>
#include <vector>

#include "shell/text/localization.h"

#include "app/data/flag_collection.h"
#include "app/data/league_collection.h"
#include "app/model/metagame_caches.h"
#include "app/ui/templates/fixed_labels.h"
#include "app/ui/topbar/top_bar.h"
#include "app/widgets/player_league_view.h"
#include "app/widgets/settings_tab.h"
#include "hangar/menu/menu_stand_ins.h"
#include "metagame/account/metagame_profile.h"
#include "platform/core/event.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class AircraftAttributesPanel;
class AircraftPrefabsCollection;
class DecalCollection;
class PaintJobCollection;
class RemoteConfigCollection;
struct Aircraft;

class PlayerProfileCollectionCell : public Component {
 public:
  SpritePtr cellSelectedSprite;
  SpritePtr cellUnselectedSprite;
  Ref<Image> cellBg;
  Ref<Image> aircraftImage;
  Ref<Text> aircraftName, aircraftTier, aircraftPower;
  Ref<Button> cellButton;
  MetagameAircraft aircraft;

  void Setup(const MetagameAircraft& owned, const Aircraft& aircraftData, const SpritePtr& aircraftSprite,
             bool selected, std::function<void()> clicked);
  void SetSelected(bool selected);
  bool IsSelected() const { return selected_; }

 private:
  bool selected_ = false;
};

class PlayerProfileView : public TopBarView {
 public:
  enum class PlayerProfileTab { Main = 0, Collection = 1 };
  static constexpr float CellHeight = 140.0f;

  Ref<GameObject> tabsGroup;
  Ref<SettingsTab> mainTab, collectionTab;
  Ref<GameObject> mainTabGroup, collectionTabGroup;
  Ref<Text> playerNameText;
  Ref<Image> playerFlagImage, playerRankImage;
  Ref<Text> playerRankText, playerWinsText, playerBattlesText, playerStartedText;
  Ref<Image> selectedAircraftImage;
  Ref<Text> selectedAircraftName, selectedAircraftTier;
  Ref<Button> selectedAircraftPaintJobButton;
  Ref<Image> selectedAircraftPaintJobImage;
  Ref<Button> selectedAircraftDecal1Button, selectedAircraftDecal2Button;
  Ref<Image> selectedAircraftDecal1Image, selectedAircraftDecal2Image;
  Ref<GameObject> playerGlobalRankHolder;
  Ref<Text> playerGlobalRankText;
  Ref<Button> editNameButton;
  Ref<GameObject> joinClanGroup;
  Ref<Button> joinClanButton, joinClanLockedButton;
  Ref<Text> joinLockedMinRankText;
  Ref<GameObject> notInClanGroup, clanInfoGroup;
  Ref<Text> clanNameText;
  Ref<ClanBadgeDisplay> clanBadgeView;
  Ref<Button> clanProfileButton;
  Ref<PlayerLeagueView> playerLeagueView;
  Ref<RectTransform> collectionScrollContainer;
  std::string collectionCellTemplate = "PlayerProfileCollectionCell";
  std::vector<PlayerProfileCollectionCell*> collectionCells;
  std::optional<MetagameAircraft> collectionSelectedAircraft;
  Ref<Text> collectionSelectedAircraftWinsText, collectionSelectedAircraftTotalBattlesText;
  Ref<Image> collectionSelectedAircraftImage, collectionSelectedPaintJobImage;
  Ref<AircraftAttributesPanel> attributesPanel;
  Ref<GameObject> errorScreen, loadingScreen;
  // Written in the player's language each time the view is enabled.
  FixedLabels fixedLabels;
  std::optional<MetagameProfile> currentProfile;

  Event<> EditNameClicked;
  Event<> JoinClanClicked;
  Event<const std::string&> ClanInfoClicked;
  Event<> PaintJobClicked;
  Event<> DecalClicked;

  // What the view reads to build itself.
  struct Catalogues {
    FlagCollection* flags = nullptr;
    const AircraftPrefabsCollection* models = nullptr;
    const RemoteConfigCollection* config = nullptr;
    const LeagueCollection* leagues = nullptr;
    const PaintJobCollection* paintJobs = nullptr;
    const DecalCollection* decals = nullptr;
    const ClanBadgeCollection* badges = nullptr;
  };

  void SetupLoading();
  void SetupError();
  void SetupProfileData(bool isItMe, const MetagameProfile& profile, const Catalogues& catalogues);
  void HandleTabSelected(PlayerProfileTab tab);
  void SetupMainTab(bool isItMe, const MetagameProfile& profile, const Catalogues& catalogues);
  void SetupCollectionTab(const MetagameProfile& profile, const Catalogues& catalogues);
  void SetupCollectionSelected(const Catalogues& catalogues, const SpritePtr& paintJobSprite);
  void ShowCollectionSelected(bool show);
  void SetupLeaderboardRank(std::int64_t globalRank);
  void SetClanInfoButtonInteractable(bool interactable);

  int GetNumberOfCells() const { return static_cast<int>(collectionCells.size()); }
  float GetCellViewSize(int) const { return CellHeight; }
  PlayerProfileCollectionCell* GetCellView(int dataIndex) const {
    return dataIndex >= 0 && dataIndex < GetNumberOfCells() ? collectionCells[dataIndex] : nullptr;
  }

  // The best aircraft: walking the list until the first the catalogue lacks,
  // the first with the greatest wins minus losses; without one, the first
  // the catalogue holds. None for a list the catalogue holds nothing of.
  static const MetagameAircraft* BestAircraft(const std::vector<MetagameAircraft>& aircrafts,
                                              const RemoteConfigCollection* config);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Route(const Ref<Button>& button, std::function<void()> raise);

  std::vector<std::pair<Button*, EventToken>> buttonTokens_;
  std::vector<std::pair<Event<SettingsTab*>*, EventToken>> tabTokens_;
  Catalogues catalogues_;
};

void RegisterPlayerProfileViewTemplate();

}  // namespace cv
