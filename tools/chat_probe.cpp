/*
 * Turns a session's chat events into printed lines and can end the program on the outcome of a
 * wait for one Global message. Configure stores the parsed options and Watch attaches the probe to
 * a client, whose callbacks then print what arrives and look for the awaited text. Tick handles
 * what needs polling: the send file and the time limit. The found_ and gaveUp_ flags exclude each
 * other, so just one outcome quits.
 */
#include "tools/chat_probe.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/scene/engine.h"

namespace cv {

namespace {

const char* RoomName(ChatTopic topic) {
  switch (topic) {
    case ChatTopic::Global: return "Global";
    case ChatTopic::Regional: return "Regional";
    case ChatTopic::Clan: return "Clan";
  }
  return "?";
}

// A message's text on one line.
std::string OneLine(const ChatMessage& message) {
  // Line breaks become spaces to keep a message on one output line: "a\nb" gives "a b". A message
  // without text gives an empty string.
  std::string text = message.message.value_or("");
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return text;
}

}  // namespace

std::string ParseChatProbeOptions(int argc, char** argv, ChatProbe::Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg != "--chat-send-when" && arg != "--chat-wait") continue;
    if (i + 1 >= argc) return arg + " needs a value";
    (arg == "--chat-send-when" ? options.sendWhen : options.waitFor) = argv[++i];
  }
  return {};
}

ChatProbe& ChatProbe::Instance() {
  static ChatProbe probe;
  return probe;
}

void ChatProbe::Configure(Options options) {
  options_ = std::move(options);
  started_ = std::chrono::steady_clock::now();
}

void ChatProbe::Say(const std::string& line) const {
  if (options_.print) options_.print(line);
}

void ChatProbe::Watch(const std::shared_ptr<IChatClient>& client) {
  if (!client) return;
  // Held weakly, so the probe does not keep a client alive. A later client replaces this one for
  // Tick and CheckFound.
  client_ = client;
  client->AddObserver(this);
}

void ChatProbe::Tick() {
  auto client = client_.lock();
  if (!options_.sendWhen.empty() && !sent_ && client && client->IsConnected()) {
    std::error_code ignored;
    if (std::filesystem::exists(options_.sendWhen, ignored)) {
      // Set before the send, so a file that stays in place causes one attempt, not one per frame.
      sent_ = true;
      if (options_.sendGlobal) {
        options_.sendGlobal();
        Say("CHAT sent Global");
      } else {
        Say("CHAT cannot send: this build has no development tools");
      }
    }
  }
  if (Waits() && !found_ && !gaveUp_ &&
      std::chrono::steady_clock::now() - started_ > std::chrono::duration<double>(options_.waitSeconds)) {
    gaveUp_ = true;
    Say("CHAT did not find Global " + options_.waitFor);
    Application::Quit(1);
  }
}

void ChatProbe::CheckFound() {
  auto client = client_.lock();
  if (!Waits() || found_ || gaveUp_ || !client) return;
  for (const ChatMessage& message : client->GetMessages(ChatTopic::Global)) {
    // The whole one-line form must match: "a b" finds "a\nb", "a" does not.
    if (OneLine(message) != options_.waitFor) continue;
    found_ = true;
    Say("CHAT found Global " + options_.waitFor);
    Application::Quit(0);
    return;
  }
}

void ChatProbe::ChatConnected() { Say("CHAT connected"); }

void ChatProbe::ChatDisconnected() { Say("CHAT disconnected"); }

void ChatProbe::UpdatedChatMessageList(ChatTopic topic) {
  auto client = client_.lock();
  if (!client) return;
  const auto messages = client->GetMessages(topic);
  Say(std::string("CHAT room ") + RoomName(topic) + " " + std::to_string(messages.size()));
  for (const ChatMessage& message : messages) Say(std::string("CHAT history ") + RoomName(topic) + " " + OneLine(message));
  CheckFound();
}

void ChatProbe::AddMessage(ChatTopic topic, const ChatMessage& message) {
  Say(std::string("CHAT message ") + RoomName(topic) + " " + OneLine(message));
  CheckFound();
}

}  // namespace cv
