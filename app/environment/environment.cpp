/*
 * Tells where the game server, the chat broker and the chat history are for production, staging
 * and local use. Host names come from one process-wide EnvironmentHosts record, except that the
 * local game server's address, like the staging stack, is read from the settings store. The
 * environment objects hold no copies: each getter reads its source when called, so a change made
 * through a setter shows in the next answer.
 */
#include "app/environment/environment.h"

#include <charconv>
#include <cstdio>

#include "shell/settings/env_player_prefs.h"

namespace cv {

namespace {

// Built on first use, so the hosts can be asked for even while other statics are being
// initialised.
EnvironmentHosts& HostsSlot() {
  static EnvironmentHosts hosts;
  return hosts;
}

IPrefsStore& Store() { return EnvPlayerPrefs::Store(); }

}  // namespace

// Replaces the whole record, so fields the caller left alone go back to their defaults. References
// from Hosts() see the new values. No lock guards the record, so this must not overlap with
// readers on other threads.
void EnvironmentChooser::SetHosts(EnvironmentHosts hosts) { HostsSlot() = std::move(hosts); }
const EnvironmentHosts& EnvironmentChooser::Hosts() { return HostsSlot(); }

std::string ProdEnvironment::VelmoraServerURL() const { return EnvironmentChooser::Hosts().prodServerUrl; }
int ProdEnvironment::VelmoraServerPort() const { return EnvironmentChooser::Hosts().prodServerPort; }
std::string ProdEnvironment::ChatServerHost() const { return EnvironmentChooser::Hosts().prodChatHost; }
int ProdEnvironment::ChatServerPort() const { return EnvironmentChooser::Hosts().prodChatPort; }
std::string ProdEnvironment::ChatHistoryServerHost() const { return EnvironmentChooser::Hosts().prodChatHistoryUrl; }

std::string IEnvironment::ChatBrokerCaFile() const { return EnvironmentChooser::Hosts().chatBrokerCaFile; }
std::string IEnvironment::ChatHistoryCaFile() const { return EnvironmentChooser::Hosts().chatHistoryCaFile; }
std::string IEnvironment::ChatPassword() const { return EnvironmentChooser::Hosts().chatPassword; }

std::string StagEnvironment::VelmoraServerURL() const { return EnvironmentChooser::Hosts().stagServerUrl; }
int StagEnvironment::VelmoraServerPort() const { return PortForStack(EnvironmentChooser::CurrentStack()); }
std::string StagEnvironment::ChatServerHost() const { return EnvironmentChooser::Hosts().stagChatHost; }
std::string StagEnvironment::ChatHistoryServerHost() const { return EnvironmentChooser::Hosts().stagChatHistoryUrl; }

// Reads "40" and the stack as one number: "07" gives 4007 and "123" gives 40123, while an empty
// stack leaves 40.
int StagEnvironment::PortForStack(const std::string& stack) {
  const std::string text = "40" + stack;
  int port = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  // Parsing "40ab" succeeds with 40 and stops at the "a", so only the end check rejects it; a
  // number too large for int shows in `ec`.
  if (ec != std::errc() || end != text.data() + text.size()) return DefaultPort;
  return port;
}

std::string LocalEnvironment::VelmoraServerURL() const { return Store().GetString(ServerUrlKey, DefaultServerUrl); }
int LocalEnvironment::VelmoraServerPort() const { return Store().GetInt(ServerPortKey, DefaultServerPort); }
// Only the game server is local; chat and its history use the staging hosts.
std::string LocalEnvironment::ChatServerHost() const { return EnvironmentChooser::Hosts().stagChatHost; }
std::string LocalEnvironment::ChatHistoryServerHost() const { return EnvironmentChooser::Hosts().stagChatHistoryUrl; }

const ProdEnvironment& EnvironmentChooser::Production() {
  static const ProdEnvironment environment;
  return environment;
}
const StagEnvironment& EnvironmentChooser::Staging() {
  static const StagEnvironment environment;
  return environment;
}
const LocalEnvironment& EnvironmentChooser::Local() {
  static const LocalEnvironment environment;
  return environment;
}
// CurrentEnvironmentMode states production separately, so the two must change together for the
// identifier to match the endpoints.
const IEnvironment& EnvironmentChooser::CurrentEnvironment() { return Production(); }

std::string EnvironmentChooser::CurrentStack() {
  return Store().GetString(StagEnvironment::CurrentStackKey, StagEnvironment::DefaultStack);
}

void EnvironmentChooser::SetCurrentEnvironment(EnvironmentMode mode) {
  Store().SetInt(CurrentEnvironmentKey, static_cast<int>(mode));
  Store().Save();
}

void EnvironmentChooser::SetCurrentStack(int stackNumber) {
  char text[16];
  // The padding matters to the port: 5 is stored as "05" and gives 4005, where a bare "5" would
  // give 405.
  std::snprintf(text, sizeof text, "%02d", stackNumber);
  Store().SetString(StagEnvironment::CurrentStackKey, text);
  Store().Save();
}

void EnvironmentChooser::SetLocalServerURL(const std::string& url) {
  Store().SetString(LocalEnvironment::ServerUrlKey, url);
  Store().Save();
}

void EnvironmentChooser::SetLocalServerPort(int port) {
  Store().SetInt(LocalEnvironment::ServerPortKey, port);
  Store().Save();
}

std::string EnvironmentChooser::ModeName(EnvironmentMode mode) {
  switch (mode) {
    case EnvironmentMode::Stag: return "Stag";
    case EnvironmentMode::Local: return "Local";
    case EnvironmentMode::Prod: return "Prod";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "Prod";
}

std::string EnvironmentChooser::GetCurrentEnvironmentIdentifier() { return ModeName(CurrentEnvironmentMode()); }

}  // namespace cv
