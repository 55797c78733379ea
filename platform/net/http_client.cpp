/*
 * Runs HTTP transfers through one libcurl multi handle owned by a client and driven by its worker
 * thread. Send queues a Transfer under mutex_ and wakes the worker, which prepares it, performs it
 * and posts the callback with the response to the main thread queue. While the worker runs, other
 * threads touch the multi handle just through curl_multi_wakeup. SendBlocking uses the same
 * Transfer setup and finish steps on the calling thread, without the queue.
 */
#include "platform/net/http_client.h"

#include <map>

#include <curl/curl.h>

#include "platform/core/main_thread_queue.h"
#include "platform/net/url.h"

namespace cv {

namespace {

void GlobalInit() {
  // Global setup must come before other libcurl use; call_once keeps clients created on several
  // threads from running it twice.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Folds ASCII letters alone, independent of the locale, which suits header names; other bytes must
// match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

std::string Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return std::string(s);
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  static_cast<HttpResponse*>(user)->body.append(data, size * count);
  // libcurl treats any count other than the one it passed in as a write error and aborts the
  // transfer.
  return size * count;
}

// libcurl calls this once per header line. The blank line that ends the headers has no colon and
// is ignored.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* response = static_cast<HttpResponse*>(user);
  std::string_view line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new status line: headers of an earlier (redirect, 100) response are dropped.
    response->headers.clear();
    response->body.clear();
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    response->headers.push_back({Trim(line.substr(0, colon)), Trim(line.substr(colon + 1))});
  }
  return size * count;
}

}  // namespace

// One request with everything libcurl points to while it runs. The handle keeps raw pointers to
// response, error, headers and the request body, so a Transfer must stay at one address from
// Prepare to the end; the client therefore moves it by unique_ptr.
struct HttpClient::Transfer {
  HttpRequest request;
  Callback done;
  HttpResponse response;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string url;
  // Starts empty so that Finish can tell whether libcurl wrote a detailed message.
  char error[CURL_ERROR_SIZE] = {0};

  ~Transfer() {
    // The handle goes first because it still refers to the header list.
    if (easy) curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
  }

  // Configures the handle from request. On false, response.error is set and nothing has been sent;
  // the destructor releases whatever was already created.
  bool Prepare(const std::string& defaultCaFile) {
    easy = curl_easy_init();
    if (!easy) {
      response.error = "cannot create transfer";
      return false;
    }
    url = NormalizeUrl(request.url);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Stops libcurl from using signals for timeouts, which is unsuitable in a process with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &response);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &response);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    const std::string& ca = request.caFile.empty() ? defaultCaFile : request.caFile;
    // With neither file set, libcurl keeps its built-in choice of trusted certificates.
    if (!ca.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, ca.c_str());
    if (request.timeout.count() > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    if (request.connectTimeout.count() > 0) {
      curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeout.count()));
    }
    if (request.followRedirects) {
      curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
      curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    }

    std::string method = request.method.empty() ? "GET" : request.method;
    for (char& c : method) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (method == "HEAD") {
      // Tells libcurl not to wait for a body, which a HEAD response lacks even if it states a
      // length.
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (method != "GET" || !request.body.empty()) {
      // Setting POSTFIELDS below selects a POST, so other methods replace just the verb. A DELETE
      // without a body takes this line alone, while a POST with an empty body still sets the
      // fields and sends length zero.
      if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
      if (method == "POST" || !request.body.empty()) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        // libcurl does not copy this buffer, so request.body must stay unchanged until the
        // transfer ends. The explicit size lets the body contain zero bytes.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
      }
    }
    for (const auto& h : request.headers) {
      // A header value must not smuggle further header lines.
      if (h.name.find_first_of("\r\n:") != std::string::npos || h.value.find_first_of("\r\n") != std::string::npos) {
        response.error = "invalid header " + h.name;
        return false;
      }
      // In libcurl's syntax "Name;" sends a header with an empty value, whereas "Name:" would
      // remove the header.
      std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
      headers = curl_slist_append(headers, line.c_str());
    }
    // Removes the Expect: 100-continue header, which could make larger uploads wait for an interim
    // answer.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    return true;
  }

  // Settles the response after the transfer. A failure discards whatever had arrived, so a partial
  // body is not mistaken for a whole one; an HTTP error status such as 404 is still CURLE_OK and
  // keeps its body.
  void Finish(CURLcode code) {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<int>(status);
    if (code != CURLE_OK) {
      response.error = error[0] ? std::string(error) : std::string(curl_easy_strerror(code));
      response.status = 0;
      response.headers.clear();
      response.body.clear();
    }
  }
};

std::optional<std::string> HttpResponse::Header(std::string_view name) const {
  // Searches from the end, so the last of several headers with the same name wins.
  for (auto it = headers.rbegin(); it != headers.rend(); ++it) {
    if (EqualsNoCase(it->name, name)) return it->value;
  }
  return std::nullopt;
}

HttpClient::HttpClient() {
  GlobalInit();
  // Must exist before the thread starts, since Run reads multi_ at once.
  multi_ = curl_multi_init();
  worker_ = std::thread([this] { Run(); });
}

