#pragma once
// The game's JSON value. The vendor's type is named here, once, so that the
// code above platform/ reads and writes JSON without including a vendor
// header; the names are aliases, so values pass freely to the platform's
// own helpers (data assets, files, math_json.h).
#include <nlohmann/json.hpp>

namespace cv {

using Json = nlohmann::json;
// Keeps keys in the order they were added: for documents whose field order
// is part of what they say (wire bodies, stored preferences).
using OrderedJson = nlohmann::ordered_json;

}  // namespace cv

// Reads and writes the named members of Type by their names.
#define CV_JSON_FIELDS(Type, ...) NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Type, __VA_ARGS__)
