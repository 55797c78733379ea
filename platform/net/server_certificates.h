#pragma once
// A certificate authority made on the spot and a server certificate it
// signed (EC P-256), for a server on this machine whose clients are handed
// the CA (the local game backend, loopback test servers). The CA's key is
// never kept: nothing else can be signed with it.
#include <string>
#include <vector>

namespace cv {

struct ServerCertificates {
  std::string caCertPem;
  std::string serverCertPem;
  std::string serverKeyPem;

  // The server certificate names `hosts` (DNS names or IP addresses) as
  // subject alternative names. Throws std::runtime_error when OpenSSL fails.
  static ServerCertificates Generate(const std::vector<std::string>& hosts, const std::string& caName);
};

}  // namespace cv
