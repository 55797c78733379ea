/*
 * Shortens a type's demangled name to the part after its last "::", for the registry's error
 * texts.
 */
#include "combat/jets/components_container.h"

#include "platform/core/type_names.h"

namespace cv::components_detail {

std::string TypeName(const std::type_info& type) {
  const std::string name = DemangledTypeName(type);
  const auto colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

}  // namespace cv::components_detail
