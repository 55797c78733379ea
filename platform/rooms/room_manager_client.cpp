/*
 * Talks to a room manager over HTTP on behalf of a match server. Each client owns a thread that
 * sends queued reports in order, polls for termination and adds its own pings, while registration
 * runs on the caller's thread. Reports made before registration wait in the queue until a room
 * name is set. The queue, counters and room name are shared under the client's mutex, which is let
 * go during requests and the terminating callback. Clients are never freed, so a handle stays
 * usable after its client has stopped.
 */
#include "platform/rooms/room_manager_client.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/process_signals.h"
#include "platform/net/http_client.h"

namespace cv::rooms {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kTerminatedFlush = 1000ms;
constexpr auto kStopWait = 500ms;

std::atomic<DebugLogCallback> g_debug{nullptr};
std::atomic<TerminatingCallback> g_onTerminating{nullptr};
std::atomic<bool> g_terminatingRaised{false};

void Debug(const std::string& line) {
  if (auto cb = g_debug.load()) cb(line.c_str());
}

// Once per flag: once per client, or once per process without a client.
void RaiseTerminating(std::atomic<bool>& raised) {
  auto cb = g_onTerminating.load();
  // The callback is checked first, so a request that comes before one is set does not use up the
  // flag. The exchange lets just one caller through.
  if (!cb || raised.exchange(true)) return;
  cb();
}

// Escapes each byte outside the unreserved URL characters, so an id stays one path segment: "room
// 7" becomes "room%207", the space 0x20 giving digits 2 and 0. The unsigned type keeps isalnum
// defined and the hex index within 0..15 for UTF-8 bytes.
std::string PercentEncode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string HostName() {
  // Zero-filled and one byte longer than the size passed, so the name ends in a null even when cut
  // short.
  char name[256] = {};
  if (gethostname(name, sizeof(name) - 1) != 0) return "room";
  return name;
}

// True when an answer's body is a JSON object with "terminate": true.
bool AsksToTerminate(const std::string& body) {
  // Parsing without exceptions turns malformed text into a value that is not an object, so it
  // reads as no request.
  auto json = nlohmann::json::parse(body, nullptr, false);
  if (!json.is_object()) return false;
  auto it = json.find("terminate");
  return it != json.end() && it->is_boolean() && it->get<bool>();
}

// One room's connection to the manager: callers queue work and the client's own thread sends it.
class RoomClient {
 public:
  RoomClient(std::string apiUrl, int pingIntervalSec) : api_(std::move(apiUrl)), pingInterval_(pingIntervalSec) {
    while (!api_.empty() && api_.back() == '/') api_.pop_back();
    // Started last, once the URL is trimmed, because the thread reads the members at once. It
    // sends nothing until Initialize sets the room.
    thread_ = std::thread([this] { Run(); });
  }

  // Registers the room and blocks until the answer or the timeout. The mutex is not held during
  // the request, so other threads can go on queueing reports.
  bool Initialize(const std::string& scheduler, const std::string& id) {
    nlohmann::json body = {{"scheduler", scheduler}, {"id", id}};
    HttpRequest request;
    request.method = "POST";
    request.url = api_ + "/rooms";
    request.headers = {{"Content-Type", "application/json"}};
    request.body = body.dump();
    request.timeout = 3000ms;
    request.connectTimeout = 2000ms;
    HttpResponse response = HttpClient::SendBlocking(request);
    std::string room;
    bool ok = response.IsSuccess();
    if (ok) {
      auto json = nlohmann::json::parse(response.body, nullptr, false);
      if (json.is_object() && json.contains("id") && json["id"].is_string()) room = json["id"].get<std::string>();
      if (AsksToTerminate(response.body)) RequestTermination();
    } else {
      Debug("room manager: register failed: " + Describe(response));
    }
    // Reports still go out after a failed start, under the best id known.
    if (room.empty()) room = !id.empty() ? id : HostName();
    {
      std::lock_guard lock(mutex_);
      room_ = room;
    }
    wake_.notify_all();
    return ok;
  }

  bool Report(const std::string& status) {
    return Enqueue({"PUT", "/status", nlohmann::json{{"status", status}}.dump()});
  }
  bool Ping(const std::string& metadata) {
    {
      // Kept as well as queued, so the pings the thread adds by itself repeat the latest metadata.
      std::lock_guard lock(mutex_);
      metadata_ = metadata;
    }
    return Enqueue({"PUT", "/ping", metadata});
  }

  // Waits (bounded) until everything queued so far has been sent.
  bool Flush(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // Fixed at the count on entry: with 5 queued and 3 sent it waits for 2 more, and reports added
    // later do not extend the wait. Without a room nothing can be sent, so the wait ends at once.
    std::uint64_t target = queued_;
    return drained_.wait_for(lock, timeout, [&] { return sent_ >= target || room_.empty(); }) && sent_ >= target;
  }

