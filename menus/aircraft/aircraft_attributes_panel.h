#pragma once
// An aircraft's title line and its four attribute rows (durability,
// firepower, manoeuvrability, speed). A row shows the value as a bar
// fraction of the catalogue-wide maximum, a second bar and a signed label
// for a previewed change, and a marker at the value the aircraft reaches
// fully upgraded.
#include <cstdint>
#include <string>

#include "combat/data/aircraft_attributes.h"
#include "platform/math/color.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace cv {

struct Aircraft;

class AircraftAttributeItem final : public Component {
 public:
  static constexpr float FillAnimationTime = 0.5f;

  Ref<RectTransform> rectTransform;
  Ref<Text> attributeNameLabel, attributeValueLabel;
  Ref<Image> attributeFillImage, attributeFillUpgradeImage;
  Ref<Text> attributeUpgradeModifierValueLabel;
  Ref<Transform> attributeMaxValueIndicator;
  Color positiveColor = Color(0.35f, 0.85f, 0.35f, 1.0f);
  Color negativeColor = Color(0.9f, 0.25f, 0.25f, 1.0f);

  void Setup(const std::string& attrName, float attrValue, float fillScale, float upgradeModifierValue,
             float fillUpgradeScale, float maxIndicatorRelativePosition);
};

class AircraftAttributesPanel final : public Component {
 public:
  static constexpr const char* Duration = "duration";

  Ref<Text> aircraftTitle, aircraftPower;
  Ref<AircraftAttributeItem> durabilityAttributeItem, firepowerAttributeItem, maneuverabilityAttributeItem,
      speedAttributeItem;

  // Additive preview: each row's change is the next level's modifier.
  void Setup(const Aircraft& aircraftData, const AircraftAttributes& maxValues,
             const AircraftAttributes& upgradedAttributes, const AircraftAttributes& nextLevelUpgradeModifiers,
             const AircraftAttributes& aircraftMaxValuesModifiers);
  // Multiplicative preview: each row's change is that fraction of its value.
  void SetupMultipliers(const Aircraft& aircraftData, const AircraftAttributes& maxValues,
                        const AircraftAttributes& nextLevelUpgradeModifiers,
                        const AircraftAttributes& upgradedAttributes, const AircraftAttributes& aircraftMaxAttributes);
  void SetupTop(const std::string& aircraftName, int aircraftPowerValue);
  void SetupName(const std::string& name);
  void SetupDecalsTop(const std::string& decalName, std::int64_t decalDuration);
  void SetupDurabilityAttribute(float value, float minValue, float maxValue, float nextLevelUpgradeModifier,
                                float aircraftMaxValue);
  void SetupFirepowerAttribute(float value, float minValue, float maxValue, float nextLevelUpgradeModifier,
                               float aircraftMaxValue);
  void SetupManeuverabilityAttribute(float value, float minValue, float maxValue, float nextLevelUpgradeModifier,
                                     float aircraftMaxValue);
  void SetupSpeedAttribute(float value, float minValue, float maxValue, float nextLevelUpgradeModifier,
                           float aircraftMaxValue);
  void SetupAttribute(AircraftAttributeItem* item, const std::string& title, float value, float minValue,
                      float maxValue, float nextLevelUpgradeModifier, float aircraftMaxValue);
  // (v - min) / (max - min) mapped to [barMin, barMax], clamped to [0, 1]; an
  // empty range or a value that is not a number gives barMin, clamped.
  static float NormalizeRange(float v, float min, float max, float barMin, float barMax);

  // The panel as view templates author it: "Title", "Power" and the four rows.
  static AircraftAttributesPanel* AddPanel(const std::string& name, Transform* parent, Vector2 position);
};

}  // namespace cv
