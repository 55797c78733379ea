/*
 * Shows a convoy's remaining time as a counter and a bar, and marks on the bar where ships were
 * lost. The controller turns the time into text and a fraction from 0 to 1; the view turns that
 * fraction into the fill's width and the ship icon's position. A lost ship reads the fill's
 * current width, so its mark lands where the last update left the bar. Setup must run before the
 * bar is set, because it measures the track, and SetColor before jets are reported, because it
 * records which side is local. The template at the end builds the nodes these methods move, tint
 * and hide.
 */
#include "hud/screens/ship_progression_view.h"

#include <algorithm>
#include <cmath>

#include "app/ui/templates/view_template.h"
#include "combat/convoy/ship.h"
#include "combat/data/jet_health_data.h"
#include "hud/gameplay_view_template.h"
#include "platform/text/format.h"

namespace cv {

// --- UiTeamContainer --------------------------------------------------------

void UiTeamContainer::SetColor(const Color& colour) {
  for (const auto& icon : PlayerJetIcons)
    if (icon && icon->JetIcon) icon->JetIcon->SetColor(colour);
}

void UiTeamContainer::SetNumberOfPlayers(std::int32_t n) {
  for (std::size_t k = 0; k < PlayerJetIcons.size(); ++k)
    if (PlayerJetIcons[k]) PlayerJetIcons[k]->gameObject()->SetActive(static_cast<std::int32_t>(k) < n);
}

// --- ShipProgressionView ----------------------------------------------------

void ShipProgressionView::Setup(const std::vector<Ship*>& shipList) {
  // Setup may run again with other ships: without dropping the old listeners first, one loss or
  // one press would be handled twice.
  Unsubscribe();
  // Each later bar width is a share of this size, so a track resized afterwards needs another
  // Setup.
  if (RectTransform* track = _hpBackground.Get()) _hpTotalSize = track->sizeDelta();
  if (Button* b = uiButton.Get()) buttonToken_ = b->onClick.AddListener([this] { OnProgressionPressed.Raise(); });
  _ships.clear();
  for (Ship* ship : shipList) {
    if (!ship) continue;
    _ships.emplace_back(ship);
    // The reference kept beside the token lets Unsubscribe tell whether the ship still exists
    // before touching its event.
    shipTokens_.emplace_back(Ref<Ship>(ship), ship->OnDestroyed.Add([this](const DamageSource&) { HandleShipDestroyed(); }));
  }
}

void ShipProgressionView::SetColor(bool isPlayerAttacker) {
  // Kept because OnJetDisabled later needs it to find the local side.
  _isPlayerAttacker = isPlayerAttacker;
  const Color convoy = isPlayerAttacker ? RedColor : BlueColor;
  for (Image* icon : {_startIcon.Get(), _endIcon.Get()})
    if (icon) icon->SetColor(convoy);
  // Marks that are still hidden are painted too, so a loss only has to switch its mark on.
  auto paint = [&](const std::vector<Ref<RectTransform>>& marks) {
    for (const auto& m : marks)
      if (m)
        if (auto* image = m->GetComponent<Image>()) image->SetColor(convoy);
  };
  paint(_shipLives);
  paint(_destroyedShipsIndicator);
  if (_hpFill)
    if (auto* fill = _hpFill->GetComponent<Image>()) fill->SetColor(convoy);
  // The containers stand for own and enemy side, not for attacker and defender, so their colours
  // don't depend on the role.
  if (UiTeamContainer* own = _teamAContainer.Get()) own->SetColor(BlueColor);
  if (UiTeamContainer* enemy = _teamBContainer.Get()) enemy->SetColor(RedColor);
}

void ShipProgressionView::SetShipProgressionBar(float value) {
  // The first 5 percent is filled even at value 0. On a 420 wide track, 0 gives 21, 0.5 gives
  // 0.525 * 420 = 220.5 and 1 gives 420.
  const float width = (value * (1.0f - HpOffset) + HpOffset) * _hpTotalSize.x;
  if (RectTransform* fill = _hpFill.Get()) fill->SetSizeDelta({width, _hpTotalSize.y});
  // The fill's width serves as the icon's x because both are measured from the track's left end;
  // the icon therefore sits on the tip of the fill.
  if (RectTransform* icon = _shipIcon.Get()) icon->SetAnchoredPosition({width, icon->anchoredPosition().y});
}

void ShipProgressionView::SetTimerText(const std::string& text) {
  if (Text* counter = _counterText.Get()) counter->SetText(text);
}

void ShipProgressionView::SetPlayersPerTeam(std::int32_t n) {
  for (UiTeamContainer* side : {_teamAContainer.Get(), _teamBContainer.Get()}) {
    if (!side) continue;
    // Bounded by the constant and by the list, so a shorter list is fine and an n above 4 simply
    // shows all the icons. With n = 3, icons 0 to 2 show and icon 3 hides.
    for (std::int32_t k = 0; k < IconsPerTeam && k < static_cast<std::int32_t>(side->PlayerJetIcons.size()); ++k)
      if (PlayerJetIcon* icon = side->PlayerJetIcons[static_cast<std::size_t>(k)].Get())
        icon->gameObject()->SetActive(k < n);
  }
}

void ShipProgressionView::HandleShipDestroyed() {
  // Counts losses rather than naming a ship: the first loss takes index 0 in both lists, whichever
  // ship it was.
  const auto k = static_cast<std::size_t>(_lastDestroyedShip);
  const float width = _hpFill ? _hpFill->sizeDelta().x : 0.0f;
  if (k < _destroyedShipsIndicator.size())
    if (RectTransform* mark = _destroyedShipsIndicator[k].Get()) {
      mark->SetAnchoredPosition({width, mark->anchoredPosition().y});
      mark->gameObject()->SetActive(true);
    }
  if (k < _shipLives.size())
    if (RectTransform* life = _shipLives[k].Get()) life->gameObject()->SetActive(false);
  // Counts on even when no mark was left; the size checks above then let further losses pass
  // without effect.
  ++_lastDestroyedShip;
}

void ShipProgressionView::OnJetDisabled(std::int32_t jetIndex, Team type, bool willRespawn) {
  const bool localSide = (type == Team::Defender && !_isPlayerAttacker) || (type == Team::Attacker && _isPlayerAttacker);
  UiTeamContainer* side = localSide ? _teamAContainer.Get() : _teamBContainer.Get();
  // Two consecutive jet indices share an icon position, one for each side: jets 4 and 5 both give
  // 2, and the team decides which container that is in.
  const std::int32_t k = jetIndex / 2;
  if (!side || k < 0 || k >= static_cast<std::int32_t>(side->PlayerJetIcons.size())) return;
  PlayerJetIcon* icon = side->PlayerJetIcons[static_cast<std::size_t>(k)].Get();
  if (!icon) return;
  // A jet that is out for good loses its icon, while one that will respawn keeps it and gets the
  // countdown below.
  icon->gameObject()->SetActive(willRespawn);
  if (!willRespawn) return;
  // Without health data the default configuration supplies the respawn time; being static, it is
  // built once.
  static const JetHealthConfig authored;
  icon->SetCountdown(_playerHealthData ? _playerHealthData->TimeToRespawn() : authored.TimeToRespawn);
}

void ShipProgressionView::OnDestroy() {
  // The listeners capture this view, so they have to go before it does: the ships may live longer.
  Unsubscribe();
  RegularView::OnDestroy();
}

void ShipProgressionView::Unsubscribe() {
  // Token 0 means nothing is subscribed, which makes a second call harmless, as when OnDestroy
  // follows an earlier Unsubscribe.
  if (Button* b = uiButton.Get(); b && buttonToken_) b->onClick.RemoveListener(buttonToken_);
  buttonToken_ = 0;
  for (auto& [ship, token] : shipTokens_)
    if (Ship* alive = ship.Get()) alive->OnDestroyed.Remove(token);
  shipTokens_.clear();
}

// --- ShipProgressionViewController ------------------------------------------

void ShipProgressionViewController::Setup(const std::vector<Ship*>& shipList) {
  if (ShipProgressionView* view = TView()) view->Setup(shipList);
}

std::string ShipProgressionViewController::FormatEta(float eta) {
  // Rounded up, so 0:00 appears only on arrival: 0.4 gives 0:01 and 60.01 gives 1:01.
  const auto s = static_cast<std::int32_t>(std::ceil(eta));
  const std::int32_t seconds = s % 60;
  // Only the seconds are padded to two digits: 125.2 becomes 126, which reads 2:06.
  return Format("{0}:", s / 60) + (seconds < 10 ? "0" : "") + std::to_string(seconds);
}

void ShipProgressionViewController::SetTimer(float eta) {
  ShipProgressionView* view = TView();
  if (!view) return;
  // With no ship left on its way the time is infinite: the bar keeps what
  // it last showed. A convoy past its arrival reads 0:00 on a full bar.
  if (!std::isfinite(eta)) return;
  eta = std::max(eta, 0.0f);
  const auto second = static_cast<std::int32_t>(std::ceil(eta));
  // The initial -1 can't equal a second clamped to 0 or more, so the first call always formats.
  // After that 149.8 and 149.2 both round up to 150 and share one string.
  if (second != shownSecond_) {
    shownText_ = FormatEta(eta);
    shownSecond_ = second;
  }
  view->SetTimerText(shownText_);
  // Share of the starting time already used up: 300 at the start and 150 left give 0.5. A starting
  // time of 0 would divide by zero, so it counts as arrived.
  view->SetShipProgressionBar(startingEta > 0.0f ? (startingEta - eta) / startingEta : 1.0f);
}

void ShipProgressionViewController::SetProgressionColor(Team localPlayerTeam) {
  if (ShipProgressionView* view = TView()) view->SetColor(localPlayerTeam == Team::Attacker);
}

void ShipProgressionViewController::SetPlayersPerTeam(std::int32_t n) {
  if (ShipProgressionView* view = TView()) view->SetPlayersPerTeam(n);
}

// --- The template -----------------------------------------------------------

namespace {

constexpr float kTrackWidth = 420.0f, kTrackHeight = 14.0f;
// Upper limit of losses the bar can mark.
constexpr int kShipMarks = 6;

// A node whose anchored x runs along the track from its left end.
RectTransform* OnTrack(RectTransform* node) {
  // With both anchors on the left edge, x = 0 is the start of the track and a fill width can be
  // used directly as a position.
  node->SetAnchors({0.0f, 0.5f}, {0.0f, 0.5f});
  return node;
}

UiTeamContainer* TeamRow(const std::string& name, Transform* parent, float x, float y) {
  RectTransform* row = ViewTemplate::Node(name, parent, {x, y}, {4 * 44.0f, 44});
  auto* container = row->gameObject()->AddComponent<UiTeamContainer>();
  for (int k = 0; k < ShipProgressionView::IconsPerTeam; ++k) {
    // Four cells 44 apart, centred on the row: x is -66, -22, 22 and 66.
    RectTransform* node = ViewTemplate::Node(Format("Jet{0}", k), row->transform(), {-66.0f + 44.0f * k, 0}, {40, 40});
    auto* icon = node->gameObject()->AddComponent<PlayerJetIcon>();
    icon->jetCanvasGroup = node->gameObject()->AddComponent<CanvasGroup>();
    icon->JetIcon = HudSpriteImage("Icon", node->transform(), "hud_pin_jet_ally", {0, 0}, {30, 30});
    icon->JetIcon->SetSprite(HudSprite("hud_arrow"));
    icon->JetIcon->transform()->SetLocalRotation(Quaternion::Euler(0, 0, 90));
    icon->timerLabel = ViewTemplate::AddText("Timer", node->transform(), "", {0, 0}, {40, 40});
    icon->timerLabel->SetFontSize(18);
    icon->timerLabel->gameObject()->SetActive(false);
    container->PlayerJetIcons.emplace_back(icon);
  }
  return container;
}

}  // namespace

void RegisterShipProgressionViewTemplate() {
  // Runs as the builder for this template name, so registration has to come before the template is
  // looked up.
  RegisterViewTemplate<ShipProgressionView>("ShipProgressionView", [](GameObject& root, ShipProgressionView& view) {
    RectTransform* bar = ViewTemplate::Node("ShipProgression", root.transform(), {0, 300}, {kTrackWidth + 80, 60});
    bar->SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
    // Set again because the anchors have just moved to the top edge: the bar now hangs 40 units
    // below it.
    bar->SetAnchoredPosition({0, -40});
    Transform* t = bar->transform();
    view.uiButton = ViewTemplate::AddButton("Button", t, "", {0, 0}, {kTrackWidth + 80, 60});
    // Fully transparent, yet the image still takes the press over the whole bar.
    view.uiButton->GetComponent<Image>()->SetColor(Color(0, 0, 0, 0));
    view._startIcon = HudSpriteImage("Start", t, "hud_disc", {-kTrackWidth / 2 - 20, 0}, {20, 20});
    view._endIcon = HudSpriteImage("End", t, "hud_reticle", {kTrackWidth / 2 + 20, 0}, {24, 24});
    RectTransform* track = HudSpriteImage("Track", t, "hud_bar_back", {0, 0}, {kTrackWidth, kTrackHeight})->rectTransform();
    view._hpBackground = track;
    RectTransform* fill = OnTrack(HudSpriteImage("Fill", track->transform(), "hud_white", {0, 0}, {0, kTrackHeight})->rectTransform());
    // A left pivot lets the fill grow to the right only; a centred one would spread it both ways
    // from the track's start.
    fill->SetPivot({0.0f, 0.5f});
    view._hpFill = fill;
    view._shipIcon = OnTrack(HudSpriteImage("Convoy", track->transform(), "hud_pin_ship_ally", {0, 0}, {22, 22})->rectTransform());
    // Both lists grow together, so index k means the same loss in each: mark k appears as ship k
    // disappears.
    for (int k = 0; k < kShipMarks; ++k) {
      RectTransform* mark = OnTrack(HudSpriteImage(Format("Lost{0}", k), track->transform(), "hud_reticle", {0, 0}, {16, 16})->rectTransform());
      mark->gameObject()->SetActive(false);
      view._destroyedShipsIndicator.emplace_back(mark);
      view._shipLives.emplace_back(HudSpriteImage(Format("Ship{0}", k), t, "hud_pin_ship_ally", {-40.0f + 16.0f * k, -22}, {12, 12})
                                       ->rectTransform());
    }
    view._counterText = ViewTemplate::AddText("Counter", t, "0:00", {0, 24}, {120, 28});
    view._counterText->SetFontSize(22);
    // Under the track, either side of the ship marks: beside it they ran
    // under the controls and options buttons of the HUD's top row.
    view._teamAContainer = TeamRow("TeamA", t, -150, -36);
    view._teamBContainer = TeamRow("TeamB", t, 150, -36);
  }, {.sortingOrder = 0, .fades = false});
}

}  // namespace cv
