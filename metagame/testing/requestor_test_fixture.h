#pragma once
// Requestor tests: a connected backend client on the test backend (protobuf
// on the wire, so pushes and answers are the messages' bytes) and helpers
// to read what reached the server.
#include <memory>
#include <string>
#include <vector>

#include "metagame/testing/backend_test_fixture.h"

namespace cv::testing {

class RequestorTestFixture : public BackendTestFixture {
 protected:
  void SetUp() override;

  // The connected client, shared without ownership (the fixture owns it).
  std::shared_ptr<IMetagameClient> SharedClient();

  // The requests of `route` that arrived, in order.
  std::vector<ArrivedRequest> ArrivedOn(const std::string& route) const;
  // Waits for the n-th request (from 1) of `route`; false on time-out.
  bool WaitForRequest(const std::string& route, std::size_t n = 1);
  // The body of the last request of `route` parsed as TMessage.
  template <typename TMessage>
  TMessage LastRequest(const std::string& route) const {
    TMessage message;
    auto arrived = ArrivedOn(route);
    if (!arrived.empty()) message.ParseFromString(arrived.back().body);
    return message;
  }
  // Lets pending answers and pushes reach the client.
  void Settle() { PumpFor(std::chrono::milliseconds(100)); }
};

}  // namespace cv::testing
