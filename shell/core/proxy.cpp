/*
 * Calls the method with Args as the interceptor left them, or throws when there is none.
 */
#include "shell/core/proxy.h"

namespace cv {

ProxyValue Invocation::Proceed() const {
  if (!method_) throw MissingMethodError("[Proxy] No registered method named " + Name);
  return (*method_)(Args);
}

}  // namespace cv
