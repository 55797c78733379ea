/*
 * Gives the JSON library its conversions for vectors, quaternions, colours and rectangles. The
 * library finds these free functions by argument-dependent lookup, so they must stay in the
 * namespace of the types. Writers build a new object, while readers update the target in place,
 * member by member.
 */
#pragma once
// JSON form of the math types, as the engine's JSON writer spells them:
// {"x":..,"y":..,"z":..}, colours {"r":..,"g":..,"b":..,"a":..}. Missing
// members keep their current value.
#include <nlohmann/json.hpp>

#include "platform/files/json.h"
#include "platform/math/animation_curve.h"
#include "platform/math/color.h"
#include "platform/math/quaternion.h"
#include "platform/math/rect.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"

namespace cv {

inline void to_json(nlohmann::json& j, const Vector2& v) { j = {{"x", v.x}, {"y", v.y}}; }
// Reading {"x":5} into (1, 2) gives (5, 2).
inline void from_json(const nlohmann::json& j, Vector2& v) {
  json_detail::Read(j, "x", v.x);
  json_detail::Read(j, "y", v.y);
}
inline void to_json(nlohmann::json& j, const Vector3& v) { j = {{"x", v.x}, {"y", v.y}, {"z", v.z}}; }
inline void from_json(const nlohmann::json& j, Vector3& v) {
  json_detail::Read(j, "x", v.x);
  json_detail::Read(j, "y", v.y);
  json_detail::Read(j, "z", v.z);
}
inline void to_json(nlohmann::json& j, const Quaternion& q) { j = {{"x", q.x}, {"y", q.y}, {"z", q.z}, {"w", q.w}}; }
// Components are taken as they are, with no normalising, so a partial object can leave a
// quaternion that is not of unit length.
inline void from_json(const nlohmann::json& j, Quaternion& q) {
  json_detail::Read(j, "x", q.x);
  json_detail::Read(j, "y", q.y);
  json_detail::Read(j, "z", q.z);
  json_detail::Read(j, "w", q.w);
}
// Channels are written as floats, not bytes, so values above 1 are not cut off.
inline void to_json(nlohmann::json& j, const Color& c) { j = {{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}}; }
// A default Color has alpha 0, so an object without "a" read into one stays transparent.
inline void from_json(const nlohmann::json& j, Color& c) {
  json_detail::Read(j, "r", c.r);
  json_detail::Read(j, "g", c.g);
  json_detail::Read(j, "b", c.b);
  json_detail::Read(j, "a", c.a);
}
// Stored as a position and a size, not as two corners.
inline void to_json(nlohmann::json& j, const Rect& r) {
  j = {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}};
}
inline void from_json(const nlohmann::json& j, Rect& r) {
  json_detail::Read(j, "x", r.x);
  json_detail::Read(j, "y", r.y);
  json_detail::Read(j, "width", r.width);
  json_detail::Read(j, "height", r.height);
}

}  // namespace cv
