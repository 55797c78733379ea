#pragma once
// libmosquitto (Debian's MQTT client library) behind a small class, for the
// benchmark that sets our own client beside it. Connects over TLS, checking
// the broker against a CA file, as MQTT 3.1, with its network thread running.
#include <functional>
#include <string>

struct mosquitto;

namespace cv::testing {

class LibMosquittoClient {
 public:
  using MessageHandler = std::function<void(const std::string& topic, const std::string& payload)>;
  using PublishedHandler = std::function<void(int messageId)>;

  LibMosquittoClient(const std::string& clientId, const std::string& user, const std::string& password);
  ~LibMosquittoClient();
  LibMosquittoClient(const LibMosquittoClient&) = delete;
  LibMosquittoClient& operator=(const LibMosquittoClient&) = delete;

  // Handlers run on the library's network thread; set them before Connect.
  void OnMessage(MessageHandler handler) { onMessage_ = std::move(handler); }
  void OnPublished(PublishedHandler handler) { onPublished_ = std::move(handler); }

  // Blocks (bounded) until the broker accepted the connection.
  bool Connect(const std::string& host, int port, const std::string& caFile, std::string* error);
  // Blocks (bounded) until the broker granted the subscription.
  bool Subscribe(const std::string& topic, int qos);
  // The message id, or -1.
  int Publish(const std::string& topic, const std::string& payload, int qos);
  void Disconnect();

 private:
  static void Connected(mosquitto*, void* self, int code);
  static void Subscribed(mosquitto*, void* self, int mid, int count, const int* granted);
  static void Published(mosquitto*, void* self, int mid);
  static void Arrived(mosquitto*, void* self, const void* message);

  mosquitto* handle_ = nullptr;
  MessageHandler onMessage_;
  PublishedHandler onPublished_;
  struct State;
  State* state_;
  bool looping_ = false;
};

}  // namespace cv::testing
