#pragma once
// The account flow of a device with nobody at the controls: connect to the
// backend over TLS, log in (or create the account on a fresh install), load
// the configuration documents, and report the outcome as one line.
#include <string>

namespace cv {

struct HeadlessLoginOptions {
  std::string host;
  int port = 0;
  std::string caFile;
  // Holds the credentials file and the configuration cache.
  std::string dataFolder;
  int timeoutSeconds = 20;
};

// "created <id> hard=<n> soft=<n>", "logged in <id> hard=<n> soft=<n>" or
// "failed <code>: <message>"; the exit code is 0 only for the first two.
struct HeadlessLoginOutcome {
  int exitCode = 1;
  std::string line;
};

HeadlessLoginOutcome RunHeadlessLogin(const HeadlessLoginOptions& options);

}  // namespace cv
