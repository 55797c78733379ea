#pragma once
// The framework client's enumerations and error record. The numeric values
// are the contract with the framework library and with the backend client.
#include <map>
#include <optional>
#include <string>

namespace cv {

enum class VelmoraNetWorkState : int {
  Closed = 0,
  Connecting = 1,
  FailToConnect = 2,
  Connected = 3,
  Disconnected = 4,
  Timeout = 5,
  Error = 6,
  Kicked = 7,
};

enum class VelmoraClientState : int { Inited = 0, Connecting = 1, Connected = 2, Disconnecting = 3, Unknown = 4 };

enum class VelmoraLogLevel : int { Debug = 0, Info = 1, Warn = 2, Error = 3, Disable = 4 };

enum class SerializationFormat : int { Json = 0, Protobuf = 1 };

const char* ToString(VelmoraNetWorkState state);

struct VelmoraError {
  std::string Code;
  std::string Msg;
  std::optional<std::map<std::string, std::string>> Metadata;
};

}  // namespace cv
