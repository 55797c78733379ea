#pragma once
// The calls from the framework client into the framework library
// (platform/backend), one library client per handle. The library's callbacks
// are turned into listener calls on the queue dispatcher (the main thread).
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/model/metagame_client.h"
#include "metagame/client/main_queue_dispatcher.h"
#include "metagame/client/velmora_types.h"

namespace cv {

class FrameworkClient;

class IVelmoraListener {
 public:
  virtual ~IVelmoraListener() = default;
  virtual void OnRequestResponse(std::uint32_t rid, const std::string& body) = 0;
  virtual void OnRequestError(std::uint32_t rid, const VelmoraError& error) = 0;
  virtual void OnNetworkEvent(VelmoraNetWorkState state, const std::optional<NetworkError>& error) = 0;
  virtual void OnUserDefinedPush(const std::string& route, const std::string& body) = 0;
};

using VelmoraHandle = std::uint64_t;  // 0: no client

class IVelmoraBinding {
 public:
  virtual ~IVelmoraBinding() = default;
  virtual void SetQueueDispatcher(IQueueDispatcher* dispatcher) = 0;
  // The listener is held weakly: a listener that is gone hears nothing more.
  virtual VelmoraHandle CreateClient(bool enableTls, bool enablePolling, bool enableReconnect, int connTimeout,
                                     std::weak_ptr<IVelmoraListener> listener) = 0;
  virtual int Connect(VelmoraHandle handle, const std::string& host, int port, const std::string& handshakeOpts) = 0;
  virtual void Disconnect(VelmoraHandle handle) = 0;
  virtual void SetCertificateName(const std::string& name) = 0;
  // The CA file TLS verifies the server against; empty: the system store.
  virtual void SetCaFile(const std::string& path) = 0;
  virtual int Request(VelmoraHandle handle, const std::string& route, std::string bytes, std::uint32_t reqtId,
                      int timeout) = 0;
  virtual VelmoraClientState State(VelmoraHandle handle) = 0;
  virtual void Dispose(VelmoraHandle handle) = 0;
  virtual SerializationFormat ClientSerializer(VelmoraHandle handle) = 0;
};

class VelmoraBinding final : public IVelmoraBinding {
 public:
  VelmoraBinding();
  ~VelmoraBinding() override;

  void SetQueueDispatcher(IQueueDispatcher* dispatcher) override { dispatcher_ = dispatcher; }
  VelmoraHandle CreateClient(bool enableTls, bool enablePolling, bool enableReconnect, int connTimeout,
                             std::weak_ptr<IVelmoraListener> listener) override;
  int Connect(VelmoraHandle handle, const std::string& host, int port, const std::string& handshakeOpts) override;
  void Disconnect(VelmoraHandle handle) override;
  void SetCertificateName(const std::string& name) override;
  void SetCaFile(const std::string& path) override { caFile_ = path; }
  // The library's time-out of a request sent with -1, for clients made afterwards.
  void SetDefaultRequestTimeout(std::chrono::milliseconds timeout) { requestTimeout_ = timeout; }
  int Request(VelmoraHandle handle, const std::string& route, std::string bytes, std::uint32_t reqtId,
              int timeout) override;
  VelmoraClientState State(VelmoraHandle handle) override;
  void Dispose(VelmoraHandle handle) override;
  SerializationFormat ClientSerializer(VelmoraHandle handle) override;

  // The error of a failed request: for a server error (-12) the payload
  // decoded in the client's format; else the library's text for the code.
  static VelmoraError BuildError(int code, const std::string& payload, SerializationFormat format);
  // The state raised for a library event, with the two texts as the error where the event has one.
  static std::optional<std::pair<VelmoraNetWorkState, std::optional<NetworkError>>> TranslateEvent(
      int event, const std::string& error, const std::string& description);

 private:
  struct Entry;
  Entry& Get(VelmoraHandle handle);

  IQueueDispatcher* dispatcher_ = nullptr;
  std::string certificateName_;
  std::string caFile_;
  std::chrono::milliseconds requestTimeout_{10000};
  VelmoraHandle next_ = 0;
  std::map<VelmoraHandle, std::shared_ptr<Entry>> clients_;
};

}  // namespace cv
