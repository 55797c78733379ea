// metagame_responder: the scripted "metagame" cluster member of the tests,
// as a process of its own so that a test can kill it.
//
//   metagame_responder (--nats URL | --grpc HOST:PORT) --etcd URL --id ID [--prefix P] [--type T]
//                      [--stack S] [--ttl SECONDS]
//                      [--reply ROUTE=HEXBYTES]... [--stall ROUTE]...
//
// Prints "responder ready" once it has joined; SIGTERM or SIGINT make it
// leave the cluster cleanly and exit 0.
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "platform/testing/metagame_responder.h"

namespace {

std::optional<cv::velmora::Bytes> FromHex(const std::string& text) {
  if (text.size() % 2 != 0) return std::nullopt;
  cv::velmora::Bytes bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    auto digit = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    int high = digit(text[i]);
    int low = digit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return bytes;
}

int Usage(const char* why) {
  std::fprintf(stderr, "metagame_responder: %s\n", why);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Blocked before any thread starts, so that only sigwait below sees them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  cv::cluster_testing::ResponderOptions options;
  struct Script {
    std::string route;
    std::optional<cv::velmora::Bytes> reply;  // empty: stall
  };
  std::vector<Script> scripts;
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    if (i + 1 >= argc) return Usage(("missing value for " + flag).c_str());
    std::string value = argv[++i];
    if (flag == "--nats") {
      options.natsUrl = value;
    } else if (flag == "--grpc") {
      auto colon = value.rfind(':');
      if (colon == std::string::npos) return Usage("--grpc wants HOST:PORT");
      options.transport = cv::cluster_testing::ClusterTransport::Grpc;
      options.grpcHost = value.substr(0, colon);
      options.grpcPort = std::atoi(value.c_str() + colon + 1);
    } else if (flag == "--etcd") {
      options.etcdUrl = value;
    } else if (flag == "--prefix") {
      options.etcdPrefix = value;
    } else if (flag == "--id") {
      options.id = value;
    } else if (flag == "--type") {
      options.type = value;
    } else if (flag == "--stack") {
      options.stack = value;
    } else if (flag == "--ttl") {
      options.heartbeatTTLSec = std::atoi(value.c_str());
    } else if (flag == "--reply") {
      auto equals = value.find('=');
      auto bytes = equals == std::string::npos ? std::nullopt : FromHex(value.substr(equals + 1));
      if (!bytes) return Usage("--reply wants ROUTE=HEXBYTES");
      scripts.push_back({value.substr(0, equals), bytes});
    } else if (flag == "--stall") {
      scripts.push_back({value, std::nullopt});
    } else {
      return Usage(("unknown option " + flag).c_str());
    }
  }
  const bool overGrpc = options.transport == cv::cluster_testing::ClusterTransport::Grpc;
  if ((options.natsUrl.empty() && !overGrpc) || options.etcdUrl.empty() || options.id.empty()) {
    return Usage("--nats or --grpc, --etcd and --id are required");
  }

  cv::cluster_testing::MetagameResponder responder(options);
  for (auto& script : scripts) {
    if (script.reply) {
      responder.Reply(script.route, *script.reply);
    } else {
      responder.Stall(script.route);
    }
  }
  try {
    responder.Start();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "metagame_responder: %s\n", e.what());
    return 1;
  }
  std::printf("responder ready\n");
  std::fflush(stdout);

  int received = 0;
  sigwait(&signals, &received);
  responder.Stop();
  return 0;
}
