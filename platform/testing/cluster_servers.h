#pragma once
// Both servers of the backend cluster, NATS and etcd, for one test.
#include <string>

#include "platform/testing/etcd_fixture.h"
#include "platform/testing/metagame_responder.h"
#include "platform/testing/nats_fixture.h"

namespace cv::cluster_testing {

struct ClusterServers {
  NatsFixture nats;
  EtcdFixture etcd;
  // Starts both side by side and waits until both answer.
  bool Start(std::string* error);

  // A responder that joins these two servers as `id` of `stack`.
  ResponderOptions Responder(const std::string& id, const std::string& stack = "default") const {
    ResponderOptions options;
    options.natsUrl = nats.Url();
    options.etcdUrl = etcd.Url();
    options.id = id;
    options.stack = stack;
    return options;
  }
};

}  // namespace cv::cluster_testing
