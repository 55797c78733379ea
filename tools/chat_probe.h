#pragma once
// What the program shows of its chat on the standard output, for the local
// run's check (scripts/run-match):
//
//   CHAT connected | CHAT disconnected
//   CHAT room <Room> <n>          a room's list was replaced (its history came), then
//   CHAT history <Room> <text>    one line per message it holds, oldest first
//   CHAT message <Room> <text>    each new message
//
// `--chat-send-when FILE`: once FILE exists and the chat is connected, the
// debug command's "Global-…" message goes out, once (builds with the
// development tools). `--chat-wait TEXT`: the program ends once the Global
// room holds a message of that text ("CHAT found Global TEXT", code 0), or
// after `waitSeconds` without it (code 1).
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/model/chat_client.h"
#include "platform/scene/component.h"

namespace cv {

class ChatProbe final : public IChatObserver {
 public:
  struct Options {
    std::string sendWhen;  // a file's path
    std::string waitFor;   // a message's text
    double waitSeconds = 90;
    std::function<void(const std::string&)> print;
    std::function<void()> sendGlobal;  // the debug command; empty without the development tools
  };

  static ChatProbe& Instance();
  void Configure(Options options);
  bool Waits() const { return !options_.waitFor.empty(); }
  // Each session's chat client as it is made.
  void Watch(const std::shared_ptr<IChatClient>& client);
  // Once a frame (main thread).
  void Tick();

  void ChatConnected() override;
  void ChatDisconnected() override;
  void UpdatedChatMessageList(ChatTopic topic) override;
  void AddMessage(ChatTopic topic, const ChatMessage& message) override;

 private:
  void Say(const std::string& line) const;
  void CheckFound();

  Options options_;
  std::weak_ptr<IChatClient> client_;
  bool sent_ = false, found_ = false, gaveUp_ = false;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

// `--chat-send-when FILE` and `--chat-wait TEXT` from the command line; an
// error text when one lacks its value.
std::string ParseChatProbeOptions(int argc, char** argv, ChatProbe::Options& options);

// Ticks the probe from the boot scene.
class ChatProbeDriver final : public Component {
 protected:
  void Update() override { ChatProbe::Instance().Tick(); }
};

}  // namespace cv
