/*
 * Drives the chat overlay by turning chat client notices, player cache changes and view events
 * into calls on the view and its three room lists. Setup picks the state and fills the lists, and
 * the client's notices then keep them in step. Each room has a message vector in rows_ that must
 * be replaced before its list is touched, because the list knows only indexes and asks back
 * through PrepareMessage and GetMessageSize. Callbacks handed out hold the controller weakly, so
 * one that fires after its destruction does nothing.
 */
#include "chat/screens/chat_view_controller.h"

#include <algorithm>
#include <stdexcept>

#include "app/factory/view_controller_factory.h"
#include "app/model/game_data.h"
#include "app/time/app_date_time.h"
#include "app/ui/lists/dynamic_scroll.h"
#include "chat/screens/chat_message_view.h"
#include "shell/config/remote_config.h"
#include "shell/log/logger.h"
#include "shell/settings/env_player_prefs.h"
#include "shell/text/localization.h"
#include "shell/text/localization_utils.h"
#include "platform/scene/game_object.h"
#include "platform/text/unicode.h"
#include "platform/text/utf16.h"
#include "platform/ui/rect_transform.h"

namespace cv {

namespace {

// Gives null both when the controller is gone and when the pointer is of another type, so callers
// need a single check.
std::shared_ptr<ChatViewController> LockChat(const std::weak_ptr<ViewController>& weak) {
  return std::dynamic_pointer_cast<ChatViewController>(weak.lock());
}

// Works on code points rather than bytes, so white space that takes several bytes in UTF-8 is
// recognised too. Empty text counts as blank.
bool IsBlank(const std::string& text) {
  for (char32_t cp : ToCodePoints(text))
    if (!IsWhiteSpace(cp)) return false;
  return true;
}

// The enum's own names, for the log of a type without a row.
std::string TypeName(ChatMessageType type) {
  switch (type) {
    case ChatMessageType::UserMessage: return "UserMessage";
    case ChatMessageType::SystemMessage: return "SystemMessage";
    case ChatMessageType::MemberJoinedMessage: return "MemberJoinedMessage";
    case ChatMessageType::MemberLeftMessage: return "MemberLeftMessage";
    case ChatMessageType::MemberKickedMessage: return "MemberKickedMessage";
    case ChatMessageType::MemberPromotedMessage: return "MemberPromotedMessage";
    case ChatMessageType::MemberDemotedMessage: return "MemberDemotedMessage";
    case ChatMessageType::MemberRankedUpMessage: return "MemberRankedUpMessage";
    case ChatMessageType::MemberApprovedMessage: return "MemberApprovedMessage";
    case ChatMessageType::ClanPromotedMessage: return "ClanPromotedMessage";
    case ChatMessageType::ClanDemotedMessage: return "ClanDemotedMessage";
    case ChatMessageType::EmptyMessage: return "EmptyMessage";
  }
  // Reached only by a value outside the enum, which is then logged as its number.
  return std::to_string(static_cast<int>(type));
}

// Maps a room to its slot in rows_, which has exactly three. An unknown value throws instead of
// indexing past the array.
std::size_t RoomIndex(ChatTopic topic) {
  switch (topic) {
    case ChatTopic::Global: return 0;
    case ChatTopic::Regional: return 1;
    case ChatTopic::Clan: return 2;
  }
  throw std::out_of_range("[ChatViewController] No such room: " + std::to_string(static_cast<int>(topic)));
}

constexpr ChatTopic kRooms[] = {ChatTopic::Global, ChatTopic::Regional, ChatTopic::Clan};

}  // namespace

// The flags, configuration and factory are kept as references, so they must outlive the
// controller. The delegate is a plain pointer that may be null; Reconnect checks it.
ChatViewController::ChatViewController(const ChatView* viewTemplate, MetagameCacheCollection cacheCollection,
                                       std::shared_ptr<IChatClient> chatClient, FlagCollection& flags,
                                       RemoteConfigCollection& configCollection, ViewControllerFactory& vcFactory,
                                       IAppDelegate* appDelegate)
    : ViewControllerImplementation(viewTemplate),
      cacheCollection_(std::move(cacheCollection)),
      chatClient_(std::move(chatClient)),
      flags_(flags),
      configCollection_(configCollection),
      vcFactory_(vcFactory),
      appDelegate_(appDelegate) {}

ChatViewController::~ChatViewController() {
  // The client keeps observers by address.
  if (chatClient_) chatClient_->RemoveObserver(this);
}

bool ChatViewController::DisclaimerStatus() { return EnvPlayerPrefs::ChatDisclaimerSeen(); }

std::vector<ChatMessage>& ChatViewController::Rows(ChatTopic topic) { return rows_[RoomIndex(topic)]; }
const std::vector<ChatMessage>& ChatViewController::Rows(ChatTopic topic) const { return rows_[RoomIndex(topic)]; }

// Null means there is no view or the view has no such list, and callers check for it. An unknown
// room throws even when there is no view.
DynamicScroll* ChatViewController::GetScrollView(ChatTopic topic) const {
  ChatView* view = TView();
  switch (topic) {
    case ChatTopic::Global: return view ? view->GlobalChatScrollView() : nullptr;
    case ChatTopic::Regional: return view ? view->RegionalChatScrollView() : nullptr;
    case ChatTopic::Clan: return view ? view->ClanChatScrollView() : nullptr;
  }
  throw std::out_of_range("[ChatViewController] No such room: " + std::to_string(static_cast<int>(topic)));
}

// Presentation.

void ChatViewController::Present() {
  ChatView* view = TView();
  if (!view) return;
  // Set-up comes before the handlers are added, so an event the view raises during this first pass
  // does not reach them.
  Setup();
  view->gameObject()->SetActive(false);
  std::weak_ptr<ViewController> weak = weak_from_this();
  topicToken_ = view->OnTopicChanged.Add([weak](ChatTopic topic) {
    if (auto self = LockChat(weak)) self->HandleTopicChanged(topic);
  });
  submitToken_ = view->OnSubmit.Add([weak](const std::string& text) {
    if (auto self = LockChat(weak)) self->HandlePublishMessage(text);
  });
  // Subscribes a handler without arguments and records the event's address with its token, so that
  // Dismiss can undo them all in one loop. The addresses point into the view and are valid only as
  // long as it is.
  const auto on = [&](Event<>& event, void (ChatViewController::*handler)()) {
    viewTokens_.emplace_back(&event, event.Add([weak, handler] {
      if (auto self = LockChat(weak)) ((*self).*handler)();
    }));
  };
  on(view->OnClose, &ChatViewController::CloseChatView);
  on(view->OnReconnect, &ChatViewController::Reconnect);
  on(view->OnDisclaimerAccepted, &ChatViewController::DisclaimerAccepted);
  on(view->OnJoinClanClick, &ChatViewController::JoinClanClicked);
  if (cacheCollection_.Player)
    playerToken_ = cacheCollection_.Player->AddCacheObserverCallback(
        EventKey{this, "OnPlayerCacheUpdated"},
        [weak](const IMetagamePlayerCache&) {
          // A ban that starts or ends arrives this way: the whole set-up runs again and chooses
          // the state afresh.
          if (auto self = LockChat(weak)) self->Setup();
        },
        true);
}

void ChatViewController::Dismiss() {
  // Without a view the recorded event addresses must not be followed, so the tokens are then just
  // forgotten.
  if (ChatView* view = TView()) {
    view->OnTopicChanged.Remove(topicToken_);
    view->OnSubmit.Remove(submitToken_);
    for (auto& [event, token] : viewTokens_) event->Remove(token);
  }
  viewTokens_.clear();
  topicToken_ = submitToken_ = 0;
  if (cacheCollection_.Player && playerToken_ != 0) cacheCollection_.Player->RemoveObserverCallback(playerToken_);
  playerToken_ = 0;
}

void ChatViewController::Destroy() {
  ViewControllerImplementation::Destroy();
  if (chatClient_) chatClient_->RemoveObserver(this);
}

void ChatViewController::OnApplicationPause(bool paused) {
  if (!chatClient_) return;
  // No notices arrive while paused. UpdatedChatMessageList and AddMessage both read the whole room
  // again, so the first one after resuming also sees messages the client stored in between.
  if (paused) chatClient_->RemoveObserver(this);
  else chatClient_->AddObserver(this);
}

// The set-up: one of the four states.

void ChatViewController::Setup() {
  ChatView* view = TView();
  if (!view || !chatClient_) return;
  // Removing first keeps a repeated set-up from registering the controller twice. This stands
  // before the early returns so that a banned or disconnected controller still hears
  // ChatConnected.
  chatClient_->RemoveObserver(this);
  chatClient_->AddObserver(this);

  const IMetagamePlayerCache* player = cacheCollection_.Player.get();
  // Stored for the later notices as well: UpdatedChatMessageList and AddMessage treat the lists
  // differently during a ban.
  isPlayerBanned_ = player && player->IsPlayerBanned();
  // The ban is tested before the connection, so a banned player who is also offline sees the ban
  // panel.
  if (isPlayerBanned_) {
    view->SetupBanned(player->BannedFromChatUntil());
    return;
  }
  if (!chatClient_->IsConnected()) {
    view->SetupUnavailable();
    return;
  }
  view->Setup(chatClient_->Topic());

  std::weak_ptr<ViewController> weak = weak_from_this();
  for (ChatTopic topic : kRooms) {
    DynamicScroll* list = GetScrollView(topic);
    if (!list) continue;
    // The list gets two callbacks, one to fill a cell and one to give a row's height. Each
    // captures its own room, since the same index means a different message in each list.
    list->Setup(
        view->ChatMessagePrefab(), nullptr,
        [weak, topic](DynamicScrollItem* row, int index) {
          if (auto self = LockChat(weak)) self->PrepareMessage(topic, row, index);
        },
        [weak, topic](int index) {
          auto self = LockChat(weak);
          return self ? self->GetMessageSize(topic, index) : ChatMessageView::MinHeight;
        });
    // The cells of an earlier preparation go before new ones are made.
    list->Clear();
    PrepareList(list);
  }

  // Row heights are measured with the prefab's own text settings and width, so these must be known
  // before UpdateChatMessageLists adds the first row.
  if (ChatMessageView* prefab = view->ChatMessagePrefab())
    if (Text* text = prefab->MessageText())
      textGenerationSettings_ = text->GetGenerationSettings(text->GetComponent<RectTransform>()->rect().size());

  // Comes after the view's Setup, which shows the rooms and unlocks the inputs and would otherwise
  // undo the disclaimer. The lists are still filled behind it, so accepting only has to uncover
  // them.
  if (!DisclaimerStatus()) view->SetupDisclaimer();
  UpdateChatMessageLists();
}

// Starts a list with no rows, anchored at the bottom where the newest message stands; rows are
// added one by one afterwards.
void ChatViewController::PrepareList(DynamicScroll* list) {
  list->Prepare(0, MessageSpacing, ChatMessageView::MinHeight, DynamicScroll::StartingPosition::Bottom);
}

void ChatViewController::UpdateChatMessageLists() {
  for (ChatTopic topic : kRooms) UpdatedChatMessageList(topic);
}

// The chat client's notices.

void ChatViewController::ChatConnected() {
  // Emptied here because Setup returns before refilling the lists if the player is banned or the
  // connection is already lost again; rows of the earlier connection would then remain.
  for (ChatTopic topic : kRooms) {
    Rows(topic).clear();
    if (DynamicScroll* list = GetScrollView(topic)) list->Clear();
  }
  Setup();
}

void ChatViewController::ChatDisconnected() {
  if (ChatView* view = TView()) view->SetupUnavailable();
}

void ChatViewController::UpdatedChatMessageList(ChatTopic topic) {
  // Without a connection the last known rows are kept rather than replaced.
  if (!chatClient_ || !chatClient_->IsConnected()) return;
  DynamicScroll* list = GetScrollView(topic);
  std::vector<ChatMessage>& rows = Rows(topic);
  // Replaced before any row is added, because the list's callbacks look messages up here by index.
  rows = chatClient_->GetMessages(topic);
  if (!list) return;
  list->Clear();
  if (isPlayerBanned_) {
    // While banned the lists show nothing, and hold no rows.
    rows.clear();
    return;
  }
  PrepareList(list);
  // AddItem carries no content: the nth row added stands for the nth message.
  for (std::size_t i = 0; i < rows.size(); ++i) list->AddItem();
}

void ChatViewController::ChangedTopic(ChatTopic topic) {
  if (chatClient_) chatClient_->MarkMessagesAsRead(topic);
}

// The message passed in is ignored; the room is read again in full, so several arrivals or a
// dropped oldest message are handled in one pass.
void ChatViewController::AddMessage(ChatTopic topic, const ChatMessage&) {
  DynamicScroll* list = GetScrollView(topic);
  if (!list || !chatClient_) return;
  std::vector<ChatMessage>& rows = Rows(topic);
  // The old messages are kept aside because the heights of the rows about to be removed can only
  // be worked out from them.
  const std::vector<ChatMessage> before = std::move(rows);
  rows = chatClient_->GetMessages(topic);
  // A negative count is raised to zero first; cast directly, -1 would become a huge number and no
  // row would be added.
  const auto count = [list] { return static_cast<std::size_t>(std::max(list->totalItemCount(), 0)); };
  if (isPlayerBanned_) {
    // The hidden lists still take the row; the next rebuild empties them.
    if (count() < rows.size()) list->AddItem();
  } else {
    // The client stores each message on arrival and tells of it later, so
    // one notice may find several new messages, and a full room may have
    // dropped its oldest. The rows the room no longer holds go first, each
    // with the height it was laid out with; then rows are added until the
    // list holds the room's messages.
    const auto kept = rows.empty() ? before.end()
                                   : std::find_if(before.begin(), before.end(),
                                                  [&](const ChatMessage& m) { return m.id == rows.front().id; });
    // With old ids 5, 6, 7 and a room now holding 6, 7, 8, the search stops at 6, so one row is
    // dropped; the list falls to two rows and one is added. If the room's first message is not
    // among the old ones, all old rows go.
    std::size_t dropped = static_cast<std::size_t>(kept - before.begin());
    // The list may hold fewer rows than there were old messages, and no more can be removed than
    // it has.
    dropped = std::min(dropped, count());
    for (std::size_t i = 0; i < dropped; ++i) list->RemoveFirstItem(RowHeight(before[i]));
    while (count() < rows.size()) list->AddItem();
  }
  list->RecalculateItems();
  // A reader who has scrolled up is left in place, and nothing is marked as read.
  if (!list->IsSnappedToBottom()) return;
  list->ForceSnapToBottom();
  ChatView* view = TView();
  // A hidden overlay also receives messages, but they stay unread until it is shown.
  if (view && view->gameObject()->activeSelf()) chatClient_->MarkMessagesAsRead(chatClient_->Topic());
}

// The rows.

void ChatViewController::PrepareMessage(ChatTopic topic, DynamicScrollItem* row, int index) {
  const std::vector<ChatMessage>& rows = Rows(topic);
  auto* cell = dynamic_cast<ChatMessageView*>(row);
  // The index comes from the list, so it is checked against the current messages; a cell with no
  // message is left as it is.
  if (!cell || index < 0 || static_cast<std::size_t>(index) >= rows.size()) return;
  const ChatMessage& message = rows[static_cast<std::size_t>(index)];
  const RankData* ranks = configCollection_.Ranks();
  switch (message.type) {
    case ChatMessageType::UserMessage: SetupPlayerMessage(*cell, message); break;
    case ChatMessageType::MemberJoinedMessage: cell->SetupJoinedSystemMessage(message); break;
    case ChatMessageType::MemberLeftMessage: cell->SetupLeftSystemMessage(message); break;
    case ChatMessageType::MemberKickedMessage: cell->SetupKickedSystemMessage(message); break;
    case ChatMessageType::MemberPromotedMessage: cell->SetupPromotedSystemMessage(message); break;
    case ChatMessageType::MemberDemotedMessage: cell->SetupDemotedSystemMessage(message); break;
    case ChatMessageType::MemberRankedUpMessage: {
      const Rank* rank = nullptr;
      if (ranks) {
        // A message without an actor is ranked as having 0 XP.
        rank = ranks->GetByXp(message.actor ? message.actor->xp : 0);
        // An XP below every rank shows the first, as player messages do.
        if (!rank) rank = ranks->GetFirst();
      }
      cell->SetupRankUpSystemMessage(message, rank);
      break;
    }
    case ChatMessageType::MemberApprovedMessage: cell->SetupApprovedSystemMessage(message); break;
    case ChatMessageType::ClanPromotedMessage: cell->SetupClanPromotedSystemMessage(message); break;
    case ChatMessageType::ClanDemotedMessage: cell->SetupClanDemotedSystemMessage(message); break;
    // SystemMessage and EmptyMessage end here too: they keep their row at the minimum height, but
    // the cell is not filled.
    default: Logger::Error("Message type not supported yet: {0}", TypeName(message.type)); break;
  }
}

void ChatViewController::SetupPlayerMessage(ChatMessageView& cell, const ChatMessage& message) {
  // A message without a sender is shown with default user data, which then goes through the same
  // flag and rank fallbacks.
  const ChatMessage::UserInfo sender = message.player.value_or(ChatMessage::UserInfo{});
  const bool isItMe = cacheCollection_.Player && cacheCollection_.Player->PlayerId() == sender.publicID;
  const FlagData* flag = flags_.GetByCountryCode(sender.countryCode);
  if (!flag) flag = flags_.GetDefaultFlag();
  const Rank* rank = nullptr;
  if (const RankData* ranks = configCollection_.Ranks()) {
    rank = ranks->GetByXp(sender.xp);
    // The rank stays null only if the configuration has no ranks or no first rank to give.
    if (!rank) rank = ranks->GetFirst();
  }
  std::weak_ptr<ViewController> weak = weak_from_this();
  cell.SetupPlayerMessage(message, isItMe, flag, rank, [weak](const std::string& playerId) {
    if (auto self = LockChat(weak)) self->ShowPlayerProfile(playerId);
  });
}

float ChatViewController::GetMessageSize(ChatTopic topic, int index) const {
  const std::vector<ChatMessage>& rows = Rows(topic);
  if (index < 0 || static_cast<std::size_t>(index) >= rows.size()) return ChatMessageView::MinHeight;
  return RowHeight(rows[static_cast<std::size_t>(index)]);
}

// Used both to lay rows out and to remove them in AddMessage, so that the two agree on a row's
// height. Only player messages grow with their text.
float ChatViewController::RowHeight(const ChatMessage& message) const {
  if (message.type != ChatMessageType::UserMessage) return ChatMessageView::MinHeight;
  return TextGenerator::MeasureHeight(message.message.value_or(""), textGenerationSettings_) +
         ChatMessageDynamicScrollItem::HeaderHeight;
}

// The view's events.

void ChatViewController::HandleTopicChanged(ChatTopic topic) {
  // The clan panels depend on rank and membership, which may have changed since the last visit, so
  // they are worked out on each switch to the clan room.
  if (topic == ChatTopic::Clan) SetupClanChatView();
  if (chatClient_) {
    chatClient_->ChangeCurrentTopic(topic);
    chatClient_->MarkMessagesAsRead(topic);
  }
  if (ChatView* view = TView())
    if (DynamicScroll* list = view->CurrentScrollView()) list->RecalculateItems();
}

void ChatViewController::SetupClanChatView() {
  ChatView* view = TView();
  const RankData* ranks = configCollection_.Ranks();
  const ClanData* clans = configCollection_.Clans();
  if (!view || !ranks || !clans) return;
  const std::int32_t playerIndex = ranks->GetIndexByXP(cacheCollection_.Player ? cacheCollection_.Player->XP() : 0);
  const std::int32_t minIndex = clans->JoinClanConfig().MinRankIndex;
  // With a minimum index of 3, a player at index 2 sees the locked panel and one at 3 passes. Rank
  // is tested before membership, so a clan member below the minimum is locked out as well.
  if (playerIndex < minIndex) {
    const Rank* rank = ranks->GetByIndex(minIndex);
    view->HideJoinClanPanel();
    view->ShowClanLockedPanel(rank ? rank->Sprite() : nullptr, rank ? rank->NameDisplay() : std::string());
    return;
  }
  view->HideClanLockedPanel();
  if (cacheCollection_.Clan && cacheCollection_.Clan->HasClan()) view->HideJoinClanPanel();
  else view->ShowJoinClanPanel();
}

void ChatViewController::HandlePublishMessage(const std::string& text) {
  ChatView* view = TView();
  if (!view || !chatClient_) return;
  if (IsBlank(text)) {
    view->ClearInput();
    return;
  }
  // Locked until the client answers, so a second press cannot send the same text twice. Both
  // callbacks must unlock it again.
  view->LockSendButton();
  std::weak_ptr<ViewController> weak = weak_from_this();
  chatClient_->SendMessage(
      text, chatClient_->Topic(), ChatMessageType::UserMessage,
      [weak] {
        auto self = LockChat(weak);
        ChatView* v = self ? self->TView() : nullptr;
        if (!v) return;
        v->ClearInput();
        v->UnlockSendButton();
        // The answer may come after a change of tab, so this moves the list shown at that moment,
        // not necessarily the one the message went to.
        if (DynamicScroll* list = v->CurrentScrollView()) list->ForceSnapToBottom();
      },
      [weak] {
        // The typed text stays for another try.
        auto self = LockChat(weak);
        if (ChatView* v = self ? self->TView() : nullptr) v->UnlockSendButton();
      });
}

void ChatViewController::StoreLastSeen() {
  EnvPlayerPrefs::SetLastSeenChatMessageTimestamp(AppDateTime::UtcNow().ToUnixTimeSeconds());
}

void ChatViewController::Show() {
  ChatView* view = TView();
  if (!view) return;
  view->Show();
  // Offline, the view still slides in with its current panel, but the last-seen time and the read
  // marks stay untouched.
  if (!chatClient_ || !chatClient_->IsConnected()) return;
  StoreLastSeen();
  for (ChatTopic topic : kRooms)
    if (DynamicScroll* list = GetScrollView(topic)) list->ForceSnapToBottom();
  view->SetRegionTabTitle(LocalizationUtils::GetCurrentLanguageTitle());
  const IMetagameClanCache* clan = cacheCollection_.Clan.get();
  // A clan tag is typed by a player: shown as typed.
  view->SetClanTabTitle(clan && clan->HasClan() ? RichText::Escape(clan->Tag())
                                                : LocalizationService::Localize("clanChat"));
  chatClient_->MarkMessagesAsRead(chatClient_->Topic());
}

void ChatViewController::CloseChatView() {
  // Drops every subscriber, so whoever wants the join event must subscribe again for the next
  // showing.
  onJoinClanClicked_.Clear();
  if (chatClient_) chatClient_->MarkMessagesAsRead(chatClient_->Topic());
  if (ChatView* view = TView()) view->Hide(nullptr);
  StoreLastSeen();
}

void ChatViewController::JoinClanClicked() {
  // Must be raised before closing, because CloseChatView clears the subscribers.
  onJoinClanClicked_.Raise();
  CloseChatView();
}

void ChatViewController::Reconnect() {
  // Restarts the whole game instead of reconnecting the chat client alone.
  if (appDelegate_) appDelegate_->RestartGame();
}

void ChatViewController::DisclaimerAccepted() {
  // Saved before the view is checked, so the acceptance is kept even when there is no view left to
  // update.
  EnvPlayerPrefs::SetChatDisclaimerSeen(true);
  ChatView* view = TView();
  if (!view) return;
  view->HideDisclaimer();
  if (DynamicScroll* list = view->CurrentScrollView()) list->ForceSnapToBottom();
}

void ChatViewController::ShowPlayerProfile(const std::string& playerId) {
  // The factory may give no controller, in which case the press does nothing.
  if (auto profile = vcFactory_.CreatePlayerProfileViewController(playerId)) PresentViewController(profile);
}

}  // namespace cv
