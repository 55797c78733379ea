// corvantis-backend: the local game backend (tools/backend/game_backend.h).
// It makes a throw-away CA and a server certificate for 127.0.0.1 and
// localhost at start, writes the CA to --ca-out for the devices, prints
// "listening 127.0.0.1:PORT" and one line per answered request, and serves
// until SIGTERM or SIGINT.
//
//   corvantis-backend --records FILE --ca-out FILE --match-port P [--match-host H]
//                     [--data-set FILE] [--convoy-eta SECONDS] [--seats N] [--match-wait SECONDS]
//                     [(--nats URL | --grpc HOST:PORT) --etcd URL [--server-id ID]] [--hard N] [--soft N]
//                     [--lootbox-seed N] [--queue-timeout SECONDS] [--local-provider-key-file FILE] [--cheats] [--onboarded]
//                     [--chat HOST:PORT [--chat-ca FILE] [--chat-user NAME] [--chat-history-port PORT]
//                      [--chat-history-cert FILE --chat-history-key FILE]]
//
// --records is the SQLite database of the records (made when missing; a
// JSON records file of the earlier backend beside it, FILE.json, is read
// into it once and kept as FILE.json.imported). It is locked while the
// backend runs: a second backend on it exits with code 2. --data-set is the
// "corvantis" document it serves (the project's assets/backend/corvantis.json
// by default); --convoy-eta sets the convoy's travel time in it. A match
// forms once --seats players (6, at most the match server's connection
// limit) have queued, or --match-wait seconds (5)
// after the first of them; computer pilots take the seats left. With --nats
// and --etcd it joins the backend cluster as the "metagame" server
// --server-id (metagame-1) and answers the match server; with --grpc in
// place of --nats it joins over gRPC, serving on HOST:PORT. --hard and --soft
// are what a new account starts with; --lootbox-seed fixes the lootbox draws.
// --cheats (development only) lets "changeXP" set a player's experience.
// --onboarded makes new accounts with the guided first run done (every step
// recorded, no tutorial lootbox and no tutorial quest), so their hub offers
// every entry at once.
// --queue-timeout tells a player queued that long without a match
// "matchError" and takes it out of the queue. --local-provider-key-file holds
// the key of the local sign-in provider of account recovery (a user's token
// is the HMAC-SHA256 of its id under it); without it no provider is checked.
// --chat serves the chat history (tools/backend/chat_history.h): it
// subscribes to the rooms on the broker at HOST:PORT over TLS (checked
// against --chat-ca), as --chat-user with the password in
// CORVANTIS_CHAT_PASSWORD (never logged), and answers over HTTPS on
// --chat-history-port (the kernel's choice by default) with
// --chat-history-cert and its key, or else its own certificate; it prints
// "chat history https://localhost:PORT".
#include <csignal>
#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "shell/log/logger.h"
#include "platform/files/atomic_file.h"
#include "platform/files/json.h"
#include "match/net/server.h"
#include "platform/net/server_certificates.h"
#include "tools/backend/chat_history.h"
#include "tools/backend/game_backend.h"

