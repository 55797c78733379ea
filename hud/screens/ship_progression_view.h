#pragma once
// The convoy bar at the top of the HUD: how far the convoy has come, the
// time it still needs, where ships were lost, and one icon per jet of each
// side that greys out with a respawn count-down while the jet is down. The
// convoy is the defenders': its marks are blue for a defender, red for an
// attacker; the own side's jet icons are always blue. A press opens the
// scoreboard.
#include <cstdint>
#include <string>
#include <vector>

#include "app/ui/view.h"
#include "app/ui/view_controller_implementation.h"
#include "combat/jets/jet_components.h"
#include "hud/markers/alerts.h"
#include "platform/core/event.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class JetHealthData;
class Ship;

class UiTeamContainer : public Component {
 public:
  std::vector<Ref<PlayerJetIcon>> PlayerJetIcons;

  void SetColor(const Color& colour);
  // Icon k is shown exactly when k < n.
  void SetNumberOfPlayers(std::int32_t n);
};

class ShipProgressionView : public RegularView {
 public:
  static constexpr float HpOffset = 0.05f;
  static constexpr std::int32_t IconsPerTeam = 4;

  Event<> OnProgressionPressed;
  Color BlueColor = Color(0.35f, 0.7f, 1.0f, 1.0f);
  Color RedColor = Color(1.0f, 0.32f, 0.32f, 1.0f);
  const JetHealthData* _playerHealthData = nullptr;
  Ref<Text> _counterText;
  Ref<RectTransform> _shipIcon;
  std::vector<Ref<RectTransform>> _shipLives;
  Ref<Image> _startIcon, _endIcon;
  Ref<RectTransform> _hpBackground, _hpFill;
  std::vector<Ref<RectTransform>> _destroyedShipsIndicator;
  Ref<UiTeamContainer> _teamAContainer, _teamBContainer;
  Ref<Button> uiButton;
  std::vector<Ref<Ship>> _ships;
  Vector2 _hpTotalSize;
  std::int32_t _lastDestroyedShip = 0;
  bool _isPlayerAttacker = false;

  void Setup(const std::vector<Ship*>& shipList);
  void SetColor(bool isPlayerAttacker);
  void SetShipProgressionBar(float value);
  void SetTimerText(const std::string& text);
  void SetPlayersPerTeam(std::int32_t n);
  void OnJetDisabled(std::int32_t jetIndex, Team type, bool willRespawn);

 protected:
  void OnDestroy() override;

 private:
  void HandleShipDestroyed();
  void Unsubscribe();

  EventToken buttonToken_ = 0;
  std::vector<std::pair<Ref<Ship>, EventToken>> shipTokens_;
};

class ShipProgressionViewController : public ViewControllerImplementation<ShipProgressionView> {
 public:
  explicit ShipProgressionViewController(const ShipProgressionView* viewTemplate)
      : ViewControllerImplementation(viewTemplate) {}

  float startingEta = 0.0f;

  void Setup(const std::vector<Ship*>& shipList);
  void SetStartingEta(float eta) { startingEta = eta; }
  // The time the convoy still needs: the counter and the bar.
  void SetTimer(float eta);
  void SetProgressionColor(Team localPlayerTeam);
  void SetPlayersPerTeam(std::int32_t n);
  // "{0}:{1:D2}" of the ceiling of the seconds.
  static std::string FormatEta(float eta);

 protected:
  void Present() override {}
  void Dismiss() override {}

 private:
  // The counter changes once a second but is set every frame: the text of
  // the whole second last shown is kept.
  std::int32_t shownSecond_ = -1;
  std::string shownText_;
};

void RegisterShipProgressionViewTemplate();

}  // namespace cv
