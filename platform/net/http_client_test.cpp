/*
 * Exercises the HTTP client against servers started inside the test process, over plain HTTP and
 * TLS. Most tests build a request and pass it to Exchange, which sends it and pumps the main
 * thread until the callback has stored the response. The fixture supplies routes that echo, fail,
 * delay or redirect, and the assertions compare what comes back. The last test checks the URL and
 * Base64 helpers without a server.
 */
#include "platform/net/http_client.h"

#include <gtest/gtest.h>

#include "platform/core/main_thread_queue.h"
#include "platform/net/url.h"
#include "platform/testing/free_port.h"
#include "platform/testing/main_thread_pump.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_http_server.h"

namespace cv {
namespace {

using cv::testing::PumpMainThreadUntil;

// Sends through a client and waits for the callback on the main thread.
HttpResponse Exchange(HttpClient& client, HttpRequest request) {
  std::optional<HttpResponse> got;
  client.Send(std::move(request), [&](HttpResponse r) {
    EXPECT_TRUE(MainThreadQueue::Instance().IsMainThread());
    got = std::move(r);
  });
  // The callback arrives through the main thread queue, so this thread has to pump it; merely
  // blocking would keep the callback from running.
  EXPECT_TRUE(PumpMainThreadUntil([&] { return got.has_value(); }));
  // If the pump gives up, this is a default response with status 0 and an empty error; the failed
  // expectation above marks the test.
  return got.value_or(HttpResponse{});
}

// Gives each test its own server and client. client_ is declared last and so destroyed first,
// which stops its worker while the server object still exists.
class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& r = server_.Routes();
    r.Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
      // Sends the request header back under another name, which proves that it reached the server.
      res.set_header("X-Echo", req.get_header_value("X-Test"));
      res.set_content("hello " + req.get_param_value("name"), "text/plain");
    });
    // Answers "method content-type body" separated by single spaces, so one string comparison
    // covers what was sent.
    auto echo = [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.method + " " + req.get_header_value("Content-Type") + " " + req.body, "text/plain");
    };
    r.Post("/echo", echo);
    r.Put("/echo", echo);
    r.Delete("/echo", echo);
    r.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("{\"error\":\"nope\"}", "application/json");
    });
    r.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      // Longer than the 100 ms timeout used against this route, so that request expires first.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      res.set_content("late", "text/plain");
    });
    r.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello?name=moved"); });
    server_.Start();
  }
  cv::testing::TestHttpServer server_;
  HttpClient client_;
};

TEST_F(HttpClientTest, MethodsHeadersAndBodies) {
  HttpRequest get;
  // Escaping turns the space into %20; the expected "hello a b" shows that the server decoded it
  // again.
  get.url = server_.BaseUrl() + "/hello?name=" + EscapeDataString("a b");
  get.headers = {{"X-Test", "42"}};
  HttpResponse r = Exchange(client_, get);
  EXPECT_TRUE(r.IsSuccess()) << r.error;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "hello a b");
  // The lower-case name checks that header lookup ignores case.
  EXPECT_EQ(r.Header("x-echo"), "42");
  EXPECT_EQ(r.Header("content-type"), "text/plain");

  for (const char* method : {"POST", "PUT"}) {
    HttpRequest req;
    req.method = method;
    req.url = server_.BaseUrl() + "/echo";
    req.body = "{\"a\":1}";
    req.headers = {{"Content-Type", "application/json"}};
    EXPECT_EQ(Exchange(client_, req).body, std::string(method) + " application/json {\"a\":1}");
  }
  HttpRequest del;
  del.method = "DELETE";
  del.url = server_.BaseUrl() + "/echo";
  // Two spaces follow the method because both the content type and the body are empty.
  EXPECT_EQ(Exchange(client_, del).body, "DELETE  ");
}

TEST_F(HttpClientTest, ConvenienceCallsAndBareHostPort) {
  int done = 0;
  std::string a, b;
  std::string bare = "127.0.0.1:" + std::to_string(server_.Port());
  client_.Get(bare + "/hello?name=x", [&](HttpResponse r) { a = r.body, ++done; });
  client_.Post(server_.BaseUrl() + "/echo", "k=v", "application/x-www-form-urlencoded",
               [&](HttpResponse r) { b = r.body, ++done; });
  // Just an upper bound, since the worker may already have finished one or both requests.
  EXPECT_EQ(client_.InFlight() <= 2, true);
  ASSERT_TRUE(PumpMainThreadUntil([&] { return done == 2; }));
  EXPECT_EQ(a, "hello x");
  EXPECT_EQ(b, "POST application/x-www-form-urlencoded k=v");
  // The count drops before a callback is posted, so it must be zero once both callbacks have run.
  EXPECT_EQ(client_.InFlight(), 0u);
}

