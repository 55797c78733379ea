/*
 * Turns changes of the room's state into reports to a room manager or a matchmaker, and requests
 * to end the room into one OnTerminate event. StatusForwarder settles on an implementation in
 * Awake and polls it every frame. A request to end may come from another thread, so it leaves an
 * atomic flag behind and the next Update raises the event on the scene's own thread.
 */
#include "match/server/status_forwarder.h"

#include <cmath>

#include "shell/log/logger.h"
#include "match/server/environment.h"
#include "match/server/kestrom_client.h"
#include "platform/core/console.h"
#include "platform/files/json.h"
#include "platform/scene/time.h"

namespace cv {

void KestromForwarder::Initialize() {
  configured = !Environment::KestromUrl().empty();
  if (!configured) {
    // A server run by hand has none; that is no error, and said only here.
    Console::Log("[StatusForwarder] No room manager configured (KESTROM_URL): the room's status is not reported");
    return;
  }
  KestromClient::Initialize(Environment::KestromUrl(), "", "", false, 30.0f, &KestromForwarder::HandleTerminating,
                            "{}");
}
void KestromForwarder::Ping() {
  if (configured) KestromClient::Ping();
}
void KestromForwarder::SetOccupied() {
  if (configured) KestromClient::UpdateStatus(KestromClient::Status::Occupied);
}
void KestromForwarder::SetReady() {
  if (configured) KestromClient::UpdateStatus(KestromClient::Status::Ready);
}
void KestromForwarder::SetTerminated() {
  if (configured) KestromClient::UpdateStatus(KestromClient::Status::Terminated);
}

void KestromForwarder::HandleTerminating() {
  // exchange returns the old value, so of two threads arriving together just one goes on to
  // report.
  if (terminatingReported.exchange(true)) return;
  if (configured) KestromClient::UpdateStatus(KestromClient::Status::Terminating);
  // Raised after the report, so the shutdown it triggers in Update cannot send Terminated ahead of
  // Terminating.
  terminate = true;
}

MatchmakerForwarder::MatchmakerForwarder(std::int32_t port, HttpClient* http)
    : port_(port), http_(http ? http : &HttpClient::Shared()) {}

std::string MatchmakerForwarder::RequestBody() const {
  OrderedJson body;
  body["id"] = Environment::ServerId();
  body["gameId"] = "cor-vantis";
  body["roomType"] = "default";
  body["metadata"]["host"] = "localhost:" + std::to_string(port_);
  body["metadata"]["region"] = "na";
  return body.dump();
}

Task<void> MatchmakerForwarder::Send(const std::string& operation) {
  TaskCompletionSource<void> done;
  HttpRequest request;
  request.method = "PUT";
  request.url = Environment::MatchmakerUrl() + "/games/cor-vantis/rooms/default/room/" + operation;
  request.headers = {{"Content-Type", "application/json"}};
  request.body = RequestBody();
  // The callback's copy of done completes the same task that GetTask returns below.
  http_->Send(std::move(request), [done](HttpResponse response) mutable {
    std::string error;
    if (!response.Completed()) {
      error = response.error;
    } else if (!response.IsSuccess()) {
      error = "HTTP " + std::to_string(response.status);
    }
    if (error.empty()) {
      done.TrySetResult();
      return;
    }
    Logger::Error("[MatchmakerForwarder] Failed to send request: {0}", error);
    done.TrySetException(std::make_exception_ptr(std::runtime_error(error)));
  });
  Task<void> task = done.GetTask();
  // No caller waits: observe the failure so it is not reported again as unobserved.
  task.ContinueWith([](const Task<void>& t) { (void)t.Exception(); });
  return task;
}

void StatusForwarder::Awake() {
  // A forwarder given through SetForwarder is kept, but is still initialised here.
  if (!forwarder_) {
    if (Environment::KestromEnabled()) {
      forwarder_ = std::make_unique<KestromForwarder>();
    } else {
      forwarder_ = std::make_unique<MatchmakerForwarder>(Environment::ServerPort());
    }
  }
  forwarder_->Initialize();
}

void StatusForwarder::RequestTermination() {
  // The Kestrom path goes through HandleTerminating so that a signal also reports Terminating;
  // other forwarders just get the local flag.
  if (dynamic_cast<KestromForwarder*>(forwarder_.get())) {
    KestromForwarder::HandleTerminating();
  } else {
    requested_ = true;
  }
}

void StatusForwarder::Update() {
  // The flags stay set once raised, so done_ is what limits the event to one frame.
  if (!done_ && (forwarder_->Terminate() || requested_)) {
    done_ = true;
    OnTerminate.Raise();
  }
  // A zero or negative interval turns keep-alives off, while termination is still checked above.
  if (pingInterval <= 0.0f) return;
  pingTimer_ += Time::unscaledDeltaTime();
  if (pingTimer_ >= pingInterval) {
    // Keeps the time past the last whole interval: at an interval of 30, a timer of 95 sends one
    // ping and goes on from 5.
    pingTimer_ = std::fmod(pingTimer_, pingInterval);
    forwarder_->Ping();
  }
}

void StatusForwarder::OnDestroy() {
  if (forwarder_) forwarder_->SetTerminated();
}

}  // namespace cv
