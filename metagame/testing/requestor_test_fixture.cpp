/*
 * Starts a protobuf test backend, connects a client to it and picks out the arrived requests by
 * route.
 */
#include "metagame/testing/requestor_test_fixture.h"

namespace cv::testing {

void RequestorTestFixture::SetUp() {
  BackendTestFixture::SetUp();
  TestBackendOptions options;
  options.serializer = FrameworkSerializer::Protobuf;
  StartServer(options);
  MakeClient();
  ConnectClient();
}

std::shared_ptr<IMetagameClient> RequestorTestFixture::SharedClient() {
  // The deleter does nothing, so the result must not be used after the fixture drops `client`.
  return std::shared_ptr<IMetagameClient>(client.get(), [](IMetagameClient*) {});
}

std::vector<ArrivedRequest> RequestorTestFixture::ArrivedOn(const std::string& route) const {
  std::vector<ArrivedRequest> out;
  for (auto& request : server->Arrived())
    if (request.route == route) out.push_back(request);
  return out;
}

bool RequestorTestFixture::WaitForRequest(const std::string& route, std::size_t n) {
  return Pump([&] { return ArrivedOn(route).size() >= n; });
}

}  // namespace cv::testing
