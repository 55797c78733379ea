/*
 * Forwards room status and periodic pings to the rooms library through one process-wide handle.
 * Initialize creates the handle, stores the metadata and starts a detached ping thread; Ping and
 * UpdateStatus do nothing but log an error until it has finished. The two ping settings and the
 * initialized flag are atomics because that thread reads them alongside the callers.
 */
#include "match/server/kestrom_client.h"

#include <chrono>
#include <thread>

#include "platform/core/console.h"

namespace cv {

void KestromClient::Initialize(const std::string& apiUrl, const std::string& scheduler, const std::string& id,
                               bool autoPing, float pingInterval, OnTerminating onTerminatingFunction,
                               const std::string& metadata) {
  if (initialized_) return;
  rooms::set_debug(debugLog_);
  if (onTerminatingFunction) rooms::set_on_terminating(onTerminatingFunction);
  handle_ = rooms::internal_create_client_with_ping_interval(apiUrl.c_str(), 0);
  bool ok = !scheduler.empty() && !id.empty()
                ? rooms::internal_initialize_with_scheduler_and_id(handle_, scheduler.c_str(), id.c_str())
                : rooms::internal_initialize(handle_);
  if (ok) {
    Console::Log("Kestrom client initialized successfully");
  } else {
    Console::LogError("Kestrom client failed to initialize 😿 : " + apiUrl);
  }
  metadata_ = metadata;
  AutoPingEnable = autoPing;
  PingInterval = pingInterval;
  // The thread reads the enable flag and the interval, so both are set before it starts. Once it
  // has seen the flag false it ends, and setting the flag later does not bring it back.
  std::thread(AutoPingLoop).detach();
  initialized_ = true;
}

void KestromClient::AutoPingLoop() {
  while (AutoPingEnable) {
    // Whole seconds only: an interval of 2.5 sleeps 2 s. A changed interval counts from the next
    // turn.
    std::this_thread::sleep_for(std::chrono::seconds(static_cast<long>(PingInterval.load())));
    // The flag may have been cleared during the sleep; this check spares a last ping.
    if (!AutoPingEnable) break;
    Ping();
  }
}

bool KestromClient::IsInitialized() {
  if (!initialized_) {
    Console::LogError("Kestrom: calling methods before initialization!");
    return false;
  }
  return true;
}

void KestromClient::Ping() {
  if (!IsInitialized()) return;
  rooms::internal_ping_with_metadata(handle_, metadata_.c_str());
}

void KestromClient::UpdateStatus(Status status) {
  if (!IsInitialized()) return;
  switch (status) {
    case Status::Ready: rooms::internal_room_ready(handle_); break;
    case Status::Occupied: rooms::internal_room_occupied(handle_); break;
    case Status::Terminating: rooms::internal_room_terminating(handle_); break;
    case Status::Terminated: rooms::internal_room_terminated(handle_); break;
  }
}

void KestromClient::ResetForTesting() {
  AutoPingEnable = true;
  initialized_ = false;
  handle_ = nullptr;
  metadata_ = "{}";
  PingInterval = 30.0f;
}

}  // namespace cv