  void SetWatchInterval(std::chrono::milliseconds interval) {
    std::lock_guard lock(mutex_);
    // Zero and negative intervals become 10 ms, which keeps the loop from polling without pause. A
    // poll already scheduled keeps its time.
    watchInterval_ = std::max(interval, std::chrono::milliseconds(10));
    wake_.notify_all();
  }

  void RequestTermination() {
    terminateRequested_ = true;
    wake_.notify_all();
  }

  // Ends the client's thread; later reports are refused. A thread stuck in a
  // request to a manager that does not answer is left to end on its own
  // (the client is never freed) rather than holding the process up.
  void Stop(std::chrono::milliseconds wait) {
    {
      std::lock_guard lock(mutex_);
      if (stopped_) return;
      // The loop checks this before the queue, so reports still queued are dropped; Flush must
      // come first if they matter.
      stopped_ = true;
    }
    wake_.notify_all();
    if (!thread_.joinable()) return;
    std::unique_lock lock(mutex_);
    // Waits on a flag because join has no timeout. The lock is released before joining, as the
    // thread may still be letting go of the mutex.
    if (exited_.wait_for(lock, wait, [&] { return runEnded_; })) {
      lock.unlock();
      thread_.join();
    } else {
      thread_.detach();
    }
  }

 private:
  struct Call {
    std::string method;
    std::string path;  // under /rooms/{ROOM}
    std::string body;
  };

  bool Enqueue(Call call) {
    {
      std::lock_guard lock(mutex_);
      // Checked under the same lock that Stop sets it with, so no report is accepted after the
      // client has stopped.
      if (stopped_) return false;
      queue_.push_back(std::move(call));
      ++queued_;
    }
    wake_.notify_all();
    return true;
  }

  static std::string Describe(const HttpResponse& response) {
    return response.error.empty() ? "HTTP " + std::to_string(response.status) : response.error;
  }

  // Called without the mutex, since the request can block for seconds. Failures are logged and not
  // retried.
  HttpResponse Send(const std::string& room, const Call& call) {
    HttpRequest request;
    request.method = call.method;
    request.url = api_ + "/rooms/" + PercentEncode(room) + call.path;
    if (call.method != "GET") request.headers = {{"Content-Type", "application/json"}};
    request.body = call.body;
    request.timeout = 3000ms;
    request.connectTimeout = 1000ms;
    HttpResponse response = HttpClient::SendBlocking(request);
    if (!response.IsSuccess()) {
      Debug("room manager: " + call.method + " " + call.path + " failed: " + Describe(response));
    } else if (AsksToTerminate(response.body)) {
      // No wake-up is needed: this runs on the client's thread, which looks at the flag on its
      // next turn.
      terminateRequested_ = true;
    }
    return response;
  }

  void Run() {
    RunLoop();
    // RunLoop has released its own lock by now, so the end can be marked under the mutex and Stop
    // cannot miss the signal.
    std::lock_guard lock(mutex_);
    runEnded_ = true;
    exited_.notify_all();
  }

  // Does one thing per turn and starts over, in order of urgency: stop, termination, queued
  // reports, poll, ping, sleep. Termination is handled before the room is looked at, so it also
  // works before registration.
  void RunLoop() {
    auto nextWatch = Clock::now();
    auto nextPing = Clock::now() + std::chrono::seconds(pingInterval_);
    std::unique_lock lock(mutex_);
    for (;;) {
      if (stopped_) return;
      if (terminateRequested_) {
        lock.unlock();
        // Unlocked so that the callback can queue reports; they go out only after it returns.
        RaiseTerminating(terminatingRaised_);
        lock.lock();
        terminateRequested_ = false;
      }
      if (!room_.empty() && !queue_.empty()) {
        Call call = std::move(queue_.front());
        queue_.pop_front();
        std::string room = room_;
        lock.unlock();
        Send(room, call);
        lock.lock();
        // Counted after the request ends, so Flush does not return with one still under way. A
        // failed request counts too.
        ++sent_;
        drained_.notify_all();
        continue;
      }
      auto now = Clock::now();
      if (!room_.empty() && now >= nextWatch) {
        std::string room = room_;
        lock.unlock();
        Send(room, {"GET", "/termination", ""});
        lock.lock();
        // Measured from the end of the request, so slow answers do not make polls pile up.
        nextWatch = Clock::now() + watchInterval_;
        continue;
      }
      if (!room_.empty() && pingInterval_ > 0 && now >= nextPing) {
        // Goes through the queue like a caller's ping, so it keeps its place and is counted for
        // Flush.
        queue_.push_back({"PUT", "/ping", metadata_});
        ++queued_;
        nextPing = now + std::chrono::seconds(pingInterval_);
        continue;
      }
      auto until = nextWatch;
      if (pingInterval_ > 0) until = std::min(until, nextPing);
      // Without a room the poll time is already past and would make this loop spin, so it sleeps
      // up to a second instead.
      if (room_.empty()) until = now + 1s;
      wake_.wait_until(lock, until, [&] {
        return stopped_ || terminateRequested_.load() || (!room_.empty() && !queue_.empty());
      });
    }
  }

