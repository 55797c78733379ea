/*
 * Holds one CA and one server certificate as PEM text and hands them out in the forms a TLS test
 * needs: strings in memory, parsed OpenSSL objects for a server, and files for a client.
 * ServerCertificates does the generating; parsing and writing only read the stored strings, so
 * both can be repeated.
 */
#include "platform/testing/test_certificates.h"

#include <fstream>
#include <memory>
#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "platform/net/server_certificates.h"

namespace cv::testing {

namespace {

struct BioFree {
  void operator()(BIO* p) const { BIO_free(p); }
};

}  // namespace

TestCertificates TestCertificates::Generate(const std::vector<std::string>& hosts, const std::string& caName) {
  ServerCertificates made = ServerCertificates::Generate(hosts, caName);
  return {std::move(made.caCertPem), std::move(made.serverCertPem), std::move(made.serverKeyPem)};
}

TestCertificates::ServerCredentials TestCertificates::ParseServerCredentials() const {
  // The BIOs read the PEM strings in place without copying them; the parsed objects do not depend
  // on the BIOs, which are freed on return.
  std::unique_ptr<BIO, BioFree> certBio(BIO_new_mem_buf(serverCertPem.data(), static_cast<int>(serverCertPem.size())));
  std::unique_ptr<BIO, BioFree> keyBio(BIO_new_mem_buf(serverKeyPem.data(), static_cast<int>(serverKeyPem.size())));
  ServerCredentials out{PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr),
                        PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr)};
  // One parse may succeed while the other gives null, so both are freed before throwing; the
  // OpenSSL free functions accept null.
  if (!out.certificate || !out.key) {
    X509_free(out.certificate);
    EVP_PKEY_free(out.key);
    throw std::runtime_error("test certificate: bad server certificate or key");
  }
  return out;
}

void TestCertificates::WriteTo(const std::filesystem::path& folder) const {
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "ca.pem") << caCertPem;
  std::ofstream(folder / "server.pem") << serverCertPem;
  std::ofstream(folder / "server-key.pem") << serverKeyPem;
}

}  // namespace cv::testing
