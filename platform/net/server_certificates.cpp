/*
 * Builds a short-lived two-level certificate chain in memory with OpenSSL and returns it as PEM
 * text. Generate first makes a self-signed CA, then a server key and a certificate signed with the
 * CA's key. Both certificates go through the same order: NewCertificate fills the fields,
 * AddCertExtension adds extensions, and the signature comes last because it covers the rest. A
 * failed check throws, and the owning pointers then free what was built so far.
 */
#include "platform/net/server_certificates.h"

#include <memory>
#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace cv {

namespace {


struct CertFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(BIO* p) const { BIO_free(p); }
};
using CertKey = std::unique_ptr<EVP_PKEY, CertFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;

void CertCheck(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("server certificate: ") + what);
}

CertKey NewCertKey() {
  CertKey key(EVP_EC_gen("P-256"));
  CertCheck(key != nullptr, "key generation");
  return key;
}

// The value uses OpenSSL's configuration syntax, where a leading "critical," sets the critical
// flag. The context tells OpenSSL which certificates the value refers to; for a self-signed one,
// pass the same certificate twice.
void AddCertExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  CertCheck(ext != nullptr, "extension");
  // X509_add_ext stores a copy (-1 appends it), so the extension made here must still be freed.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

CertPtr NewCertificate(EVP_PKEY* key, const std::string& commonName, X509* issuer) {
  CertPtr cert(X509_new());
  CertCheck(cert != nullptr, "X509_new");
  // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  unsigned char serial[16];
  RAND_bytes(serial, sizeof serial);
  // Byte 0 is the most significant one for BN_bin2bn. With its top bit cleared (0x9C becomes 0x1C)
  // the serial's DER form needs no extra leading zero byte.
  serial[0] &= 0x7F;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  // Starting an hour in the past lets a peer whose clock runs slightly behind accept the
  // certificate; it ends seven days from now.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                             -1, 0);
  // Without an issuer the subject's own name is used, so the CN entry must be added before this.
  X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
  return cert;
}

std::string PemOf(X509* cert) {
  std::unique_ptr<BIO, CertFree> bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(bio.get(), cert);
  char* data = nullptr;
  // The pointer leads into the BIO's own buffer, so the text is copied before the BIO is freed.
  long len = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(len));
}

std::string PemOf(EVP_PKEY* key) {
  std::unique_ptr<BIO, CertFree> bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  long len = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(len));
}

bool IsIpHost(const std::string& host) {
  return host.find_first_not_of("0123456789.") == std::string::npos || host.find(':') != std::string::npos;
}

}  // namespace

ServerCertificates ServerCertificates::Generate(const std::vector<std::string>& hosts, const std::string& caName) {
  CertKey caKey = NewCertKey();
  CertPtr ca = NewCertificate(caKey.get(), caName, nullptr);
  AddCertExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
  AddCertExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  // "hash" is computed from the public key, which NewCertificate has already set.
  AddCertExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
  CertCheck(X509_sign(ca.get(), caKey.get(), EVP_sha256()) > 0, "CA signature");

  CertKey serverKey = NewCertKey();
  CertPtr server = NewCertificate(serverKey.get(), hosts.empty() ? "localhost" : hosts[0], ca.get());
  std::string san;
  for (const auto& h : hosts) {
    if (!san.empty()) san += ",";
    san += (IsIpHost(h) ? "IP:" : "DNS:") + h;
  }
  AddCertExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
  AddCertExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
  AddCertExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
  if (!san.empty()) AddCertExtension(server.get(), ca.get(), NID_subject_alt_name, san);
  // Signed with the CA's key, not the server's own, so it verifies against caCertPem.
  CertCheck(X509_sign(server.get(), caKey.get(), EVP_sha256()) > 0, "server signature");

  ServerCertificates out;
  out.caCertPem = PemOf(ca.get());
  out.serverCertPem = PemOf(server.get());
  out.serverKeyPem = PemOf(serverKey.get());
  return out;
}

}  // namespace cv
