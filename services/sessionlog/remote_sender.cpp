/*
 * Delivers session log records to the logger service over HTTP without blocking the thread that
 * logs. RemoteSender converts a record to a payload and queues an action; the queue's own thread
 * runs it, and ServerHandler serializes the payload and has RestClient put it. A failure goes to
 * the cache for that kind of record, and a success prompts all three caches to roll out what they
 * hold. Stopping the queue discards what has not started, so the last records may never be sent.
 */
#include "services/sessionlog/remote_sender.h"

#include <stdexcept>

#include "shell/log/logger.h"
#include "platform/net/http_client.h"
#include "platform/text/format.h"

namespace cv::drovlogger {

namespace {

std::string AsciiLower(std::string text) {
  // Changes ASCII letters only, so the result does not depend on the locale.
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

// The host part of "scheme://[user@]host[:port][/...]", brackets kept for IPv6.
std::string HostOf(const std::string& url) {
  const std::size_t scheme = url.find("://");
  std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  // The authority ends at the first slash, question mark or hash, so an @ further on in the path
  // or query cannot be taken for the user separator.
  const std::size_t end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (const std::size_t at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
  // An IPv6 host has colons of its own, so it ends at the bracket: [::1]:80 gives [::1].
  if (!authority.empty() && authority[0] == '[') {
    const std::size_t close = authority.find(']');
    return close == std::string::npos ? authority : authority.substr(0, close + 1);
  }
  return authority.substr(0, authority.find(':'));
}

bool IsLoopbackHost(const std::string& host) {
  // The comparison is exact, so the caller passes a host already in lower case.
  if (host == "localhost" || host == "[::1]") return true;
  // 127.0.0.0/8, written as four decimal parts of 0 to 255.
  if (host.rfind("127.", 0) != 0) return false;
  int parts = 0;
  std::size_t begin = 0;
  while (begin <= host.size()) {
    std::size_t end = host.find('.', begin);
    if (end == std::string::npos) end = host.size();
    const std::string part = host.substr(begin, end - begin);
    // The emptiness, length and digit checks come first so that stoi gets one to three digits and
    // cannot throw.
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(part) > 255)
      return false;
    ++parts;
    begin = end + 1;
  }
  return parts == 4;
}

}  // namespace

bool RestClient::IsAllowedBaseUrl(const std::string& url) {
  // The lower-case copy serves the comparison only; requests use the base URL as it was given.
  const std::string lower = AsciiLower(url);
  if (lower.rfind("https://", 0) == 0) return true;
  if (lower.rfind("http://", 0) != 0) return false;
  return IsLoopbackHost(HostOf(lower));
}

RestClient::RestClient(std::string baseUrl, std::string caFile)
    : baseUrl_(std::move(baseUrl)), caFile_(std::move(caFile)) {
  if (!IsAllowedBaseUrl(baseUrl_)) {
    // Construction still succeeds. The refusal is logged once here, and each later Put throws
    // before building a request.
    refused_ = true;
    // The host only: a URL may carry credentials.
    Logger::Error("[RestClient] Refusing the logger service on {0}: only HTTPS leaves this machine",
                  QuotedForLog(HostOf(baseUrl_), 128));
  }
}

// Blocks the calling thread until the exchange ends. A refused address, an exchange that did not
// complete and an unsuccessful status all throw, which ServerHandler turns into its fail callback.
void RestClient::Put(const std::string& path, const std::string& serializedData) {
  if (refused_) throw std::runtime_error("logger service address refused");
  HttpRequest request;
  request.method = PutCommand;
  request.url = Format(ConcatenationFormat, baseUrl_, path);
  request.body = serializedData;
  request.caFile = caFile_;
  request.timeout = std::chrono::seconds(15);
  request.connectTimeout = std::chrono::seconds(5);
  const HttpResponse response = HttpClient::SendBlocking(request);
  // Checked before the status, because an exchange that did not complete has an error text to
  // report instead.
  if (!response.Completed()) throw std::runtime_error("PUT " + path + ": " + response.error);
  if (!response.IsSuccess()) throw std::runtime_error("PUT " + path + ": status " + std::to_string(response.status));
}

ServerHandler::ServerHandler(std::shared_ptr<IRestClient> restClient, std::shared_ptr<IDevLogPayloadSerializer> serializer)
    : restClient(std::move(restClient)), devLogPayloadSerializer(std::move(serializer)) {}

void ServerHandler::SendNewSession(const InitializeSessionPayload& payload, std::function<void()> success,
                                   std::function<void()> fail) {
  Send(InitializeSessionRoute, devLogPayloadSerializer->Serialize(payload), success, fail);
}

void ServerHandler::SendEndSession(const EndSessionPayload& payload, std::function<void()> success,
                                   std::function<void()> fail) {
  Send(EndSessionRoute, devLogPayloadSerializer->Serialize(payload), success, fail);
}

void ServerHandler::SendLog(const DevLogPayload& payload, std::function<void()> success, std::function<void()> fail) {
  Send(NewLogRoute, devLogPayloadSerializer->Serialize(payload), success, fail);
}

// Both callbacks run on the calling thread before this returns, and either may be empty.
// Exceptions stop here, so a failed request does not end the queue's thread.
void ServerHandler::Send(const char* route, const std::string& text, const std::function<void()>& success,
                         const std::function<void()>& fail) {
  try {
    restClient->Put(route, text);
    if (success) success();
  } catch (...) {
    if (fail) fail();
  }
}

ThreadExecutionQueue::ThreadExecutionQueue() : thread([this] { ProcessQueue(); }) {}

ThreadExecutionQueue::~ThreadExecutionQueue() { Stop(); }

void ThreadExecutionQueue::AddAction(std::function<void()> action) {
  {
    std::lock_guard lock(lockObject);
    // After Stop a new action is dropped without notice.
    if (stopping_) return;
    actions.push_back(std::move(action));
  }
  wake_.notify_one();
}

void ThreadExecutionQueue::Stop() {
  {
    std::lock_guard lock(lockObject);
    // Set under the lock so that the worker cannot miss it between testing its condition and going
    // to sleep.
    stopping_ = true;
    actions.clear();
  }
  wake_.notify_one();
  // An action may itself cause the stop, and a thread cannot join itself. A second call finds the
  // thread no longer joinable and does nothing.
  if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
}

void ThreadExecutionQueue::ProcessQueue() {
  for (;;) {
    std::function<void()> action;
    {
      std::unique_lock lock(lockObject);
      if (stopping_) return;
      if (actions.empty()) {
        // Idle: look again within a second, or as soon as something arrives.
        wake_.wait_for(lock, std::chrono::milliseconds(1000),
                       [this] { return stopping_ || !actions.empty(); });
        // Goes back to the top so that stopping_ and the queue are tested afresh after a timeout
        // or a wake-up.
        continue;
      }
      // Taken out under the lock, from the front, so actions run one at a time in the order they
      // were added.
      action = std::move(actions.front());
      actions.pop_front();
    }
    // Outside the lock: an action may queue more.
    action();
  }
}

void ReportDroppedRecords(const std::string& kind, std::size_t dropped, std::size_t capacity) {
  Logger::Error("[RemoteSender] {0} {1} records dropped while the logger service was unreachable (at most {2} kept)",
                static_cast<std::uint64_t>(dropped), kind, static_cast<std::uint64_t>(capacity));
}

// Each cache gets the Send method for its own kind of record, so a record it hands back is queued
// again like a new one.
RemoteSender::RemoteSender(std::shared_ptr<IServerHandler> serverHandler)
    : serverHandler(std::move(serverHandler)),
      devLogCache([this](const DevLog& record) { SendLog(record); }, "log"),
      newSessionCache([this](const InitializeSessionLog& record) { SendNewSession(record); }, "session start"),
      endSessionCache([this](const EndSessionLog& record) { SendEndSession(record); }, "session end") {}

// Queued actions hold this and use the handler and the caches, so the worker must have ended
// before the members are destroyed.
RemoteSender::~RemoteSender() { threadExecutionQueue.Stop(); }

void RemoteSender::SendLog(const DevLog& devLog) {
  DevLogPayload payload = DevLogPayload::From(devLog);
  // The payload is built on the caller's thread. The action carries the record as well, because on
  // failure the cache keeps the record, not the payload.
  threadExecutionQueue.AddAction([this, devLog, payload = std::move(payload)] {
    serverHandler->SendLog(payload, [this] { RetryPendingRequests(); }, [this, devLog] { devLogCache.Cache(devLog); });
  });
}

void RemoteSender::SendNewSession(const InitializeSessionLog& record) {
  InitializeSessionPayload payload = InitializeSessionPayload::From(record);
  threadExecutionQueue.AddAction([this, record, payload = std::move(payload)] {
    serverHandler->SendNewSession(payload, [this] { RetryPendingRequests(); },
                                  [this, record] { newSessionCache.Cache(record); });
  });
}

void RemoteSender::SendEndSession(const EndSessionLog& record) {
  EndSessionPayload payload = EndSessionPayload::From(record);
  threadExecutionQueue.AddAction([this, record, payload = std::move(payload)] {
    serverHandler->SendEndSession(payload, [this] { RetryPendingRequests(); },
                                  [this, record] { endSessionCache.Cache(record); });
  });
}

// Runs after any successful send, whatever its kind, since one answer shows that the service can
// be reached again.
void RemoteSender::RetryPendingRequests() {
  devLogCache.RolloutCache();
  newSessionCache.RolloutCache();
  endSessionCache.RolloutCache();
}

}  // namespace cv::drovlogger
