#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "shell/log/logger.h"
#include "platform/core/console.h"
#include "platform/files/files.h"
#include "platform/files/json.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_http_server.h"
#include "services/sessionlog/remote_sender.h"
#include "services/sessionlog/server_request_cache.h"

namespace cv::drovlogger {
namespace {

using namespace std::chrono_literals;

// Polls until `done` holds; the bound is a failure limit only.
template <typename Predicate>
bool WaitFor(Predicate done, std::chrono::milliseconds limit = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// The logger service: the three PUT routes, each body kept in arrival order.
// A log whose message is `holdMessage` waits at the service until released.
class LoggerService {
 public:
  struct Request {
    std::string route;
    Json body;
  };

  LoggerService() {
    for (const char* route : {"/session/new", "/session/end", "/log/new"})
      server.Routes().Put(route, [this, route](const httplib::Request& req, httplib::Response& res) {
        Json body = Json::parse(req.body, nullptr, false);
        std::unique_lock lock(mutex_);
        requests_.push_back({route, body});
        if (body.is_object() && body.contains("log") && body["log"].value("message", "") == holdMessage) {
          held_ = true;
          changed_.notify_all();
          changed_.wait(lock, [this] { return released_; });
        }
        res.status = 200;
      });
  }
  ~LoggerService() { Release(); }

  std::vector<Request> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::vector<std::string> LogMessages() {
    std::vector<std::string> messages;
    for (const Request& r : Requests())
      if (r.route == "/log/new") messages.push_back(r.body["log"]["message"]);
    return messages;
  }
  bool WaitUntilHeld() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 20s, [this] { return held_; });
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

  testing::TestHttpServer server;
  std::string holdMessage = "\x01 never";

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Request> requests_;
  bool held_ = false;
  bool released_ = false;
};

// Counts the PUTs the sender tries, whether or not they get through.
class CountingRestClient final : public IRestClient {
 public:
  explicit CountingRestClient(std::string baseUrl) : inner_(std::move(baseUrl)) {}
  void Put(const std::string& path, const std::string& data) override {
    ++attempts;
    inner_.Put(path, data);
  }
  std::atomic<int> attempts{0};

 private:
  RestClient inner_;
};

DevLog MakeLog(const std::string& message) {
  DevLog record;
  record.Log.Message = message;
  record.Log.Timestamp = DateTime(2026, 12, 27, 12, 0, 0, 0, DateTimeKind::Utc);
  return record;
}

class RemoteSenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Logger::Install(std::make_shared<ConsoleLogger>());
    service.server.Start();
    rest = std::make_shared<CountingRestClient>(service.server.BaseUrl());
  }
  void TearDown() override { Logger::Install(nullptr); }

  std::unique_ptr<RemoteSender> MakeSender() {
    return std::make_unique<RemoteSender>(
        std::make_shared<ServerHandler>(rest, std::make_shared<ServerPayloadJsonSerializer>()));
  }

  LoggerService service;
  std::shared_ptr<CountingRestClient> rest;
};

TEST_F(RemoteSenderTest, RecordsKeptWhileTheServiceIsDownGoAgainOldestFirstBehindWhatIsQueuedAfterASuccess) {
  auto sender = MakeSender();
  service.server.Stop();
  const DevLog first = MakeLog("L1");
  sender->SendLog(first);
  sender->SendLog(MakeLog("L2"));
  sender->SendLog(MakeLog("L3"));
  ASSERT_TRUE(WaitFor([&] { return sender->PendingLogs() == 3; }));
  // Down, nothing is tried again: not on the worker's idle round either.
  std::this_thread::sleep_for(1200ms);
  EXPECT_EQ(rest->attempts.load(), 3);
  EXPECT_EQ(sender->PendingLogs(), 3u);

  // Back: the fourth waits at the service while a fifth is queued behind it.
  service.holdMessage = "L4";
  service.server.Restart();
  sender->SendLog(MakeLog("L4"));
  ASSERT_TRUE(service.WaitUntilHeld());
  sender->SendLog(MakeLog("L5"));
  service.Release();
  ASSERT_TRUE(WaitFor([&] { return service.LogMessages().size() == 5; }));
  EXPECT_EQ(service.LogMessages(), (std::vector<std::string>{"L4", "L5", "L1", "L2", "L3"}));
  EXPECT_EQ(sender->PendingLogs(), 0u);
  // The kept record went again, not a new one: the service can tell the repeat.
  EXPECT_EQ(service.Requests()[2].body["id"], first.Id.ToString());
}

