/*
 * Answers requests from a table of scripts, or queues their callbacks until a test answers them.
 * Requests are matched by exact route, and callbacks run synchronously on the caller's stack, so
 * the containers are put in order before a callback that may call back into the client.
 */
#include "app/testing/scripted_metagame_client.h"

#include <algorithm>

namespace cv {

void ScriptedMetagameClient::SetStatusHandler(std::shared_ptr<IMetagameClientStatusHandler> handler) {
  // A null handler becomes a do-nothing object, so the Raise methods can call handler_ without a
  // check.
  handler_ = handler ? std::move(handler) : std::make_shared<NullMetagameClientStatusHandler>();
}

void ScriptedMetagameClient::RequestBytes(const std::string& route, Bytes request, BytesCallback success,
                                          FailureCallback failure) {
  // Recorded before any answer, so Calls also counts failed and pending requests.
  sent_.push_back({route, std::move(request)});
  auto it = scripts_.find(route);
  if (it == scripts_.end()) {
    pending_.push_back({route, std::move(success), std::move(failure)});
    return;
  }
  if (it->second.error) {
    failure(*it->second.error);
  } else {
    success(*it->second.body);
  }
}

bool ScriptedMetagameClient::AnswerPending(const std::string& route, const Bytes& body) {
  auto it = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.route == route; });
  if (it == pending_.end()) return false;
  // The callback is moved out and its entry erased first, because the callback may send a request
  // that grows pending_ and invalidates the iterator.
  auto success = std::move(it->success);
  pending_.erase(it);
  success(body);
  return true;
}

bool ScriptedMetagameClient::FailPending(const std::string& route, const MetagameError& error) {
  auto it = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.route == route; });
  if (it == pending_.end()) return false;
  auto failure = std::move(it->failure);
  pending_.erase(it);
  failure(error);
  return true;
}

void ScriptedMetagameClient::SubscribeBytes(const std::string& route, BytesCallback callback) {
  subscribers_[route].push_back(std::move(callback));
}

void ScriptedMetagameClient::Push(const std::string& route, const Bytes& body) {
  auto it = subscribers_.find(route);
  if (it == subscribers_.end()) return;
  // Iterates over a copy, since a callback may subscribe or unsubscribe this route.
  auto callbacks = it->second;
  for (auto& callback : callbacks) callback(body);
}

int ScriptedMetagameClient::Calls(const std::string& route) const {
  return static_cast<int>(std::count_if(sent_.begin(), sent_.end(), [&](const SentRequest& s) { return s.route == route; }));
}

void ScriptedMetagameClient::Destroy() {
  ++destroyCalls;
  handler_ = std::make_shared<NullMetagameClientStatusHandler>();
  // Pending callbacks are dropped without being called; scripts and the sent record stay.
  pending_.clear();
  subscribers_.clear();
}

}  // namespace cv