namespace {

void Print(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

int Usage(const std::string& why) {
  std::fprintf(stderr, "corvantis-backend: %s\n", why.c_str());
  return 2;
}

// A whole number of at least `min` in `text`, or none.
bool ReadWhole(const std::string& text, long long min, long long& out) {
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < min) return false;
  out = value;
  return true;
}

// Seconds of at least `min` in `text`, or none.
bool ReadSeconds(const std::string& text, double min, double& out) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !(value >= min) || value > 86400) return false;
  out = value;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  static const std::set<std::string> known = {"--records", "--ca-out", "--match-port", "--match-host",
                                               "--data-set", "--convoy-eta", "--seats", "--match-wait",
                                               "--nats", "--grpc", "--etcd", "--server-id", "--hard", "--soft",
                                               "--lootbox-seed", "--queue-timeout", "--local-provider-key-file",
                                               "--chat", "--chat-ca", "--chat-user", "--chat-history-port",
                                               "--chat-history-cert", "--chat-history-key"};
  std::map<std::string, std::string> args;
  bool cheats = false;
  bool onboarded = false;
  for (int i = 1; i < argc; i += 2) {
    if (std::string(argv[i]) == "--cheats") {
      cheats = true;
      --i;
      continue;
    }
    if (std::string(argv[i]) == "--onboarded") {
      onboarded = true;
      --i;
      continue;
    }
    if (!known.count(argv[i])) return Usage(std::string("unknown option ") + argv[i]);
    if (i + 1 >= argc) return Usage(std::string("missing value for ") + argv[i]);
    args[argv[i]] = argv[i + 1];
  }
  for (const char* required : {"--records", "--ca-out", "--match-port"})
    if (!args.count(required)) return Usage(std::string(required) + " is required");
  cv::Logger::Install(std::make_shared<cv::ConsoleLogger>());

  cv::GameBackendOptions options;
  options.recordsFile = args["--records"];
  options.cheats = cheats;
  if (onboarded) options.starting = cv::OnboardedStartingAccount();
  long long number = 0;
  if (!ReadWhole(args["--match-port"], 1, number) || number > 65535) return Usage("--match-port wants a port");
  options.matchPort = static_cast<int>(number);
  if (args.count("--match-host")) options.matchHost = args["--match-host"];
  if (args.count("--seats")) {
    if (!ReadWhole(args["--seats"], 1, number) || number > static_cast<long long>(cv::kMatchConnectionLimit))
      return Usage("--seats wants 1 to " + std::to_string(cv::kMatchConnectionLimit) +
                   " (the devices a match server lets connect)");
    options.matchmaking.seats = static_cast<std::size_t>(number);
  }
  if (args.count("--match-wait")) {
    double seconds = 0;
    if (!ReadSeconds(args["--match-wait"], 0, seconds)) return Usage("--match-wait wants seconds");
    options.matchmaking.wait = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
  }
  if (args.count("--hard")) {
    if (!ReadWhole(args["--hard"], 0, number)) return Usage("--hard wants an amount");
    options.starting.hard = number;
  }
  if (args.count("--soft")) {
    if (!ReadWhole(args["--soft"], 0, number)) return Usage("--soft wants an amount");
    options.starting.soft = number;
  }
  if (args.count("--queue-timeout")) {
    double seconds = 0;
    if (!ReadSeconds(args["--queue-timeout"], 0, seconds)) return Usage("--queue-timeout wants seconds");
    options.queueTimeout = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
  }
  if (args.count("--local-provider-key-file")) {
    std::ifstream in(args["--local-provider-key-file"]);
    std::getline(in, options.localProviderKey);
    if (options.localProviderKey.empty()) return Usage("--local-provider-key-file names no key");
  }
  if (args.count("--lootbox-seed")) {
    if (!ReadWhole(args["--lootbox-seed"], 0, number)) return Usage("--lootbox-seed wants a whole number");
    options.lootboxSeed = static_cast<std::uint64_t>(number);
  }
  options.natsUrl = args["--nats"];
  options.etcdUrl = args["--etcd"];
  if (args.count("--grpc")) {
    const std::string& address = args["--grpc"];
    const auto colon = address.rfind(':');
    if (colon == std::string::npos || colon == 0 || !ReadWhole(address.substr(colon + 1), 0, number) ||
        number > 65535)
      return Usage("--grpc wants HOST:PORT");
    cv::velmora::GrpcConfig grpc;
    grpc.host = address.substr(0, colon);
    grpc.port = static_cast<std::int32_t>(number);
    grpc.serverShutdownDeadlineMs = 2000;
    options.grpc = grpc;
  }
  if (options.grpc && !options.natsUrl.empty()) return Usage("--nats and --grpc exclude each other");
  const bool transport = options.grpc || !options.natsUrl.empty();
  if (transport != !options.etcdUrl.empty()) return Usage("--nats or --grpc and --etcd go together");
  if (args.count("--server-id")) options.serverId = args["--server-id"];

  std::string error;
  std::optional<cv::ChatHistoryOptions> chat;
  if (args.count("--chat")) {
    const std::string& address = args["--chat"];
    const auto colon = address.rfind(':');
    if (colon == std::string::npos || colon == 0 || !ReadWhole(address.substr(colon + 1), 1, number) ||
        number > 65535)
      return Usage("--chat wants HOST:PORT");
    chat.emplace();
    chat->brokerHost = address.substr(0, colon);
    chat->brokerPort = static_cast<int>(number);
    chat->brokerCaFile = args["--chat-ca"];
    if (args.count("--chat-user")) chat->user = args["--chat-user"];
    if (const char* password = std::getenv("CORVANTIS_CHAT_PASSWORD")) chat->password = password;
    if (args.count("--chat-history-port")) {
      if (!ReadWhole(args["--chat-history-port"], 0, number) || number > 65535)
        return Usage("--chat-history-port wants a port");
      chat->port = static_cast<std::uint16_t>(number);
    }
    if (args.count("--chat-history-cert") != args.count("--chat-history-key"))
      return Usage("--chat-history-cert and --chat-history-key go together");
    if (args.count("--chat-history-cert")) {
      const auto certificate = cv::ReadWholeFile(args["--chat-history-cert"], &error);
      const auto key = certificate ? cv::ReadWholeFile(args["--chat-history-key"], &error) : std::nullopt;
      if (!certificate || !key) return Usage("cannot read the chat history's certificate: " + error);
      chat->certificatePem = *certificate;
      chat->keyPem = *key;
    }
  } else {
    for (const char* option : {"--chat-ca", "--chat-user", "--chat-history-port", "--chat-history-cert",
                               "--chat-history-key"})
      if (args.count(option)) return Usage(std::string(option) + " goes with --chat");
  }

  const std::string dataSet = args.count("--data-set") ? args["--data-set"] : CORVANTIS_DATA_SET;
  const std::optional<std::string> text = cv::ReadWholeFile(dataSet, &error);
  if (!text) return Usage("cannot read the data set " + dataSet + ": " + error);
  cv::OrderedJson document = cv::OrderedJson::parse(*text, nullptr, false);
  if (!document.is_object()) return Usage("the data set " + dataSet + " is not a JSON object");
  if (args.count("--convoy-eta")) {
    double eta = 0;
    if (!ReadSeconds(args["--convoy-eta"], 1, eta)) return Usage("--convoy-eta wants seconds");
    document["Convoys"] = {{"StartingEta", eta}};
  }
  options.document = document.dump();

  // A peer that goes away mid-write must not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  // Signals go to sigwait below, not to the server's threads.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  const auto certificates = cv::ServerCertificates::Generate({"localhost", "127.0.0.1"}, "Corvantis Local CA");
  if (!cv::WriteFileAtomic(args["--ca-out"], certificates.caCertPem, &error)) {
    std::fprintf(stderr, "corvantis-backend: cannot write the CA to %s: %s\n", args["--ca-out"].c_str(), error.c_str());
    return 1;
  }
  cv::GameBackend backend(options, cv::FrameworkServerTls{certificates.serverCertPem, certificates.serverKeyPem});
  backend.SetLog(Print);
  bool locked = false;
  if (!backend.Start(&error, &locked)) {
    std::fprintf(stderr, "corvantis-backend: %s\n", error.c_str());
    return locked ? 2 : 1;
  }
  Print("records " + options.recordsFile.string());
  Print("listening 127.0.0.1:" + std::to_string(backend.Port()));
  if (transport) Print("cluster member " + options.serverId + " of type metagame");
  std::unique_ptr<cv::ChatHistoryService> history;
  if (chat) {
    if (chat->certificatePem.empty()) {
      chat->certificatePem = certificates.serverCertPem;
      chat->keyPem = certificates.serverKeyPem;
    }
    history = std::make_unique<cv::ChatHistoryService>(*chat);
    history->SetLog(Print);
    if (!history->Start(&error)) {
      std::fprintf(stderr, "corvantis-backend: %s\n", error.c_str());
      backend.Stop();
      return 1;
    }
    Print("chat history https://localhost:" + std::to_string(history->Port()));
  }

  int signal = 0;
  sigwait(&stopSignals, &signal);
  if (history) history->Stop();
  backend.Stop();
  return 0;
}
