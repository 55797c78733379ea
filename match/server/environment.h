#pragma once
// The match server's configuration: process environment variables, read
// once at first use. A number or flag that is unset or does not parse takes
// its default; a text takes its default only when unset (set but empty
// stays empty). SERVER_PORT and READY_TOLERANCE_SECONDS are checked: a port
// that does not parse or lies outside 0..65535 and a negative tolerance are
// errors; a tolerance that is not a number is a warning.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cv {

struct EnvironmentValues {
  float ReadyTolerance = 5.0f;                                   // READY_TOLERANCE_SECONDS
  bool KestromEnabled = true;                                    // KESTROM_ENABLED
  std::string KestromUrl;  // KESTROM_URL; empty: no room manager is configured
  std::string MatchmakerUrl = "localhost:9205";                  // MATCHMAKER_URL
  std::string ServerId = "local";                                // SERVER_ID
  std::string EtcdPrefix = "cor-vantis/";                        // ETCD_PREFIX
  std::string EtcdUrl = "http://localhost:2379";                 // ETCD_URL
  bool GrpcEnabled = false;                                      // GRPC_ENABLED
  std::string GrpcHost = "localhost";                            // GRPC_HOST
  std::int32_t GrpcPort = 3434;                                  // GRPC_PORT
  std::string NatsUrl = "nats://localhost:4222";                 // NATS_URL
  std::string Stack = "default";                                 // STACK
  bool CheatsEnabled = false;                                    // CHEATS_ENABLED
  // How long a match's results are offered to the metagame servers before
  // they are logged whole for an operator (END_MATCH_RETRY_SECONDS).
  float EndMatchRetrySeconds = 600.0f;
  // The UDP port devices connect to (SERVER_PORT).
  std::int32_t ServerPort = 8080;
  // Whether NATS_URL or ETCD_URL was set: only then does the server join
  // the backend cluster; otherwise it answers from its embedded backend.
  bool ClusterConfigured = false;
  // Settings the server cannot use as given: an error stops it (exit code
  // 2), a warning names the value it uses instead.
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
};

// Reads every value through `get` (null for an unset variable).
EnvironmentValues ParseEnvironment(const std::function<const char*(const char*)>& get);

// "true"/"false" in any letter case; a decimal number; a decimal integer.
std::optional<bool> ParseBool(const char* text);
std::optional<float> ParseFloat(const char* text);
std::optional<std::int32_t> ParseInt(const char* text);

class Environment {
 public:
  static const EnvironmentValues& Values();
  // Replaces the values read from the process (tests, tools).
  static void Set(EnvironmentValues values);

  static float ReadyTolerance() { return Values().ReadyTolerance; }
  static bool KestromEnabled() { return Values().KestromEnabled; }
  static const std::string& KestromUrl() { return Values().KestromUrl; }
  static const std::string& MatchmakerUrl() { return Values().MatchmakerUrl; }
  static const std::string& ServerId() { return Values().ServerId; }
  static const std::string& EtcdPrefix() { return Values().EtcdPrefix; }
  static const std::string& EtcdUrl() { return Values().EtcdUrl; }
  static bool GrpcEnabled() { return Values().GrpcEnabled; }
  static const std::string& GrpcHost() { return Values().GrpcHost; }
  static std::int32_t GrpcPort() { return Values().GrpcPort; }
  static const std::string& NatsUrl() { return Values().NatsUrl; }
  static const std::string& Stack() { return Values().Stack; }
  static bool CheatsEnabled() { return Values().CheatsEnabled; }
  static float EndMatchRetrySeconds() { return Values().EndMatchRetrySeconds; }
  static std::int32_t ServerPort() { return Values().ServerPort; }
};

}  // namespace cv
