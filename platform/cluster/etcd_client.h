#pragma once
// A small etcd v3 client over the JSON gateway (HTTP POST under /v3/, keys
// and values base64, 64-bit numbers as decimal strings). Only what discovery
// needs: leases, put, prefix range, delete. One instance per thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cv::velmora {

class EtcdClient {
 public:
  struct KeyValue {
    std::string key;
    std::string value;
  };

  // endpoints: one or more base URLs separated by commas; a request that
  // cannot reach one endpoint tries the next.
  explicit EtcdClient(const std::string& endpoints, long requestTimeoutMs = 2000);

  std::optional<std::int64_t> GrantLease(std::int64_t ttlSec);
  // The lease's remaining TTL; 0 when etcd no longer knows the lease.
  std::optional<std::int64_t> KeepAlive(std::int64_t leaseId);
  bool RevokeLease(std::int64_t leaseId);
  bool Put(const std::string& key, const std::string& value, std::int64_t leaseId = 0);
  bool Delete(const std::string& key);
  std::optional<std::vector<KeyValue>> RangePrefix(const std::string& prefix);

  // Why the last call failed.
  const std::string& LastError() const { return lastError_; }
  const std::vector<std::string>& Endpoints() const { return endpoints_; }

 private:
  // The answer's JSON text, or empty with lastError_ set.
  std::optional<std::string> Post(const std::string& path, const std::string& body);

  std::vector<std::string> endpoints_;
  std::size_t current_ = 0;
  long requestTimeoutMs_;
  std::string lastError_;
};

}  // namespace cv::velmora
