/*
 * Binds hooks to named methods, builds the arguments for their calls and converts messages to and
 * from the Intermediate envelope. A hook resolves its method once, when made; each later call goes
 * through BuildHookArguments, which falls back on Unmarshal for what the caller did not supply,
 * and Marshal packs the results. Mismatches are thrown as std::invalid_argument.
 */
#include "metagame/client/hooks.h"

#include "intermediate.pb.h"
#include "platform/core/console.h"

namespace cv {

void HookMethods::SetAccepts(const std::string& name, std::size_t parameter,
                             std::function<bool(const HookArg&)> accepts) {
  auto it = methods_.find(name);
  if (it == methods_.end() || parameter >= it->second.parameters.size())
    throw std::invalid_argument("Provided hook method doesn't exist");
  it->second.parameters[parameter].accepts = std::move(accepts);
}

const HookMethod* HookMethods::Find(const std::string& name) const {
  auto it = methods_.find(name);
  return it == methods_.end() ? nullptr : &it->second;
}

// methodName_ is declared before method_, so the lookup reads the stored name after the move.
// method_ points into the target's table, so that entry must outlive the hook.
Hook::Hook(IHookTarget& target, std::string methodName)
    : target_(target), methodName_(std::move(methodName)), method_(target.GetHookMethods().Find(methodName_)) {
  if (!method_) throw std::invalid_argument("Provided hook method doesn't exist");
}

NoArgsHook::NoArgsHook(IHookTarget& target, std::string methodName) : Hook(target, std::move(methodName)) {
  if (!Method().parameters.empty()) throw std::invalid_argument("This hook only accepts methods without arguments");
}

HookMessage HookProtobufSerializer::Unmarshal(const std::string& additionalArgs,
                                              const google::protobuf::Message& prototype) {
  protos::Intermediate envelope;
  if (!TryParse(envelope, additionalArgs)) {
    Console::LogError("[HookProtobufSerializer] The hook envelope does not parse");
    throw std::invalid_argument("The hook envelope does not parse");
  }
  // No values gives null, not an error; BuildHookArguments turns it into one if a parameter needed
  // it.
  if (envelope.values_size() == 0) return nullptr;
  std::shared_ptr<google::protobuf::Message> message(prototype.New());
  if (!TryParse(*message, envelope.values(0))) {
    Console::LogError("[HookProtobufSerializer] The hook value does not parse as " + prototype.GetTypeName());
    throw std::invalid_argument("The hook value does not parse as " + prototype.GetTypeName());
  }
  return message;
}

std::string HookProtobufSerializer::Marshal(const std::vector<HookMessage>& messages) {
  protos::Intermediate envelope;
  for (const auto& message : messages) {
    if (!message) throw std::invalid_argument("A hook result is not a message");
    envelope.add_values(message->SerializeAsString());
  }
  return envelope.SerializeAsString();
}

// For parameters (Int64, message) and one predefined Int64, slot 0 takes the number and slot 1 is
// decoded from the payload. Parameters filled by predefined arguments must therefore come first.
std::vector<std::any> BuildHookArguments(const HookMethod& method, const std::vector<HookArg>& predefined,
                                         const std::string& additionalArgs, IHookSerializer& serializer) {
  std::vector<std::any> filtered;
  for (const auto& parameter : method.parameters) {
    for (const auto& arg : predefined) {
      if (!arg.value.has_value()) continue;
      bool fits = parameter.accepts ? parameter.accepts(arg) : arg.type == parameter.type;
      if (fits) {
        filtered.push_back(arg.value);
        // The first fit wins and is not used up, so one argument can fill two parameters of its
        // type.
        break;
      }
    }
  }
  // Predefined arguments fill the leading parameters; the rest come from the payload.
  std::vector<std::any> arguments(method.parameters.size());
  std::size_t slot = 0;
  for (; slot < filtered.size() && slot < arguments.size(); ++slot) arguments[slot] = filtered[slot];
  for (; slot < arguments.size(); ++slot) {
    const auto& parameter = method.parameters[slot];
    // Each remaining parameter decodes the same first value; one without a prototype cannot be
    // decoded and throws.
    HookMessage decoded = parameter.prototype ? serializer.Unmarshal(additionalArgs, *parameter.prototype) : nullptr;
    if (!decoded) throw std::invalid_argument("Message does not contain all hook arguments");
    arguments[slot] = decoded;
  }
  return arguments;
}

}  // namespace cv
