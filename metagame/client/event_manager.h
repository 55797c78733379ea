#pragma once
// The framework client's callbacks: one success and one failure callback per
// request id, removed together when either answer arrives, and a list of
// callbacks per push route. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "metagame/client/velmora_types.h"

namespace cv {

class EventManager {
 public:
  using BytesCallback = std::function<void(const std::string&)>;
  using ErrorCallback = std::function<void(const VelmoraError&)>;

  void AddCallback(std::uint32_t id, BytesCallback success, ErrorCallback failure);
  // Each removes both callbacks of the id and runs the one that applies;
  // false when the id has none (it was answered already).
  bool InvokeResponse(std::uint32_t id, const std::string& body);
  bool InvokeError(std::uint32_t id, const VelmoraError& error);

  void AddOnRouteEvent(const std::string& route, BytesCallback callback);
  void RemoveOnRouteEvent(const std::string& route);
  // Every callback of the route in subscription order; false when it has none.
  bool InvokeOnEvent(const std::string& route, const std::string& body);

  void ClearCallbacks();
  std::size_t PendingRequests() const { return successes_.size(); }

 private:
  std::map<std::uint32_t, BytesCallback> successes_;
  std::map<std::uint32_t, ErrorCallback> failures_;
  std::map<std::string, std::vector<BytesCallback>> routes_;
};

}  // namespace cv
