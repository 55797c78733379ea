#pragma once
// The message-store seam of the client. Nothing implements it yet: the client
// only keeps the store it is given.
#include <string>
#include <vector>

#include "chat/mqtt/mqtt_messages.h"

namespace cv::mqtt {

enum class MessageStore { Sent = 0, Received = 1 };
enum class MqttConnectionState { Starting = 0, Connected = 1, Disconnected = 2 };

class IPersistence {
 public:
  virtual ~IPersistence() = default;
  virtual void AddMessage(const IPersitentMessage& message, MessageStore store) = 0;
  virtual void DeleteMessage(int messageID, MessageStore store) = 0;
  virtual void UpdateSentMessage(const IPersitentMessage& message) = 0;
  virtual std::vector<const IPersitentMessage*> GetAllMessages(MessageStore store) = 0;
  virtual void Open(const std::string& clientID, const std::string& connectionID) = 0;
  virtual void Reset() = 0;
  virtual void Close() = 0;
};

class MqttBroker {};

}  // namespace cv::mqtt
