#pragma once
// The helper every call to the maker's HTTP services goes through: joins a
// base address, a path and query pairs, marks the body as JSON, adds Basic
// credentials when both halves are given, sends through the platform's HTTP
// client (30 s for the whole exchange) and reports each finished request to
// monitoring as "SecureNetworking.request".
//
// Credentials and bodies only travel over HTTPS: a plain "http" address is
// refused (logged, the callback gets no response) unless it names this
// machine's loopback.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/device/native_bridges.h"
#include "platform/net/http_client.h"

namespace cv {

class Monitor;

// Names with ordered lists of values, in the order the names were first added.
class NameValueCollection {
 public:
  NameValueCollection() = default;
  NameValueCollection(std::initializer_list<std::pair<std::string, std::optional<std::string>>> pairs) {
    for (const auto& [name, value] : pairs) Add(name, value);
  }
  void Add(const std::string& name, std::optional<std::string> value);
  const std::vector<std::pair<std::string, std::vector<std::optional<std::string>>>>& Entries() const {
    return entries_;
  }

 private:
  std::vector<std::pair<std::string, std::vector<std::optional<std::string>>>> entries_;
};

class SecureNetworking {
 public:
  class Response {
   public:
    Response(int statusCode, std::optional<std::string> data) : Data(std::move(data)), StatusCode(statusCode) {}
    std::optional<std::string> Data;
    int StatusCode = 0;
    bool IsSuccess() const { return (StatusCode >= 200 && StatusCode <= 299) || StatusCode == 304; }
    // The body as UTF-8 text; empty without a body.
    const std::string& DataAsText() const;

   private:
    mutable std::optional<std::string> dataAsText;
  };
  // No response when nothing came back (no connection, no name, a refused address).
  using Callback = std::function<void(std::optional<Response>)>;

  static constexpr const char* MonitorId = "SecureNetworking";
  static constexpr std::chrono::milliseconds Timeout{30000};

  static void Get(const std::string& url, const std::string& path, const std::string& login,
                  const std::string& password, Callback callback, const NameValueCollection* queryParameters = nullptr,
                  const NameValueCollection* headers = nullptr);
  static void Post(const std::string& url, const std::string& path, const std::string& login,
                   const std::string& password, std::optional<std::string> data, Callback callback,
                   const NameValueCollection* queryParameters = nullptr, const NameValueCollection* headers = nullptr);

  // The request, unsent. An empty login or password adds no credentials.
  static HttpRequest CreateRequest(const std::string& url, const std::string& path, const std::string& method,
                                   const std::string& login, const std::string& password,
                                   std::optional<std::string> content, const NameValueCollection* queryParameters,
                                   const NameValueCollection* headers);
  // Sends it; `callback` (may be empty) and the monitoring event follow on the main thread.
  static void GetResponse(HttpRequest request, Callback callback);

  static void LogMonitorEvent(const std::string& eventId, const BridgeParameters& parameters);

  // Whether a body may go to this address: HTTPS, or plain HTTP to loopback.
  static bool IsAllowedAddress(const std::string& url);
  // The CA the services' certificates must chain to; empty: the client's default.
  static void SetCaFile(std::string caFile);
  static std::string CaFile();

 private:
  static Monitor& MonitorInstance();
};

}  // namespace cv
