#pragma once
// A throw-away certificate authority and a server certificate it signed,
// made at test time (EC P-256), for loopback TLS servers. Nothing of it is
// ever written outside the caller's temp folder.
#include <filesystem>
#include <string>
#include <vector>

struct x509_st;
struct evp_pkey_st;

namespace cv::testing {

struct TestCertificates {
  std::string caCertPem;
  std::string serverCertPem;
  std::string serverKeyPem;

  // The server certificate names `hosts` (DNS names or IP addresses) as
  // subject alternative names; "localhost" and "127.0.0.1" by default.
  static TestCertificates Generate(const std::vector<std::string>& hosts = {"localhost", "127.0.0.1"},
                                   const std::string& caName = "Corvantis Test CA");

  // The server certificate and key, parsed for an OpenSSL server; the caller
  // frees both (X509_free, EVP_PKEY_free). Throws when either does not parse.
  struct ServerCredentials {
    x509_st* certificate = nullptr;
    evp_pkey_st* key = nullptr;
  };
  ServerCredentials ParseServerCredentials() const;

  // Writes ca.pem, server.pem and server-key.pem into the folder.
  void WriteTo(const std::filesystem::path& folder) const;
  std::filesystem::path CaFile(const std::filesystem::path& folder) const { return folder / "ca.pem"; }
};

}  // namespace cv::testing
