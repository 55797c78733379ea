#include "app/ui/type_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace cv {

std::string ShortTypeName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                  std::free);
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  for (std::size_t at; (at = name.find("(anonymous namespace)::")) != std::string::npos;)
    name.erase(at, sizeof("(anonymous namespace)::") - 1);
  // Drop template arguments' namespaces too: "cv::Foo<cv::Bar>" -> "Foo<Bar>".
  std::string out;
  std::size_t segment = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == ':' && i + 1 < name.size() && name[i + 1] == ':') {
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
