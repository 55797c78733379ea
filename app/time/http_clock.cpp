#include "app/time/http_clock.h"

#include <functional>
#include <memory>

#include "shell/settings/env_player_prefs.h"
#include "app/time/date_time_extensions.h"
#include "platform/core/console.h"
#include "platform/net/http_client.h"
#include "platform/text/format.h"

namespace cv {

namespace {
void Warn(const std::string& error) { Console::LogWarning(Format("Core: error while getting remote clock: {0}", error)); }
}  // namespace

HttpClock::HttpClock(std::string url, std::string caFile) : serverUrl(std::move(url)), caFile_(std::move(caFile)) {}

std::optional<DateTime> HttpClock::ParseBody(std::string_view body) {
  // Surrounding white space is allowed, as a number parser of the platform does.
  const auto first = body.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return std::nullopt;
  body = body.substr(first, body.find_last_not_of(" \t\r\n") - first + 1);
  auto seconds = ParseLong(body);
  if (!seconds) return std::nullopt;
  try {
    return DateTimeExtensions::FromEpoch(*seconds);
  } catch (const std::out_of_range&) {
    return std::nullopt;  // a number no calendar holds
  }
}

Routine HttpClock::Sync() {
  ready_ = false;
  HttpRequest request;
  request.url = serverUrl;
  if (request.url.empty() || request.url.back() != '/') request.url += '/';
  request.caFile = caFile_;
  auto answer = std::make_shared<std::optional<HttpResponse>>();
  HttpClient::Shared().Send(std::move(request), [answer](HttpResponse response) { *answer = std::move(response); });
  // A plain pointer in the predicate: the frame's `answer` keeps the slot
  // alive, and GCC mishandles captures with destructors in co_await operands.
  // A named std::function: a closure type in the frame is a
  // -Wsubobject-linkage warning in unity batches.
  const std::optional<HttpResponse>* slot = answer.get();
  const std::function<bool()> answered = [slot] { return slot->has_value(); };
  co_await WaitUntil(answered);

  const HttpResponse& response = **answer;
  if (!response.Completed()) {
    Warn(response.error);
    co_return;
  }
  if (!response.IsSuccess()) {
    Warn(Format("HTTP {0}", response.status));
    co_return;
  }
  auto time = ParseBody(response.body);
  if (!time) {
    // A service gone wrong may send a whole page: the log gets its start.
    Warn(Format("failed to parse text to date {0}", response.body.substr(0, 256)));
    co_return;
  }
  serverTime_ = *time;
  ready_ = true;
  OnReady.Raise();
}

}  // namespace cv
