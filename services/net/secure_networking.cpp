/*
 * Builds HTTP requests, sends those whose address is allowed, and reports the finished ones to
 * monitoring. Get and Post both run through CreateRequest and then GetResponse, which checks the
 * address, hands the request to the shared client and, when the answer arrives, runs the callback
 * before logging the event. The CA file and the monitor are shared by all calls; the CA file is
 * copied into a request when it is created, so a later change affects only requests created
 * afterwards.
 */
#include "services/net/secure_networking.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "app/time/app_date_time.h"
#include "platform/core/console.h"
#include "platform/core/main_thread_queue.h"
#include "platform/net/url.h"
#include "services/analytics/monitor.h"

namespace cv {

namespace {

std::string& CaFileSlot() {
  static std::string caFile;
  return caFile;
}

std::string LowerAscii(std::string text) {
  // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
  // above 127 can be where char is signed.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The address without its query, for a log line that must not carry values.
std::string WithoutQuery(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

// Header names match without regard to case, so "content-type" replaces the value of an existing
// "Content-Type" and keeps the first spelling. Given several values for one name, the last one
// wins.
void SetHeader(HttpRequest& request, const std::string& name, const std::string& value) {
  const std::string lower = LowerAscii(name);
  for (HttpHeader& header : request.headers)
    if (LowerAscii(header.name) == lower) {
      header.value = value;
      return;
    }
  request.headers.push_back({name, value});
}

}  // namespace

// Names match exactly, case included. Adding a=1, b=2, a=3 gives a with 1 and 3, then b with 2; an
// unset value is stored as an entry of its own.
void NameValueCollection::Add(const std::string& name, std::optional<std::string> value) {
  for (auto& [key, values] : entries_)
    if (key == name) {
      values.push_back(std::move(value));
      return;
    }
  entries_.push_back({name, {std::move(value)}});
}

const std::string& SecureNetworking::Response::DataAsText() const {
  // Copied on the first call and kept, so a later change to Data does not show here. The reference
  // is valid only as long as this response.
  if (!dataAsText) dataAsText = Data.value_or(std::string());
  return *dataAsText;
}

bool SecureNetworking::IsAllowedAddress(const std::string& url) {
  const std::string normalized = NormalizeUrl(url);
  const std::size_t schemeEnd = normalized.find("://");
  if (schemeEnd == std::string::npos) return false;
  const std::string scheme = LowerAscii(normalized.substr(0, schemeEnd));
  if (scheme == "https") return true;
  // Only http goes on to the host check; an address with another scheme, or with none, is refused.
  if (scheme != "http") return false;
  std::string authority = normalized.substr(schemeEnd + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const std::size_t at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
  std::string host;
  if (!authority.empty() && authority[0] == '[') {
    // For "[::1]:8080" the bracket closes at index 4, so three characters are taken: "::1".
    // Without a closing bracket the host stays empty and the address is refused.
    host = authority.substr(1, authority.find(']') == std::string::npos ? 0 : authority.find(']') - 1);
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  host = LowerAscii(host);
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

void SecureNetworking::SetCaFile(std::string caFile) { CaFileSlot() = std::move(caFile); }
std::string SecureNetworking::CaFile() { return CaFileSlot(); }

HttpRequest SecureNetworking::CreateRequest(const std::string& url, const std::string& path,
                                            const std::string& method, const std::string& login,
                                            const std::string& password, std::optional<std::string> content,
                                            const NameValueCollection* queryParameters,
                                            const NameValueCollection* headers) {
  std::string base = url;
  if (base.empty() || base.back() != '/') base += '/';
  std::string joined = path;
  if (!joined.empty() && joined.front() == '/') {
    // A path made only of slashes has no other character to find, so it is erased whole.
    joined.erase(0, joined.find_first_not_of('/') == std::string::npos ? joined.size() : joined.find_first_not_of('/'));
    while (!joined.empty() && joined.back() == '/') joined.pop_back();
  }
  if (queryParameters) {
    std::string query;
    for (const auto& [key, values] : queryParameters->Entries())
      for (const std::optional<std::string>& value : values) {
        // Unset and empty values are left out together with their name; a name with values 1 and 3
        // is repeated, as in "a=1&a=3".
        if (!value || value->empty()) continue;
        if (!query.empty()) query += '&';
        query += EscapeDataString(key) + "=" + EscapeDataString(*value);
      }
    joined += "?" + query;
  }

  HttpRequest request;
  request.method = method;
  request.url = base + joined;
  request.timeout = Timeout;
  // A redirect is the service's answer (302 is no success), not an address to follow.
  request.followRedirects = false;
  request.caFile = CaFileSlot();
  request.headers.push_back({"Content-Type", "application/json; charset=UTF-8"});
  if (!login.empty() && !password.empty())
    request.headers.push_back({"Authorization", "Basic " + Base64Encode(login + ":" + password)});
  // Applied last, so the caller can override the content type and the credentials set above.
  // Unlike in the query, an unset value is sent as an empty header.
  if (headers)
    for (const auto& [key, values] : headers->Entries())
      for (const std::optional<std::string>& value : values) SetHeader(request, key, value.value_or(std::string()));
  if (content) request.body = std::move(*content);
  return request;
}

void SecureNetworking::GetResponse(HttpRequest request, Callback callback) {
  if (!IsAllowedAddress(request.url)) {
    Console::LogError("[SecureNetworking] Refused to send to a plain address: " + WithoutQuery(request.url));
    // The refusal is posted to the main-thread queue instead of being called from here, so it
    // reaches the caller the way an answer does. No monitoring event is logged for it.
    if (callback) MainThreadQueue::Instance().Post([callback = std::move(callback)] { callback(std::nullopt); });
    return;
  }
  const DateTime sent = AppDateTime::UtcNow();
  // Copied now because the request is moved into Send, while the event still needs both values
  // afterwards.
  std::string address = request.url;
  std::string method = request.method;
  HttpClient::Shared().Send(std::move(request), [callback = std::move(callback), sent, address = std::move(address),
                                                 method = std::move(method)](HttpResponse answer) {
    // A transfer that failed has no body; one that completed has one, empty or not.
    const bool hasBody = answer.Completed();
    // Taken before the body is moved into the response, after which its size could no longer be
    // relied on.
    const std::size_t length = answer.body.size();
    if (callback) {
      // An error status such as 404 still gives a response; only a transfer that did not complete
      // gives none.
      if (hasBody)
        callback(Response(answer.status, std::move(answer.body)));
      else
        callback(std::nullopt);
    }
    // A failed transfer is reported too, with "null" as its status and no contentLength.
    BridgeParameters parameters{{"url", address},
                                {"method", method},
                                {"statusCode", hasBody ? std::to_string(answer.status) : "null"},
                                {"duration", std::to_string((AppDateTime::UtcNow() - sent).Ticks() /
                                                            TimeSpan::TicksPerMillisecond)}};
    if (hasBody) parameters["contentLength"] = std::to_string(length);
    LogMonitorEvent("request", parameters);
  });
}

void SecureNetworking::Get(const std::string& url, const std::string& path, const std::string& login,
                           const std::string& password, Callback callback, const NameValueCollection* queryParameters,
                           const NameValueCollection* headers) {
  // No content is passed, so the request's body is left untouched.
  GetResponse(CreateRequest(url, path, "GET", login, password, std::nullopt, queryParameters, headers),
              std::move(callback));
}

void SecureNetworking::Post(const std::string& url, const std::string& path, const std::string& login,
                            const std::string& password, std::optional<std::string> data, Callback callback,
                            const NameValueCollection* queryParameters, const NameValueCollection* headers) {
  GetResponse(CreateRequest(url, path, "POST", login, password, std::move(data), queryParameters, headers),
              std::move(callback));
}

Monitor& SecureNetworking::MonitorInstance() {
  // Created at the first event and kept for the rest of the run. It lives here because the header
  // only declares Monitor forward.
  static Monitor monitor(MonitorId);
  return monitor;
}

void SecureNetworking::LogMonitorEvent(const std::string& eventId, const BridgeParameters& parameters) {
  MonitorInstance().LogEvent(eventId, parameters);
}

}  // namespace cv
