/*
 * Converts the jet attributes record to and from JSON for its GameCache, which finds to_json and
 * from_json by argument-dependent lookup, so both must stay in this namespace. Reading merges into
 * the existing record: {"AircraftAttributes": {"Speed": 5}} leaves Durability as it was.
 */
#include "devtools/game_cache.h"

namespace cv {

namespace {

// The attributes' public fields, in their order; the thrust clamp is a cache.
OrderedJson AttributesJson(const AircraftAttributes& a) {
  OrderedJson j = OrderedJson::object();
  j["Durability"] = a.Durability;
  j["Speed"] = a.Speed;
  j["Maneuverability"] = a.Maneuverability;
  j["FirePower"] = a.FirePower;
  const AircraftBaseManeuver& m = a.AircraftBaseManeuver;
  // Each inner pair starts with a string, so the JSON library builds an object here, not an array
  // of arrays.
  j["AircraftBaseManeuver"] = {{"UpwardPitch", m.UpwardPitch}, {"DownwardPitch", m.DownwardPitch}, {"Roll", m.Roll},
                               {"Yaw", m.Yaw}};
  return j;
}

// A throw midway leaves earlier fields already overwritten; GameCache::Apply reads into a copy and
// drops it then.
void ReadAttributes(const OrderedJson& j, AircraftAttributes& a) {
  json_detail::RequireObject(j, "AircraftAttributes");
  json_detail::Read(j, "Durability", a.Durability);
  json_detail::Read(j, "Speed", a.Speed);
  json_detail::Read(j, "Maneuverability", a.Maneuverability);
  json_detail::Read(j, "FirePower", a.FirePower);
  if (const OrderedJson* m = json_detail::FindMember(j, "AircraftBaseManeuver")) {
    json_detail::RequireObject(*m, "AircraftBaseManeuver");
    AircraftBaseManeuver& b = a.AircraftBaseManeuver;
    json_detail::Read(*m, "UpwardPitch", b.UpwardPitch);
    json_detail::Read(*m, "DownwardPitch", b.DownwardPitch);
    json_detail::Read(*m, "Roll", b.Roll);
    json_detail::Read(*m, "Yaw", b.Yaw);
  }
  // Cleared even when the text names no Speed.
  a.thrustClamp = 0.0f;  // follows the new Speed
}

}  // namespace

void to_json(OrderedJson& j, const OverridableJetAttributesData& o) {
  j = OrderedJson::object();
  j["OverrideJetAttributes"] = o.OverrideJetAttributes;
  j["AircraftAttributes"] = AttributesJson(o.AircraftAttributes);
}

void from_json(const OrderedJson& j, OverridableJetAttributesData& o) {
  json_detail::RequireObject(j, "OverridableJetAttributesData");
  json_detail::Read(j, "OverrideJetAttributes", o.OverrideJetAttributes);
  // Without this member the attributes stay untouched, thrust clamp included.
  if (const OrderedJson* a = json_detail::FindMember(j, "AircraftAttributes")) ReadAttributes(*a, o.AircraftAttributes);
}

}  // namespace cv
