#pragma once
// Asks the HTTPS time service for the time: a GET of its root path answers
// with the seconds since the Unix epoch as plain decimal text.
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/event.h"
#include "platform/core/routine.h"
#include "platform/text/date_time.h"

namespace cv {

class HttpClock {
 public:
  HttpClock(std::string serverUrl, std::string caFile = {});

  // A frame-stepped routine; run it on a component.
  Routine Sync();

  const std::string serverUrl;
  Event<> OnReady;
  bool Ready() const { return ready_; }
  DateTime ServerTime() const { return serverTime_; }

  // The instant of a body of epoch seconds; none for anything else.
  static std::optional<DateTime> ParseBody(std::string_view body);

 private:
  std::string caFile_;
  bool ready_ = false;
  DateTime serverTime_;
};

}  // namespace cv
