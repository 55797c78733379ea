#include "chat/service/chat_manager.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>

#include "shell/core/thread_dispatcher.h"
#include "shell/log/logger.h"
#include "shell/settings/env_player_prefs.h"
#include "chat/service/chat_message_json.h"
#include "platform/net/http_client.h"
#include "platform/net/url.h"

namespace cv {

namespace {

std::size_t RoomSlot(ChatTopic room) {
  const auto slot = static_cast<std::size_t>(room);
  return slot < 3 ? slot : 0;
}


// Scheme and host of a base URL ("https://host:port/path").
struct UrlParts {
  std::string scheme;
  std::string host;
};

UrlParts SplitBaseUrl(const std::string& url) {
  UrlParts parts;
  const auto schemeEnd = url.find("://");
  std::size_t hostStart = 0;
  if (schemeEnd != std::string::npos) {
    parts.scheme = url.substr(0, schemeEnd);
    std::transform(parts.scheme.begin(), parts.scheme.end(), parts.scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    hostStart = schemeEnd + 3;
  }
  std::string authority = url.substr(hostStart, url.find_first_of("/?#", hostStart) - hostStart);
  if (const auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  if (!authority.empty() && authority.front() == '[') {
    parts.host = authority.substr(1, authority.find(']') - 1);
  } else {
    parts.host = authority.substr(0, authority.find(':'));
  }
  return parts;
}

}  // namespace

bool IsLoopbackHost(const std::string& host) {
  if (host == "localhost" || host == "::1") return true;
  return host.rfind("127.", 0) == 0 && host.find_first_not_of("0123456789.") == std::string::npos;
}

std::shared_ptr<ChatManager> ChatManager::Create(ChatConfiguration configuration, ObserverGetter observers,
                                                 Options options) {
  return std::shared_ptr<ChatManager>(new ChatManager(std::move(configuration), std::move(observers),
                                                      std::move(options)));
}

ChatManager::ChatManager(ChatConfiguration configuration, ObserverGetter observers, Options options)
    : chatConfiguration_(std::move(configuration)), chatObservers_(std::move(observers)),
      options_(std::move(options)) {}

ChatManager::~ChatManager() { StopLoop(); }

void ChatManager::ConnectToEmqServer() {
  std::lock_guard lock(lock_);
  if (disposed_ || loop_.joinable()) return;
  // The password goes to the broker in the clear otherwise.
  if (!chatConfiguration_.UseSsl && !IsLoopbackHost(chatConfiguration_.ChatServerHost)) {
    Logger::Error("[ChatManager] A chat broker without TLS is only spoken to on loopback, not {0}",
                  chatConfiguration_.ChatServerHost);
    return;
  }
  try {
    loop_ = std::thread([this] { Loop(); });
  } catch (const std::exception& e) {
    Logger::Error(e, "[ChatManager] The connection loop did not start");
  }
}

void ChatManager::Loop() {
  int nReconnectionAttempts = 0;
  while (true) {
    std::unique_ptr<mqtt::IMqtt> client;
    try {
      client = options_.makeClient
                   ? options_.makeClient(chatConfiguration_, options_.mqtt)
                   : mqtt::MqttClientFactory::CreateClient(chatConfiguration_.ConnString, chatConfiguration_.ClientId,
                                                           chatConfiguration_.ChatId, chatConfiguration_.Password,
                                                           nullptr, options_.mqtt);
      if (!client) throw std::runtime_error("no client was made");
      Attach(*client);
    } catch (const std::exception& e) {
      // A failure like any other: the pause, then a fresh client.
      Logger::Error(e, "[ChatManager] The chat client could not be made");
      client.reset();
      if (!PauseBeforeRetry(nReconnectionAttempts)) return;
      continue;
    }
    std::uint64_t generation = 0;
    {
      std::lock_guard lock(lock_);
      if (stop_) return;
      attemptState_.reset();
      accepted_ = false;
      lost_ = false;
      generation = ++attemptGeneration_;
    }
    {
      std::lock_guard lock(clientLock_);
      client_ = client.get();
    }
    if (options_.onAttempt) options_.onAttempt();

    bool started = false;
    try {
      client->InitClient(chatConfiguration_.ChatServerHost, chatConfiguration_.ChatServerPort,
                         chatConfiguration_.UseSsl, chatConfiguration_.BrokerCaFile,
                         [this, generation](mqtt::NetWorkState state) {
                           std::lock_guard lock(lock_);
                           // A late report of an attempt that has ended changes nothing.
                           if (generation != attemptGeneration_ || attemptState_) return;
                           attemptState_ = state;
                           wake_.notify_all();
                         });
      std::unique_lock lock(lock_);
      wake_.wait(lock, [this] { return stop_ || attemptState_.has_value(); });
      started = !stop_ && *attemptState_ == mqtt::NetWorkState::CONNECTING;
    } catch (const std::exception& e) {
      Logger::Error(e, "[ChatManager] Connection attempt to the chat broker failed");
    }

    bool wasAccepted = false;
    bool stopping = false;
    if (started) {
      std::unique_lock lock(lock_);
      wake_.wait(lock, [this] { return stop_ || lost_; });
      wasAccepted = accepted_;
      stopping = stop_;
    }

    // Released here, on the loop, never on the client's own threads.
    {
      std::lock_guard lock(clientLock_);
      client_ = nullptr;
    }
    {
      std::lock_guard lock(lock_);
      accepted_ = false;
      ++attemptGeneration_;
      stopping = stopping || stop_;
    }
    try {
      if (client->IsConnected()) client->Disconnect();
    } catch (const std::exception&) {
      // The connection is going anyway.
    }
    client.reset();
    if (started && !stopping) {
      std::lock_guard lock(idsLock_);
      topicMessageIds_.clear();
    }
    if (started && !stopping) {
      EmptyRooms();
      NotifyNow([](IChatObserver& o) { o.ChatDisconnected(); });
    }
    if (stopping) return;

    if (wasAccepted) nReconnectionAttempts = 0;
    if (!PauseBeforeRetry(nReconnectionAttempts)) return;
  }
}

bool ChatManager::PauseBeforeRetry(int& nReconnectionAttempts) {
  const int pause = chatConfiguration_.RetryInitialTimeoutInMs * (1 << std::min(nReconnectionAttempts, 5));
  ++nReconnectionAttempts;
  if (options_.onPause) options_.onPause(pause);
  std::unique_lock lock(lock_);
  return !wake_.wait_for(lock, std::chrono::milliseconds(pause), [this] { return stop_; });
}

void ChatManager::Attach(mqtt::IMqtt& client) {
  mqtt::IMqtt* raw = &client;
  client.AddConnected([this, raw](const void*, const mqtt::MqttConnackEventArgs&) { OnClientConnected(*raw); });
  client.AddConnectionLost([this](const void*, const mqtt::MqttConnackEventArgs& e) {
    if (e.ConnectionResponse)
      Logger::Error("[ChatManager] The chat broker refused the connection: {0}",
                    static_cast<int>(*e.ConnectionResponse));
    OnClientConnectionLost();
  });
  client.AddSubscribed([this](const void*, const mqtt::CompleteArgs& e) { OnClientSubscribed(e.MessageID); });
  client.AddUnsubscribed([this](const void*, const mqtt::CompleteArgs& e) { OnClientUnsubscribed(e.MessageID); });
  client.AddPublishArrived([this](const void*, const mqtt::PublishArrivedArgs& e) { return OnMessageReceived(e); });
}

void ChatManager::OnClientConnected(mqtt::IMqtt& client) {
  {
    std::lock_guard lock(lock_);
    if (stop_) return;
    accepted_ = true;
  }
  bool any = false;
  for (const std::string& topic : chatConfiguration_.ChatTopics)
    if (!topic.empty()) any = RegisterSubscription(client, topic) || any;
  if (any) NotifyNow([](IChatObserver& o) { o.ChatConnected(); });
}

void ChatManager::OnClientConnectionLost() {
  std::lock_guard lock(lock_);
  lost_ = true;
  wake_.notify_all();
}

bool ChatManager::RegisterSubscription(mqtt::IMqtt& client, const std::string& topic) {
  if (!client.IsConnected()) return false;
  try {
    // The identifier is stored before the SUBACK can look for it.
    std::lock_guard lock(idsLock_);
    const int id = client.Subscribe(topic, mqtt::QoS::BestEfforts);
    topicMessageIds_[id] = topic;
    return id > 0;
  } catch (const std::exception& e) {
    Logger::Error(e, "[ChatManager] Subscribing {0} failed", topic);
    return false;
  }
}

void ChatManager::OnClientSubscribed(int messageId) {
  std::string topic;
  {
    std::lock_guard lock(idsLock_);
    auto it = topicMessageIds_.find(messageId);
    if (it == topicMessageIds_.end()) {
      Logger::Error("[ChatManager] topic not found");
      return;
    }
    topic = it->second;
  }
  std::weak_ptr<ChatManager> weak = weak_from_this();
  MainThreadDispatcher::Dispatch([weak, topic] {
    if (auto self = weak.lock()) self->GetChatHistory(topic);
  });
}

void ChatManager::OnClientUnsubscribed(int messageId) {
  std::string topic;
  {
    std::lock_guard lock(idsLock_);
    auto it = topicMessageIds_.find(messageId);
    if (it == topicMessageIds_.end()) {
      Logger::Error("[ChatManager] topic not found");
      return;
    }
    topic = it->second;
  }
  std::weak_ptr<ChatManager> weak = weak_from_this();
  MainThreadDispatcher::Dispatch([weak, room = ChatUtils::GetTopicFromString(topic)] {
    if (auto self = weak.lock()) self->ClearMessages(room);
  });
}

bool ChatManager::OnMessageReceived(const mqtt::PublishArrivedArgs& e) {
  const std::string text = e.Payload.ToString();
  auto message = ChatMessageJson::Read(text);
  if (!message || !message->IsValid()) return false;
  AddMessage(ChatUtils::GetTopicFromString(e.Topic), *message, true);
  return true;
}

void ChatManager::AddMessage(ChatTopic room, const ChatMessage& msg, bool notify) {
  if (!ChatMessageTypeExtensions::IsValidType(msg.type)) return;
  const std::size_t slot = RoomSlot(room);
  {
    std::lock_guard lock(roomLocks_[slot]);
    // A message the room holds already was counted when it came.
    if (!messages_[slot].Add(msg)) return;
    while (messages_[slot].Count() > static_cast<std::size_t>(std::max(chatConfiguration_.MessageMaxStorageCount, 0)))
      messages_[slot].RemoveAt(0);
  }
  std::weak_ptr<ChatManager> weak = weak_from_this();
  MainThreadDispatcher::Dispatch([weak, slot, timestamp = msg.timestamp, session = session_.load()] {
    auto self = weak.lock();
    if (!self || session != self->session_ || timestamp <= EnvPlayerPrefs::LastSeenChatMessageTimestamp()) return;
    std::lock_guard lock(self->countsLock_);
    ++self->unreadCounts_[slot];
  });
  if (notify) {
    NotifyUnreadCount(room);
    NotifyNewMessage(room, msg);
  }
}

void ChatManager::ClearMessages(ChatTopic room) {
  const std::size_t slot = RoomSlot(room);
  {
    std::lock_guard lock(roomLocks_[slot]);
    messages_[slot].Clear();
  }
  {
    std::lock_guard lock(countsLock_);
    unreadCounts_[slot] = 0;
  }
  NotifyUnreadCount(room);
  NotifyNow([room](IChatObserver& o) { o.UpdatedChatMessageList(room); });
}

std::string ChatManager::HistoryUrl(const std::string& topic) const {
  std::string url = chatConfiguration_.ChatHistoryServerHost;
  while (!url.empty() && url.back() == '/') url.pop_back();
  url += "/history";
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = topic.find('/', start);
    url += "/" + EscapeDataString(topic.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  url += "?userid=" + EscapeDataString(chatConfiguration_.ChatId) + "&limit=" + std::to_string(HistoryLimit);
  return url;
}

void ChatManager::GetChatHistory(const std::string& topic) {
  const std::string url = HistoryUrl(topic);
  const UrlParts parts = SplitBaseUrl(chatConfiguration_.ChatHistoryServerHost);
  if (parts.scheme != "https" && !(parts.scheme == "http" && IsLoopbackHost(parts.host))) {
    Logger::Error("[ChatManager] Chat history is fetched over HTTPS only, not from {0}",
                  chatConfiguration_.ChatHistoryServerHost);
    return;
  }
  HttpRequest request;
  request.url = url;
  request.caFile = chatConfiguration_.HistoryCaFile;
  HttpClient& http = options_.http ? *options_.http : HttpClient::Shared();
  std::weak_ptr<ChatManager> weak = weak_from_this();
  // The address carries the user id, which is the broker password when none
  // is set: the log names the room, never the address.
  http.Send(std::move(request), [weak, topic, session = session_.load()](HttpResponse response) {
    auto self = weak.lock();
    if (!self || session != self->session_) return;
    if (!response.IsSuccess()) {
      Logger::Error("[ChatManager] Failed to get chat history. Code: {0} topic: {1}", response.status, topic);
      if (!response.error.empty()) Logger::Error("[ChatManager] {0}", response.error);
      return;
    }
    try {
      const ChatTopic room = ChatUtils::GetTopicFromString(topic);
      std::vector<std::string> skipped;
      for (const ChatMessage& message : ChatHistory::Parse(response.body).ValidMessages(&skipped))
        self->AddMessage(room, message, false);
      for (const std::string& reason : skipped) Logger::Error("[ChatManager] History entry skipped: {0}", reason);
      self->NotifyUnreadCount(room);
      self->NotifyNow([room](IChatObserver& o) { o.UpdatedChatMessageList(room); });
    } catch (const std::exception& e) {
      Logger::Error(e, "[ChatManager] Chat history of {0} could not be read", topic);
    }
  });
}

void ChatManager::PublishMessage(const ChatMessage& msg, const std::string& topic,
                                 std::function<void()> onPublishSuccess, std::function<void()> onPublishFailure) {
  if (topic.empty()) {
    Logger::Error("[ChatManager] topic can't be null");
    if (onPublishFailure) onPublishFailure();
    return;
  }
  {
    std::lock_guard lock(clientLock_);
    if (client_ && IsConnected()) {
      const std::string text = ChatMessageJson::Write(msg);
      client_->Publish(topic, mqtt::MqttPayload(text), mqtt::QoS::BestEfforts, false);
    } else {
      Logger::Error("[ChatManager] Client is null or not connected");
      if (onPublishFailure) onPublishFailure();
      return;
    }
  }
  if (onPublishSuccess) onPublishSuccess();
}

void ChatManager::SubscribeToTopic(const std::string& topic) {
  std::lock_guard lock(clientLock_);
  if (client_ && IsConnected()) RegisterSubscription(*client_, topic);
}

void ChatManager::UnsubscribeToTopic(const std::string& topic) {
  std::lock_guard lock(clientLock_);
  if (!client_) return;
  std::lock_guard ids(idsLock_);
  const int id = client_->Unsubscribe(std::vector<std::string>{topic});
  topicMessageIds_[id] = topic;
}

std::vector<ChatMessage> ChatManager::GetMessages(ChatTopic topic) const {
  const std::size_t slot = RoomSlot(topic);
  std::lock_guard lock(roomLocks_[slot]);
  return messages_[slot].ToVector();
}

bool ChatManager::IsConnected() const {
  std::lock_guard lock(lock_);
  return accepted_ && !lost_ && !stop_;
}

std::int32_t ChatManager::GetUnreadMessagesCountByTopic(ChatTopic topic) const {
  std::lock_guard lock(countsLock_);
  return unreadCounts_[RoomSlot(topic)];
}

std::int32_t ChatManager::GetUnreadMessagesCount() const {
  std::lock_guard lock(countsLock_);
  return unreadCounts_[0] + unreadCounts_[1] + unreadCounts_[2];
}

void ChatManager::MarkAllAsRead(ChatTopic topic) {
  {
    std::lock_guard lock(countsLock_);
    unreadCounts_[RoomSlot(topic)] = 0;
  }
  NotifyUnreadCount(topic);
}

void ChatManager::TopicChanged(ChatTopic topic) {
  NotifyNow([topic](IChatObserver& o) { o.ChangedTopic(topic); });
}

void ChatManager::EmptyRooms() {
  ++session_;
  for (std::size_t slot = 0; slot < 3; ++slot) {
    std::lock_guard lock(roomLocks_[slot]);
    messages_[slot].Clear();
  }
  std::lock_guard lock(countsLock_);
  unreadCounts_ = {};
}

void ChatManager::StopLoop() {
  {
    std::lock_guard lock(lock_);
    stop_ = true;
    wake_.notify_all();
  }
  if (loop_.joinable() && loop_.get_id() != std::this_thread::get_id()) loop_.join();
}

void ChatManager::Dispose() {
  {
    std::lock_guard lock(lock_);
    if (disposed_) return;
  }
  StopLoop();
  {
    std::lock_guard lock(idsLock_);
    topicMessageIds_.clear();
  }
  EmptyRooms();
  NotifyNow([](IChatObserver& o) { o.ChatDisconnected(); });
  std::lock_guard lock(lock_);
  disposed_ = true;
}

void ChatManager::NotifyUnreadCount(ChatTopic room) {
  std::weak_ptr<ChatManager> weak = weak_from_this();
  MainThreadDispatcher::DispatchAfter(NoticeDelaySeconds, [weak, room] {
    auto self = weak.lock();
    if (!self) return;
    const std::int32_t count = self->GetUnreadMessagesCountByTopic(room);
    for (IChatObserver* observer : self->chatObservers_())
      if (observer) observer->UnreadCountChanged(room, count);
  });
}

void ChatManager::NotifyNewMessage(ChatTopic room, const ChatMessage& msg) {
  std::weak_ptr<ChatManager> weak = weak_from_this();
  MainThreadDispatcher::DispatchAfter(NoticeDelaySeconds, [weak, room, msg] {
    auto self = weak.lock();
    if (!self) return;
    for (IChatObserver* observer : self->chatObservers_())
      if (observer) observer->AddMessage(room, msg);
  });
}

// Next frame. The observers come from the getter at delivery, so that one
// removed meanwhile is not called.
void ChatManager::NotifyNow(std::function<void(IChatObserver&)> call) {
  // Held strongly: ChatDisconnected of a disposed manager still arrives.
  auto getter = chatObservers_;
  MainThreadDispatcher::Dispatch([getter, call = std::move(call)] {
    for (IChatObserver* observer : getter())
      if (observer) call(*observer);
  });
}

}  // namespace cv
