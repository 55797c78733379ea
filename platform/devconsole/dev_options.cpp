/*
 * Turns typed text into values and values back into text for named options. The Add methods for
 * properties wrap an owner's typed accessors in functions that speak strings; a setter for a bool
 * or number calls the owner only once the text has been read. Set and Run look an option up by
 * name and go through those functions. No value is stored here, so a getter asks the owner on
 * every call.
 */
#include "platform/devconsole/dev_options.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace cv {

namespace {

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Accepts just these six spellings after trimming; other text, such as "yes" or "TRUE", leaves out
// as it was.
bool ParseBool(const std::string& text, bool& out) {
  const std::string t = Trim(text);
  if (t == "true" || t == "True" || t == "1") return out = true, true;
  if (t == "false" || t == "False" || t == "0") return out = false, true;
  return false;
}

bool ParseFloat(const std::string& text, float& out) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  const float value = std::strtof(t.c_str(), &end);
  // The whole text must be used up, which refuses "1.5x", and the result finite, which refuses
  // "nan" and also "1e99", since that overflows a float to infinity.
  if (end != t.c_str() + t.size() || !std::isfinite(value)) return false;
  out = value;
  return true;
}

bool ParseInt(const std::string& text, std::int32_t& out) {
  const std::string t = Trim(text);
  const char* begin = t.data();
  // std::from_chars takes no leading plus, so it is stepped over here.
  if (!t.empty() && t[0] == '+') ++begin;
  const auto [ptr, ec] = std::from_chars(begin, t.data() + t.size(), out);
  // Text left over refuses the value: "12x" stops at the x. By then out already holds 12, so
  // callers must use it only on true.
  return ec == std::errc() && ptr == t.data() + t.size() && !t.empty();
}

}  // namespace

std::string DevOptionSet::FloatText(float value) {
  char text[32];
  // Adds a digit at a time until the text reads back as the same float: 0.25 fails with one digit
  // and fits with two. Nine digits are enough for any finite float; NaN never compares equal, so
  // it ends with the ninth try.
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(text, nullptr) == value) break;
  }
  return text;
}

DevOptionSet& DevOptionSet::AddBool(const std::string& name, std::function<bool()> get, std::function<void(bool)> set) {
  DevOption o{name, DevOptionKind::Bool, [get] { return std::string(get() ? "true" : "false"); }, {}, {}};
  // An empty setter leaves o.set empty, which is what makes the option read-only.
  if (set)
    o.set = [set](const std::string& text) {
      bool v = false;
      if (!ParseBool(text, v)) return false;
      set(v);
      return true;
    };
  options_.push_back(std::move(o));
  return *this;
}

DevOptionSet& DevOptionSet::AddFloat(const std::string& name, std::function<float()> get,
                                     std::function<void(float)> set) {
  DevOption o{name, DevOptionKind::Float, [get] { return FloatText(get()); }, {}, {}};
  if (set)
    o.set = [set](const std::string& text) {
      float v = 0.0f;
      if (!ParseFloat(text, v)) return false;
      set(v);
      return true;
    };
  options_.push_back(std::move(o));
  return *this;
}

DevOptionSet& DevOptionSet::AddInt(const std::string& name, std::function<std::int32_t()> get,
                                   std::function<void(std::int32_t)> set) {
  DevOption o{name, DevOptionKind::Int, [get] { return std::to_string(get()); }, {}, {}};
  if (set)
    o.set = [set](const std::string& text) {
      std::int32_t v = 0;
      if (!ParseInt(text, v)) return false;
      set(v);
      return true;
    };
  options_.push_back(std::move(o));
  return *this;
}

DevOptionSet& DevOptionSet::AddString(const std::string& name, std::function<std::string()> get,
                                      std::function<void(const std::string&)> set) {
  DevOption o{name, DevOptionKind::String, std::move(get), {}, {}};
  if (set)
    o.set = [set](const std::string& text) {
      set(text);
      return true;
    };
  options_.push_back(std::move(o));
  return *this;
}

DevOptionSet& DevOptionSet::AddCommand(const std::string& name, std::function<void()> run) {
  options_.push_back(DevOption{name, DevOptionKind::Command, {}, {}, std::move(run)});
  return *this;
}

const DevOption* DevOptionSet::Find(const std::string& name) const {
  // The first match wins when a name was added twice. The pointer leads into options_, so adding
  // another option can invalidate it.
  for (const auto& o : options_)
    if (o.name == name) return &o;
  return nullptr;
}

bool DevOptionSet::Set(const std::string& name, const std::string& text) const {
  const DevOption* o = Find(name);
  return o && o->set && o->set(text);
}

bool DevOptionSet::Run(const std::string& name) const {
  const DevOption* o = Find(name);
  if (!o || o->kind != DevOptionKind::Command || !o->run) return false;
  o->run();
  return true;
}

}  // namespace cv
