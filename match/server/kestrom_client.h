#pragma once
// The thin static binding to the room-manager client library
// (platform/rooms). Initialised once per process and never torn down.
#include <atomic>
#include <string>

#include "platform/rooms/room_manager_client.h"

namespace cv {

class KestromClient {
 public:
  enum class Status : int { Ready = 0, Occupied = 1, Terminating = 2, Terminated = 3 };
  using DebugLog = void (*)(const char* log);
  using OnTerminating = void (*)();

  // Nothing when already initialised. A failed start of the library is only
  // logged: the client still counts as initialised and keeps reporting.
  static void Initialize(const std::string& apiUrl, const std::string& scheduler, const std::string& id,
                         bool autoPing, float pingInterval, OnTerminating onTerminatingFunction,
                         const std::string& metadata);
  // Logs "Kestrom: calling methods before initialization!" when not initialised.
  static bool IsInitialized();
  static void Ping();
  static void UpdateStatus(Status status);

  static inline std::atomic<bool> AutoPingEnable{true};
  static inline std::atomic<float> PingInterval{30.0f};

  // Back to the state before Initialize (tests: one process runs many).
  static void ResetForTesting();
  static rooms::RoomClientHandle Handle() { return handle_; }

 private:
  static void DiscardDebugLog(const char*) {}
  static void AutoPingLoop();

  static inline DebugLog debugLog_ = &DiscardDebugLog;
  static inline rooms::RoomClientHandle handle_ = nullptr;
  static inline std::atomic<bool> initialized_{false};
  static inline std::string metadata_ = "{}";
};

}  // namespace cv
