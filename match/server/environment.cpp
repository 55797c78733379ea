/*
 * Turns setting texts into typed values and keeps one copy for the whole process. The strict
 * parsers return nullopt for text they reject, and ParseEnvironment then leaves the default in
 * place, adding a warning or an error for the settings it checks. Environment fills the shared
 * copy on first use, or takes one from Set, with a mutex around both.
 */
#include "match/server/environment.h"

#include "shell/log/logger.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <strings.h>

namespace cv {

std::optional<bool> ParseBool(const char* text) {
  if (!text) return std::nullopt;
  if (strcasecmp(text, "true") == 0) return true;
  if (strcasecmp(text, "false") == 0) return false;
  return std::nullopt;
}

std::optional<float> ParseFloat(const char* text) {
  if (!text || !*text) return std::nullopt;
  // Plain decimal notation only: digits, one point, an optional sign.
  const char* p = text;
  if (*p == '+' || *p == '-') ++p;
  bool digits = false, point = false;
  for (; *p; ++p) {
    if (*p >= '0' && *p <= '9') {
      digits = true;
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  // A sign or point alone, such as "-" or ".", gets through the loop and is refused here.
  if (!digits) return std::nullopt;
  errno = 0;
  float value = std::strtof(text, nullptr);
  if (errno == ERANGE || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<std::int32_t> ParseInt(const char* text) {
  if (!text || !*text) return std::nullopt;
  const char* p = text;
  if (*p == '+' || *p == '-') ++p;
  if (!*p) return std::nullopt;
  // Checked by hand because strtoll would skip leading spaces and stop quietly at the first bad
  // character, reading "80a" as 80.
  for (const char* q = p; *q; ++q)
    if (*q < '0' || *q > '9') return std::nullopt;
  errno = 0;
  long long value = std::strtoll(text, nullptr, 10);
  // Two limits apply: ERANGE catches what overflows long long, the comparisons what fits there but
  // not in 32 bits, such as 99999999999.
  if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

namespace {

std::string FormatSeconds(float seconds) {
  char text[32];
  std::snprintf(text, sizeof(text), "%g s", static_cast<double>(seconds));
  return text;
}

}  // namespace

EnvironmentValues ParseEnvironment(const std::function<const char*(const char*)>& get) {
  EnvironmentValues v;
  auto text = [&](const char* name, std::string& out) {
    if (const char* value = get(name)) out = value;
  };
  if (const char* tolerance = get("READY_TOLERANCE_SECONDS")) {
    const auto f = ParseFloat(tolerance);
    if (!f) {
      // ReadyTolerance still holds its default at this point, so the warning names the value that
      // stays in use.
      v.warnings.push_back("READY_TOLERANCE_SECONDS " + QuotedForLog(tolerance) + " is not a number of seconds: using " +
                           FormatSeconds(v.ReadyTolerance));
    } else if (*f < 0.0f) {
      v.errors.push_back("READY_TOLERANCE_SECONDS " + QuotedForLog(tolerance) + " is negative");
    } else {
      v.ReadyTolerance = *f;
    }
  }
  // An unset variable reaches the parser as null and comes back as nullopt. A negative time is
  // passed over without a message, unlike a negative tolerance.
  if (auto f = ParseFloat(get("END_MATCH_RETRY_SECONDS")); f && *f >= 0.0f) v.EndMatchRetrySeconds = *f;
  if (auto b = ParseBool(get("KESTROM_ENABLED"))) v.KestromEnabled = *b;
  text("KESTROM_URL", v.KestromUrl);
  text("MATCHMAKER_URL", v.MatchmakerUrl);
  text("SERVER_ID", v.ServerId);
  text("ETCD_PREFIX", v.EtcdPrefix);
  text("ETCD_URL", v.EtcdUrl);
  if (auto b = ParseBool(get("GRPC_ENABLED"))) v.GrpcEnabled = *b;
  text("GRPC_HOST", v.GrpcHost);
  if (auto i = ParseInt(get("GRPC_PORT"))) v.GrpcPort = *i;
  text("NATS_URL", v.NatsUrl);
  text("STACK", v.Stack);
  if (auto b = ParseBool(get("CHEATS_ENABLED"))) v.CheatsEnabled = *b;
  if (const char* port = get("SERVER_PORT")) {
    const auto i = ParseInt(port);
    if (i && *i >= 0 && *i <= 65535) {
      v.ServerPort = *i;
    } else {
      v.errors.push_back("SERVER_PORT " + QuotedForLog(port) + " is not a UDP port (0 to 65535)");
    }
  }
  // Tests for presence, not content: a variable set to an empty text counts as configured.
  v.ClusterConfigured = get("NATS_URL") != nullptr || get("ETCD_URL") != nullptr;
  return v;
}

namespace {
std::mutex g_mutex;
std::optional<EnvironmentValues> g_values;
}  // namespace

const EnvironmentValues& Environment::Values() {
  std::lock_guard lock(g_mutex);
  // Later changes to the process environment are not seen, and if Set ran first the environment is
  // not read at all.
  if (!g_values) g_values = ParseEnvironment([](const char* name) { return std::getenv(name); });
  return *g_values;
}

void Environment::Set(EnvironmentValues values) {
  std::lock_guard lock(g_mutex);
  // Once values exist, this assigns into the same object, so references returned earlier by
  // Values() show the new contents.
  g_values = std::move(values);
}

}  // namespace cv
