#include "platform/testing/cluster_servers.h"

namespace cv::cluster_testing {

bool ClusterServers::Start(std::string* error) {
  if (transport == ClusterTransport::Grpc) return etcd.Start(error);
  // Both come up at once; one that fails is retried on its own.
  std::string natsError;
  std::string etcdError;
  bool natsLaunched = nats.Launch(&natsError);
  bool etcdLaunched = etcd.Launch(&etcdError);
  bool natsUp = (natsLaunched && nats.WaitReady(&natsError)) || nats.Start(&natsError);
  bool etcdUp = (etcdLaunched && etcd.WaitReady(&etcdError)) || etcd.Start(&etcdError);
  if (!natsUp) *error = natsError;
  if (!etcdUp) *error = etcdError;
  return natsUp && etcdUp;
}

}  // namespace cv::cluster_testing
