/*
 * Converts aircraft stats to JSON text and back, reading into a scratch copy first so that a
 * failure halfway leaves the target as it was.
 */
#include "combat/data/aircraft_attributes.h"

#include "shell/log/logger.h"

namespace cv {

std::string AircraftAttributes::Serialize() const {
  const cv::AircraftBaseManeuver& m = AircraftBaseManeuver;
  return OrderedJson{{"Durability", Durability},
                     {"Speed", Speed},
                     {"Maneuverability", Maneuverability},
                     {"FirePower", FirePower},
                     {"AircraftBaseManeuver",
                      {{"UpwardPitch", m.UpwardPitch}, {"DownwardPitch", m.DownwardPitch}, {"Roll", m.Roll}, {"Yaw", m.Yaw}}}}
      .dump();
}

bool AircraftAttributes::Deserialize(std::string_view json) {
  // With exceptions off, malformed text gives a discarded value, which is not an object and fails
  // the check below.
  const OrderedJson j = OrderedJson::parse(json, nullptr, false);
  if (!j.is_object()) {
    Logger::Error("[AircraftAttributes] Attributes are not a JSON object");
    return false;
  }
  AircraftAttributes read = *this;
  try {
    from_json(j, read);
  } catch (const Json::exception& e) {
    Logger::Error("[AircraftAttributes] Could not read attributes: {0}", std::string(e.what()));
    return false;
  }
  // Taken one by one, because the copy may also hold a base manoeuvre read from the text.
  Durability = read.Durability;
  Speed = read.Speed;
  Maneuverability = read.Maneuverability;
  FirePower = read.FirePower;
  thrustClamp = 0.0f;
  return true;
}

}  // namespace cv
