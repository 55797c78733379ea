#pragma once
// Hooks carry the game's own data through the backend's generic account
// services. A hook names a method of a game object; a pool calls its hooks
// with predefined arguments plus arguments decoded from a payload, and packs
// what they return into a payload: the envelope `Intermediate`, whose values
// are serialised messages.
//
// Methods are found by name without run-time reflection: the types that own
// hook methods list them in a HookMethods table (name, parameter types, how
// to call), and a hook checks the method's shape when it is made.
//
// Arguments of one call: each parameter, in order, takes the first
// predefined argument of its type; those found fill the leading parameters,
// and every remaining parameter is decoded from the payload's first value.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "protocol/wire/message_io.h"

namespace cv {

using HookMessage = std::shared_ptr<const google::protobuf::Message>;

// A value passed to a hook method, with its runtime type.
struct HookArg {
  std::type_index type = typeid(void);
  std::any value;  // messages are held as HookMessage

  template <typename T>
  static HookArg Of(T value) {
    if constexpr (std::is_base_of_v<google::protobuf::Message, T>) {
      return {typeid(T), HookMessage(std::make_shared<T>(std::move(value)))};
    } else {
      return {typeid(T), std::any(std::move(value))};
    }
  }
};

struct HookParameter {
  std::type_index type = typeid(void);
  std::string typeName;
  // Null for a type that cannot be decoded from a payload.
  const google::protobuf::Message* prototype = nullptr;
  // Whether a predefined argument fills this parameter (default: same type).
  std::function<bool(const HookArg&)> accepts;
};

struct HookMethod {
  std::vector<HookParameter> parameters;
  // Absent result: the method returns nothing.
  std::function<std::optional<HookMessage>(std::vector<std::any>& arguments)> invoke;
};

namespace hook_detail {

template <typename T>
std::string TypeName() {
  if constexpr (std::is_base_of_v<google::protobuf::Message, T>) return T::descriptor()->full_name();
  else if constexpr (std::is_same_v<T, std::int64_t>) return "Int64";
  else if constexpr (std::is_same_v<T, std::int32_t>) return "Int32";
  else if constexpr (std::is_same_v<T, bool>) return "Boolean";
  else if constexpr (std::is_same_v<T, std::string>) return "String";
  else return typeid(T).name();
}

template <typename P>
HookParameter Parameter() {
  using T = std::decay_t<P>;
  HookParameter p{typeid(T), TypeName<T>(), nullptr, nullptr};
  if constexpr (std::is_base_of_v<google::protobuf::Message, T>) p.prototype = &T::default_instance();
  return p;
}

template <typename P>
decltype(auto) Unpack(std::any& value) {
  using T = std::decay_t<P>;
  if constexpr (std::is_base_of_v<google::protobuf::Message, T>) {
    return static_cast<const T&>(*std::any_cast<HookMessage&>(value));
  } else {
    return std::any_cast<T&>(value);
  }
}

}  // namespace hook_detail

// The hook methods of one object, by name.
class HookMethods {
 public:
  template <typename C, typename R, typename... P>
  void Add(std::string name, C* target, R (C::*method)(P...)) {
    static_assert(std::is_void_v<R> || std::is_base_of_v<google::protobuf::Message, std::decay_t<R>>,
                  "a hook method returns nothing or a message");
    HookMethod entry;
    entry.parameters = {hook_detail::Parameter<P>()...};
    entry.invoke = [target, method](std::vector<std::any>& args) -> std::optional<HookMessage> {
      return Call(target, method, args, std::index_sequence_for<P...>{});
    };
    methods_[std::move(name)] = std::move(entry);
  }
  // Lets a parameter take predefined arguments that are not of its exact type.
  void SetAccepts(const std::string& name, std::size_t parameter, std::function<bool(const HookArg&)> accepts);

  const HookMethod* Find(const std::string& name) const;

 private:
  template <typename C, typename R, typename... P, std::size_t... I>
  static std::optional<HookMessage> Call(C* target, R (C::*method)(P...), std::vector<std::any>& args,
                                         std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
      (target->*method)(hook_detail::Unpack<P>(args[I])...);
      return std::nullopt;
    } else {
      using M = std::decay_t<R>;
      return HookMessage(std::make_shared<M>((target->*method)(hook_detail::Unpack<P>(args[I])...)));
    }
  }

  std::map<std::string, HookMethod> methods_;
};

// A type whose methods hooks can name.
class IHookTarget {
 public:
  virtual ~IHookTarget() = default;
  virtual const HookMethods& GetHookMethods() const = 0;
};

class IHook {
 public:
  virtual ~IHook() = default;
  virtual IHookTarget& Target() const = 0;
  virtual const std::string& MethodName() const = 0;
};

