/*
 * Keeps callbacks by request id and by push route and runs them when an answer or a push comes in.
 * A request's pair runs at most once, while route callbacks stay until removed.
 */
#include "metagame/client/event_manager.h"

namespace cv {

void EventManager::AddCallback(std::uint32_t id, BytesCallback success, ErrorCallback failure) {
  // Id 0 is never stored, so its callbacks never run.
  if (id == 0) return;
  successes_[id] = std::move(success);
  failures_[id] = std::move(failure);
}

bool EventManager::InvokeResponse(std::uint32_t id, const std::string& body) {
  // Both entries leave the maps before the callback runs, so it may add or clear callbacks itself.
  auto success = successes_.extract(id);
  auto failure = failures_.extract(id);
  if (success.empty() && failure.empty()) return false;
  // An empty callback is skipped, but the id still counts as answered.
  if (!success.empty() && success.mapped()) success.mapped()(body);
  return true;
}

bool EventManager::InvokeError(std::uint32_t id, const VelmoraError& error) {
  auto success = successes_.extract(id);
  auto failure = failures_.extract(id);
  if (success.empty() && failure.empty()) return false;
  if (!failure.empty() && failure.mapped()) failure.mapped()(error);
  return true;
}

void EventManager::AddOnRouteEvent(const std::string& route, BytesCallback callback) {
  routes_[route].push_back(std::move(callback));
}

void EventManager::RemoveOnRouteEvent(const std::string& route) { routes_.erase(route); }

bool EventManager::InvokeOnEvent(const std::string& route, const std::string& body) {
  auto it = routes_.find(route);
  if (it == routes_.end()) return false;
  // A subscriber may subscribe or unsubscribe while the push is handed round.
  auto callbacks = it->second;
  for (const auto& callback : callbacks)
    if (callback) callback(body);
  return true;
}

void EventManager::ClearCallbacks() {
  successes_.clear();
  failures_.clear();
  routes_.clear();
}

}  // namespace cv
