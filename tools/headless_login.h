#pragma once
// The account flow of a device with nobody at the controls: connect to the
// backend over TLS, log in (or create the account on a fresh install), load
// the configuration documents, and report the outcome as one line.
#include <functional>
#include <string>

namespace cv {

class IMetagameClient;
class MetagameAccount;
class MetagameCaches;

struct HeadlessLoginOptions {
  std::string host;
  int port = 0;
  std::string caFile;
  // Holds the credentials file and the configuration cache.
  std::string dataFolder;
  int timeoutSeconds = 20;
  // What runs online after the login (a match search lasts as long as the
  // backend holds it) has its own bound, counted from the login.
  int onlineTimeoutSeconds = 120;
};

// "created <id> hard=<n> soft=<n>", "logged in <id> hard=<n> soft=<n>" or
// "failed <code>: <message>"; the exit code is 0 only for the first two.
struct HeadlessLoginOutcome {
  int exitCode = 1;
  std::string line;
};

// A logged-in device, for what it does online next on the same connection.
struct HeadlessSession {
  IMetagameClient& client;
  MetagameAccount& account;
  MetagameCaches& caches;
  std::string playerId;
  // The login's own outcome line ("created p1 hard=25 soft=500").
  std::string loginLine;
  // Runs frames until the condition holds; false once the session's
  // online time-out (counted from the login) has passed.
  std::function<bool(const std::function<bool()>&)> pumpUntil;
};
// Its outcome replaces the login's.
using HeadlessOnline = std::function<HeadlessLoginOutcome(HeadlessSession& session)>;

// `online`, when given, runs after a successful login.
HeadlessLoginOutcome RunHeadlessLogin(const HeadlessLoginOptions& options, const HeadlessOnline& online = {});

}  // namespace cv
