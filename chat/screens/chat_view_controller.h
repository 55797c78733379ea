#pragma once
// The chat overlay's controller. The screen host makes it on the first
// request, presents it unattached (which sets it up and leaves it hidden) and
// only slides it in on later requests. It turns the chat client's state and
// the player's into one of four states:
//
//   banned       the player cache reports a ban      -> ban panel, lists empty
//   unavailable  the client is not connected          -> reconnect panel
//   disclaimer   rooms, but the disclaimer never seen -> disclaimer only
//   rooms        connected, no ban                    -> tabs, lists, input
//
// Each set-up (presentation, a new connection, any player cache change)
// chooses again. The room lists hold only row counts: their rows follow the
// room's messages as the client last gave them (oldest first; when a full
// room drops its oldest, the list drops its first row), so no row index
// passes them. Closing, and every showing while connected, store the
// last-seen time the unread counts rest on.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/data/flag_collection.h"
#include "app/factory/app_delegate.h"
#include "app/model/chat_client.h"
#include "app/model/metagame_caches.h"
#include "app/ui/overlays.h"
#include "app/ui/view_controller_implementation.h"
#include "chat/screens/chat_view.h"
#include "platform/ui/text.h"

namespace cv {

class DynamicScroll;
class DynamicScrollItem;
class RemoteConfigCollection;
class ViewControllerFactory;

class ChatViewController : public ViewControllerImplementation<ChatView>,
                           public IChatObserver,
                           public IChatViewController {
 public:
  static constexpr float MessageSpacing = 20.0f;

  ChatViewController(const ChatView* viewTemplate, MetagameCacheCollection cacheCollection,
                     std::shared_ptr<IChatClient> chatClient, FlagCollection& flags,
                     RemoteConfigCollection& configCollection, ViewControllerFactory& vcFactory,
                     IAppDelegate* appDelegate);
  ~ChatViewController() override;

  // The screen host's operations.
  Event<>& OnJoinClanClicked() override { return onJoinClanClicked_; }
  void Show() override;
  void Destroy() override;
  void OnApplicationPause(bool paused) override;

  // The chat client's notices.
  void ChatConnected() override;
  void ChatDisconnected() override;
  void UpdatedChatMessageList(ChatTopic topic) override;
  void ChangedTopic(ChatTopic topic) override;
  void AddMessage(ChatTopic topic, const ChatMessage& message) override;

  // The view's events.
  void HandleTopicChanged(ChatTopic topic);
  void HandlePublishMessage(const std::string& text);
  void CloseChatView();
  void Reconnect();
  void DisclaimerAccepted();
  void JoinClanClicked();
  // A message header's press.
  void ShowPlayerProfile(const std::string& playerId);

  // The list of a room; std::out_of_range for any other value.
  DynamicScroll* GetScrollView(ChatTopic topic) const;
  bool IsPlayerBanned() const { return isPlayerBanned_; }
  // Whether the disclaimer was accepted on this installation.
  static bool DisclaimerStatus();

 protected:
  void Present() override;
  void Dismiss() override;

 private:
  void Setup();
  void UpdateChatMessageLists();
  void PrepareList(DynamicScroll* list);
  void PrepareMessage(ChatTopic topic, DynamicScrollItem* row, int index);
  float GetMessageSize(ChatTopic topic, int index) const;
  // A row's height for its message: the text's measured height under the header.
  float RowHeight(const ChatMessage& message) const;
  void SetupPlayerMessage(class ChatMessageView& cell, const ChatMessage& message);
  void SetupClanChatView();
  void StoreLastSeen();
  std::vector<ChatMessage>& Rows(ChatTopic topic);
  const std::vector<ChatMessage>& Rows(ChatTopic topic) const;

  MetagameCacheCollection cacheCollection_;
  std::shared_ptr<IChatClient> chatClient_;
  FlagCollection& flags_;
  RemoteConfigCollection& configCollection_;
  ViewControllerFactory& vcFactory_;
  IAppDelegate* appDelegate_;
  TextGenerationSettings textGenerationSettings_;
  bool isPlayerBanned_ = false;
  Event<> onJoinClanClicked_;
  // The messages each room's rows show, oldest first.
  std::array<std::vector<ChatMessage>, 3> rows_;
  std::vector<std::pair<Event<>*, EventToken>> viewTokens_;
  EventToken topicToken_ = 0, submitToken_ = 0, playerToken_ = 0;
  bool observing_ = false;
};

}  // namespace cv
