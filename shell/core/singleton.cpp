/*
 * Turns a type_info into the readable name given to singleton objects and templates.
 */
#include "shell/core/singleton.h"

#include "platform/core/type_names.h"

namespace cv {

std::string FullTypeName(const std::type_info& type) {
  return DemangledTypeName(type);
}

}  // namespace cv
