/*
 * Drives the queue in a ring: a new request or a connection event starts the front one, whose
 * completion either finishes it, which starts the next, or passes the error to ErrorHandler, which
 * may call back through FinishQueuedRequest or ResetQueue. The flag headInFlight_ is true while
 * the front request awaits its answer and stops a connection event from sending it twice.
 * Callbacks that may come late check alive_ before they touch the handler.
 */
#include "metagame/client/metagame_request_handler.h"

#include <regex>

namespace cv {

ErrorHandler::ErrorHandler(IMetagameClientQueueWriteAccess& queue, std::shared_ptr<ILogger> logger,
                           AbortCallback abortCallback, IThreadDispatcher* dispatcher)
    : queue_(queue), logger_(std::move(logger)), abortCallback_(std::move(abortCallback)), dispatcher_(dispatcher) {}

// The pattern takes the last three digits: CV-399 gives 399 and, without a message, is not
// critical; CV-1200 gives 200; 20 has too few digits and is critical, as is a missing code.
bool ErrorHandler::IsCriticalError(const MetagameError& error) {
  static const std::regex trailingDigits("[0-9]{3}$");
  const std::string code = error.Code.value_or("");
  std::smatch match;
  if (!std::regex_search(code, match, trailingDigits)) return true;
  if (std::stoi(match.str()) >= 400) return true;
  return !error.Msg.value_or("").empty();
}

void ErrorHandler::HandleQueuedRequestFailed(const std::shared_ptr<IMetagameQueueRequest>& request,
                                             const MetagameError& error) {
  if (!request->ShouldHandlerError()) {
    // The failure counts as an answer here: the queue is not emptied and no abort callback is
    // posted.
    queue_.FinishQueuedRequest();
    return;
  }
  if (IsCriticalError(error)) {
    logger_->Warning("[ErrorHandler] Queued request {0} is invalid in its context ({1}); invoking the abort callback.",
                     request->ToString(), error.Code.value_or(""));
    queue_.ResetQueue();
  }
  // Not critical: the head stays where it is and goes again on the next connection.
  if (abortCallback_) dispatcher_->Dispatch([cb = abortCallback_, request, error] { cb(request, error); });
}

MetagameRequestHandler::MetagameRequestHandler(IMetagameClient& client, MetagameRequestFactory& factory)
    : MetagameRequestHandler(client, factory, ThreadDispatcher::defaultDispatcher(), Logger::Get()) {}

MetagameRequestHandler::MetagameRequestHandler(IMetagameClient& client, MetagameRequestFactory& factory,
                                               IThreadDispatcher* dispatcher, std::shared_ptr<ILogger> logger)
    : client_(client), factory_(factory), logger_(std::move(logger)) {
  // The abort callback is posted and may run after this handler is destroyed; the weak pointer
  // tells it so before it uses client_.
  std::weak_ptr<bool> alive = alive_;
  errorHandler_ = std::make_unique<ErrorHandler>(
      *this, logger_,
      [this, alive](const std::shared_ptr<IMetagameQueueRequest>&, const MetagameError&) {
        if (alive.lock()) client_.ForceDisconnect();
      },
      dispatcher);
}

MetagameRequestHandler::~MetagameRequestHandler() {
  if (status_) {
    status_->OnConnectedEvent.Remove(connectedToken_);
    status_->OnReconnectedEvent.Remove(reconnectedToken_);
  }
}

// Call this once: one status object and one pair of tokens are remembered, and the destructor,
// which removes them, needs the status object still alive.
void MetagameRequestHandler::ListenTo(MetagameClientStatusEventHandler& status) {
  status_ = &status;
  connectedToken_ = status.OnConnectedEvent.Add([this](IMetagameClient&) { OnClientConnected(); });
  reconnectedToken_ = status.OnReconnectedEvent.Add([this](IMetagameClient&) { OnClientConnected(); });
}

void MetagameRequestHandler::OnClientConnected() {
  if (!headInFlight_) TriggerNextQueuedRequest();
}

void MetagameRequestHandler::Enqueue(std::shared_ptr<IMetagameQueueRequest> request) {
  // Read before the push: a queue that already has a head gets to the new request once that head
  // is finished.
  bool wasEmpty = requestQueue_.empty();
  std::string route = request->Route();
  requestQueue_.push_back(std::move(request));
  logger_->Debug("<MetagameRequestHandler> Add new request on route {0}. Queue size: {1}.", route,
                 static_cast<std::int64_t>(requestQueue_.size()));
  if (wasEmpty && client_.IsConnected()) TriggerNextQueuedRequest();
}

void MetagameRequestHandler::TriggerNextQueuedRequest() {
  if (requestQueue_.empty()) return;
  logger_->Debug("<MetagameRequestHandler> Triggered new request.");
  auto request = requestQueue_.front();
  logger_->Debug("<MetagameRequestHandler> Requesting {0}", request->ToString());
  // Set before Execute, since a message that cannot be built completes inside the call; set
  // afterwards, it would overwrite what the completion left.
  headInFlight_ = true;
  std::weak_ptr<bool> alive = alive_;
  // The completion holds the request: the queue may let go of it while it still reports.
  request->Execute(client_, [this, alive, request](const std::optional<MetagameError>& error) {
    if (!alive.lock()) return;
    if (requestQueue_.empty() || requestQueue_.front() != request) return;  // reset meanwhile
    // Cleared before the error is handled, so that a head that is kept can start again on the next
    // connection.
    headInFlight_ = false;
    if (error) errorHandler_->HandleQueuedRequestFailed(request, *error);
    else FinishQueuedRequest();
  });
}

void MetagameRequestHandler::FinishQueuedRequest() {
  if (requestQueue_.empty()) return;
  // Keeps the request alive for the log line after the pop.
  auto finished = requestQueue_.front();
  requestQueue_.pop_front();
  headInFlight_ = false;
  logger_->Debug("<MetagameRequestHandler> Received queued request response {0}. Clean corresponding request. "
                 "Queue size: {1}.",
                 finished->ToString(), static_cast<std::int64_t>(requestQueue_.size()));
  TriggerNextQueuedRequest();
}

void MetagameRequestHandler::ResetQueue() {
  // Dropped requests are never answered: a late completion of the head finds
  // it gone and is ignored.
  requestQueue_.clear();
  // Left true, it would make OnClientConnected pass over whatever is queued next.
  headInFlight_ = false;
}

}  // namespace cv
