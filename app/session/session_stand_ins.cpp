/*
 * Lets a session run with no backend: its client reports a connection, its logins return one fixed
 * player and its configuration load succeeds without documents. WithStandIns puts these behind the
 * slots a caller left empty. Connection statuses and request failures go through the main-thread
 * dispatcher and arrive on a later turn, whereas a forced disconnect reports at once. The client
 * keeps its flags and handler in a shared State, which lets a queued status find out that it is no
 * longer wanted.
 */
#include "app/session/session_stand_ins.h"

#include "shell/core/thread_dispatcher.h"
#include "app/model/in_memory_caches.h"
#include "app/model/in_memory_chat_client.h"

namespace cv {

// Null is replaced by a null-object handler, so statuses are raised without a check.
void StandInMetagameClient::SetStatusHandler(std::shared_ptr<IMetagameClientStatusHandler> handler) {
  state_->handler = handler ? std::move(handler) : std::make_shared<NullMetagameClientStatusHandler>();
}

// Every request fails and the success callback is dropped. The closure holds no pointer to the
// client, so the failure arrives even if the client has gone.
void StandInMetagameClient::RequestBytes(const std::string& route, Bytes, BytesCallback, FailureCallback failure) {
  MetagameError error(kNoBackendCode, "No backend serves " + route, MetagameMetadata{});
  MainThreadDispatcher::Dispatch([failure = std::move(failure), error] {
    if (failure) failure(error);
  });
}

void StandInMetagameClient::Open(bool reconnect) {
  state_->listening = true;
  // The status arrives on a later turn, as a real connection's would.
  MainThreadDispatcher::Dispatch([this, weak = std::weak_ptr<State>(state_), reconnect] {
    // Destroy or the client's end expires the state, and Disconnect clears listening; either way
    // the queued status is dropped before it uses the client pointer.
    auto state = weak.lock();
    if (!state || !state->listening) return;
    state->connected = true;
    if (reconnect)
      state->handler->OnReconnected(*this);
    else
      state->handler->OnConnected(*this);
  });
}

void StandInMetagameClient::Disconnect() {
  state_->listening = false;
  state_->connected = false;
}

// Unlike Disconnect, this raises a status, but only if the client was listening, so a second call
// is silent. The flags are cleared first, so a handler that reconnects is not undone.
void StandInMetagameClient::ForceDisconnect() {
  const bool wasListening = state_->listening;
  state_->connected = false;
  state_->listening = false;
  if (wasListening) state_->handler->OnDisconnected(*this, NetworkError{"ForceDisconnect", "Disconnected on request"});
}

void StandInMetagameClient::Destroy() {
  Disconnect();
  // Expires the weak pointers of queued statuses and drops the handler.
  state_ = std::make_shared<State>();
}

Task<AuthenticationResult> LocalAuthenticationClient::Authenticate() {
  return Task<AuthenticationResult>::FromResult({Player{kLocalPlayerId, ""}, std::nullopt});
}

Task<AuthenticationResult> LocalAuthenticationClient::Create() { return Authenticate(); }

Task<std::optional<MetagameError>> LocalConfigurationClient::GetConfigs(const std::string&, const std::string&) {
  return Task<std::optional<MetagameError>>::FromResult(std::nullopt);
}

// Filled slots stay untouched; afterwards every slot can be called without a check.
SessionParts WithStandIns(SessionParts parts) {
  if (!parts.Caches)
    parts.Caches = [](MetagameConfigCollection&, TickSystem*, FlagCollection*) {
      InMemoryCacheCollection caches;
      // The one local player the stand-in accounts log in.
      caches.Player->Update([](PlayerValues& v) {
        v.PlayerId = LocalAuthenticationClient::kLocalPlayerId;
        v.Name = LocalAuthenticationClient::kLocalPlayerName;
      });
      return caches.Collection();
    };
  if (!parts.Chat)
    parts.Chat = [](const MetagameCacheCollection&) { return std::make_shared<InMemoryChatClient>(); };
  if (!parts.Backend)
    parts.Backend = [](const std::string&, int) { return SessionBackend{std::make_shared<StandInMetagameClient>(), nullptr, nullptr}; };
  if (!parts.Requestors)
    parts.Requestors = [](const SessionBackend&, const MetagameCacheCollection&, MetagameConfigCollection&,
                          ConsumableCollection*, TickSystem*, std::shared_ptr<IChatClient>) {
      MetagameRequestorCollection requestors;
      requestors.Authentication = std::make_shared<LocalAuthenticationClient>();
      requestors.Configuration = std::make_shared<LocalConfigurationClient>();
      return requestors;
    };
  if (!parts.HasLocalAuthData) parts.HasLocalAuthData = [] { return true; };
  if (!parts.RegionFinder) parts.RegionFinder = [](const MetagameRequestorCollection&) {};
  if (!parts.Analytics) {
    // One module for the process, like the real one.
    static std::shared_ptr<StandInSessionAnalytics> analytics = std::make_shared<StandInSessionAnalytics>();
    parts.Analytics = [] { return analytics; };
  }
  if (!parts.Heatmaps) parts.Heatmaps = [] {};
  if (!parts.DisableHeatmapAutoCaptures) parts.DisableHeatmapAutoCaptures = [] {};
  if (!parts.Onboarding) parts.Onboarding = [](const OnboardingSetup&) {};
  if (!parts.AdNetworkAttribution) parts.AdNetworkAttribution = [] {};
  return parts;
}

}  // namespace cv
