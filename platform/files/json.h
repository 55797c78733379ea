#pragma once
// The game's JSON value. The vendor's type is named here, once, so that the
// code above platform/ reads and writes JSON without including a vendor
// header; the names are aliases, so values pass freely to the platform's
// own helpers (data assets, files, math_json.h).
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace cv {

using Json = nlohmann::json;
// Keeps keys in the order they were added: for documents whose field order
// is part of what they say (wire bodies, stored preferences).
using OrderedJson = nlohmann::ordered_json;

namespace json_detail {
inline bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}
// The member named `key`; failing that, the first whose name differs only in
// letter case (authored documents do not agree on the case of names).
template <typename BasicJsonType>
const BasicJsonType* FindMember(const BasicJsonType& j, const char* key) {
  if (!j.is_object()) return nullptr;
  if (auto it = j.find(key); it != j.end()) return &*it;
  for (auto it = j.begin(); it != j.end(); ++it)
    if (EqualsIgnoreCase(it.key(), key)) return &*it;
  return nullptr;
}
// Reads that member into `out`; a missing one leaves `out` as it is.
template <typename BasicJsonType, typename T>
void Read(const BasicJsonType& j, const char* key, T& out) {
  if (const BasicJsonType* member = FindMember(j, key)) member->get_to(out);
}
template <typename BasicJsonType>
void RequireObject(const BasicJsonType& j, const char* what) {
  if (!j.is_object()) throw nlohmann::json::type_error::create(302, std::string(what) + " must be an object", &j);
}
}  // namespace json_detail

}  // namespace cv

// Reads and writes the named members of Type by their names.
#define CV_JSON_FIELDS(Type, ...) NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Type, __VA_ARGS__)

// Defines `void from_json(const OrderedJson&, Type&)`, the reader of the
// remotely configured records: the named members by their names, letter
// case aside; members the document lacks keep the record's values, members
// it has that are not named are ignored, and a token that is not an object
// is refused (type_error 302). Goes in the .cpp, under the header's
// declaration of that from_json.
#define CV_JSON_READ_MEMBER_(f) ::cv::json_detail::Read(j, #f, o.f);
#define CV_JSON_READ_FIELDS(Type, ...)                                           \
  void from_json(const ::cv::OrderedJson& j, Type& o) {                          \
    ::cv::json_detail::RequireObject(j, #Type);                                  \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(CV_JSON_READ_MEMBER_, __VA_ARGS__)) \
  }
