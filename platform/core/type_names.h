#pragma once
// The readable name of a C++ type ("cv::JetSystem"), for logs and registries.
#include <string>
#include <typeinfo>

namespace cv {

// The demangled name; the compiler's own name when it cannot be demangled.
std::string DemangledTypeName(const std::type_info& type);

}  // namespace cv