TEST_F(RemoteSenderTest, EachKindGoesToItsRouteWithItsTimeKey) {
  auto sender = MakeSender();
  InitializeSessionLog start;
  start.Timestamp = DateTime(2026, 12, 27, 12, 0, 5, 0, DateTimeKind::Utc);
  start.DeviceInfo = {"dev-1", "Desktop", "host", "Linux 6.1", "Linux"};
  start.LibVersion = "0.1.1";
  EndSessionLog end;
  end.SessionInfo = start.SessionInfo;
  end.Timestamp = DateTime(2026, 12, 27, 12, 30, 0, 0, DateTimeKind::Utc);
  sender->SendNewSession(start);
  sender->SendLog(MakeLog("hello"));
  sender->SendEndSession(end);
  ASSERT_TRUE(WaitFor([&] { return service.Requests().size() == 3; }));
  const auto requests = service.Requests();
  EXPECT_EQ(requests[0].route, "/session/new");
  EXPECT_EQ(requests[1].route, "/log/new");
  EXPECT_EQ(requests[2].route, "/session/end");
  EXPECT_EQ(requests[0].body["timestamp"], Utils::Unix(start.Timestamp));
  EXPECT_EQ(requests[0].body["deviceInfo"]["uniqueId"], "dev-1");
  EXPECT_EQ(requests[1].body["log"]["timestamp"], Utils::Unix(MakeLog("").Log.Timestamp));
  EXPECT_EQ(requests[2].body["timeStamp"], Utils::Unix(end.Timestamp));
  EXPECT_FALSE(requests[2].body.contains("timestamp"));
  EXPECT_EQ(requests[2].body["sessionInfo"]["id"], start.SessionInfo.Id.ToString());
}

TEST_F(RemoteSenderTest, DestroyingTheSenderLetsTheRequestInFlightEndAndSendsNoMore) {
  auto sender = MakeSender();
  service.holdMessage = "in flight";
  sender->SendLog(MakeLog("in flight"));
  ASSERT_TRUE(service.WaitUntilHeld());
  sender->SendLog(MakeLog("queued"));
  auto destroyed = std::async(std::launch::async, [&] { sender.reset(); });
  // The destructor waits for the request at the service.
  EXPECT_EQ(destroyed.wait_for(300ms), std::future_status::timeout);
  service.Release();
  ASSERT_EQ(destroyed.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(service.LogMessages(), std::vector<std::string>{"in flight"});
}

TEST(PayloadSerializerTest, PayloadsAreCompactJsonWithTheirKeysInOrder) {
  ServerPayloadJsonSerializer serializer;
  DevLogPayload log{"r-1", "s-1", {"WARNING", {"A", "B"}, "low \"fuel\"", "frame", 1766836800, 7}};
  EXPECT_EQ(serializer.Serialize(log),
            R"({"id":"r-1","sessionId":"s-1","log":{"verbosity":"WARNING","tags":["A","B"],)"
            R"("message":"low \"fuel\"","stackTrace":"frame","timestamp":1766836800,"number":7}})");
  InitializeSessionPayload start{"r-2", {"s-1"}, {"u", "m", "n", "os", "fam"}, 5, "0.1.1"};
  EXPECT_EQ(serializer.Serialize(start),
            R"({"id":"r-2","sessionInfo":{"id":"s-1"},"deviceInfo":{"uniqueId":"u","model":"m","name":"n",)"
            R"("operatingSystem":"os","operatingSystemFamily":"fam"},"timestamp":5,"libVersion":"0.1.1"})");
  EndSessionPayload end{"r-3", {"s-1"}, 9};
  EXPECT_EQ(serializer.Serialize(end), R"({"id":"r-3","sessionInfo":{"id":"s-1"},"timeStamp":9})");
}

TEST(PayloadSerializerTest, UnixSecondsAreCutTowardZero) {
  const struct {
    DateTime time;
    std::int64_t seconds;
  } cases[] = {
      {DateTime(1970, 1, 1, 0, 0, 0, 900), 0},
      {DateTime(1970, 1, 1, 0, 0, 1, 0, DateTimeKind::Utc), 1},
      {DateTime(1969, 12, 31, 23, 59, 59, 100, DateTimeKind::Local), 0},
      {DateTime(1969, 12, 31, 23, 59, 58, 500), -1},
      {DateTime(2026, 12, 27, 12, 0, 0, 999, DateTimeKind::Utc), 1798372800},
  };
  for (const auto& c : cases) EXPECT_EQ(Utils::Unix(c.time), c.seconds) << c.time.Ticks();
  DevLog record = MakeLog("x");
  record.Log.Number = 42;
  record.Log.Tags = {"T"};
  const DevLogPayload payload = DevLogPayload::From(record);
  EXPECT_EQ(payload.id, record.Id.ToString());
  EXPECT_EQ(payload.sessionId, record.SessionInfo.Id.ToString());
  EXPECT_EQ(payload.log.verbosity, "INFO");
  EXPECT_EQ(payload.log.number, 42);
}

