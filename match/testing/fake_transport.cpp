/*
 * Copies each sent datagram into a log, after any loopback handlers have run.
 */
#include "match/testing/fake_transport.h"

namespace cv::testing {

void FakeTransport::Send(std::span<const std::uint8_t> data, DeliveryMode mode) {
  if (loopbackFrom) Deliver(loopbackFrom, data);
  sent.push_back({{data.begin(), data.end()}, mode});
}

}  // namespace cv::testing
