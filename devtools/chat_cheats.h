#pragma once
// Chat cheats: test messages to the global and regional rooms. They act only
// once the chat client has been handed over; before that they do nothing.
#include <memory>
#include <string>

#include "platform/devconsole/dev_options.h"

namespace cv {

class IChatClient;

class ChatCheats {
 public:
  static ChatCheats& Instance();

  // Kept weakly: a session's client that is gone is no client.
  std::shared_ptr<IChatClient> ChatClient() const { return chatClient_.lock(); }
  void SetChatClient(std::shared_ptr<IChatClient> client) { chatClient_ = client; }

  // "Global-" or "Regional-" and a fresh random identifier, to the topic's
  // room, with no callbacks.
  void SendMessageGlobal();
  void SendMessageRegional();

  static std::shared_ptr<DevOptionSet> OptionSet();

 private:
  ChatCheats() = default;
  std::weak_ptr<IChatClient> chatClient_;
};

// A new random identifier in its 36-character hyphenated hexadecimal form.
std::string NewIdentifier();

}  // namespace cv
