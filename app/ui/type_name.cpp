/*
 * Shortens a demangled type name by copying it character by character and cutting a qualifier off
 * again when its double colon arrives.
 */
#include "app/ui/type_name.h"

#include "platform/core/type_names.h"

namespace cv {

std::string ShortTypeName(const std::type_info& type) {
  std::string name = DemangledTypeName(type);
  for (std::size_t at; (at = name.find("(anonymous namespace)::")) != std::string::npos;)
    name.erase(at, sizeof("(anonymous namespace)::") - 1);
  // Drop template arguments' namespaces too: "cv::Foo<cv::Bar>" -> "Foo<Bar>".
  std::string out;
  std::size_t segment = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == ':' && i + 1 < name.size() && name[i + 1] == ':') {
      // In cv::Foo<cv::Bar>, segment is 0, then 4 after the bracket, so Foo< survives.
      out.resize(segment);
      ++i;
      continue;
    }
    out.push_back(c);
    if (c == '<' || c == ',' || c == ' ' || c == '(' || c == '*' || c == '&') segment = out.size();
  }
  return out;
}

}  // namespace cv
