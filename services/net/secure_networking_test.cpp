/*
 * Checks how requests are put together, which addresses are accepted, how responses are read, and
 * what a real exchange with a local test server yields. The tests without a fixture call static
 * functions or build a Response directly, so they touch no network. The fixture tests start a
 * server with generated certificates, install a recording monitoring bridge, and pump the main
 * thread until the answer callback has run. The CA file and the monitoring bridge are
 * process-wide, so both are set before each fixture test and reset after it.
 */
#include "services/net/secure_networking.h"

#include <gtest/gtest.h>

#include <mutex>

#include "platform/core/console.h"
#include "platform/net/url.h"
#include "platform/testing/main_thread_pump.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_http_server.h"

namespace cv {
namespace {

using cv::testing::PumpMainThreadUntil;

struct RecordedMonitorEvent {
  std::string id;
  BridgeParameters parameters;
};

class RecordingMonitoringBridge final : public IMonitoringBridge {
 public:
  void LogEvent(const std::string& eventId, const BridgeParameters& parameters) override {
    events.push_back({eventId, parameters});
  }
  std::vector<RecordedMonitorEvent> events;
};

std::optional<std::string> HeaderOf(const HttpRequest& request, const std::string& name) {
  std::optional<std::string> found;
  // Names are compared exactly and the last match wins: X-One with a and then b reads as b. A
  // header that is absent gives nullopt, which lets a test tell it from an empty one.
  for (const HttpHeader& header : request.headers)
    if (header.name == name) found = header.value;
  return found;
}

TEST(SecureNetworkingRequest, JoinsAddressesQueriesAndCredentials) {
  // An empty value and a missing value are separate inputs with one expected result: the pair is
  // dropped.
  const NameValueCollection noPairs{{"gameId", ""}, {"screen", std::nullopt}};
  NameValueCollection pairs{{"gameId", "example"}, {"empty", ""}, {"screen", "Hangar Scene"}};
  // Adds a second value beside example instead of replacing it, so the address must carry both, in
  // the order they were added.
  pairs.Add("gameId", "second");
  const NameValueCollection reserved{{"a&b", "x=y/z"}};
  struct Case {
    const char* what;
    std::string url, path, login, password;
    // Null means no query and no question mark, while a collection whose pairs are all dropped
    // still leaves the mark.
    const NameValueCollection* query;
    std::string address;
    // Expected only where login and password are both non-empty; a login alone or a password alone
    // must give no header.
    std::optional<std::string> authorization;
  } cases[] = {
      {"one slash between base and rooted path", "https://h.example/api", "/client/screenshots/presigned-url", "u",
       "p", nullptr, "https://h.example/api/client/screenshots/presigned-url", "Basic dTpw"},
      {"rooted path loses every leading and trailing slash", "https://h.example/", "//a/b//", "u", "", nullptr,
       "https://h.example/a/b", std::nullopt},
      {"relative path keeps its trailing slash", "https://h.example", "client/captures/", "", "p", nullptr,
       "https://h.example/client/captures/", std::nullopt},
      {"empty values dropped, a key's values in order, spaces encoded", "https://h.example", "/q", "user",
       "pass word", &pairs, "https://h.example/q?gameId=example&gameId=second&screen=Hangar%20Scene",
       "Basic " + Base64Encode("user:pass word")},
      {"every pair dropped still leaves the mark", "https://h.example", "/q", "", "", &noPairs,
       "https://h.example/q?", std::nullopt},
      {"names and values encoded as data", "https://h.example", "q", "", "", &reserved,
       "https://h.example/q?a%26b=x%3Dy%2Fz", std::nullopt},
  };
  for (const Case& c : cases) {
    const HttpRequest request =
        SecureNetworking::CreateRequest(c.url, c.path, "GET", c.login, c.password, std::nullopt, c.query, nullptr);
    EXPECT_EQ(request.url, c.address) << c.what;
    EXPECT_EQ(HeaderOf(request, "Authorization"), c.authorization) << c.what;
    EXPECT_EQ(HeaderOf(request, "Content-Type"), "application/json; charset=UTF-8") << c.what;
    EXPECT_EQ(request.timeout, std::chrono::seconds(30)) << c.what;
  }
}

// The image/jpeg given here must win over the JSON content type that the helper sets by default.
// HeaderOf reads the last match, so the two X-One values show up as b.
TEST(SecureNetworkingRequest, CallerHeadersReplaceTheHelpersOwn) {
  NameValueCollection headers{{"Content-Type", "image/jpeg"}, {"X-One", "a"}};
  headers.Add("X-One", "b");
  const HttpRequest request = SecureNetworking::CreateRequest("https://h.example", "p", "POST", "u", "p",
                                                              std::string("{}"), nullptr, &headers);
  EXPECT_EQ(HeaderOf(request, "Content-Type"), "image/jpeg");
  EXPECT_EQ(HeaderOf(request, "X-One"), "b");
  EXPECT_EQ(request.body, "{}");
  EXPECT_EQ(request.method, "POST");
}

TEST(SecureNetworkingRequest, OnlyHttpsOrLoopbackMayCarryABody) {
  EXPECT_TRUE(SecureNetworking::IsAllowedAddress("https://heatmaps.example/api"));
  EXPECT_TRUE(SecureNetworking::IsAllowedAddress("http://127.0.0.1:8080/x"));
  EXPECT_TRUE(SecureNetworking::IsAllowedAddress("http://localhost/x"));
  EXPECT_TRUE(SecureNetworking::IsAllowedAddress("http://[::1]:80/x"));
  EXPECT_FALSE(SecureNetworking::IsAllowedAddress("http://heatmaps.example/api"));
  EXPECT_FALSE(SecureNetworking::IsAllowedAddress("http://127.0.0.1@heatmaps.example/"));
  EXPECT_FALSE(SecureNetworking::IsAllowedAddress("heatmaps.example:80/api"));
  EXPECT_FALSE(SecureNetworking::IsAllowedAddress("ftp://localhost/x"));
}

// 304 counts as a success although it lies outside the 2xx range; the redirect 302 does not. A
// missing body reads as empty text, and UTF-8 bytes come back unchanged.
TEST(SecureNetworkingResponse, SuccessCodesAndText) {
  EXPECT_TRUE(SecureNetworking::Response(204, "").IsSuccess());
  EXPECT_TRUE(SecureNetworking::Response(304, "").IsSuccess());
  EXPECT_FALSE(SecureNetworking::Response(302, "").IsSuccess());
  EXPECT_FALSE(SecureNetworking::Response(199, "").IsSuccess());
  EXPECT_EQ(SecureNetworking::Response(200, std::nullopt).DataAsText(), "");
  EXPECT_EQ(SecureNetworking::Response(200, "h\xC3\xA9").DataAsText(), "h\xC3\xA9");
}

class SecureNetworkingServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    certificates_.WriteTo(folder_.Path());
    // The certificates must be on disk before this path is handed over, and the path must be set
    // before the first request, so that the client can verify the test server.
    SecureNetworking::SetCaFile(certificates_.CaFile(folder_.Path()).string());
    // Kept so that TearDown can put back whatever bridge was installed before the test.
    previousMonitoring_ = NativeBridges::Instance().monitoring;
    NativeBridges::Instance().monitoring = monitoring_;
    auto& r = server_.Routes();
    r.set_keep_alive_max_count(1);  // no idle connection for Stop to wait out
    r.Get("/status/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      // The target would answer 200, so a client that followed the redirect would report 200
      // instead of the 302 the test expects.
      if (res.status == 302) res.set_header("Location", "/status/200");
      if (res.status != 304) res.set_content("body " + std::string(req.matches[1]), "text/plain");
    });
    r.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
      // The handler runs on a server thread while the test body reads authorization_ on its own,
      // so both sides take the mutex.
      std::lock_guard lock(mutex_);
      authorization_ = req.get_header_value("Authorization");
      res.set_content(req.body, "application/json");
    });
    server_.Start();
  }
  void TearDown() override {
    // The server stops first because its handlers use this fixture's mutex and authorization_.
    server_.Stop();
    NativeBridges::Instance().monitoring = previousMonitoring_;
    SecureNetworking::SetCaFile("");
  }

  // Turns the callback interface into a plain return value by pumping the main thread until the
  // callback has set done. A failed wait also returns nullopt, but the EXPECT marks the test as
  // failed, which tells it apart from a request that ended without a response.
  std::optional<SecureNetworking::Response> Send(const std::function<void(SecureNetworking::Callback)>& send) {
    bool done = false;
    std::optional<SecureNetworking::Response> got;
    send([&](std::optional<SecureNetworking::Response> response) {
      got = std::move(response);
      done = true;
    });
    EXPECT_TRUE(PumpMainThreadUntil([&] { return done; }));
    return got;
  }

  cv::testing::TempFolder folder_;
  cv::testing::TestCertificates certificates_ = cv::testing::TestCertificates::Generate();
  // Built from certificates_, so it must stay declared after it.
  cv::testing::TestHttpServer server_{certificates_};
  std::shared_ptr<RecordingMonitoringBridge> monitoring_ = std::make_shared<RecordingMonitoringBridge>();
  std::shared_ptr<IMonitoringBridge> previousMonitoring_;
  std::mutex mutex_;
  std::string authorization_;
};

