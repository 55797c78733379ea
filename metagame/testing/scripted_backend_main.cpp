// corvantis-scripted-backend: the scripted game backend as a program, for
// devices started by a test. It makes a throw-away CA and a server
// certificate for 127.0.0.1 and localhost, writes the CA to --ca-out, then
// prints "listening 127.0.0.1:PORT" and one line per account and
// matchmaking request, and serves until SIGTERM or SIGINT.
//
//   corvantis-scripted-backend --players ID[,ID...] --ca-out FILE [--config FILE]
//                              [--hard N] [--soft N]
//                              [--match-id ID --match-port P --roster FILE
//                               [--match-host H] [--expect N]]
//
// With --match-id the backend matches players: once --expect of them (by
// default as many as --players names) have queued with "findMatch", each
// gets the match-found push naming the match, the match server at
// --match-host (127.0.0.1) and --match-port, and the roster of --roster (a
// serialised GetMatchInfoResponse).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <map>
#include <sstream>
#include <string>

#include "get_match_info.pb.h"
#include "metagame/testing/scripted_backend.h"
#include "metagame/testing/scripted_matchmaking.h"

namespace {

std::map<std::string, std::string> ParseArgs(int argc, char** argv) {
  std::map<std::string, std::string> args;
  for (int i = 1; i + 1 < argc; i += 2) args[argv[i]] = argv[i + 1];
  return args;
}

void Print(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  auto args = ParseArgs(argc, argv);
  if (!args.count("--players") || !args.count("--ca-out")) {
    std::fprintf(stderr, "usage: corvantis-scripted-backend --players ID[,ID...] --ca-out FILE [--config FILE] "
                         "[--hard N] [--soft N]\n");
    return 2;
  }
  cv::testing::ScriptedBackendOptions options;
  std::stringstream ids(args["--players"]);
  for (std::string id; std::getline(ids, id, ',');)
    if (!id.empty()) options.playerIds.push_back(id);
  if (args.count("--config")) options.configFile = args["--config"];
  if (args.count("--hard")) options.hardCurrency = std::atoll(args["--hard"].c_str());
  if (args.count("--soft")) options.softCurrency = std::atoll(args["--soft"].c_str());

  // Signals go to sigwait below, not to the server's threads.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  auto certificates = cv::testing::TestCertificates::Generate();
  {
    const std::string caOut = args["--ca-out"];
    const std::string partial = caOut + ".partial";
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << certificates.caCertPem;
    out.close();
    std::error_code error;
    std::filesystem::rename(partial, caOut, error);
    if (!out || error) {
      std::fprintf(stderr, "corvantis-scripted-backend: cannot write the CA to %s\n", caOut.c_str());
      return 1;
    }
  }
  cv::testing::ScriptedBackend backend(options, certificates);
  backend.SetLog(Print);
  std::unique_ptr<cv::testing::ScriptedMatchmaking> matchmaking;
  if (args.count("--match-id")) {
    cv::testing::ScriptedMatchOptions match;
    match.matchId = args["--match-id"];
    match.port = std::atoi(args["--match-port"].c_str());
    if (args.count("--match-host")) match.host = args["--match-host"];
    match.expectedPlayers = args.count("--expect") ? std::strtoul(args["--expect"].c_str(), nullptr, 10)
                                                   : options.playerIds.size();
    std::ifstream rosterFile(args["--roster"], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(rosterFile)), std::istreambuf_iterator<char>());
    protos::GetMatchInfoResponse roster;
    if (!rosterFile || !roster.ParseFromString(bytes) || match.port <= 0 || match.expectedPlayers == 0) {
      std::fprintf(stderr, "corvantis-scripted-backend: --match-id needs --match-port and a readable --roster\n");
      return 2;
    }
    match.matchInfo = roster.matchinfo().SerializeAsString();
    matchmaking = std::make_unique<cv::testing::ScriptedMatchmaking>(backend.Server(), match);
    matchmaking->SetLog(Print);
  }
  backend.Start();
  Print("listening 127.0.0.1:" + std::to_string(backend.Port()));

  int signal = 0;
  sigwait(&stopSignals, &signal);
  backend.Stop();
  return 0;
}
