#pragma once
// The servers of the backend cluster for one test: etcd, and NATS when the
// members call each other over it.
#include <string>

#include "platform/testing/etcd_fixture.h"
#include "platform/testing/metagame_responder.h"
#include "platform/testing/nats_fixture.h"

namespace cv::cluster_testing {

struct ClusterServers {
  NatsFixture nats;
  EtcdFixture etcd;
  ClusterTransport transport = ClusterTransport::Nats;

  // Starts them side by side and waits until they answer; over gRPC only etcd.
  bool Start(std::string* error);
  bool Start(ClusterTransport over, std::string* error) {
    transport = over;
    return Start(error);
  }

  // A responder that joins these servers as `id` of `stack`.
  ResponderOptions Responder(const std::string& id, const std::string& stack = "default") const {
    ResponderOptions options;
    options.transport = transport;
    if (transport == ClusterTransport::Nats) options.natsUrl = nats.Url();
    options.etcdUrl = etcd.Url();
    options.id = id;
    options.stack = stack;
    return options;
  }
};

}  // namespace cv::cluster_testing
