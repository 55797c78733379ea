#pragma once
// Writing the match datagram; the layout is described in router.cpp.
#include <cstdint>
#include <span>
#include <string_view>

#include "match/net/net_time.h"
#include "match/net/rpc.h"
#include "match/schema/scheme.h"

namespace cv::datagram {

// Route, count and the messages' ticks and payloads, onto an empty writer.
inline void WriteHeader(SchemeWriter& out, std::string_view route, std::int32_t count) {
  out.Write(route);
  out.Write(count);
}
inline void WriteMessage(SchemeWriter& out, std::int32_t tick, std::span<const std::uint8_t> payload) {
  out.Write(tick);
  out.Write(payload);
}

// A datagram of one message stamped now. `scratch` holds the payload; both
// writers are cleared first and keep their storage for the next send.
template <SchemePayload T>
void WriteSingle(SchemeWriter& out, SchemeWriter& scratch, std::string_view route, T&& payload) {
  out.Clear();
  scratch.Clear();
  Rpc::SerializeInto(scratch, std::forward<T>(payload));
  WriteHeader(out, route, 1);
  WriteMessage(out, NetTime::tick, scratch.Data());
}
inline void WriteSingle(SchemeWriter& out, std::string_view route) {
  out.Clear();
  WriteHeader(out, route, 1);
  WriteMessage(out, NetTime::tick, {});
}

// Scratch writers for one send at a time. A send made while another is still
// in progress (a transport that delivers synchronously into a handler that
// sends again) gets writers of its own instead of clobbering the outer ones.
class ScratchWriters {
 public:
  class Lease {
   public:
    explicit Lease(ScratchWriters& owner) : owner_(owner), shared_(!owner.busy_) {
      if (shared_) owner_.busy_ = true;
    }
    ~Lease() {
      if (shared_) owner_.busy_ = false;
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    SchemeWriter& Datagram() { return shared_ ? owner_.datagram_ : ownDatagram_; }
    SchemeWriter& Payload() { return shared_ ? owner_.payload_ : ownPayload_; }

   private:
    ScratchWriters& owner_;
    bool shared_;
    SchemeWriter ownDatagram_;
    SchemeWriter ownPayload_;
  };

 private:
  SchemeWriter datagram_;
  SchemeWriter payload_;
  bool busy_ = false;
};

}  // namespace cv::datagram