TEST_F(SecureNetworkingServerTest, AnswersAndOneMonitoringEventPerRequest) {
  struct Case {
    int status;
    bool success;
    std::string text;
  } cases[] = {{200, true, "body 200"}, {304, true, ""}, {302, false, "body 302"}, {404, false, "body 404"}};
  for (const Case& c : cases) {
    // The wait below is for exactly one event, so those of the previous case must go first.
    monitoring_->events.clear();
    auto response = Send([&](SecureNetworking::Callback done) {
      // The trailing slash is there to be trimmed: /status/200/ must be requested, and reported in
      // the event, as /status/200.
      SecureNetworking::Get(server_.BaseUrl(), "/status/" + std::to_string(c.status) + "/", "", "", done);
    });
    ASSERT_TRUE(response.has_value()) << c.status;
    EXPECT_EQ(response->StatusCode, c.status);
    EXPECT_EQ(response->IsSuccess(), c.success) << c.status;
    EXPECT_EQ(response->DataAsText(), c.text) << c.status;
    // The event is waited for separately, so the test does not depend on whether it arrives before
    // or after the callback.
    ASSERT_TRUE(PumpMainThreadUntil([&] { return monitoring_->events.size() == 1; }));
    const RecordedMonitorEvent& event = monitoring_->events[0];
    EXPECT_EQ(event.id, "SecureNetworking.request");
    EXPECT_EQ(event.parameters.at("url"), server_.BaseUrl() + "/status/" + std::to_string(c.status));
    EXPECT_EQ(event.parameters.at("method"), "GET");
    EXPECT_EQ(event.parameters.at("statusCode"), std::to_string(c.status));
    // The length counts body bytes: "body 200" gives 8, and the empty 304 answer gives 0.
    EXPECT_EQ(event.parameters.at("contentLength"), std::to_string(c.text.size()));
    EXPECT_GE(std::stoll(event.parameters.at("duration")), 0);
  }
}

