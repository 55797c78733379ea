#pragma once
// A game backend with scripted accounts, on the test backend server (TLS
// from a CA made at start). It issues the player ids it is given, in order,
// with a fresh token each, on account creation; it logs in only a player it
// issued, with that player's token, and answers both with the player's
// starting state; it serves the "corvantis" configuration document from a
// file, read at every request, and sends it only when its SHA-1 differs from
// the hash the device holds.
//
// Routes are a table of handlers: more routes (matchmaking, the match's
// end) are added with On, without touching the account routes. Handlers run
// on the server's connection threads; the account state is behind a lock.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/testing/test_backend_server.h"
#include "platform/testing/test_certificates.h"

namespace cv::testing {

struct ScriptedBackendOptions {
  // Issued in this order; account creation fails with "CV-AUTH-LIMIT" once they are used up.
  std::vector<std::string> playerIds;
  // The "corvantis" document; a missing file serves no document.
  std::string configFile;
  std::int64_t hardCurrency = 25;
  std::int64_t softCurrency = 500;
  // The onboarding record every account starts with; empty: a new player's.
  std::map<std::string, std::int32_t> onboarding;
};

class ScriptedBackend {
 public:
  using Handler = TestBackendServer::Handler;

  static constexpr const char* kConfigName = "corvantis";
  static constexpr const char* kBadCredentialsCode = "CV-401";

  ScriptedBackend(ScriptedBackendOptions options, TestCertificates certificates);
  ~ScriptedBackend();

  // Binds a loopback port of the kernel's choice.
  void Start();
  void Stop();
  std::uint16_t Port() const { return server_->Port(); }
  const TestCertificates& Certificates() const { return certificates_; }

  // Adds or replaces the handler of a route.
  void On(const std::string& route, Handler handler) { server_->On(route, std::move(handler)); }
  TestBackendServer& Server() { return *server_; }

  // Called with one line per answered account or configuration request
  // ("createAccount p-1", "authenticate p-1", "getConfigs p-1 sent corvantis").
  void SetLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }

  // The scripted answer of an account or configuration route, for a test's
  // handler that wraps one of them (a failure first, then the usual answer).
  BackendReply Answer(const ArrivedRequest& request);

  // A player this backend issued, with its token (for the handlers of added routes too).
  bool Accepts(const std::string& id, const std::string& token) const;

 private:
  struct Account {
    std::string token;
  };

  BackendReply CreateAccount(const ArrivedRequest& request);
  BackendReply Authenticate(const ArrivedRequest& request);
  BackendReply GetConfigs(const ArrivedRequest& request);
  void Log(const std::string& line) const;

  ScriptedBackendOptions options_;
  TestCertificates certificates_;
  std::unique_ptr<TestBackendServer> server_;
  std::function<void(const std::string&)> log_;

  mutable std::mutex mutex_;
  std::size_t nextPlayer_ = 0;
  std::map<std::string, Account> accounts_;
};

}  // namespace cv::testing