TEST_F(HttpClientTest, ErrorStatusesRedirectsAndFailures) {
  HttpRequest req;
  req.url = server_.BaseUrl() + "/missing";
  HttpResponse missing = Exchange(client_, req);
  // A 404 is a delivered response: Completed looks at the transfer, IsSuccess at the status as
  // well.
  EXPECT_TRUE(missing.Completed());
  EXPECT_FALSE(missing.IsSuccess());
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "{\"error\":\"nope\"}");

  req.url = server_.BaseUrl() + "/redirect";
  HttpResponse moved = Exchange(client_, req);
  EXPECT_EQ(moved.status, 200);
  // The name "moved" comes from the redirect target, so this body shows that the second request
  // was made.
  EXPECT_EQ(moved.body, "hello moved");

  req.url = server_.BaseUrl() + "/slow";
  req.timeout = std::chrono::milliseconds(100);
  HttpResponse slow = Exchange(client_, req);
  EXPECT_FALSE(slow.Completed());
  EXPECT_EQ(slow.status, 0);
  // Leaves out the first letter so that either "Timed out" or "timed out" matches.
  EXPECT_NE(slow.error.find("imed out"), std::string::npos) << slow.error;

  HttpRequest refused;
  refused.url = "http://127.0.0.1:" + std::to_string(cv::testing::FreeLoopbackPort()) + "/";
  EXPECT_FALSE(Exchange(client_, refused).error.empty());

  HttpRequest scheme;
  scheme.url = "file:///etc/passwd";
  HttpResponse file = Exchange(client_, scheme);
  EXPECT_FALSE(file.Completed());
  // The client allows just http and https, so no local file content may appear in the body.
  EXPECT_TRUE(file.body.empty());

  HttpRequest injected;
  injected.url = server_.BaseUrl() + "/hello";
  // The value contains a line break, which would start a second header; Prepare rejects it before
  // anything is sent.
  injected.headers = {{"X-Test", "a\r\nX-Evil: 1"}};
  EXPECT_FALSE(Exchange(client_, injected).Completed());
}

TEST_F(HttpClientTest, BlockingVariant) {
  HttpRequest req;
  req.url = server_.BaseUrl() + "/hello?name=tool";
  // Runs on this thread and returns the response directly, so no pumping is needed.
  HttpResponse r = HttpClient::SendBlocking(req);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "hello tool");
}

// Tries one TLS server with four trust settings: the right CA on the request, the right CA as
// client default, no CA given, and an unrelated CA. The first two must deliver the body and the
// others must fail.
TEST(HttpsClient, TrustsTheTestCaAndNothingElse) {
  auto certs = cv::testing::TestCertificates::Generate();
  cv::testing::TempFolder folder;
  certs.WriteTo(folder.Path());
  cv::testing::TestHttpServer server(certs);
  server.Routes().Get("/secure", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("secret", "text/plain");
  });
  server.Start();
  HttpClient client;

  HttpRequest req;
  req.url = server.BaseUrl() + "/secure";
  req.caFile = certs.CaFile(folder.Path()).string();
  HttpResponse ok = Exchange(client, req);
  EXPECT_TRUE(ok.IsSuccess()) << ok.error;
  EXPECT_EQ(ok.body, "secret");

  // The same through the client's default CA file.
  HttpClient withDefault;
  // Set before sending, because the worker copies the default when it picks a request up.
  withDefault.SetDefaultCaFile(certs.CaFile(folder.Path()).string());
  HttpRequest plain;
  plain.url = server.BaseUrl() + "/secure";
  EXPECT_EQ(Exchange(withDefault, plain).body, "secret");

  // Without the CA the system store does not know the server.
  HttpResponse untrusted = Exchange(client, plain);
  // client was given its CA through the earlier request alone, so that trust must not carry over
  // to this one.
  EXPECT_FALSE(untrusted.Completed());
  EXPECT_TRUE(untrusted.body.empty());

  // A CA that did not sign the server is refused too.
  auto other = cv::testing::TestCertificates::Generate({"localhost"}, "Other CA");
  cv::testing::TempFolder otherFolder;
  other.WriteTo(otherFolder.Path());
  HttpRequest wrong = plain;
  // A CA file on the request takes the place of the default.
  wrong.caFile = other.CaFile(otherFolder.Path()).string();
  EXPECT_FALSE(Exchange(client, wrong).Completed());
}

TEST(Url, Helpers) {
  EXPECT_EQ(NormalizeUrl("example.org:8080/x"), "http://example.org:8080/x");
  EXPECT_EQ(NormalizeUrl(" https://a/b "), "https://a/b");
  // Escapes byte by byte: the two UTF-8 bytes C3 A9 become %C3%A9, while the unreserved ~ stays as
  // it is.
  EXPECT_EQ(EscapeDataString("a b/c?d=\xC3\xA9~"), "a%20b%2Fc%3Fd%3D%C3%A9~");
  EXPECT_EQ(Base64Encode("user:pass"), "dXNlcjpwYXNz");
  // Two bytes are 16 bits, which fill three characters of six bits; one "=" pads the group to
  // four.
  EXPECT_EQ(Base64Encode("ab"), "YWI=");
  EXPECT_EQ(Base64Encode(""), "");
}

}  // namespace
}  // namespace cv
