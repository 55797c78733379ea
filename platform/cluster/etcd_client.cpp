/*
 * Turns lease, key and prefix operations into JSON bodies, sends them through Post and reads the
 * answers back as optionals or bools. Post does all the HTTP work: it starts at endpoint current_,
 * moves on when that one cannot be reached, and leaves current_ on the one that answered, so later
 * calls begin there. A failure leaves its reason in lastError_; a later success does not clear it,
 * so read it only right after a failed call.
 */
#include "platform/cluster/etcd_client.h"

#include <curl/curl.h>

#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/net/url.h"

namespace cv::velmora {
namespace {

using Json = nlohmann::json;

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// curl may deliver one body in several pieces, so each is appended. Returning a count other than
// size * count would make curl abort the transfer.
size_t CollectBody(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  body->append(data, size * count);
  return size * count;
}

// The gateway writes int64 fields as strings; accept numbers as well.
std::optional<std::int64_t> ReadInt64(const Json& object, const char* field) {
  auto it = object.find(field);
  if (it == object.end()) return std::nullopt;
  // stoll throws on text that is no number or does not fit 64 bits; either ends as nullopt, like a
  // missing field.
  try {
    if (it->is_string()) return std::stoll(it->get<std::string>());
    if (it->is_number_integer()) return it->get<std::int64_t>();
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// Gives the exclusive upper bound of the keys that start with prefix by raising its last byte:
// "p/" gives "p0", since '/' is 0x2f and '0' is 0x30. A trailing 0xff cannot be raised, so it is
// dropped first: "a\xff" gives "b".
std::string PrefixEnd(const std::string& prefix) {
  std::string end = prefix;
  while (!end.empty()) {
    auto last = static_cast<unsigned char>(end.back());
    if (last < 0xff) {
      end.back() = static_cast<char>(last + 1);
      return end;
    }
    end.pop_back();
  }
  // Every key: etcd reads "\0" as the end of the whole key space.
  return std::string(1, '\0');
}

}  // namespace

EtcdClient::EtcdClient(const std::string& endpoints, long requestTimeoutMs)
    : requestTimeoutMs_(requestTimeoutMs) {
  InitCurlOnce();
  std::size_t start = 0;
  while (start <= endpoints.size()) {
    std::size_t comma = endpoints.find(',', start);
    if (comma == std::string::npos) comma = endpoints.size();
    std::string endpoint = endpoints.substr(start, comma - start);
    while (!endpoint.empty() && endpoint.front() == ' ') endpoint.erase(endpoint.begin());
    while (!endpoint.empty() && (endpoint.back() == ' ' || endpoint.back() == '/')) endpoint.pop_back();
    if (!endpoint.empty()) endpoints_.push_back(endpoint);
    start = comma + 1;
  }
}

std::optional<std::string> EtcdClient::Post(const std::string& path, const std::string& body) {
  if (endpoints_.empty()) {
    lastError_ = "no etcd endpoint configured";
    return std::nullopt;
  }
  // One try per endpoint, each with its own timeout: two unreachable endpoints at the default 2000
  // ms can hold the caller for about 4 seconds.
  for (std::size_t attempt = 0; attempt < endpoints_.size(); ++attempt) {
    const std::string url = endpoints_[current_] + path;
    CURL* curl = curl_easy_init();
    if (!curl) {
      lastError_ = "curl_easy_init failed";
      return std::nullopt;
    }
    std::string answer;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // curl keeps only this pointer, so body must stay alive until curl_easy_perform returns.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, requestTimeoutMs_);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, requestTimeoutMs_);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK) {
      lastError_ = url + ": " + curl_easy_strerror(code);
      current_ = (current_ + 1) % endpoints_.size();
      continue;
    }
    // An endpoint that answers with an error status has been reached, so the others are not asked
    // and current_ stays.
    if (status != 200) {
      lastError_ = url + ": HTTP " + std::to_string(status) + " " + answer.substr(0, 200);
      return std::nullopt;
    }
    return answer;
  }
  return std::nullopt;
}

std::optional<std::int64_t> EtcdClient::GrantLease(std::int64_t ttlSec) {
  auto answer = Post("/v3/lease/grant", Json{{"TTL", std::to_string(ttlSec)}}.dump());
  if (!answer) return std::nullopt;
  Json json = Json::parse(*answer, nullptr, false);
  auto id = json.is_object() ? ReadInt64(json, "ID") : std::nullopt;
  // An ID of 0 counts as a failure because Put takes lease 0 to mean no lease, which would store
  // keys that never expire.
  if (!id || *id == 0) {
    lastError_ = "lease grant answer without an ID: " + answer->substr(0, 200);
    return std::nullopt;
  }
  return id;
}

std::optional<std::int64_t> EtcdClient::KeepAlive(std::int64_t leaseId) {
  auto answer = Post("/v3/lease/keepalive", Json{{"ID", std::to_string(leaseId)}}.dump());
  if (!answer) return std::nullopt;
  // A stream answer: one {"result": {...}} object per request message. A
  // lease etcd no longer knows comes back without a TTL.
  Json json = Json::parse(*answer, nullptr, false);
  if (!json.is_object() || !json.contains("result") || !json["result"].is_object()) {
    lastError_ = "unexpected keep-alive answer: " + answer->substr(0, 200);
    return std::nullopt;
  }
  return ReadInt64(json["result"], "TTL").value_or(0);
}

bool EtcdClient::RevokeLease(std::int64_t leaseId) {
  return Post("/v3/lease/revoke", Json{{"ID", std::to_string(leaseId)}}.dump()).has_value();
}

bool EtcdClient::Put(const std::string& key, const std::string& value, std::int64_t leaseId) {
  Json body{{"key", Base64Encode(key)}, {"value", Base64Encode(value)}};
  if (leaseId != 0) body["lease"] = std::to_string(leaseId);
  return Post("/v3/kv/put", body.dump()).has_value();
}

// Without a range_end, etcd deletes the exact key and not the keys that begin with it.
bool EtcdClient::Delete(const std::string& key) {
  return Post("/v3/kv/deleterange", Json{{"key", Base64Encode(key)}}.dump()).has_value();
}

std::optional<std::vector<EtcdClient::KeyValue>> EtcdClient::RangePrefix(const std::string& prefix) {
  // An empty prefix lists the whole key space: etcd wants a non-empty key, so the lowest one, a
  // single zero byte, stands in.
  std::string key = prefix.empty() ? std::string(1, '\0') : prefix;
  Json body{{"key", Base64Encode(key)}, {"range_end", Base64Encode(PrefixEnd(prefix))}};
  auto answer = Post("/v3/kv/range", body.dump());
  if (!answer) return std::nullopt;
  Json json = Json::parse(*answer, nullptr, false);
  if (!json.is_object()) {
    lastError_ = "range answer is not JSON: " + answer->substr(0, 200);
    return std::nullopt;
  }
  std::vector<KeyValue> result;
  auto kvs = json.find("kvs");
  if (kvs == json.end()) return result;  // no keys under the prefix
  if (!kvs->is_array()) {
    lastError_ = "range answer with malformed kvs";
    return std::nullopt;
  }
  for (const Json& kv : *kvs) {
    if (!kv.is_object() || !kv.contains("key") || !kv["key"].is_string()) continue;
    auto k = Base64Decode(kv["key"].get<std::string>());
    // The gateway leaves out empty fields, so a missing value is read as an empty string and the
    // key is still listed.
    auto v = kv.contains("value") && kv["value"].is_string()
                 ? Base64Decode(kv["value"].get<std::string>())
                 : std::optional<std::string>(std::string());
    if (!k || !v) continue;
    result.push_back({std::move(*k), std::move(*v)});
  }
  return result;
}

}  // namespace cv::velmora
