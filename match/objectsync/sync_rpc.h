#pragma once
// Remote procedure calls. A call type derives from SyncRPC, is registered
// with SyncManager::RegisterRPC<T>() on every peer, and travels as its index
// in the sorted list of registered types plus its own serialization.
//
// Execute on the caller's side: the call runs here at once (unless
// DoNotExecuteLocally, or a client's LoopbackExecute, which runs when the
// server's relay comes back), then goes to the server, which runs it when it
// should and relays it to the clients its filter reaches.
#include <cstdint>
#include <optional>
#include <string>

#include "match/objectsync/sync_filter.h"
#include "match/schema/scheme.h"

namespace cv {

class SyncRPC {
 public:
  enum Options : std::uint8_t { None = 0, Unreliable = 1, LoopbackExecute = 2, DoNotExecuteLocally = 4 };

  virtual ~SyncRPC() = default;

  // Writes or reads the call's arguments; a caller may replace the filter.
  virtual void OnSerialize(Scheme& scheme, std::uint64_t senderId, std::optional<SyncFilter>& filter) = 0;
  // `delay`: seconds since the call was made.
  virtual void OnExecute(float delay) = 0;
  virtual bool ShouldServerExecute() = 0;
  virtual bool ShouldClientExecute() = 0;
  virtual bool ShouldServerAcceptClientRequests() = 0;

  void Execute(std::uint8_t options = None, std::optional<SyncFilter> filter = std::nullopt);
  bool IsValid() const { return _isValid; }

 protected:
  // A call whose arguments do not hold marks itself invalid: it is dropped.
  void Invalidate() { _isValid = false; }

 private:
  bool _isValid = true;
};

// A line for every peer's debug log.
class RPC_SyncManager_Debug final : public SyncRPC {
 public:
  RPC_SyncManager_Debug() = default;
  explicit RPC_SyncManager_Debug(std::string text) : debug(std::move(text)) {}

  void OnSerialize(Scheme& scheme, std::uint64_t, std::optional<SyncFilter>&) override { scheme.Set(debug); }
  void OnExecute(float delay) override;
  bool ShouldServerExecute() override { return true; }
  bool ShouldClientExecute() override { return true; }
  bool ShouldServerAcceptClientRequests() override { return true; }

  std::string debug;
};

}  // namespace cv
