/*
 * Parks each backend call with an open answer, which the test later settles by the call's index.
 */
#include "match/testing/fake_velmora_server.h"

namespace cv::testing {

Task<std::string> FakeVelmoraServer::RpcBytes(const std::string& remote, const std::string& method,
                                              std::string payload) {
  calls_.push_back({remote, method, std::move(payload), {}});
  // The call is stored first, so one that fails at once is still listed in Calls().
  if (failAtOnce) calls_.back().answer.TrySetException(std::make_exception_ptr(velmora::ClusterError(*failAtOnce)));
  return calls_.back().answer.GetTask();
}

void FakeVelmoraServer::Answer(std::size_t call, const google::protobuf::MessageLite& response) {
  calls_.at(call).answer.TrySetResult(response.SerializeAsString());
}

void FakeVelmoraServer::Fail(std::size_t call, const std::string& error) {
  calls_.at(call).answer.TrySetException(std::make_exception_ptr(velmora::ClusterError(error)));
}

}  // namespace cv::testing
