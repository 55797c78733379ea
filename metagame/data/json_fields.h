#pragma once
// Field reading of the catalogue records: members by name, letter case
// aside, missing ones keeping the record's defaults.
#include "platform/files/json.h"
#include "platform/math/math_json.h"

namespace cv::catalogue_json {

template <typename T>
void Read(const OrderedJson& j, const char* name, T& out) {
  json_detail::Read(j, name, out);
}

inline void RequireObject(const OrderedJson& j, const char* what) {
  if (!j.is_object()) throw Json::type_error::create(302, std::string(what) + " must be an object", &j);
}

}  // namespace cv::catalogue_json
