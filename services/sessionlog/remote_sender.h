#pragma once
// The session logger's sink for the logger service. Each record becomes a
// JSON payload PUT to one of three routes, one request at a time, in the
// order queued, on the sender's worker thread:
//
//   SendNewSession  -> PUT {base}/session/new
//   SendEndSession  -> PUT {base}/session/end
//   SendLog         -> PUT {base}/log/new
//
// A failed request keeps its record (not the payload, so a retry carries the
// same id and the service can spot the repeat); every success queues the
// kept records again, logs first, then session starts, then ends, each
// oldest first. Nothing is retried on a timer. Each kind keeps at most 1000
// records; past that the oldest go, and how many went is logged once when
// the records are next rolled out (or the sender is destroyed).
//
// Callers only build a payload and queue it: they never wait for the network.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services/sessionlog/payloads.h"
#include "services/sessionlog/records.h"

namespace cv::drovlogger {

class IRestClient {
 public:
  virtual ~IRestClient() = default;
  // Throws on any failure: no connection, an error status, a time-out.
  virtual void Put(const std::string& path, const std::string& serializedData) = 0;
};

// PUT over HTTP(S), waiting for the answer; no headers of its own. Only
// HTTPS leaves the machine: a plain-HTTP base URL is taken only for a
// loopback host, any other is refused (logged once, and every Put throws).
class RestClient final : public IRestClient {
 public:
  static constexpr const char* ConcatenationFormat = "{0}/{1}";
  static constexpr const char* PutCommand = "PUT";

  explicit RestClient(std::string baseUrl, std::string caFile = {});
  void Put(const std::string& path, const std::string& serializedData) override;
  bool Refused() const { return refused_; }

  // HTTPS, or HTTP to localhost, 127.0.0.0/8 or [::1].
  static bool IsAllowedBaseUrl(const std::string& url);

 private:
  std::string baseUrl_;
  std::string caFile_;
  bool refused_ = false;
};

class IServerHandler {
 public:
  virtual ~IServerHandler() = default;
  virtual void SendNewSession(const InitializeSessionPayload& payload, std::function<void()> success,
                              std::function<void()> fail) = 0;
  virtual void SendEndSession(const EndSessionPayload& payload, std::function<void()> success,
                              std::function<void()> fail) = 0;
  virtual void SendLog(const DevLogPayload& payload, std::function<void()> success, std::function<void()> fail) = 0;
};

class ServerHandler final : public IServerHandler {
 public:
  static constexpr const char* InitializeSessionRoute = "session/new";
  static constexpr const char* EndSessionRoute = "session/end";
  static constexpr const char* NewLogRoute = "log/new";

  ServerHandler(std::shared_ptr<IRestClient> restClient, std::shared_ptr<IDevLogPayloadSerializer> serializer);
  // Serialising is not guarded; a failing PUT, or a success continuation
  // that throws, calls `fail`.
  void SendNewSession(const InitializeSessionPayload& payload, std::function<void()> success,
                      std::function<void()> fail) override;
  void SendEndSession(const EndSessionPayload& payload, std::function<void()> success,
                      std::function<void()> fail) override;
  void SendLog(const DevLogPayload& payload, std::function<void()> success, std::function<void()> fail) override;

 private:
  void Send(const char* route, const std::string& text, const std::function<void()>& success,
            const std::function<void()>& fail);
  std::shared_ptr<IRestClient> restClient;
  std::shared_ptr<IDevLogPayloadSerializer> devLogPayloadSerializer;
};

// One worker running queued actions in order. Destroying it lets the action
// running finish, abandons the rest and joins the worker.
class ThreadExecutionQueue {
 public:
  ThreadExecutionQueue();
  ~ThreadExecutionQueue();
  ThreadExecutionQueue(const ThreadExecutionQueue&) = delete;
  ThreadExecutionQueue& operator=(const ThreadExecutionQueue&) = delete;

  void AddAction(std::function<void()> action);
  void Stop();

 private:
  void ProcessQueue();

  std::mutex lockObject;
  std::condition_variable wake_;
  std::deque<std::function<void()>> actions;
  bool stopping_ = false;
  std::thread thread;
};

// The records of one kind that wait for the service.
template <typename TLog>
class PendingLogCache {
 public:
  static constexpr std::size_t DefaultCapacity = 1000;

  PendingLogCache(std::function<void(const TLog&)> logUnqueued, std::string kind,
                  std::size_t capacity = DefaultCapacity)
      : logUnqueued_(std::move(logUnqueued)), kind_(std::move(kind)), capacity_(capacity) {}
  ~PendingLogCache() { ReportDropped(); }

  void Cache(TLog record) {
    std::lock_guard lock(lockQueue);
    queue.push_back(std::move(record));
    while (queue.size() > capacity_) {
      queue.pop_front();
      ++dropped_;
    }
  }
  // Hands every kept record, oldest first, to the re-send action; records
  // kept meanwhile wait for the next roll-out.
  void RolloutCache() {
    std::deque<TLog> taken;
    {
      std::lock_guard lock(lockQueue);
      taken.swap(queue);
    }
    ReportDropped();
    for (const TLog& record : taken) logUnqueued_(record);
  }
  std::size_t Count() {
    std::lock_guard lock(lockQueue);
    return queue.size();
  }

 private:
  void ReportDropped();

  std::function<void(const TLog&)> logUnqueued_;
  std::string kind_;
  std::size_t capacity_;
  std::mutex lockQueue;
  std::deque<TLog> queue;
  std::size_t dropped_ = 0;
};

// Logs how many records of `kind` a full cache dropped.
void ReportDroppedRecords(const std::string& kind, std::size_t dropped, std::size_t capacity);

template <typename TLog>
void PendingLogCache<TLog>::ReportDropped() {
  std::size_t dropped = 0;
  {
    std::lock_guard lock(lockQueue);
    std::swap(dropped, dropped_);
  }
  if (dropped > 0) ReportDroppedRecords(kind_, dropped, capacity_);
}

class RemoteSender {
 public:
  explicit RemoteSender(std::shared_ptr<IServerHandler> serverHandler);
  // Stops the worker after the request in flight and joins it; what is
  // still queued or kept is dropped.
  ~RemoteSender();
  RemoteSender(const RemoteSender&) = delete;
  RemoteSender& operator=(const RemoteSender&) = delete;

  // Shaped as a Log handler, for a host to subscribe to a logger.
  void SendLog(const DevLog& devLog);
  void SendNewSession(const InitializeSessionLog& record);
  void SendEndSession(const EndSessionLog& record);

  // Records kept for a retry (tests, diagnostics).
  std::size_t PendingLogs() { return devLogCache.Count(); }
  std::size_t PendingNewSessions() { return newSessionCache.Count(); }
  std::size_t PendingEndSessions() { return endSessionCache.Count(); }

 private:
  void RetryPendingRequests();

  std::shared_ptr<IServerHandler> serverHandler;
  PendingLogCache<DevLog> devLogCache;
  PendingLogCache<InitializeSessionLog> newSessionCache;
  PendingLogCache<EndSessionLog> endSessionCache;
  // Last, so it stops before the caches its actions reach are gone.
  ThreadExecutionQueue threadExecutionQueue;
};

}  // namespace cv::drovlogger