TEST_F(SecureNetworkingServerTest, PostCarriesBodyAndCredentials) {
  auto response = Send([&](SecureNetworking::Callback done) {
    SecureNetworking::Post(server_.BaseUrl(), "echo", "user", "secret", std::string("{\"a\":1}"), done);
  });
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->DataAsText(), "{\"a\":1}");
  std::lock_guard lock(mutex_);
  EXPECT_EQ(authorization_, "Basic " + Base64Encode("user:secret"));
}

TEST_F(SecureNetworkingServerTest, UnreachableGivesNoResponseAndANullStatus) {
  // The address is taken while the server still runs; stopping it then leaves an address where
  // nothing listens.
  const std::string base = server_.BaseUrl();
  server_.Stop();
  auto response = Send([&](SecureNetworking::Callback done) { SecureNetworking::Get(base, "/status/200", "", "", done); });
  EXPECT_FALSE(response.has_value());
  ASSERT_TRUE(PumpMainThreadUntil([&] { return monitoring_->events.size() == 1; }));
  // With no answer the event is still sent: its status is the text null, and the length is left
  // out instead of being given as 0.
  EXPECT_EQ(monitoring_->events[0].parameters.at("statusCode"), "null");
  EXPECT_EQ(monitoring_->events[0].parameters.count("contentLength"), 0u);
}

TEST_F(SecureNetworkingServerTest, PlainAddressIsRefusedUnsent) {
  ScopedConsoleCapture console;
  auto response = Send([&](SecureNetworking::Callback done) {
    SecureNetworking::Post("http://heatmaps.example", "client/captures", "user", "secret", std::string("{}"), done);
  });
  EXPECT_FALSE(response.has_value());
  // The refusal must name the joined address but not the password, and since nothing was sent
  // there is no monitoring event either.
  EXPECT_TRUE(console.Contains("Refused to send to a plain address: http://heatmaps.example/client/captures"));
  EXPECT_FALSE(console.Contains("secret"));
  EXPECT_TRUE(monitoring_->events.empty());
}

}  // namespace
}  // namespace cv
