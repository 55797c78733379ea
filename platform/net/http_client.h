#pragma once
// Asynchronous HTTP(S) over libcurl. One worker thread runs every transfer;
// each completion is handed to the main thread through MainThreadQueue, so
// callbacks run where game code runs. TLS always verifies the peer and its
// host name, against the request's CA file, the client's default CA file, or
// the system store. Only http and https are spoken (also after redirects).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace cv {

struct HttpHeader {
  std::string name;
  std::string value;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;  // "host:port/path" is read as http://
  std::vector<HttpHeader> headers;
  std::string body;
  std::chrono::milliseconds timeout{30000};  // whole exchange; zero means none
  std::chrono::milliseconds connectTimeout{10000};
  std::string caFile;  // empty: the client's default
  bool followRedirects = true;
};

struct HttpResponse {
  int status = 0;  // 0 when no response arrived
  std::string body;
  std::vector<HttpHeader> headers;  // of the final response, in arrival order
  std::string error;                // empty when a response arrived (whatever its status)

  bool Completed() const { return error.empty(); }
  bool IsSuccess() const { return error.empty() && status >= 200 && status < 300; }
  // The last value of a header, names compared without case.
  std::optional<std::string> Header(std::string_view name) const;
};

class HttpClient {
 public:
  using Callback = std::function<void(HttpResponse)>;

  HttpClient();
  // Stops the worker; transfers still running are abandoned without callback.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The process-wide client.
  static HttpClient& Shared();

  void SetDefaultCaFile(std::string path);
  std::string DefaultCaFile() const;

  // Starts the request now; `done` runs later on the main thread.
  void Send(HttpRequest request, Callback done);
  void Get(std::string url, Callback done, std::vector<HttpHeader> headers = {});
  void Post(std::string url, std::string body, std::string contentType, Callback done,
            std::vector<HttpHeader> headers = {});
  void Put(std::string url, std::string body, std::string contentType, Callback done,
           std::vector<HttpHeader> headers = {});
  void Delete(std::string url, Callback done, std::vector<HttpHeader> headers = {});

  // Requests sent whose callbacks have not been posted yet.
  std::size_t InFlight() const;

  // Runs one request on the calling thread (tools, tests).
  static HttpResponse SendBlocking(const HttpRequest& request);

 private:
  struct Transfer;
  void Run();

  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Transfer>> pending_;
  std::string defaultCaFile_;
  std::size_t inFlight_ = 0;
  bool stop_ = false;
  void* multi_ = nullptr;
  std::thread worker_;
};

}  // namespace cv
