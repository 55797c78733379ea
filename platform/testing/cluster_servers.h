#pragma once
// Both servers of the backend cluster, NATS and etcd, for one test.
#include <string>

#include "platform/testing/etcd_fixture.h"
#include "platform/testing/nats_fixture.h"

namespace cv::cluster_testing {

struct ClusterServers {
  NatsFixture nats;
  EtcdFixture etcd;
  // Starts both side by side and waits until both answer.
  bool Start(std::string* error);
};

}  // namespace cv::cluster_testing