HttpClient::~HttpClient() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  // Cuts short the worker's poll so that it sees stop_ promptly. The join has to finish before the
  // multi handle is destroyed, because the worker uses it up to its last line.
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
  if (worker_.joinable()) worker_.join();
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

HttpClient& HttpClient::Shared() {
  static HttpClient client;
  return client;
}

void HttpClient::SetDefaultCaFile(std::string path) {
  std::lock_guard lock(mutex_);
  defaultCaFile_ = std::move(path);
}

std::string HttpClient::DefaultCaFile() const {
  std::lock_guard lock(mutex_);
  return defaultCaFile_;
}

void HttpClient::Send(HttpRequest request, Callback done) {
  auto t = std::make_unique<Transfer>();
  t->request = std::move(request);
  t->done = std::move(done);
  {
    std::lock_guard lock(mutex_);
    // Counted under the same lock that queues it, so InFlight cannot miss a queued request.
    ++inFlight_;
    pending_.push_back(std::move(t));
  }
  // A wakeup sent while the worker is not polling is remembered and ends its next poll, so the
  // request does not sit out the wait.
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void HttpClient::Get(std::string url, Callback done, std::vector<HttpHeader> headers) {
  HttpRequest r;
  r.url = std::move(url);
  r.headers = std::move(headers);
  Send(std::move(r), std::move(done));
}

void HttpClient::Post(std::string url, std::string body, std::string contentType, Callback done,
                      std::vector<HttpHeader> headers) {
  HttpRequest r;
  r.method = "POST";
  r.url = std::move(url);
  r.body = std::move(body);
  r.headers = std::move(headers);
  // Placed before the caller's headers; an empty contentType adds none.
  if (!contentType.empty()) r.headers.insert(r.headers.begin(), {"Content-Type", std::move(contentType)});
  Send(std::move(r), std::move(done));
}

void HttpClient::Put(std::string url, std::string body, std::string contentType, Callback done,
                     std::vector<HttpHeader> headers) {
  HttpRequest r;
  r.method = "PUT";
  r.url = std::move(url);
  r.body = std::move(body);
  r.headers = std::move(headers);
  if (!contentType.empty()) r.headers.insert(r.headers.begin(), {"Content-Type", std::move(contentType)});
  Send(std::move(r), std::move(done));
}

void HttpClient::Delete(std::string url, Callback done, std::vector<HttpHeader> headers) {
  HttpRequest r;
  r.method = "DELETE";
  r.url = std::move(url);
  r.headers = std::move(headers);
  Send(std::move(r), std::move(done));
}

std::size_t HttpClient::InFlight() const {
  std::lock_guard lock(mutex_);
  return inFlight_;
}

// The worker loop: take new requests, start them, advance the transfers, deliver the finished
// ones, then wait. running owns the active transfers, keyed by handle, and belongs to this thread
// alone, so it needs no lock.
void HttpClient::Run() {
  auto* multi = static_cast<CURLM*>(multi_);
  std::map<CURL*, std::unique_ptr<Transfer>> running;
  auto complete = [this](std::unique_ptr<Transfer> t) {
    auto done = std::move(t->done);
    HttpResponse response = std::move(t->response);
    {
      std::lock_guard lock(mutex_);
      // Lowered before the callback is posted, so a callback that asks InFlight no longer finds
      // its own request counted.
      --inFlight_;
    }
    if (done) {
      MainThreadQueue::Instance().Post(
          [done = std::move(done), response = std::move(response)]() mutable { done(std::move(response)); });
    }
  };
  while (true) {
    std::vector<std::unique_ptr<Transfer>> added;
    std::string ca;
    {
      std::lock_guard lock(mutex_);
      if (stop_) break;
      // Takes the whole queue in one swap, so the lock is not held while handles are set up.
      added.swap(pending_);
      ca = defaultCaFile_;
    }
    for (auto& t : added) {
      if (!t->Prepare(ca)) {
        // A request that fails setup still reports through its callback, with the error Prepare
        // stored.
        complete(std::move(t));
        continue;
      }
      curl_multi_add_handle(multi, t->easy);
      // Read before the move: in a single call the pointer could be emptied before t->easy is
      // evaluated.
      CURL* key = t->easy;
      running.emplace(key, std::move(t));
    }
    int still = 0;
    curl_multi_perform(multi, &still);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      auto it = running.find(msg->easy_handle);
      if (it == running.end()) continue;
      curl_multi_remove_handle(multi, msg->easy_handle);
      auto t = std::move(it->second);
      running.erase(it);
      t->Finish(msg->data.result);
      complete(std::move(t));
    }
    // Sleeps until there is socket activity, a libcurl timeout, a wakeup or one second has passed,
    // so an idle worker does not spin.
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  // Handles must leave the multi handle before running is destroyed, as that cleans up each easy
  // handle.
  for (auto& [easy, t] : running) curl_multi_remove_handle(multi, easy);
}

HttpResponse HttpClient::SendBlocking(const HttpRequest& request) {
  GlobalInit();
  Transfer t;
  t.request = request;
  // Reading the default CA file goes through Shared(), which creates that client and its worker on
  // first use.
  if (!t.Prepare(Shared().DefaultCaFile())) return t.response;
  CURLcode code = curl_easy_perform(t.easy);
  t.Finish(code);
  return t.response;
}

}  // namespace cv