class Hook : public IHook {
 public:
  // Fails with "Provided hook method doesn't exist" when the target has no such method.
  Hook(IHookTarget& target, std::string methodName);
  IHookTarget& Target() const override { return target_; }
  const std::string& MethodName() const override { return methodName_; }
  const HookMethod& Method() const { return *method_; }

 private:
  IHookTarget& target_;
  std::string methodName_;
  const HookMethod* method_;
};

template <typename T>
class TypedHook : public Hook {
 public:
  TypedHook(IHookTarget& target, std::string methodName) : Hook(target, std::move(methodName)) {
    const auto& parameters = Method().parameters;
    if (parameters.empty() || parameters[0].type != std::type_index(typeid(T)))
      throw std::invalid_argument("First method argument must be of type " + hook_detail::TypeName<T>());
  }
};

class NoArgsHook : public Hook {
 public:
  NoArgsHook(IHookTarget& target, std::string methodName);
};

template <typename T>
class SingleArgHook : public TypedHook<T> {
 public:
  SingleArgHook(IHookTarget& target, std::string methodName) : TypedHook<T>(target, std::move(methodName)) {
    if (this->Method().parameters.size() != 1)
      throw std::invalid_argument("This hook only accepts a single, predefined argument");
  }
};

class IHookSerializer {
 public:
  virtual ~IHookSerializer() = default;
  // The first value of the envelope as a new message like `prototype`; null
  // when the envelope has no values.
  virtual HookMessage Unmarshal(const std::string& additionalArgs, const google::protobuf::Message& prototype) = 0;
  virtual std::string Marshal(const std::vector<HookMessage>& messages) = 0;
};

class HookProtobufSerializer final : public IHookSerializer {
 public:
  HookMessage Unmarshal(const std::string& additionalArgs, const google::protobuf::Message& prototype) override;
  std::string Marshal(const std::vector<HookMessage>& messages) override;
};

// Calls every hook in registration order and packs what they return.
// Pools keep no state between calls and catch nothing.
template <typename THook>
class HookPoolImpl {
 public:
  HookPoolImpl(std::vector<std::shared_ptr<THook>> hooks, std::shared_ptr<IHookSerializer> serializer)
      : hooks_(std::move(hooks)), serializer_(std::move(serializer)) {}

 protected:
  std::string CallHooksImpl(const std::function<std::vector<HookArg>()>& argsArray,
                            const std::string& additionalArgs) const;

 private:
  std::vector<std::shared_ptr<THook>> hooks_;
  std::shared_ptr<IHookSerializer> serializer_;
};

// Builds the arguments of one call (exposed for the pools).
std::vector<std::any> BuildHookArguments(const HookMethod& method, const std::vector<HookArg>& predefined,
                                         const std::string& additionalArgs, IHookSerializer& serializer);

template <typename THook>
std::string HookPoolImpl<THook>::CallHooksImpl(const std::function<std::vector<HookArg>()>& argsArray,
                                               const std::string& additionalArgs) const {
  std::vector<HookMessage> results;
  for (const auto& hook : hooks_) {
    const HookMethod& method = hook->Method();
    auto arguments = BuildHookArguments(method, argsArray(), additionalArgs, *serializer_);
    if (auto result = method.invoke(arguments)) results.push_back(std::move(*result));
  }
  return serializer_->Marshal(results);
}

class HookPool final : public HookPoolImpl<Hook> {
 public:
  using HookPoolImpl::HookPoolImpl;
  std::string CallHooks(const std::string& additionalArgs) const {
    return CallHooksImpl([] { return std::vector<HookArg>{}; }, additionalArgs);
  }
};

template <typename T1, typename T2>
class HookPool2 final : public HookPoolImpl<Hook> {
 public:
  using HookPoolImpl::HookPoolImpl;
  std::string CallHooks(const T1& first, const T2& second, const std::string& additionalArgs) const {
    return CallHooksImpl([&] { return std::vector<HookArg>{HookArg::Of(first), HookArg::Of(second)}; },
                         additionalArgs);
  }
};

class NoArgsHookPool final : public HookPoolImpl<NoArgsHook> {
 public:
  using HookPoolImpl::HookPoolImpl;
  std::string CallHooks() const {
    return CallHooksImpl([] { return std::vector<HookArg>{}; }, std::string());
  }
};

template <typename T>
class SingleArgHookPool final : public HookPoolImpl<SingleArgHook<T>> {
 public:
  using HookPoolImpl<SingleArgHook<T>>::HookPoolImpl;
  std::string CallHooks(const T& arg) const {
    return this->CallHooksImpl([&] { return std::vector<HookArg>{HookArg::Of(arg)}; }, std::string());
  }
};

class ArgsHookPool final : public HookPoolImpl<Hook> {
 public:
  using HookPoolImpl::HookPoolImpl;
  std::string CallHooks(const std::vector<HookArg>& args) const {
    return CallHooksImpl([&] { return args; }, std::string());
  }
};

}  // namespace cv
