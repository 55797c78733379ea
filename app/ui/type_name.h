#pragma once
// A class's own name without its namespace ("HangarView"), for the text form
// of controllers and the screen names reported to analytics.
#include <string>
#include <typeinfo>

namespace cv {

std::string ShortTypeName(const std::type_info& type);

template <typename T>
std::string ShortTypeName() {
  return ShortTypeName(typeid(T));
}

}  // namespace cv
