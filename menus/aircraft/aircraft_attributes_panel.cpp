/*
 * Shows four aircraft attributes as rows of text and bars under a header of two labels. Setup or
 * SetupMultipliers adds upgrades to the base values, and each attribute passes through its own
 * wrapper to SetupAttribute, which turns the numbers into fractions of one scale for the row to
 * write out and animate. AddPanel builds the node tree that these calls fill, with AddRow making
 * each row. Labels, bars and rows that are not set are skipped. The header calls share the same
 * labels, so the latest one decides what stands there.
 */
#include "menus/aircraft/aircraft_attributes_panel.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "shell/text/format_utils.h"
#include "shell/text/localization.h"
#include "app/ui/templates/view_template.h"
#include "combat/data/catalogues.h"
#include "platform/scene/game_object.h"
#include "platform/text/format.h"
#include "platform/tween/tween_shortcuts.h"

namespace cv {

// AircraftAttributeItem

void AircraftAttributeItem::Setup(const std::string& attrName, float attrValue, float fillScale,
                                  float upgradeModifierValue, float fillUpgradeScale,
                                  float maxIndicatorRelativePosition) {
  // A modifier of exactly zero hides the upgrade text and the upgrade bar; their colour is still
  // set, with zero counted as positive.
  const float m = upgradeModifierValue;
  const bool changes = m != 0.0f;
  if (attributeNameLabel) attributeNameLabel->SetText(attrName);
  if (attributeValueLabel) attributeValueLabel->SetText(Format("{0:0.##}", attrValue));
  const Color& color = m < 0.0f ? negativeColor : positiveColor;
  if (attributeUpgradeModifierValueLabel) {
    attributeUpgradeModifierValueLabel->gameObject()->SetActive(changes);
    if (changes) attributeUpgradeModifierValueLabel->SetText(Format("{0:+ 0.##;- 0.##}", m));
    attributeUpgradeModifierValueLabel->SetColor(color);
  }
  auto animate = [](const Ref<Image>& bar, float scale) {
    if (!bar) return;
    Transform* t = bar->transform();
    // A tween left from an earlier Setup would go on driving the same scale, so it is ended first;
    // the new one starts from wherever the bar stands now.
    DOTween::Kill(t);
    const Vector3 current = t->localScale();
    DOScale(t, Vector3(scale, current.y, current.z), FillAnimationTime);
  };
  if (attributeFillUpgradeImage) {
    attributeFillUpgradeImage->SetColor(color);
    attributeFillUpgradeImage->gameObject()->SetActive(changes);
  }
  // A gain extends past the value; a loss shrinks the value, the old extent behind it.
  animate(attributeFillUpgradeImage, m < 0.0f ? fillScale : fillUpgradeScale);
  // On a scale to 100, value 60 with modifier 10 gives 0.7 behind and 0.6 in front, so the gain
  // shows as the strip between. With modifier -10 it is 0.6 behind and 0.5 in front.
  animate(attributeFillImage, m < 0.0f ? fillUpgradeScale : fillScale);
  if (attributeMaxValueIndicator) {
    // A fraction of 0 hides the marker; SetupAttribute passes it when the scale is empty or the
    // aircraft's maximum is at or below the scale's start.
    attributeMaxValueIndicator->gameObject()->SetActive(maxIndicatorRelativePosition > 0.0f);
    const float width = rectTransform ? rectTransform->sizeDelta().x : 0.0f;
    const Vector3 p = attributeMaxValueIndicator->localPosition();
    // The offset counts from the marker's parent, which AddRow puts at the bars' left edge: width
    // 360 and fraction 0.9 give x = 324. Without a rectTransform the marker stays at that edge.
    attributeMaxValueIndicator->SetLocalPosition({width * maxIndicatorRelativePosition, p.y, p.z});
  }
}

// AircraftAttributesPanel

float AircraftAttributesPanel::NormalizeRange(float v, float min, float max, float barMin, float barMax) {
  // Maps v linearly from min..max onto barMin..barMax: 75 in 50..100 onto 0..1 gives 0.5. An empty
  // input range yields barMin instead of a division by zero.
  const float range = max - min;
  float fraction = range != 0.0f ? (v - min) / range * (barMax - barMin) + barMin : barMin;
  // NaN input, or an infinite value over an infinite range, is caught here; std::clamp would let
  // NaN through to the bar's scale.
  if (std::isnan(fraction)) fraction = barMin;
  return std::clamp(fraction, 0.0f, 1.0f);
}

void AircraftAttributesPanel::SetupAttribute(AircraftAttributeItem* item, const std::string& title, float value,
                                             float minValue, float maxValue, float nextLevelUpgradeModifier,
                                             float aircraftMaxValue) {
  if (!item) return;
  const float fillScale = NormalizeRange(value, minValue, maxValue, 0.0f, 1.0f);
  // The modifier is added before normalising, so the upgraded end is clamped too: 95 plus 10 on a
  // scale to 100 fills to 1, not 1.05.
  const float fillUpgradeScale = NormalizeRange(value + nextLevelUpgradeModifier, minValue, maxValue, 0.0f, 1.0f);
  const float marker = NormalizeRange(aircraftMaxValue, minValue, maxValue, 0.0f, 1.0f);
  item->Setup(title, value, fillScale, nextLevelUpgradeModifier, fillUpgradeScale, marker);
}

void AircraftAttributesPanel::SetupDurabilityAttribute(float value, float minValue, float maxValue, float modifier,
                                                       float aircraftMaxValue) {
  // This and the three wrappers below differ only in the row and its title key; the title is
  // looked up anew on each call.
  SetupAttribute(durabilityAttributeItem, LocalizationService::Localize("aircraftAttributeDurability"), value,
                 minValue, maxValue, modifier, aircraftMaxValue);
}
void AircraftAttributesPanel::SetupFirepowerAttribute(float value, float minValue, float maxValue, float modifier,
                                                      float aircraftMaxValue) {
  SetupAttribute(firepowerAttributeItem, LocalizationService::Localize("aircraftAttributeFirepower"), value, minValue,
                 maxValue, modifier, aircraftMaxValue);
}
void AircraftAttributesPanel::SetupManeuverabilityAttribute(float value, float minValue, float maxValue,
                                                            float modifier, float aircraftMaxValue) {
  SetupAttribute(maneuverabilityAttributeItem, LocalizationService::Localize("aircraftAttributeManeuverability"),
                 value, minValue, maxValue, modifier, aircraftMaxValue);
}
void AircraftAttributesPanel::SetupSpeedAttribute(float value, float minValue, float maxValue, float modifier,
                                                  float aircraftMaxValue) {
  SetupAttribute(speedAttributeItem, LocalizationService::Localize("aircraftAttributeSpeed"), value, minValue,
                 maxValue, modifier, aircraftMaxValue);
}

void AircraftAttributesPanel::Setup(const Aircraft& aircraftData, const AircraftAttributes& maxValues,
                                    const AircraftAttributes& upgradedAttributes,
                                    const AircraftAttributes& nextLevelUpgradeModifiers,
                                    const AircraftAttributes& aircraftMaxValuesModifiers) {
  SetupTop(aircraftData.Name, Aircraft::Power);
  const AircraftAttributes& base = aircraftData.BaseAttributes;
  // The next-level modifiers are amounts in the attribute's own units here: base 40 plus upgrades
  // 10 shows 50, and a modifier of 5 shows as 5.
  SetupDurabilityAttribute(base.Durability + upgradedAttributes.Durability, 0.0f, maxValues.Durability,
                           nextLevelUpgradeModifiers.Durability, aircraftMaxValuesModifiers.Durability);
  SetupFirepowerAttribute(base.FirePower + upgradedAttributes.FirePower, 0.0f, maxValues.FirePower,
                          nextLevelUpgradeModifiers.FirePower, aircraftMaxValuesModifiers.FirePower);
  SetupManeuverabilityAttribute(base.Maneuverability + upgradedAttributes.Maneuverability, 0.0f,
                                maxValues.Maneuverability, nextLevelUpgradeModifiers.Maneuverability,
                                aircraftMaxValuesModifiers.Maneuverability);
  SetupSpeedAttribute(base.Speed + upgradedAttributes.Speed, 0.0f, maxValues.Speed, nextLevelUpgradeModifiers.Speed,
                      aircraftMaxValuesModifiers.Speed);
}

// Takes each modifier as a fraction of the current value: base 40 plus upgrades 10 with 0.1 gives
// a change of 5. Its third and fourth arguments come in the reverse order to Setup's, and as both
// have one type a mix-up compiles. The header is left as it was.
void AircraftAttributesPanel::SetupMultipliers(const Aircraft& aircraftData, const AircraftAttributes& maxValues,
                                               const AircraftAttributes& nextLevelUpgradeModifiers,
                                               const AircraftAttributes& upgradedAttributes,
                                               const AircraftAttributes& aircraftMaxAttributes) {
  const AircraftAttributes& base = aircraftData.BaseAttributes;
  const float durability = base.Durability + upgradedAttributes.Durability;
  const float firepower = base.FirePower + upgradedAttributes.FirePower;
  const float maneuverability = base.Maneuverability + upgradedAttributes.Maneuverability;
  const float speed = base.Speed + upgradedAttributes.Speed;
  SetupDurabilityAttribute(durability, 0.0f, maxValues.Durability, durability * nextLevelUpgradeModifiers.Durability,
                           aircraftMaxAttributes.Durability);
  SetupFirepowerAttribute(firepower, 0.0f, maxValues.FirePower, firepower * nextLevelUpgradeModifiers.FirePower,
                          aircraftMaxAttributes.FirePower);
  SetupManeuverabilityAttribute(maneuverability, 0.0f, maxValues.Maneuverability,
                                maneuverability * nextLevelUpgradeModifiers.Maneuverability,
                                aircraftMaxAttributes.Maneuverability);
  SetupSpeedAttribute(speed, 0.0f, maxValues.Speed, speed * nextLevelUpgradeModifiers.Speed,
                      aircraftMaxAttributes.Speed);
}

void AircraftAttributesPanel::SetupTop(const std::string& aircraftName, int aircraftPowerValue) {
  if (aircraftTitle) aircraftTitle->SetText(aircraftName);
  if (aircraftPower) {
    aircraftPower->SetText("POWER: " + std::to_string(aircraftPowerValue));
    // The text is filled in but the label stays hidden; SetupDecalsTop is the call that shows it.
    aircraftPower->gameObject()->SetActive(false);
  }
}

void AircraftAttributesPanel::SetupName(const std::string& name) {
  if (aircraftTitle) aircraftTitle->SetText(name);
  if (aircraftPower) aircraftPower->gameObject()->SetActive(false);
}

// decalDuration is in seconds. It goes into the label that SetupTop uses for power, which then
// stays visible until SetupTop or SetupName hides it again.
void AircraftAttributesPanel::SetupDecalsTop(const std::string& decalName, std::int64_t decalDuration) {
  if (aircraftTitle) aircraftTitle->SetText(decalName);
  if (!aircraftPower) return;
  const std::array<FormatArg, 1> args{
      FormatArg(FormatUtils::TimeSpanShort(TimeSpan::FromSeconds(static_cast<double>(decalDuration))))};
  aircraftPower->SetText(LocalizationService::Localize(Duration, LocalizationPreprocess::None, args));
  aircraftPower->gameObject()->SetActive(true);
}

namespace {

AircraftAttributeItem* AddRow(const std::string& name, Transform* parent, Vector2 position) {
  const Vector2 size{360.0f, 50.0f};
  RectTransform* node = ViewTemplate::Node(name, parent, position, size);
  auto* row = node->gameObject()->AddComponent<AircraftAttributeItem>();
  Transform* t = node->transform();
  // Setup reads this node's width to place the marker, so it has to match the bars' length,
  // size.x.
  row->rectTransform = node;
  row->attributeNameLabel = ViewTemplate::AddText("Name", t, "", {-100.0f, 12.0f}, {160.0f, 26.0f});
  row->attributeValueLabel = ViewTemplate::AddText("Value", t, "", {140.0f, 12.0f}, {80.0f, 26.0f});
  // A dark track the bars fill, so the full length reads against the value.
  Image* trackImage = ViewTemplate::AddImage("Track", t, {0.0f, -12.0f}, {size.x, 12.0f});
  trackImage->SetColor(Color(0.12f, 0.16f, 0.23f, 1.0f));
  trackImage->raycastTarget = false;
  // Bars grow from their left edge.
  auto bar = [&](const char* barName) {
    Image* image = ViewTemplate::AddImage(barName, t, {-size.x * 0.5f, -12.0f}, {size.x, 12.0f});
    // With the pivot at the left end, the x scale stretches the bar rightwards from -180; a
    // centred pivot would grow it both ways.
    image->GetComponent<RectTransform>()->SetPivot({0.0f, 0.5f});
    // The first Setup thus animates from empty, and y must be 1 here because the animation keeps
    // it.
    image->transform()->SetLocalScale({0.0f, 1.0f, 1.0f});
    image->raycastTarget = false;
    return image;
  };
  // Made before Fill so that it lies behind: Setup relies on the front bar covering the part they
  // share.
  row->attributeFillUpgradeImage = bar("FillUpgrade");
  row->attributeFillImage = bar("Fill");
  row->attributeFillImage->SetColor(Color(0.56f, 0.72f, 0.87f, 1.0f));
  row->attributeUpgradeModifierValueLabel =
      ViewTemplate::AddText("Modifier", t, "", {60.0f, 12.0f}, {80.0f, 26.0f});
  // The marker is placed at width * fraction from the bars' left edge.
  RectTransform* track = ViewTemplate::Node("MaxIndicatorTrack", t, {-size.x * 0.5f, -12.0f}, {0.0f, 20.0f});
  RectTransform* marker = ViewTemplate::Node("MaxIndicator", track->transform(), Vector2::zero(), {4.0f, 20.0f});
  row->attributeMaxValueIndicator = marker->transform();
  return row;
}

}  // namespace

AircraftAttributesPanel* AircraftAttributesPanel::AddPanel(const std::string& name, Transform* parent,
                                                           Vector2 position) {
  RectTransform* node = ViewTemplate::Node(name, parent, position, {380.0f, 340.0f});
  auto* panel = node->gameObject()->AddComponent<AircraftAttributesPanel>();
  Transform* t = node->transform();
  // A dark ground of its own: the panel sits over the hangar's stage, where a
  // white jet behind it swallowed the light words.
  Image* ground = ViewTemplate::AddImage("Ground", t, {0.0f, 10.0f}, {390.0f, 350.0f});
  ground->SetColor(Color{0.09f, 0.11f, 0.16f, 0.82f});
  ground->raycastTarget = false;
  panel->aircraftTitle = ViewTemplate::AddText("Title", t, "", {0.0f, 145.0f}, {360.0f, 40.0f});
  panel->aircraftPower = ViewTemplate::AddText("Power", t, "", {0.0f, 110.0f}, {360.0f, 30.0f});
  // Rows are 50 tall and 60 apart, which leaves gaps of 10. The last one ends at -145, inside the
  // ground, whose lower edge is at 10 - 175 = -165.
  panel->durabilityAttributeItem = AddRow("Durability", t, {0.0f, 60.0f});
  panel->firepowerAttributeItem = AddRow("Firepower", t, {0.0f, 0.0f});
  panel->maneuverabilityAttributeItem = AddRow("Maneuverability", t, {0.0f, -60.0f});
  panel->speedAttributeItem = AddRow("Speed", t, {0.0f, -120.0f});
  return panel;
}

}  // namespace cv
