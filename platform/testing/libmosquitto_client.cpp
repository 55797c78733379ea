/*
 * Wraps the library's asynchronous callbacks in calls that block. Connect starts the network
 * thread, and the static callbacks running there find their object through the pointer given to
 * mosquitto_new. Connection and subscription results are stored in State under its mutex and wake
 * the waiting caller; published and arrived messages go straight to the handlers. Disconnect ends
 * the thread before the destructor releases the handle and State.
 */
#include "platform/testing/libmosquitto_client.h"

#include <mosquitto.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace cv::testing {

struct LibMosquittoClient::State {
  std::mutex mutex;
  std::condition_variable changed;
  // -1 means no answer yet; CONNACK codes start at 0, which is acceptance.
  int connackCode = -1;
  int subscribedMid = -1;
};

LibMosquittoClient::LibMosquittoClient(const std::string& clientId, const std::string& user,
                                       const std::string& password)
    : state_(new State) {
  static std::once_flag once;
  std::call_once(once, [] { mosquitto_lib_init(); });
  handle_ = mosquitto_new(clientId.c_str(), true, this);
  mosquitto_int_option(handle_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V31);
  mosquitto_username_pw_set(handle_, user.c_str(), password.c_str());
  mosquitto_max_inflight_messages_set(handle_, 0);  // no window: as our client sends
  mosquitto_connect_callback_set(handle_, &LibMosquittoClient::Connected);
  mosquitto_subscribe_callback_set(handle_, &LibMosquittoClient::Subscribed);
  mosquitto_publish_callback_set(handle_, &LibMosquittoClient::Published);
  // The lambda has the exact signature the library wants, while Arrived takes a plain pointer so
  // the header need not know mosquitto_message.
  mosquitto_message_callback_set(handle_, [](mosquitto* m, void* self, const mosquitto_message* message) {
    Arrived(m, self, message);
  });
}

LibMosquittoClient::~LibMosquittoClient() {
  Disconnect();
  mosquitto_destroy(handle_);
  delete state_;
}

void LibMosquittoClient::Connected(mosquitto*, void* self, int code) {
  auto* client = static_cast<LibMosquittoClient*>(self);
  {
    std::lock_guard lock(client->state_->mutex);
    client->state_->connackCode = code;
  }
  client->state_->changed.notify_all();
}

void LibMosquittoClient::Subscribed(mosquitto*, void* self, int mid, int, const int*) {
  auto* client = static_cast<LibMosquittoClient*>(self);
  {
    std::lock_guard lock(client->state_->mutex);
    client->state_->subscribedMid = mid;
  }
  client->state_->changed.notify_all();
}

// Runs once a QoS 0 message is sent, a QoS 1 message is acknowledged or a QoS 2 exchange
// completes. It may come before Publish has returned the same id to its caller.
void LibMosquittoClient::Published(mosquitto*, void* self, int mid) {
  auto* client = static_cast<LibMosquittoClient*>(self);
  if (client->onPublished_) client->onPublished_(mid);
}

void LibMosquittoClient::Arrived(mosquitto*, void* self, const void* raw) {
  auto* client = static_cast<LibMosquittoClient*>(self);
  auto* message = static_cast<const mosquitto_message*>(raw);
  if (client->onMessage_) {
    // The payload is not terminated text, so its length is passed and zero bytes inside it
    // survive.
    client->onMessage_(message->topic,
                       std::string(static_cast<const char*>(message->payload), static_cast<std::size_t>(message->payloadlen)));
  }
}

bool LibMosquittoClient::Connect(const std::string& host, int port, const std::string& caFile, std::string* error) {
  if (mosquitto_tls_set(handle_, caFile.c_str(), nullptr, nullptr, nullptr, nullptr) != MOSQ_ERR_SUCCESS) {
    *error = "tls_set failed";
    return false;
  }
  int rc = mosquitto_connect(handle_, host.c_str(), port, 30);
  if (rc != MOSQ_ERR_SUCCESS) {
    *error = mosquitto_strerror(rc);
    return false;
  }
  mosquitto_loop_start(handle_);
  looping_ = true;
  std::unique_lock lock(state_->mutex);
  // A refusal ends the wait too: code 5, for example, returns false at once with its text, while
  // silence costs the full 10 seconds.
  if (!state_->changed.wait_for(lock, std::chrono::seconds(10), [this] { return state_->connackCode >= 0; })) {
    *error = "no CONNACK";
    return false;
  }
  if (state_->connackCode != 0) {
    *error = mosquitto_connack_string(state_->connackCode);
    return false;
  }
  return true;
}

bool LibMosquittoClient::Subscribe(const std::string& topic, int qos) {
  int mid = 0;
  if (mosquitto_subscribe(handle_, &mid, topic.c_str(), qos) != MOSQ_ERR_SUCCESS) return false;
  std::unique_lock lock(state_->mutex);
  // The predicate is checked before sleeping, so a SUBACK that arrived before the lock was taken
  // is not missed.
  return state_->changed.wait_for(lock, std::chrono::seconds(10), [&] { return state_->subscribedMid == mid; });
}

int LibMosquittoClient::Publish(const std::string& topic, const std::string& payload, int qos) {
  int mid = 0;
  int rc = mosquitto_publish(handle_, &mid, topic.c_str(), static_cast<int>(payload.size()), payload.data(), qos, false);
  return rc == MOSQ_ERR_SUCCESS ? mid : -1;
}

void LibMosquittoClient::Disconnect() {
  if (!looping_) return;
  // Without force, mosquitto_loop_stop waits for the thread, which ends only after a disconnect
  // was requested.
  mosquitto_disconnect(handle_);
  mosquitto_loop_stop(handle_, false);
  looping_ = false;
}

}  // namespace cv::testing