  std::string api_;
  int pingInterval_;
  // Guards the queue, counters, room, metadata, watch interval and the stopped and ended flags.
  // The URL and ping interval are fixed after construction.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable drained_;
  std::condition_variable exited_;
  bool runEnded_ = false;
  std::deque<Call> queue_;
  std::uint64_t queued_ = 0;
  // Never above queued_; the difference is what still waits or is being sent.
  std::uint64_t sent_ = 0;
  std::string room_;  // empty until initialised
  std::string metadata_ = "{}";
  std::chrono::milliseconds watchInterval_{1000};
  std::atomic<bool> terminateRequested_{false};
  std::atomic<bool> terminatingRaised_{false};
  bool stopped_ = false;
  std::thread thread_;
};

struct Clients {
  std::mutex mutex;
  std::vector<RoomClient*> all;  // never freed: a handle lives until the process exits

  static Clients& Get() {
    static Clients* clients = new Clients;
    return *clients;
  }

  // The clients' threads use the shared HTTP client: they stop before it is
  // destroyed at exit (it is made first, so this runs earlier).
  static void StopAll() {
    Clients& c = Get();
    std::vector<RoomClient*> all;
    {
      std::lock_guard lock(c.mutex);
      // Copied so that the list is not locked during the waits, up to 500 ms for each client.
      all = c.all;
    }
    for (RoomClient* client : all) client->Stop(kStopWait);
  }
};

void OnSigterm(int) {
  Clients& c = Clients::Get();
  std::vector<RoomClient*> all;
  {
    std::lock_guard lock(c.mutex);
    all = c.all;
  }
  // With no client there is no thread to hand the request to, so the callback runs right here
  // under the process-wide flag.
  if (all.empty()) {
    RaiseTerminating(g_terminatingRaised);
    return;
  }
  for (RoomClient* client : all) client->RequestTermination();
}

RoomClient* FromHandle(RoomClientHandle handle) { return static_cast<RoomClient*>(handle); }

}  // namespace

// The callback can run on a client's thread as well as on a caller's; null turns the lines off.
void set_debug(DebugLogCallback callback) { g_debug = callback; }

void set_on_terminating(TerminatingCallback callback) {
  static std::once_flag watching;
  // Stored before the signal is watched, so a SIGTERM right after finds it.
  g_onTerminating = callback;
  std::call_once(watching, [] { ProcessSignals::Watch(SIGTERM, OnSigterm); });
}

RoomClientHandle internal_create_client_with_ping_interval(const char* apiUrl, int pingInterval) {
  if (!apiUrl || !*apiUrl) return nullptr;
  static std::once_flag atExit;
  std::call_once(atExit, [] {
    HttpClient::Shared();
    std::atexit(Clients::StopAll);
  });
  // A negative interval counts as 0, which means no automatic pings.
  auto* client = new RoomClient(apiUrl, pingInterval < 0 ? 0 : pingInterval);
  Clients& c = Clients::Get();
  std::lock_guard lock(c.mutex);
  c.all.push_back(client);
  return client;
}

bool internal_initialize(RoomClientHandle handle) {
  return handle && FromHandle(handle)->Initialize("", "");
}

bool internal_initialize_with_scheduler_and_id(RoomClientHandle handle, const char* scheduler, const char* id) {
  return handle && FromHandle(handle)->Initialize(scheduler ? scheduler : "", id ? id : "");
}

bool internal_ping_with_metadata(RoomClientHandle handle, const char* metadata) {
  return handle && FromHandle(handle)->Ping(metadata ? metadata : "{}");
}

bool internal_room_ready(RoomClientHandle handle) { return handle && FromHandle(handle)->Report("ready"); }
bool internal_room_occupied(RoomClientHandle handle) { return handle && FromHandle(handle)->Report("occupied"); }
bool internal_room_terminating(RoomClientHandle handle) {
  return handle && FromHandle(handle)->Report("terminating");
}
// Queues the last report, waits for the queue to drain, then stops the client even if that timed
// out. A second call returns false, because a stopped client refuses reports.
bool internal_room_terminated(RoomClientHandle handle) {
  if (!handle) return false;
  RoomClient* client = FromHandle(handle);
  // Bounded so that the process ends within about 1.5 s of this call even
  // when the manager never answers.
  bool sent = client->Report("terminated") && client->Flush(kTerminatedFlush);
  // The room is gone: nothing more is reported or watched.
  client->Stop(kStopWait);
  return sent;
}

void internal_set_watch_interval_ms(RoomClientHandle handle, int milliseconds) {
  if (handle) FromHandle(handle)->SetWatchInterval(std::chrono::milliseconds(milliseconds));
}

}  // namespace cv::rooms