TEST(PendingLogCacheTest, AFullCacheDropsTheOldestAndSaysHowManyOnce) {
  Logger::Install(std::make_shared<ConsoleLogger>());
  ScopedConsoleCapture console;
  std::vector<int> resent;
  {
    PendingLogCache<int> cache([&](const int& record) { resent.push_back(record); }, "log");
    for (int i = 1; i <= 1003; ++i) cache.Cache(i);
    EXPECT_EQ(cache.Count(), 1000u);
    cache.RolloutCache();
    EXPECT_EQ(cache.Count(), 0u);
    cache.Cache(2000);
  }
  ASSERT_EQ(resent.size(), 1000u);
  EXPECT_EQ(resent.front(), 4);
  EXPECT_EQ(resent.back(), 1003);
  ASSERT_EQ(console.Lines().size(), 1u);
  EXPECT_NE(console.Lines()[0].text.find("3 log records dropped"), std::string::npos) << console.Lines()[0].text;
  Logger::Install(nullptr);
}

TEST(RestClientTest, PlainHttpIsTakenOnlyForLoopback) {
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://logs.corvantis.example", true},  {"HTTPS://logs.corvantis.example/base", true},
      {"http://localhost:8080", true},           {"http://127.0.0.1:9000", true},
      {"http://127.10.0.3", true},               {"http://[::1]:8080/x", true},
      {"http://logs.corvantis.example", false},  {"http://127.0.0.1.corvantis.example", false},
      {"http://localhost.corvantis.example:80", false}, {"http://user@192.0.2.1:8080", false},
      {"ftp://localhost", false},                {"localhost:8080", false},
  };
  for (const auto& c : cases) EXPECT_EQ(RestClient::IsAllowedBaseUrl(c.url), c.allowed) << c.url;

  Logger::Install(std::make_shared<ConsoleLogger>());
  ScopedConsoleCapture console;
  RestClient refused("http://user:secret@logs.corvantis.example");
  EXPECT_TRUE(refused.Refused());
  EXPECT_THROW(refused.Put("log/new", "{}"), std::runtime_error);
  ASSERT_EQ(console.Lines().size(), 1u);
  EXPECT_EQ(console.Lines()[0].text.find("secret"), std::string::npos);
  Logger::Install(nullptr);
}

class ServerRequestCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = Files::AppDataPath();
    Files::SetAppDataPath(folder.Path());
  }
  void TearDown() override { Files::SetAppDataPath(previous); }
  std::filesystem::path File() const { return folder / "local_requests.txt"; }

  testing::TempFolder folder;
  std::filesystem::path previous;
};

TEST_F(ServerRequestCacheTest, EachTaggedLineReadsBackIntoItsListAndOtherLinesAreSkipped) {
  {
    std::ofstream file(File());
    file << "N{\"id\":\"n\"}\nL{\"id\":\"l\"}\nE{\"id\":\"e\"}\nX{\"id\":\"x\"}\n";
  }
  ServerRequestCache cache;
  EXPECT_TRUE(cache.HasPendingPendingCachedRequests());
  const auto pending = cache.GetPendingRequests();
  EXPECT_EQ(pending.PendingNewSessionSerializedDataList, std::vector<std::string>{"{\"id\":\"n\"}"});
  EXPECT_EQ(pending.PendingLogSerializedDataList, std::vector<std::string>{"{\"id\":\"l\"}"});
  EXPECT_EQ(pending.PendingEndSessionSerializedDataList, std::vector<std::string>{"{\"id\":\"e\"}"});
}

TEST_F(ServerRequestCacheTest, LinesOfAnEarlierRunStayAndEachNewLineIsReadableAtOnce) {
  { ServerRequestCache earlier; earlier.CacheSendLog("{\"n\":1}"); }
  ServerRequestCache cache;
  cache.CacheSendLog("{\"n\":2}");
  cache.CacheSendNewSession("{\"s\":1}");
  cache.CacheSendEndSession("{\"e\":1}");
  // Read while the writer is still open.
  auto pending = cache.GetPendingRequests();
  EXPECT_EQ(pending.PendingLogSerializedDataList, (std::vector<std::string>{"{\"n\":1}", "{\"n\":2}"}));
  EXPECT_EQ(pending.PendingNewSessionSerializedDataList, std::vector<std::string>{"{\"s\":1}"});
  EXPECT_EQ(pending.PendingEndSessionSerializedDataList, std::vector<std::string>{"{\"e\":1}"});

  cache.ClearCache();
  EXPECT_FALSE(cache.HasPendingPendingCachedRequests());
  EXPECT_TRUE(cache.GetPendingRequests().PendingLogSerializedDataList.empty());
}

}  // namespace
}  // namespace cv::drovlogger
