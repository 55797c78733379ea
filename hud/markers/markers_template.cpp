/*
 * Builds the combat HUD's node trees in code and hands the finished components to the
 * GameplayView. Each builder makes a node under the HUD, puts its component on it, adds pictures
 * and labels as children and stores references to them in the component's fields. What is meant to
 * be copied, such as target markers, edge arrows and radar pins, is built once as a switched-off
 * template. Siblings are drawn in order, so the order of the calls inside a builder matters.
 * BuildRadarNode stands apart: it returns its radar and leaves the view to the caller.
 */
#include "hud/markers/markers_template.h"

#include <string>

#include "app/ui/templates/view_template.h"
#include "combat/match/match_arena.h"
#include "hud/gameplay_view.h"
#include "hud/gameplay_view_template.h"

namespace cv {

namespace {

// The size is added to the anchored area, so a caller that wants the picture to fill its parent
// passes {0, 0} and then sets the anchors to the parent's corners.
Image* Pic(const std::string& name, Transform* parent, const char* sprite, Vector2 position, Vector2 size,
           const Color& colour = Color::white()) {
  Image* image = HudSpriteImage(name, parent, sprite, position, size);
  image->SetColor(colour);
  return image;
}

Text* Label(const std::string& name, Transform* parent, const std::string& text, Vector2 position, Vector2 size,
            int fontSize, const Color& colour = Color::white()) {
  Text* label = HudLabel(name, parent, text, position, size, fontSize, colour);
  // A label would otherwise catch taps meant for what lies under it.
  label->raycastTarget = false;
  return label;
}

template <typename T>
T* ComponentOn(RectTransform* node) {
  return node->gameObject()->AddComponent<T>();
}

// Alpha 0 only makes a group invisible. Raycasts are turned off as well, so that the hidden toasts
// and the hit flash do not block the controls below them.
CanvasGroup* Group(RectTransform* node, float alpha) {
  auto* group = ComponentOn<CanvasGroup>(node);
  group->SetAlpha(alpha);
  group->blocksRaycasts = false;
  group->interactable = false;
  return group;
}

// The pool templates sit inactive under the screen; the pools copy them.
AimFollowUI* MarkerTemplate(Transform* parent) {
  RectTransform* node = ViewTemplate::Node("MarkerTemplate", parent, {0, 0}, {64, 64});
  auto* marker = ComponentOn<AimFollowUI>(node);
  marker->ReticleImage = Pic("Reticle", node->transform(), "hud_reticle", {0, 0}, {0, 0});
  marker->ReticleImage->rectTransform()->SetAnchors({0, 0}, {1, 1});
  RectTransform* info = ViewTemplate::Node("Info", node->transform(), {0, 0}, {0, 0});
  // A point on the middle of the marker's top edge. The offsets below count from there: the health
  // bar sits 14 units above the edge and the name 38.
  info->SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
  marker->EnemyInfoContainer = Group(info, 1.0f);
  // Sized for the marker's scale at a fighting distance, about half: the
  // name and lives still read at 12 pixels or more.
  marker->LabelPlate = Pic("NamePlate", info->transform(), "hud_white", {0, 38}, {0, 26}, Color(0.04f, 0.07f, 0.12f, 0.6f));
  // One line, however long the name: a wrapped name would climb into the one above.
  marker->EnemyLabel = Label("Name", info->transform(), "", {0, 38}, {220, 26}, 18);
  marker->EnemyLabel->horizontalOverflow = HorizontalWrapMode::Overflow;
  // The right edge is at -128 + 13.5 = -114.5 and the label's box starts at -110, so the flag
  // starts out 4.5 units clear of the name.
  marker->Flag = Pic("Flag", info->transform(), "hud_white", {-128, 38}, {27, 18});
  // The white sprite serves only to create the image. Cleared and switched off, it leaves no white
  // box on a marker whose target has no flag.
  marker->Flag->SetSprite(nullptr);
  marker->Flag->gameObject()->SetActive(false);
  Pic("HpBack", info->transform(), "hud_bar_back", {0, 14}, {80, 8});
  Image* fill = Pic("HpFill", info->transform(), "hud_white", {0, 14}, {76, 5});
  marker->HpBarFillImage = fill;
  marker->EnemyHpFill = fill->rectTransform();
  RectTransform* lives = ViewTemplate::Node("Lives", node->transform(), {0, 0}, {70, 28});
  lives->SetAnchors({0.5f, 0.0f}, {0.5f, 0.0f});
  // Set after the anchors because it is measured from them. The node is 28 high, so its top comes
  // to -18 + 14 = -4, just under the marker.
  lives->SetAnchoredPosition({0, -18});
  marker->LivesContainer = lives;
  marker->LivesContainerCanvasGroup = Group(lives, 1.0f);
  marker->LivesIcon = Pic("Icon", lives->transform(), "hud_disc", {-22, 0}, {14, 14});
  marker->LivesLabel = Label("Label", lives->transform(), "", {10, 0}, {56, 28}, 20);
  node->gameObject()->SetActive(false);
  return marker;
}

AimOuterFollow* ArrowTemplate(Transform* parent) {
  RectTransform* node = ViewTemplate::Node("ArrowTemplate", parent, {0, 0}, {40, 40});
  auto* arrow = ComponentOn<AimOuterFollow>(node);
  arrow->outlineImage = Pic("Outline", node->transform(), "hud_arrow", {0, 0}, {40, 40});
  // The outline's shape again, smaller and 2 units to the left: it spans -17 to 13 inside -20 to
  // 20, which leaves a rim of 3 units on the left and 7 on the right.
  arrow->innerImage = Pic("Inner", node->transform(), "hud_arrow", {-2, 0}, {30, 30});
  arrow->shipOuterFollow = Pic("Ship", node->transform(), "hud_disc", {0, 0}, {36, 36});
  arrow->shipInternal = Pic("Inside", arrow->shipOuterFollow->transform(), "hud_white", {0, 0}, {20, 8});
  arrow->shipOuterFollow->gameObject()->SetActive(false);
  node->gameObject()->SetActive(false);
  return arrow;
}

}  // namespace

// Built on the first call and kept until the program ends, so a radar can hold a plain pointer to
// it. The sprite is looked up in that one call and not again.
const MapTexturesAsset& AuthoredMapTextures() {
  static const MapTexturesAsset maps = [] {
    MapTexturesAsset m;
    // Id, extent and centre come from the arena's own constants, so the radar map follows a change
    // of the arena. The world's z goes into the vector's y.
    m.MapTextures.push_back({ArenaMap::Id, HudSprite("hud_radar_map"), ArenaMap::Size,
                             Vector2(ArenaMap::CenterX, ArenaMap::CenterZ)});
    m.Initialize();
    return m;
  }();
  return maps;
}

void BuildMarkers(GameplayView& view, Transform* hud) {
  // Screen positions go straight onto these nodes, so they cover the screen.
  RectTransform* node = ViewTemplate::Stretch("TargetScreen", hud);
  // First among the siblings, hence drawn first: the rest of the HUD lies over the markers.
  node->transform()->SetAsFirstSibling();
  auto* screen = ComponentOn<TargetScreen>(node);
  // Made before the reticles and the lock ring, so whatever hangs in it is drawn under them.
  RectTransform* follows = ViewTemplate::Stretch("TargetFollows", node->transform());
  screen->targetFollowContainer = follows->transform();
  screen->targetFollowPrefab = MarkerTemplate(node->transform());
  RectTransform* lead = ViewTemplate::Node("LeadTemplate", node->transform(), {0, 0}, {16, 16});
  Pic("Dot", lead->transform(), "hud_thin_ring", {0, 0}, {16, 16}, Color(1, 0.9f, 0.4f, 1));
  screen->leadIndicatorPrefab = ComponentOn<LeadIndicator>(lead);
  lead->gameObject()->SetActive(false);
  screen->outerTargetFollowPrefab = ArrowTemplate(node->transform());
  screen->outerTargetsRect = ViewTemplate::Node("ArrowCentre", node->transform(), {0, 0}, {0, 0})->transform();

  RectTransform* outer = ViewTemplate::Node("AimReticle", node->transform(), {0, 0}, {70, 70});
  Pic("Ring", outer->transform(), "hud_thin_ring", {0, 0}, {70, 70}, Color(1, 1, 1, 0.8f));
  // A child of the ring, so it moves with it. The bars span 36 to 60 units on either side and the
  // ring's radius is 35, so they start just outside it.
  RectTransform* horizon = ViewTemplate::Node("Horizon", outer->transform(), {0, 0}, {120, 4});
  Pic("Left", horizon->transform(), "hud_white", {-48, 0}, {24, 3}, Color(1, 1, 1, 0.8f));
  Pic("Right", horizon->transform(), "hud_white", {48, 0}, {24, 3}, Color(1, 1, 1, 0.8f));
  screen->jetAimReticleTransform = outer->transform();
  screen->jetAimReticleHorizonTransform = horizon->transform();
  // Beside the outer reticle rather than inside it, so each of the two can be moved without the
  // other.
  RectTransform* inner = ViewTemplate::Node("InnerReticle", node->transform(), {0, 0}, {14, 14});
  Pic("Dot", inner->transform(), "hud_disc", {0, 0}, {10, 10}, Color(1, 1, 1, 0.8f));
  screen->jetInnerReticleTransform = inner->transform();

  RectTransform* ring = ViewTemplate::Node("AimCharge", node->transform(), {0, 0}, {96, 96});
  screen->aimChargeContainer = ring;
  Image* charge = Pic("Charge", ring->transform(), "hud_thin_ring", {0, 0}, {96, 96});
  // A radial fill draws only a part of the ring: the 0.85 set below shows 306 of its 360 degrees.
  charge->type = Image::Type::Filled;
  charge->fillMethod = Image::FillMethod::Radial360;
  charge->SetFillAmount(0.85f);
  screen->aimCharge = charge;
  ring->gameObject()->SetActive(false);
  // Designated initialisers must keep the order in which the struct declares its fields. An angle
  // of 0 skips no target for being near the nose; one in sight still gets no arrow.
  screen->defaultOuterArrowConfig = {.IgnoreDistance = true, .ShowTargetsInSight = false,
                                     .DistanceFromCenter = 300.0f, .ArrowScale = 1.0f,
                                     .TargetAngleFromPlayer = 0.0f};
  view.targetScreen = screen;

  // The damage flash over the whole screen, and the hit flash.
  Image* flash = Pic("DamageOverlay", hud, "hud_white", {0, 0}, {0, 0}, Color(1, 0.1f, 0.1f, 0));
  flash->rectTransform()->SetAnchors({0, 0}, {1, 1});
  auto* overlay = flash->gameObject()->AddComponent<DamageOverlay>();
  overlay->image = flash;
  view.damageOverlay = overlay;
  RectTransform* hitNode = ViewTemplate::Node("HitEffect", node->transform(), {0, 0}, {60, 60});
  Pic("Cross", hitNode->transform(), "hud_reticle", {0, 0}, {44, 44}, Color(1, 1, 1, 1));
  // No jet is passed to this function, so machineGunSystem stays unset and is found when the
  // effect starts.
  auto* hit = ComponentOn<HitEffect>(hitNode);
  hit->hitEffectContainer = Group(hitNode, 0.0f);

  RectTransform* warning = ViewTemplate::Node("MissileWarning", hud, {0, 180}, {220, 48});
  auto* warningView = ComponentOn<MissileWarningView>(warning);
  warningView->bg = Pic("Background", warning->transform(), "hud_small_button", {0, 0}, {220, 48});
  warningView->bgFar = HudSprite("hud_small_button");
  warningView->bgClose = HudSprite("hud_flare_button_highlight");
  warningView->missileIcon = Pic("Icon", warning->transform(), "hud_missile_icon", {-80, 0}, {34, 34});
  warningView->missileDistanceText = Label("Distance", warning->transform(), "", {20, 0}, {160, 40}, 26);
  // Only the background goes off, not the node that carries the view: a component on an inactive
  // object gets no Update and could not show the warning by itself.
  warningView->bg->gameObject()->SetActive(false);
  view.missileWarningView = warningView;
}

// Wires the radar but does not start it: Setup, with a team, a camera, a type and a map id, is
// left to the caller.
RadarSystem* BuildRadarNode(const std::string& name, Transform* parent, Vector2 position, float size) {
  RectTransform* node = ViewTemplate::Node(name, parent, position, {size, size});
  auto* radar = ComponentOn<RadarSystem>(node);
  radar->mapTexturesData = &AuthoredMapTextures();
  // One default set shared by the radars built here. It is static because each radar keeps only a
  // pointer to it.
  static const RadarData authoredRadar;
  radar->data = &authoredRadar;
  radar->radarSize = size;
  radar->gridScaleMin = 0.6f;
  radar->gridScaleMax = 1.6f;
  Image* frame = Pic("Frame", node->transform(), "hud_radar_back", {0, 0}, {size, size});
  // The button below takes its taps through this picture.
  frame->raycastTarget = true;
  radar->radarMaskImage = frame;
  radar->dynamicMaskSetting = {HudSprite("hud_radar_back"), Color(1, 1, 1, 1)};
  radar->fixedMaskSetting = {HudSprite("hud_radar_back"), Color(0.9f, 0.95f, 1, 1)};
  radar->fullMapSetting = {HudSprite("hud_radar_back"), Color(1, 1, 1, 1)};
  radar->button = node->gameObject()->AddComponent<Button>();
  radar->button->targetGraphic = frame;

  // Builds one presentation. Map and player arrow hang in the display, the grid beside it, and
  // both in the pivot: moving the display leaves the grid in place, turning the pivot turns
  // everything.
  auto mask = [&](const char* name) {
    RectTransform* m = ViewTemplate::Node(name, node->transform(), {0, 0}, {size, size});
    auto* radarMask = ComponentOn<RadarMask>(m);
    // Cuts off what reaches beyond the radar's square, such as a map moved or enlarged under it.
    m->gameObject()->AddComponent<RectMask2D>();
    RectTransform* pivot = ViewTemplate::Node("MaskPivot", m->transform(), {0, 0}, {size, size});
    radarMask->maskPivot = pivot;
    RectTransform* display = ViewTemplate::Node("Display", pivot->transform(), {0, 0}, {0, 0});
    radarMask->display = display;
    RectTransform* map = ViewTemplate::Node("BackgroundMap", display->transform(), {0, 0}, {size, size});
    radarMask->backgroundMap = map;
    radarMask->backgroundMapImage = Pic("Map", map->transform(), "hud_radar_map", {0, 0}, {0, 0});
    radarMask->backgroundMapImage->rectTransform()->SetAnchors({0, 0}, {1, 1});
    RectTransform* grid = ViewTemplate::Node("Grid", pivot->transform(), {0, 0}, {size, size});
    // Half the radar's width: on a 200-unit radar the ring has a radius of 50, midway between
    // centre and edge.
    Pic("Ring", grid->transform(), "hud_thin_ring", {0, 0}, {size * 0.5f, size * 0.5f}, Color(1, 1, 1, 0.25f));
    radarMask->grid = grid;
    RectTransform* arrow = ViewTemplate::Node("Player", display->transform(), {0, 0}, {18, 18});
    // The quarter turn is on the picture, not on the node, so the node's own rotation stays free
    // for the heading.
    Pic("Arrow", arrow->transform(), "hud_arrow", {0, 0}, {18, 18}, Color(1, 1, 1, 1))
        ->transform()->SetLocalRotation(Quaternion::Euler(0, 0, 90));
    radarMask->playerPivot = arrow;
    Image* cone = Pic("ViewCone", arrow->transform(), "hud_disc", {0, 0}, {size * 0.8f, size * 0.8f},
                         Color(1, 1, 1, 0.12f));
    cone->type = Image::Type::Filled;
    cone->fillMethod = Image::FillMethod::Radial360;
    radarMask->viewBackground = cone;
    // The bounds are as long as the cone's radius: 0.4 of the size, or 80 units on a 200-unit
    // radar.
    radarMask->viewBoundLeft = ViewTemplate::Node("ViewLeft", arrow->transform(), {0, 0}, {2, size * 0.4f});
    radarMask->viewBoundRight = ViewTemplate::Node("ViewRight", arrow->transform(), {0, 0}, {2, size * 0.4f});
    return radarMask;
  };
  radar->dynamicOrientationMask = mask("DynamicOrientation");
  radar->fixedOrientationMask = mask("FixedOrientation");
  radar->fullMapMask = mask("FullMap");

  RectTransform* pin = ViewTemplate::Node("PinTemplate", node->transform(), {0, 0}, {12, 12});
  auto* pinTemplate = ComponentOn<RadarPin>(pin);
  pinTemplate->image = Pic("Image", pin->transform(), "hud_disc", {0, 0}, {12, 12});
  pin->gameObject()->SetActive(false);
  radar->pinPrefab = pinTemplate;
  return radar;
}

void BuildRadar(GameplayView& view, Transform* hud) {
  // Top right, left of the lever's label.
  view.radarSystem = BuildRadarNode("Radar", hud, {390, 175}, 200.0f);
}


// All toasts exist from the start at alpha 0. Those at y 120 cover 95 to 145 and those at 230
// cover 205 to 255; the missile warning, 156 to 204, fits between them.
void BuildToasts(GameplayView& view, Transform* hud) {
  RectTransform* node = ViewTemplate::Stretch("Toasts", hud);
  auto* toasts = ComponentOn<ToastManager>(node);
  auto toast = [&](const char* name, const std::string& text, Vector2 at, const Color& colour) {
    RectTransform* t = ViewTemplate::Node(name, node->transform(), at, {420, 50});
    CanvasGroup* group = Group(t, 0.0f);
    Label("Text", t->transform(), text, {0, 0}, {420, 50}, 30, colour);
    return group;
  };
  const Color warm(1.0f, 0.85f, 0.4f, 1.0f), red(1.0f, 0.35f, 0.35f, 1.0f), white = Color::white();
  toasts->_destroyedToast = toast("DestroyedToast", "TARGET DESTROYED", {0, 120}, warm);
  toasts->_hitToast = toast("HitToast", "HIT", {0, 120}, white);
  toasts->_missToast = toast("MissToast", "MISSED", {0, 120}, white);
  toasts->_evadedToast = toast("EvadedToast", "MISSILE EVADED", {0, 120}, white);
  toasts->_convoyDamageToast = toast("ConvoyDamageToast", "CONVOY DAMAGED", {0, 120}, red);
  toasts->_warningToast = toast("WarningToast", "MISSILE WARNING", {0, 230}, red);
  toasts->_cautionToast = toast("CautionToast", "CAUTION: LOCKED", {0, 230}, warm);
  toasts->_stallAlertIndicator = toast("StallAlert", "STALL", {0, -120}, red);
  Image* overlay = Pic("WarningOverlay", node->transform(), "hud_white", {0, 0}, {0, 0}, Color(1, 0, 0, 0));
  overlay->rectTransform()->SetAnchors({0, 0}, {1, 1});
  // Created last, it would otherwise tint the toasts instead of lying behind them.
  overlay->transform()->SetAsFirstSibling();
  toasts->_overlay = overlay;
  // The same red as the warning colour with no opacity, so a blend between the two changes only
  // the alpha: halfway it is 0.125.
  toasts->_defaultColor = Color(1, 0, 0, 0);
  toasts->_warningColor = Color(1, 0, 0, 0.25f);
  view.toastManager = toasts;
}

}  // namespace cv
