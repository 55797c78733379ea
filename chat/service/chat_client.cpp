#include "chat/service/chat_client.h"

#include <algorithm>

#include "app/environment/environment.h"
#include "app/time/app_date_time.h"
#include "platform/core/secret.h"

namespace cv {

std::string NewChatMessageId() {
  std::string hex = RandomHexToken(16);
  hex[12] = '4';                                                     // version 4
  hex[16] = "89ab"[std::stoi(hex.substr(16, 1), nullptr, 16) & 3];  // variant 1
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

ChatClient::ChatClient(MetagameCacheCollection caches, ChatManager::Options managerOptions)
    : chatManager_(std::make_shared<NullChatManager>()), cacheCollection_(std::move(caches)),
      managerOptions_(std::move(managerOptions)) {}

ChatClient::~ChatClient() { chatManager_->Dispose(); }

ChatConfiguration ChatClient::BuildConfiguration() const {
  ChatConfiguration config;
  config.ChatServerHost = EnvironmentChooser::ChatServerHost();
  config.ChatServerPort = EnvironmentChooser::ChatServerPort();
  config.ChatHistoryServerHost = EnvironmentChooser::ChatHistoryServerHost();
  config.UseSsl = EnvironmentChooser::ChatUseSSL();
  config.BrokerCaFile = EnvironmentChooser::CurrentEnvironment().ChatBrokerCaFile();
  config.HistoryCaFile = EnvironmentChooser::CurrentEnvironment().ChatHistoryCaFile();
  const std::string playerId = cacheCollection_.Player ? cacheCollection_.Player->PlayerId() : std::string();
  const bool hasClan = cacheCollection_.Clan && cacheCollection_.Clan->HasClan();
  config.ChatTopics = {ChatUtils::ParseTopicToString(ChatTopic::Global, ""),
                       ChatUtils::ParseTopicToString(ChatTopic::Regional, "")};
  if (hasClan) config.ChatTopics.push_back(ChatUtils::ParseTopicToString(ChatTopic::Clan, cacheCollection_.Clan->ClanId()));
  config.PlayerPublicId = playerId;
  config.ClientId = playerId;
  // Today's broker takes the player id; a deployment that issues a secret sets it.
  const std::string password = EnvironmentChooser::CurrentEnvironment().ChatPassword();
  config.Password = password.empty() ? playerId : password;
  config.ChatId = EnvironmentChooser::ChatPrefix() + ":" + playerId;
  config.RetryInitialTimeoutInMs = 1000;
  config.MessageMaxStorageCount = 100;
  return config;
}

void ChatClient::Connect() {
  if (chatManager_->IsConnected()) return;
  chatConfig_ = BuildConfiguration();
  chatManager_->Dispose();
  std::weak_ptr<Observers> observers = chatObservers_;
  auto manager = ChatManager::Create(
      chatConfig_,
      [observers]() -> std::vector<IChatObserver*> {
        auto set = observers.lock();
        if (!set) return {};
        std::lock_guard lock(set->lock);
        return set->set;
      },
      managerOptions_);
  chatManager_ = manager;
  manager->ConnectToEmqServer();
  if (connected_) connected_();
}

void ChatClient::Disconnect() {
  chatManager_->Dispose();
  chatManager_ = std::make_shared<NullChatManager>();
}

void ChatClient::Dispose() {
  Disconnect();
  std::lock_guard lock(chatObservers_->lock);
  chatObservers_->set.clear();
}

void ChatClient::OnApplicationPause(bool paused) {
  if (paused)
    Disconnect();
  else
    Connect();
}

void ChatClient::ChangeCurrentTopic(ChatTopic topic) {
  currentTopic_ = topic;
  chatManager_->TopicChanged(topic);
}

void ChatClient::AddObserver(IChatObserver* observer) {
  if (!observer) return;
  std::lock_guard lock(chatObservers_->lock);
  if (std::find(chatObservers_->set.begin(), chatObservers_->set.end(), observer) == chatObservers_->set.end())
    chatObservers_->set.push_back(observer);
}

void ChatClient::RemoveObserver(IChatObserver* observer) {
  std::lock_guard lock(chatObservers_->lock);
  std::erase(chatObservers_->set, observer);
}

void ChatClient::SendMessage(const std::string& msg, ChatTopic topic, ChatMessageType msgType,
                             std::function<void()> onSendSuccess, std::function<void()> onSendFailure) {
  // No connection opened yet: nothing happens and neither callback runs.
  if (dynamic_cast<NullChatManager*>(chatManager_.get())) return;
  const std::string clanId = cacheCollection_.Clan ? cacheCollection_.Clan->ClanId() : std::string();
  ChatMessage message;
  message.message = msg;
  message.id = NewChatMessageId();
  message.timestamp = AppDateTime::UtcNow().ToUnixTimeSeconds();
  message.type = msgType;
  message.gameID = EnvironmentChooser::ChatPrefix();
  ChatMessage::UserInfo player;
  if (cacheCollection_.Player) {
    player.name = cacheCollection_.Player->Name();
    player.publicID = cacheCollection_.Player->PlayerId();
    player.xp = cacheCollection_.Player->XP();
    player.countryCode = cacheCollection_.Player->CountryCode();
  }
  if (cacheCollection_.Clan && cacheCollection_.Clan->HasClan()) {
    player.clanId = cacheCollection_.Clan->ClanId();
    player.clanTag = cacheCollection_.Clan->Tag();
  }
  message.player = player;
  message.blocked = false;
  chatManager_->PublishMessage(message, ChatUtils::ParseTopicToString(topic, clanId), std::move(onSendSuccess),
                               std::move(onSendFailure));
}

}  // namespace cv
