#pragma once
// A call named by text, routed through an interceptor that may run the real
// method. Only methods registered on the proxy can be reached by name: an
// unknown name gives an invocation without a method, whose Proceed fails.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace cv {

using ProxyValue = std::any;
using Method = std::function<ProxyValue(const std::vector<ProxyValue>& args)>;

struct MissingMethodError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Invocation {
 public:
  Invocation(std::string name, const Method* method, std::vector<ProxyValue> args)
      : Name(std::move(name)), method_(method), Args(std::move(args)) {}

  const std::string Name;
  bool HasMethod() const { return method_ != nullptr; }
  // Runs the method with Args; MissingMethodError when there is none.
  ProxyValue Proceed() const;

 private:
  const Method* method_;

 public:
  std::vector<ProxyValue> Args;
};

class IInterceptor {
 public:
  virtual ~IInterceptor() = default;
  virtual ProxyValue Intercept(Invocation& invocation) = 0;
};

class IProxy {
 public:
  virtual ~IProxy() = default;
  virtual ProxyValue Invoke(const std::string& methodName, std::vector<ProxyValue> args) = 0;
};

template <typename T>
class Proxy final : public IProxy {
 public:
  Proxy(std::shared_ptr<T> target, std::shared_ptr<IInterceptor> interceptor)
      : interceptor_(std::move(interceptor)), target_(std::move(target)) {}

  // Makes `name` callable: fn(T& target, const std::vector<ProxyValue>& args).
  template <typename F>
  void Register(const std::string& name, F fn) {
    methods_[name] = [target = target_, fn = std::move(fn)](const std::vector<ProxyValue>& args) -> ProxyValue {
      return fn(*target, args);
    };
  }

  ProxyValue Invoke(const std::string& methodName, std::vector<ProxyValue> args) override {
    auto it = methods_.find(methodName);
    Invocation invocation(methodName, it == methods_.end() ? nullptr : &it->second, std::move(args));
    return interceptor_->Intercept(invocation);
  }

  const std::shared_ptr<T>& Target() const { return target_; }

 private:
  std::shared_ptr<IInterceptor> interceptor_;
  std::shared_ptr<T> target_;
  std::map<std::string, Method> methods_;
};

}  // namespace cv
