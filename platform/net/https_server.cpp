/*
 * Answers HTTPS GET requests by matching the path against registered prefixes. The constructor
 * turns the two PEM texts into a TLS server, Get appends to a route list, and Start installs one
 * catch-all handler that walks the list, then binds the port and runs the accept loop on a thread.
 * The server's threads read the list without a lock, so all routes have to be in place before
 * Start. Stop ends the loop and joins the thread; the destructor relies on it.
 */
#include "platform/net/https_server.h"

#include <chrono>
#include <stdexcept>
#include <utility>
#include <vector>

#include <httplib.h>
#include <openssl/pem.h>

namespace cv {

std::string HttpsServerRequest::Query(const std::string& name) const {
  auto it = query.find(name);
  return it == query.end() ? std::string() : it->second;
}

struct HttpsServer::Impl {
  std::unique_ptr<httplib::SSLServer> server;
  // In order of registration, and the first match wins: with "/a" ahead of "/a/b", a request for
  // "/a/b" goes to "/a".
  std::vector<std::pair<std::string, Handler>> routes;
};

namespace {

// The certificate and key as OpenSSL objects; the caller frees them.
std::pair<X509*, EVP_PKEY*> ParseCredentials(const std::string& certificatePem, const std::string& keyPem) {
  // The BIO reads the string's memory in place, so the string has to outlive it.
  BIO* certBio = BIO_new_mem_buf(certificatePem.data(), static_cast<int>(certificatePem.size()));
  X509* certificate = certBio ? PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(certBio);
  BIO* keyBio = BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size()));
  EVP_PKEY* key = keyBio ? PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(keyBio);
  // One may have parsed where the other failed, so both are freed; the OpenSSL free functions
  // accept null.
  if (!certificate || !key) {
    X509_free(certificate);
    EVP_PKEY_free(key);
    throw std::runtime_error(certificate ? "the server key does not parse" : "the server certificate does not parse");
  }
  return {certificate, key};
}

}  // namespace

HttpsServer::HttpsServer(const std::string& certificatePem, const std::string& keyPem) : impl_(new Impl) {
  auto [certificate, key] = ParseCredentials(certificatePem, keyPem);
  impl_->server = std::make_unique<httplib::SSLServer>(certificate, key);
  // The server's context holds references of its own.
  X509_free(certificate);
  EVP_PKEY_free(key);
  if (!impl_->server->is_valid()) throw std::runtime_error("the TLS context could not be made");
}

HttpsServer::~HttpsServer() { Stop(); }

void HttpsServer::Get(const std::string& prefix, Handler handler) {
  impl_->routes.emplace_back(prefix, std::move(handler));
}

bool HttpsServer::Start(const std::string& host, std::uint16_t port, std::string* error) {
  Impl* impl = impl_.get();
  impl->server->Get(".*", [impl](const httplib::Request& req, httplib::Response& res) {
    for (const auto& [prefix, handler] : impl->routes) {
      // A path shorter than the prefix compares unequal, and an empty prefix matches every path.
      if (req.path.compare(0, prefix.size(), prefix) != 0) continue;
      HttpsServerRequest request{req.path, {req.params.begin(), req.params.end()}, req.remote_addr};
      HttpsServerResponse response = handler(request);
      res.status = response.status;
      res.set_content(response.body, response.contentType.c_str());
      return;
    }
    res.status = 404;
    res.set_content("no such route", "text/plain");
  });
  // Both ways of binding end in one form: the port number, or a value of 0 or less on failure.
  int bound = port == 0 ? impl->server->bind_to_any_port(host) : (impl->server->bind_to_port(host, port) ? port : -1);
  if (bound <= 0) {
    *error = "cannot listen on " + host + ":" + std::to_string(port);
    return false;
  }
  port_ = static_cast<std::uint16_t>(bound);
  thread_ = std::thread([impl] { impl->server->listen_after_bind(); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!impl->server->is_running()) {
    if (std::chrono::steady_clock::now() > deadline) {
      Stop();
      *error = "the HTTPS server did not start";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void HttpsServer::Stop() {
  // Makes a second Stop, or one without a running thread, do nothing.
  if (!thread_.joinable()) return;
  impl_->server->stop();
  thread_.join();
}

}  // namespace cv
