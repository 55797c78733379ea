// The chat overlay as the screen host makes it (the factory's chat slot, the
// wireframe's first request), driven through the event system over
// in-memory caches and a chat client without a broker: its four states, the
// last-seen time and the disclaimer in the settings store, sending, new
// messages and the read marks, the clan room's gate, the profile from a
// message, the rows of a full room, the on-screen keyboard and the ban's
// countdown.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/factory/view_controller_factory.h"
#include "app/model/in_memory_caches.h"
#include "app/model/metagame_config_collection.h"
#include "app/testing/counting_app_delegate.h"
#include "app/testing/fixed_trusted_clock.h"
#include "app/testing/manual_main_thread.h"
#include "app/testing/sample_screen.h"
#include "app/testing/screen_test_fixture.h"
#include "app/ui/lists/dynamic_scroll.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "chat/screens/chat_message_view.h"
#include "chat/screens/chat_screens.h"
#include "chat/screens/chat_view_controller.h"
#include "shell/settings/env_player_prefs.h"
#include "shell/text/format_utils.h"
#include "shell/text/localization_utils.h"
#include "shell/text/localization.h"
#include "platform/scene/game_object.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/touch_screen_keyboard.h"

namespace cv {
namespace {

// Prefix for the paths given to Node, Shown and Click. The backdrop lies outside the panel, so
// tests press it by its full path.
constexpr const char* kPanel = "ChatView(Clone)/ChatPanel/";
// The raw key lets a test ask whether anything was stored at all, which the typed getter's value
// would not tell.
constexpr const char* kLastSeenKey = "chat.lastSeenChatMessageTimestamp";
// The trusted clock stands at this moment until a test sets it, so stored times and ban ends can
// be compared exactly.
const DateTime kNow = DateTime::FromUnixTimeSeconds(1'800'000'000);

// Turns a topic into an index of FakeChatClient::rooms. That array has three entries, so a topic's
// value has to stay below three.
std::size_t Room(ChatTopic topic) { return static_cast<std::size_t>(topic); }

// The chat as the overlay sees it, without a broker: rooms of 100 messages
// filled from the test, sends held until the test answers them, and every
// read mark and room change recorded.
class FakeChatClient final : public IChatClient {
 public:
  // The limit is kept by Store alone. Fill writes into the rooms directly and does not drop
  // anything.
  static constexpr std::size_t StorageCount = 100;

  ChatTopic Topic() const override { return topic; }
  bool IsConnected() const override { return connected; }
  // Connecting does nothing here. A test sets the connected flag and then sends the matching
  // notice itself.
  void Connect() override {}
  void Disconnect() override {}
  void SubscribeToTopic(const std::string&) override {}
  void UnsubscribeToTopic(const std::string&) override {}
  // Neither callback runs here. They are kept with the message, so a test can look at the overlay
  // while the send is still out and then choose success or failure.
  void SendMessage(const std::string& msg, ChatTopic room, ChatMessageType type, std::function<void()> ok,
                   std::function<void()> fail) override {
    sends.push_back({msg, room, type, std::move(ok), std::move(fail)});
  }
  // The same observer added twice is kept twice and would hear every message twice, so a doubled
  // registration shows up in the tests.
  void AddObserver(IChatObserver* observer) override { observers.push_back(observer); }
  // Takes out every entry equal to the observer, not just one.
  void RemoveObserver(IChatObserver* observer) override { std::erase(observers, observer); }
  bool CanConnect() const override { return true; }
  void MarkMessagesAsRead(ChatTopic room) override { marked.push_back(room); }
  // Repeated changes to the same room are recorded too, which lets a test count how often one
  // press changed the room.
  void ChangeCurrentTopic(ChatTopic room) override {
    topic = room;
    topicChanges.push_back(room);
  }
  void OnApplicationPause(bool) override {}
  // Hands out a copy, so messages stored later do not alter a list the caller is still reading.
  std::vector<ChatMessage> GetMessages(ChatTopic room) const override { return rooms[Room(room)]; }
  const std::function<void()>& Connected() const override { return connected_; }
  void SetConnected(std::function<void()> c) override { connected_ = std::move(c); }
  std::int32_t GetUnreadMessagesCount() const override { return 0; }
  std::int32_t GetUnreadMessagesCountByTopic(ChatTopic) const override { return 0; }
  void Dispose() override { observers.clear(); }

  // A message reaches a room: the oldest goes when the room is full.
  void Receive(ChatTopic room, const ChatMessage& message) {
    // Storing comes first, so an observer that reads the room while handling the notice already
    // finds the message there.
    Store(room, message);
    Tell(room, message);
  }
  // The real client stores a message on arrival and tells of it later, so
  // a notice may find more messages than it tells of.
  void Store(ChatTopic room, const ChatMessage& message) {
    auto& list = rooms[Room(room)];
    list.push_back(message);
    // The new message is added before the check: a full room grows to 101, then loses its first
    // message and is back at 100.
    if (list.size() > StorageCount) list.erase(list.begin());
  }
  void Tell(ChatTopic room, const ChatMessage& message) {
    // Walks a copy of the list, because an observer may add or remove observers while it handles
    // the message, which would invalidate the loop.
    for (IChatObserver* o : std::vector<IChatObserver*>(observers)) o->AddMessage(room, message);
  }
  void Notify(const std::function<void(IChatObserver&)>& call) {
    for (IChatObserver* o : std::vector<IChatObserver*>(observers)) call(*o);
  }

  // The field order has to match the braces in SendMessage, which fill this struct by position.
  struct Send {
    std::string text;
    ChatTopic topic;
    ChatMessageType type;
    std::function<void()> ok, fail;
  };
  ChatTopic topic = ChatTopic::Global;
  bool connected = true;
  std::array<std::vector<ChatMessage>, 3> rooms;
  std::vector<IChatObserver*> observers;
  // Both lists also collect what opening the overlay causes, so tests clear them just before the
  // step they want to watch.
  std::vector<ChatTopic> marked, topicChanges;
  std::vector<Send> sends;

 private:
  std::function<void()> connected_;
};

// The id is the sender followed by the timestamp, for example "p1" and 9000 give "p19000".
// Messages of one sender need different timestamps to have different ids.
ChatMessage Said(const std::string& senderId, const std::string& text, std::int64_t timestamp,
                 const std::string& name = "Pilot") {
  ChatMessage m;
  m.id = senderId + std::to_string(timestamp);
  m.timestamp = timestamp;
  m.type = ChatMessageType::UserMessage;
  // The sender has to exist before its fields are written through the arrow.
  m.player = ChatMessage::UserInfo{};
  m.player->publicID = senderId;
  m.player->name = name;
  m.player->countryCode = "fr";
  m.message = text;
  return m;
}

// Runs the real factory, wireframe and chat controller over test data. The defaults let a test go
// straight to the rooms: connected, not banned, disclaimer accepted and a rank high enough for
// clans, but no clan.
class ChatOverlayTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // Cache changes wait in this queue until a test calls Deliver, so the test decides when the
    // overlay learns of them.
    mainThread = std::make_unique<ManualMainThread>();
    clock = std::make_unique<FixedTrustedClock>(kNow);
    localization->Set("reachRankToUnlockClans", "Reach {0} to chat with a clan");
    localization->Set("clanChat", "Clan");
    localization->Set("rankName_cpt", "Captain");
    LocalizationService::Install(localization);
    // The keyboard's state is static and would carry over between tests, so it is reset both here
    // and in TearDown.
    TouchScreenKeyboard::Reset();

    flags.flags = {{"France", "fr", Continent::Europe, Sprite::Create("fr")},
                   {"Default", "default", Continent::Other, Sprite::Create("default")}};
    flags.Initialize();
    // The thresholds 0, 100 and 1000 place a player by XP: 150 gives index 1 and 5000 gives index
    // 2.
    configs.rankData.MutableConfig() = {Rank{.Id = "r0", .Abbreviation = "cdt", .XpNeeded = 0},
                                        Rank{.Id = "r1", .Abbreviation = "lt", .XpNeeded = 100},
                                        Rank{.Id = "r2", .Abbreviation = "cpt", .XpNeeded = 1000}};
    // Each rank gets a sprite of its own, so the clan gate's image can be checked against one
    // particular rank.
    for (Rank& rank : configs.rankData.MutableConfig()) rank.sprite = Sprite::Create("rank-" + rank.Id);
    // Clans start at index 2, the rank named "Captain", which needs 1000 XP.
    configs.clanData.MutableConfig().JoinClan.MinRankIndex = 2;
    caches.Player->Update([](PlayerValues& v) {
      v.PlayerId = "me";
      v.XP = 5000;
    });
    // Accepted in advance, so only the disclaimer test sees that panel, after setting the stored
    // value back to 0.
    EnvPlayerPrefs::SetChatDisclaimerSeen(true);

    RegisterChatScreens(makers);
    makers.PlayerProfile = [this](ViewControllerFactory& f, const std::string& playerId) -> std::shared_ptr<ViewController> {
      profiles.push_back(playerId);
      return std::make_shared<StandInViewController>(f.viewBundle().GetByName("PlayerProfileView"),
                                                     "CreatePlayerProfileViewController", Collaborators{});
    };
    makers.JoinClan = [this](ViewControllerFactory& f) -> std::shared_ptr<ViewController> {
      ++joinClanScreens;
      return std::make_shared<StandInViewController>(f.viewBundle().GetByName("JoinClanView"),
                                                     "CreateJoinClanViewController", Collaborators{});
    };
    // The templates must be registered before the bundle below is built from their names.
    ViewControllerFactory::RegisterStandInTemplates();
    factory = std::make_unique<ViewControllerFactory>(
        ViewBundle::FromTemplates(ViewControllerFactory::TemplateNames()),
        FactoryCatalogues{.flags = &flags}, Templates::Get<LoadingView>("LoadingView"),
        Templates::Get<GenericPopupView>("GenericPopupView"), Templates::Get<View>("QuickMessageView"), &app,
        makers);
    wireframe = std::make_unique<SceneWireframe>(*factory);
    // Comes last because it needs the finished wireframe. The chat client is shared with the
    // fixture, so the tests act on the same one the overlay uses.
    factory->Inject(nullptr, wireframe.get(), caches.Collection(), {}, &configs, chat);
  }

  // Goes in reverse order of the set-up: the wireframe before the factory it was built on. The
  // clock and the main-thread queue stay until a frame has passed, so whatever still runs in it
  // finds them.
  void TearDown() override {
    TouchScreenKeyboard::Reset();
    wireframe.reset();
    factory.reset();
    Frames(1);
    clock.reset();
    mainThread.reset();
    ScreenTest::TearDown();
  }

  // The first request of the chat button: made, set up, slid in.
  ChatViewController& Open() {
    wireframe->PresentChatView();
    // Waits out the slide, so presses and visibility checks meet a panel at rest.
    Seconds(0.6);
    auto controller = std::dynamic_pointer_cast<ChatViewController>(wireframe->ChatViewController());
    // An ASSERT cannot be used in a function that returns a value, so a missing controller is
    // reported with EXPECT.
    EXPECT_NE(controller, nullptr);
    return *controller;
  }
  // Valid only once the chat has been presented, since it reads the view through the wireframe's
  // controller without a check.
  ChatView& Overlay() { return *static_cast<ChatView*>(wireframe->ChatViewController()->View()); }
  GameObject* Node(const std::string& path) { return UiDriver::Find(std::string(kPanel) + path); }
  // An inactive parent counts as well, so the lists are not shown while "Messages" is off. A path
  // that finds no node also gives false.
  bool Shown(const std::string& path) {
    GameObject* node = Node(path);
    return node && node->activeInHierarchy();
  }
  bool Click(const std::string& path) { return UiDriver::Click(std::string(kPanel) + path); }
  DynamicScroll& List(ChatTopic topic) { return *std::dynamic_pointer_cast<ChatViewController>(wireframe->ChatViewController())->GetScrollView(topic); }
  int RowCount(ChatTopic topic) { return List(topic).totalItemCount(); }
  // The cell bound to that row, if any.
  ChatMessageView* Cell(ChatTopic topic, int index) {
    // A row can exist without a cell bound to it. Callers get null for it and have to check before
    // using the result.
    auto it = List(topic).indexToItem().find(index);
    return it == List(topic).indexToItem().end() ? nullptr : dynamic_cast<ChatMessageView*>(it->second);
  }
  // Nobody is told of these messages, so call it before Open or follow it with a notice. The
  // senders take turns as p0, p1 and p2, and the timestamps rise from 1000, below the 9000s used
  // for messages that arrive later.
  void Fill(ChatTopic topic, int count, std::int64_t from = 1000) {
    for (int i = 0; i < count; ++i)
      chat->rooms[Room(topic)].push_back(Said("p" + std::to_string(i % 3), "message " + std::to_string(i), from + i));
  }
  InputField& Input() { return *Overlay().inputField; }
  Button& Send() { return *Overlay().submitButton; }

  // The caches' change notices, run by Deliver().
  void Deliver() {
    // The frame after the queue gives the overlay time to act on the change before the test looks.
    mainThread->RunPending();
    Frames(1);
  }

  std::unique_ptr<ManualMainThread> mainThread;
  std::unique_ptr<FixedTrustedClock> clock;
  std::shared_ptr<TableLocalization> localization = std::make_shared<TableLocalization>();
  std::shared_ptr<FakeChatClient> chat = std::make_shared<FakeChatClient>();
  InMemoryCacheCollection caches;
  MetagameConfigCollection configs;
  FlagCollection flags;
  // Counts restarts, which is how the reconnect button's effect is seen.
  testing::CountingAppDelegate app;
  ScreenMakers makers;
  std::unique_ptr<ViewControllerFactory> factory;
  std::unique_ptr<SceneWireframe> wireframe;
  std::vector<std::string> profiles;
  int joinClanScreens = 0;
};

// Opening without a connection shows no messages, so it must not count as having seen them. The
// absent key before closing and the stored time after it prove both halves.
TEST_F(ChatOverlayTest, OpenedWhileDisconnectedShowsTheUnavailablePanelAndStoresTheLastSeenTimeOnlyOnClosing) {
  chat->connected = false;
  Open();
  EXPECT_TRUE(Shown("UnavailablePanel"));
  EXPECT_FALSE(Shown("Messages"));
  EXPECT_FALSE(Shown("Topics"));
  EXPECT_FALSE(Send().interactable());
  EXPECT_FALSE(Input().enabled());
  EXPECT_FALSE(EnvPlayerPrefs::HasKey(kLastSeenKey));

  EXPECT_TRUE(Click("UnavailablePanel/ReconnectButton"));
  // The reconnect button goes through the application's restart rather than through the client's
  // Connect, which does nothing here.
  EXPECT_EQ(app.restarts, 1);

  EXPECT_TRUE(UiDriver::Click("ChatView(Clone)/Backdrop"));
  Seconds(0.6);
  EXPECT_FALSE(Overlay().gameObject()->activeSelf());
  EXPECT_EQ(EnvPlayerPrefs::LastSeenChatMessageTimestamp(), kNow.ToUnixTimeSeconds());
}

TEST_F(ChatOverlayTest, ANewConnectionBringsTheRoomsBackAndALossShowsTheUnavailablePanel) {
  chat->connected = false;
  Open();
  chat->connected = true;
  // Filled before the notice, because the set-up that the new connection triggers reads the rooms.
  Fill(ChatTopic::Global, 3);
  chat->Notify([](IChatObserver& o) { o.ChatConnected(); });
  EXPECT_TRUE(Shown("Messages/GlobalList"));
  EXPECT_FALSE(Shown("UnavailablePanel"));
  EXPECT_EQ(RowCount(ChatTopic::Global), 3);

  // The flag changes before the notice, so an overlay that asks IsConnected while handling it gets
  // the new answer.
  chat->connected = false;
  chat->Notify([](IChatObserver& o) { o.ChatDisconnected(); });
  EXPECT_TRUE(Shown("UnavailablePanel"));
  EXPECT_FALSE(Shown("Messages"));
}

TEST_F(ChatOverlayTest, WhileBannedEveryRebuildLeavesTheListsEmptyAndTheRoomsComeBackWhenTheBanEnds) {
  Fill(ChatTopic::Global, 4);
  caches.Player->Update([](PlayerValues& v) {
    v.IsPlayerBanned = true;
    v.BannedFromChatUntil = kNow + TimeSpan::FromSeconds(90);
  });
  // The ban has to be delivered before opening, so the first set-up already finds the player
  // banned.
  Deliver();
  ChatViewController& overlay = Open();
  EXPECT_TRUE(overlay.IsPlayerBanned());
  EXPECT_TRUE(Shown("BannedPanel"));
  EXPECT_FALSE(Shown("Messages"));
  EXPECT_FALSE(Send().interactable());

  chat->Notify([](IChatObserver& o) { o.UpdatedChatMessageList(ChatTopic::Global); });
  // The room still holds four messages, so zero rows come from the ban and not from an empty room.
  EXPECT_EQ(RowCount(ChatTopic::Global), 0);
  EXPECT_TRUE(List(ChatTopic::Global).indexToItem().empty());

  // The ban runs out: the cache reports it, and the open overlay shows the rooms.
  caches.Player->Update([](PlayerValues& v) { v.IsPlayerBanned = false; });
  Deliver();
  // The stored end still lies 90 seconds ahead of the fixed clock, so it is the flag that lifts
  // the ban here, not the time.
  EXPECT_FALSE(overlay.IsPlayerBanned());
  EXPECT_FALSE(Shown("BannedPanel"));
  EXPECT_TRUE(Shown("Messages/GlobalList"));
  EXPECT_EQ(RowCount(ChatTopic::Global), 4);

  // Banned again over filled lists: a rebuild leaves them without a cell; a
  // message still adds its row to the hidden list, and shows nothing.
  caches.Player->Update([](PlayerValues& v) { v.IsPlayerBanned = true; });
  Deliver();
  EXPECT_TRUE(Shown("BannedPanel"));
  chat->Notify([](IChatObserver& o) { o.UpdatedChatMessageList(ChatTopic::Global); });
  EXPECT_TRUE(List(ChatTopic::Global).indexToItem().empty());
  // The count is read rather than assumed: what matters is that the message adds exactly one row,
  // whatever the rebuild left.
  const int rows = RowCount(ChatTopic::Global);
  chat->Receive(ChatTopic::Global, Said("p1", "while banned", 5000));
  EXPECT_EQ(RowCount(ChatTopic::Global), rows + 1);
  EXPECT_TRUE(List(ChatTopic::Global).indexToItem().empty());
  EXPECT_FALSE(Shown("Messages"));
  chat->Notify([](IChatObserver& o) { o.UpdatedChatMessageList(ChatTopic::Global); });
  EXPECT_TRUE(List(ChatTopic::Global).indexToItem().empty());

  caches.Player->Update([](PlayerValues& v) { v.IsPlayerBanned = false; });
  Deliver();
  EXPECT_TRUE(Shown("Messages/GlobalList"));
  // The four filled messages and the one that arrived during the ban: it was kept in the room
  // although it was never shown.
  EXPECT_EQ(RowCount(ChatTopic::Global), 5);
  EXPECT_TRUE(Send().interactable());
}

// The countdown stops at zero once the ban's end has passed, until the next set-up.
TEST_F(ChatOverlayTest, TheBanCountdownShowsZeroOnceTheEndHasPassed) {
  caches.Player->Update([](PlayerValues& v) {
    v.IsPlayerBanned = true;
    v.BannedFromChatUntil = kNow + TimeSpan::FromSeconds(90);
  });
  Deliver();
  Open();
  Text& left = *Overlay().bannedPanel->timeMessageText;
  // The expected text is made by FormatUtils too, so the test depends on the time left and not on
  // how it is written.
  EXPECT_EQ(left.text(), FormatUtils::TimeSpanShort(TimeSpan::FromSeconds(90)));
  // This is 110 seconds past the ban's end, so a countdown that did not stop would have a negative
  // span to show.
  clock->Set(kNow + TimeSpan::FromSeconds(200));
  // The label is only brought up to date as frames pass; moving the clock alone does not change
  // it.
  Frames(2);
  EXPECT_EQ(left.text(), FormatUtils::TimeSpanShort(TimeSpan::Zero()));
}

TEST_F(ChatOverlayTest, ADisclaimerAcceptedOnceGoesStraightToTheRooms) {
  // Undoes the acceptance made in SetUp through the raw key, which also fixes the key under which
  // the answer is stored.
  EnvPlayerPrefs::SetInt("chat.chatDisclaimerSeenKey", 0);
  Open();
  EXPECT_TRUE(Shown("DisclaimerPanel"));
  EXPECT_FALSE(Shown("Messages"));
  EXPECT_FALSE(Shown("Topics"));
  EXPECT_FALSE(Send().interactable());

  EXPECT_TRUE(Click("DisclaimerPanel/AcceptButton"));
  EXPECT_EQ(EnvPlayerPrefs::GetInt("chat.chatDisclaimerSeenKey"), 1);
  EXPECT_FALSE(Shown("DisclaimerPanel"));
  EXPECT_TRUE(Shown("Messages/GlobalList"));
  EXPECT_TRUE(Send().interactable());

  // The next set-up (a new connection) does not ask again.
  chat->Notify([](IChatObserver& o) { o.ChatConnected(); });
  // The stored answer has to be read at every set-up; a rebuild that ignored it would cover the
  // rooms with the panel again.
  EXPECT_FALSE(Shown("DisclaimerPanel"));
  EXPECT_TRUE(Shown("Messages/GlobalList"));
}

TEST_F(ChatOverlayTest, ShowingWhileConnectedStoresTheLastSeenTimeAndTitlesTheTabs) {
  caches.Clan->Update([](ClanValues& v) {
    v.ClanId = "c1";
    v.Tag = "<b>ACE</b>";
  });
  Deliver();
  Open();
  // With a connection the time is stored as soon as the overlay shows, while without one it waits
  // until closing.
  EXPECT_EQ(EnvPlayerPrefs::LastSeenChatMessageTimestamp(), kNow.ToUnixTimeSeconds());
  EXPECT_EQ(Overlay().regionalTopicButton->title->text(), LocalizationUtils::GetCurrentLanguageTitle());
  // The tag shows as typed.
  EXPECT_EQ(RichText::Strip(Overlay().clanTopicButton->title->text()), "<b>ACE</b>");
  // Only the last mark is checked, since opening may mark the room more than once.
  EXPECT_EQ(chat->marked.back(), ChatTopic::Global);

  caches.Clan->Update([](ClanValues& v) { v.ClanId.clear(); });
  // The clan goes while the overlay is still open. After closing and presenting it again, the tab
  // must fall back to the localised "Clan" and not keep the old tag.
  Deliver();
  EXPECT_TRUE(UiDriver::Click("ChatView(Clone)/Backdrop"));
  Seconds(0.6);
  wireframe->PresentChatView();
  EXPECT_EQ(Overlay().clanTopicButton->title->text(), "Clan");
}

TEST_F(ChatOverlayTest, SendingTrimsNothingSendsNoBlanksAndKeepsTheTextOfAFailedSend) {
  struct Case {
    const char* typed;
    bool sent;
    bool succeeds;
    const char* fieldAfter;
  };
  // Blank input is dropped and the field emptied, spaces around real text are sent as they are,
  // and only a failed send leaves the text for another try.
  const Case cases[] = {
      {"   ", false, false, ""},
      {" \t ", false, false, ""},
      {"  hello there  ", true, true, ""},
      {"lost on the way", true, false, "lost on the way"},
  };
  Open();
  for (const Case& c : cases) {
    // Emptied for each case so that the size below counts this case's sends only.
    chat->sends.clear();
    Input().SetText(c.typed);
    EXPECT_TRUE(Click("Input/SendButton")) << c.typed;
    // Stops the test when the count is wrong, because the lines below read the first entry.
    ASSERT_EQ(chat->sends.size(), c.sent ? 1u : 0u) << c.typed;
    if (c.sent) {
      EXPECT_EQ(chat->sends[0].text, c.typed);
      EXPECT_EQ(chat->sends[0].topic, ChatTopic::Global);
      EXPECT_EQ(chat->sends[0].type, ChatMessageType::UserMessage);
      // The callbacks have not run yet, so this sees the button during the send. Both outcomes
      // must unlock it again, as the check at the end of the loop shows.
      EXPECT_FALSE(Send().interactable()) << "locked while the send is out: " << c.typed;
      if (c.succeeds) chat->sends[0].ok();
      else chat->sends[0].fail();
    }
    EXPECT_EQ(Input().text(), c.fieldAfter) << c.typed;
    EXPECT_TRUE(Send().interactable()) << c.typed;
  }
}

TEST_F(ChatOverlayTest, AMessageWhileScrolledUpAddsARowWithoutMovingTheListOrMarkingItRead) {
  // Thirty rows are meant to overfill the list, so that it has somewhere to scroll. The check on
  // IsSnappedToBottom below confirms it.
  Fill(ChatTopic::Global, 30);
  Open();
  ASSERT_EQ(RowCount(ChatTopic::Global), 30);
  ScrollRect& scroll = *List(ChatTopic::Global).GetScrollRect();
  // A normalized position of 1 is the top of the list and 0 the bottom.
  scroll.SetVerticalNormalizedPosition(1.0f);
  Frames(2);
  const float position = scroll.content->anchoredPosition().y;
  ASSERT_FALSE(List(ChatTopic::Global).IsSnappedToBottom());
  // Opening marked the room as read, so the list is cleared to leave only what the new message
  // causes.
  chat->marked.clear();

  chat->Receive(ChatTopic::Global, Said("p1", "new", 9000));
  Frames(3);
  EXPECT_EQ(RowCount(ChatTopic::Global), 31);
  // The content must stay where it was, so a player reading old messages does not lose the place.
  EXPECT_FLOAT_EQ(scroll.content->anchoredPosition().y, position);
  EXPECT_TRUE(chat->marked.empty());
}

TEST_F(ChatOverlayTest, AMessageAtTheBottomScrollsToItAndMarksTheCurrentRoomReadFromAnyRoom) {
  Fill(ChatTopic::Global, 30);
  Fill(ChatTopic::Regional, 30);
  Open();
  // The Regional room was read to its end; the player is back in Global.
  EXPECT_TRUE(Click("Topics/RegionalTab/Button"));
  // Frames are needed for the Regional list to lay out and settle at its end. Only a list at its
  // bottom counts as being read.
  Frames(3);
  EXPECT_TRUE(Click("Topics/GlobalTab/Button"));
  Frames(3);
  ASSERT_TRUE(List(ChatTopic::Regional).IsSnappedToBottom());
  chat->marked.clear();

  chat->Receive(ChatTopic::Regional, Said("p1", "to the other room", 9000));
  Frames(3);
  EXPECT_EQ(RowCount(ChatTopic::Regional), 31);
  // The message came to Regional, but the mark goes to Global, the room on screen.
  EXPECT_EQ(chat->marked, std::vector<ChatTopic>{ChatTopic::Global});
  ScrollRect& global = *List(ChatTopic::Global).GetScrollRect();
  chat->marked.clear();
  chat->Receive(ChatTopic::Global, Said("p2", "here", 9001));
  Frames(3);
  EXPECT_NEAR(global.verticalNormalizedPosition(), 0.0f, 1e-3f);
  EXPECT_EQ(chat->marked, std::vector<ChatTopic>{ChatTopic::Global});
  // The newest row shows the newest message.
  ChatMessageView* last = Cell(ChatTopic::Global, 30);
  // With 31 rows the last index is 30. Its cell must be bound, because the list has just scrolled
  // there.
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->MessageText()->text(), "here");

  // Hidden, the overlay marks nothing.
  EXPECT_TRUE(UiDriver::Click("ChatView(Clone)/Backdrop"));
  Seconds(0.6);
  chat->marked.clear();
  chat->Receive(ChatTopic::Global, Said("p2", "unseen", 9002));
  // The list may still stand at its bottom, so it is being hidden that keeps the message unread.
  EXPECT_TRUE(chat->marked.empty());
}

// A full room drops its oldest message for each new one; its list drops its
// first row, so the rows are the room's messages.
TEST_F(ChatOverlayTest, TheRowsOfAFullRoomFollowItsMessages) {
  Fill(ChatTopic::Global, 100);
  Open();
  ScrollRect& scroll = *List(ChatTopic::Global).GetScrollRect();
  // Each new message pushes one out, so after five the room holds "message 5" to "message 99" and
  // then "newest 0" to "newest 4", still 100 in all.
  for (int i = 0; i < 5; ++i) {
    chat->Receive(ChatTopic::Global, Said("p1", "newest " + std::to_string(i), 9000 + i));
    Frames(3);
  }
  EXPECT_EQ(RowCount(ChatTopic::Global), 100);
  ChatMessageView* last = Cell(ChatTopic::Global, 99);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->MessageText()->text(), "newest 4");

  // Scrolled to the top: the first row now shows the room's first message.
  scroll.SetVerticalNormalizedPosition(1.0f);
  Frames(3);
  ChatMessageView* first = Cell(ChatTopic::Global, 0);
  ASSERT_NE(first, nullptr);
  // The messages 0 to 4 have been dropped. A list that only added rows would still show "message
  // 0" at the top.
  EXPECT_EQ(first->MessageText()->text(), "message 5");
  // Dropping the first row moves every later index down by one, so no bound cell may keep an index
  // of 100 or more.
  for (const auto& [index, item] : List(ChatTopic::Global).indexToItem())
    EXPECT_LT(index, 100) << "a row past the room's messages";
}

// Two messages stored before either is told of: each notice still leaves
// the list holding the room's messages, the newest last.
TEST_F(ChatOverlayTest, MessagesStoredBeforeTheirNoticesAllGetRows) {
  // With 10 messages the room grows to 12 and both rows are added. With 100 it stays at 100, and
  // two old rows have to go.
  struct Case {
    const char* name;
    int filled;
  };
  Open();
  for (const Case& c : {Case{"room not full", 10}, Case{"full room", 100}}) {
    SCOPED_TRACE(c.name);
    chat->rooms[Room(ChatTopic::Global)].clear();
    Fill(ChatTopic::Global, c.filled);
    // The room was refilled behind the overlay's back, so the list has to be rebuilt to start from
    // the same messages.
    chat->Notify([](IChatObserver& o) { o.UpdatedChatMessageList(ChatTopic::Global); });
    Frames(3);
    const ChatMessage first = Said("p1", "first", 9000), second = Said("p2", "second", 9001);
    chat->Store(ChatTopic::Global, first);
    chat->Store(ChatTopic::Global, second);
    // At this first notice the room already ends with "second", so the list cannot assume that the
    // message it is told of is the newest one stored.
    chat->Tell(ChatTopic::Global, first);
    chat->Tell(ChatTopic::Global, second);
    Frames(3);
    const int held = static_cast<int>(chat->rooms[Room(ChatTopic::Global)].size());
    EXPECT_EQ(RowCount(ChatTopic::Global), held);
    ChatMessageView* last = Cell(ChatTopic::Global, held - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->MessageText()->text(), "second");
    // No row was dropped for nothing: the content is as tall as a rebuild's.
    const float height = List(ChatTopic::Global).GetScrollRect()->content->rect().height;
    // A full rebuild gives the height the list ought to have. A row wrongly dropped or added
    // during the two notices would make the heights differ.
    chat->Notify([](IChatObserver& o) { o.UpdatedChatMessageList(ChatTopic::Global); });
    Frames(3);
    EXPECT_NEAR(List(ChatTopic::Global).GetScrollRect()->content->rect().height, height, 0.5f);
  }
}

// With the drawn font's measure installed, a row and its bubble are as tall
// as that measure says, not as the fixed estimate.
TEST_F(ChatOverlayTest, RowHeightsFollowTheInstalledTextMeasure) {
  chat->rooms[Room(ChatTopic::Global)].push_back(Said("p1", "a message the font wraps to many lines", 1000));
  Open();
  Frames(3);
  const auto contentHeight = [&] { return List(ChatTopic::Global).GetScrollRect()->content->rect().height; };
  // Looks the cell up on every call, since a rebuild may bind another one. There must be a cell
  // for row 0, which the ASSERT before each use makes sure of.
  const auto bubbleHeight = [&] { return Cell(ChatTopic::Global, 0)->playerMessageItem->bubbleRectTransform->sizeDelta().y; };
  ASSERT_NE(Cell(ChatTopic::Global, 0), nullptr);
  // Taking the header off the bubble leaves the height of the text alone, as estimated without a
  // measure.
  const float estimated = bubbleHeight() - ChatMessageDynamicScrollItem::HeaderHeight;
  const float before = contentHeight();

  std::vector<std::string> measured;
  // The measure gives 300 for every text, so each height that follows it can be worked out
  // exactly.
  TextGenerator::SetHeightMeasure([&](std::string_view text, const TextGenerationSettings&) {
    // Copied into a string, because the view may point at text that is gone by the time the list
    // is searched.
    measured.emplace_back(text);
    return 300.0f;
  });
  // Rows keep the height they were built with, so a rebuild is needed for the new measure to
  // count.
  chat->Notify([](IChatObserver& o) { o.UpdatedChatMessageList(ChatTopic::Global); });
  Frames(3);
  ASSERT_NE(Cell(ChatTopic::Global, 0), nullptr);
  const float bubble = bubbleHeight(), content = contentHeight();
  // The installed measure refers to a local vector and is shared by all labels, so it is taken out
  // before the test ends. The heights were read just before.
  TextGenerator::SetHeightMeasure(nullptr);

  // If the estimate happened to be 300 as well, the checks below would pass without the measure
  // being used.
  EXPECT_NE(estimated, 300.0f);
  EXPECT_FLOAT_EQ(bubble, 300.0f + ChatMessageDynamicScrollItem::HeaderHeight);
  // The one row grows by 300 less the estimate, and the whole content must grow by the same
  // amount, so the list uses the measure as the bubble does.
  EXPECT_NEAR(content - before, 300.0f - estimated, 0.5f);
  EXPECT_NE(std::find(measured.begin(), measured.end(), "a message the font wraps to many lines"), measured.end());
}

TEST_F(ChatOverlayTest, TheClanRoomGateLocksTheInputBelowTheRankAndOffersAClanWithoutOne) {
  // 150 XP gives rank index 1, one short of the index 2 that clans ask for.
  caches.Player->Update([](PlayerValues& v) { v.XP = 150; });
  Deliver();
  ChatViewController& overlay = Open();
  int joins = 0;
  overlay.OnJoinClanClicked().Add([&] { ++joins; });

  EXPECT_TRUE(Click("Topics/ClanTab/Button"));
  EXPECT_EQ(chat->topic, ChatTopic::Clan);
  EXPECT_TRUE(Shown("ClanLockedPanel"));
  EXPECT_FALSE(Shown("JoinClanPanel"));
  EXPECT_FALSE(Shown("Messages/ClanList"));
  EXPECT_EQ(Overlay().minRankToClanChatDisclaimer->text(), "Reach Captain to chat with a clan");
  // The picture is that of the rank still to be reached, not of the player's present one.
  EXPECT_EQ(Overlay().minRankToClanChatImage->sprite(), configs.rankData.GetByIndex(2)->Sprite());
  EXPECT_FALSE(Input().interactable());
  EXPECT_FALSE(Send().interactable());

  // The Global room types again.
  EXPECT_TRUE(Click("Topics/GlobalTab/Button"));
  // Leaving the clan room has to unlock the input again, since all rooms share one input field and
  // one button.
  EXPECT_FALSE(Shown("ClanLockedPanel"));
  EXPECT_TRUE(Input().interactable());
  EXPECT_TRUE(Send().interactable());

  // Enough rank, no clan: the join panel, whose button closes and hands over.
  caches.Player->Update([](PlayerValues& v) { v.XP = 5000; });
  Deliver();
  EXPECT_TRUE(Click("Topics/ClanTab/Button"));
  EXPECT_TRUE(Shown("JoinClanPanel"));
  EXPECT_FALSE(Shown("ClanLockedPanel"));
  // The rank is enough now, but there is no clan to write to, so the input stays locked for a
  // different reason than before.
  EXPECT_FALSE(Input().interactable());
  EXPECT_FALSE(Send().interactable());
  EXPECT_TRUE(Click("JoinClanPanel/JoinClanButton"));
  EXPECT_EQ(joins, 1);
  Seconds(0.6);
  EXPECT_FALSE(Overlay().gameObject()->activeSelf());
  // Raised by hand after closing. If the handler were still attached, joins would go to 2, and
  // every reopening would add another.
  overlay.OnJoinClanClicked().Raise();
  EXPECT_EQ(joins, 1) << "closing drops the handlers";

  // A member sees the room.
  caches.Clan->Update([](ClanValues& v) { v.ClanId = "c1"; });
  Deliver();
  wireframe->PresentChatView();
  Seconds(0.6);
  EXPECT_TRUE(Click("Topics/ClanTab/Button"));
  EXPECT_FALSE(Shown("JoinClanPanel"));
  // With both the rank and a clan, the gate gives way to the room's list and typing is allowed.
  EXPECT_TRUE(Shown("Messages/ClanList"));
  EXPECT_TRUE(Input().interactable());
}

// The top bar hands the join button to the clan screens over the topmost screen.
TEST_F(ChatOverlayTest, JoiningFromTheClanRoomOpensTheClanScreens) {
  auto root = std::make_shared<SampleViewController>(Templates::Get<SampleView>("SampleView"),
                                                     Templates::Get<GenericPopupView>("GenericPopupView"));
  wireframe->PresentViewController(root);
  ChatViewController& overlay = Open();
  // The handler is stored in the overlay, so it holds the screen weakly and does not keep it
  // alive. If the screen has gone, the press opens nothing.
  std::weak_ptr<ViewController> weakRoot = root;
  overlay.OnJoinClanClicked().Add([this, weakRoot] {
    if (auto screen = weakRoot.lock()) screen->PresentViewController(factory->CreateJoinClanViewController());
  });
  EXPECT_TRUE(Click("Topics/ClanTab/Button"));
  EXPECT_TRUE(Click("JoinClanPanel/JoinClanButton"));
  // Checked before any time passes, so the clan screens open on the press itself and do not wait
  // for the overlay to slide away.
  EXPECT_EQ(joinClanScreens, 1);
  EXPECT_TRUE(root->IsPresentingViewController());
  Seconds(0.6);
  EXPECT_FALSE(Overlay().gameObject()->activeSelf());
}

TEST_F(ChatOverlayTest, AfterManyShowsAndHidesOneTabPressChangesTheRoomOnce) {
  Open();
  // Six more rounds after the first opening. If each one subscribed again without letting go, a
  // single press would be handled up to seven times.
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(UiDriver::Click("ChatView(Clone)/Backdrop"));
    Seconds(0.6);
    wireframe->PresentChatView();
    Seconds(0.6);
  }
  int raised = 0;
  Overlay().OnTopicChanged.Add([&](ChatTopic) { ++raised; });
  chat->topicChanges.clear();
  EXPECT_TRUE(Click("Topics/ClanTab/Button"));
  // This counts the view's own event, while the recorded topic changes show what the controller
  // made of it. Doubled subscriptions on either side would appear in one of the two.
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(chat->topicChanges, std::vector<ChatTopic>{ChatTopic::Clan});
}

TEST_F(ChatOverlayTest, PressingAMessageHeaderOpensThatPlayersProfileOverTheOverlayOwnIncluded) {
  // The second sender has the id "me", which SetUp gave to the player, so the press on an own
  // message is covered too.
  chat->rooms[Room(ChatTopic::Global)] = {Said("p7", "hi", 1000, "Other"), Said("me", "mine", 1001, "Me")};
  ChatViewController& overlay = Open();
  ASSERT_EQ(RowCount(ChatTopic::Global), 2);
  EXPECT_TRUE(Click("Messages/GlobalList/Content/0/PlayerMessage/Bubble/Header"));
  EXPECT_EQ(profiles, std::vector<std::string>{"p7"});
  EXPECT_TRUE(overlay.IsPresentingViewController());
  // The profile lies over the overlay, so it has to go before the next header can be pressed.
  overlay.DismissPresentedViewController();
  Frames(1);
  EXPECT_TRUE(Click("Messages/GlobalList/Content/1/PlayerMessage/Bubble/Header"));
  EXPECT_EQ(profiles, (std::vector<std::string>{"p7", "me"}));
}

// Every set-up prepares the lists again; the cells of the earlier ones go.
TEST_F(ChatOverlayTest, RepeatedSetUpsKeepOneSetOfCellsPerList) {
  Fill(ChatTopic::Global, 12);
  Open();
  // The number of cells after one set-up is the measure for all the later ones.
  const int cells = List(ChatTopic::Global).GetScrollRect()->content->transform()->childCount();
  for (int i = 0; i < 10; ++i) {
    // Each change of XP makes the overlay set itself up again. The values stay above 1000, so the
    // player's rank does not change along the way.
    caches.Player->Update([i](PlayerValues& v) { v.XP = 5000 + i; });
    Deliver();
  }
  // Gives cells that were let go one more frame to leave the content before they are counted.
  Frames(1);
  EXPECT_EQ(List(ChatTopic::Global).GetScrollRect()->content->transform()->childCount(), cells);
  EXPECT_EQ(RowCount(ChatTopic::Global), 12);
}

TEST_F(ChatOverlayTest, AMessageTypeWithoutARowIsLoggedAndLeavesTheRowAlone) {
  ChatMessage odd;
  odd.type = ChatMessageType::SystemMessage;
  odd.timestamp = 1000;
  // The message keeps its place as a row even though no text can be made for it, so the row
  // indices still match the room's messages.
  chat->rooms[Room(ChatTopic::Global)] = {odd};
  Open();
  EXPECT_TRUE(console->Contains("Message type not supported yet: SystemMessage"));
  EXPECT_EQ(RowCount(ChatTopic::Global), 1);
}

// The list stays above the on-screen keyboard: shortened when the keyboard
// reaches above its bottom, marked either way, and restored when it closes.
TEST_F(ChatOverlayTest, TheKeyboardAdjustmentIsMarkedEvenWhenShortOfTheListAndClosingRestoresTheOffsets) {
  Open();
  RectTransform& list = *List(ChatTopic::Global).GetComponent<RectTransform>();
  // Kept as the values that closing the keyboard must bring back.
  const Vector2 offsetMin = list.offsetMin(), offsetMax = list.offsetMax();
  const float height = list.rect().height;
  // The distance from the overlay's lower edge to the list's lower edge. Corner 0 is the bottom
  // left one in both.
  const float bottom = list.GetWorldCorners()[0].y - Overlay().GetComponent<RectTransform>()->GetWorldCorners()[0].y;
  struct Case {
    float keyboardHeight;
    bool shortens;
  };
  // Half the distance leaves the keyboard below the list, so its height stays. At 100 above the
  // list's bottom, exactly 100 must be taken off.
  for (const Case c : {Case{bottom * 0.5f, false}, Case{bottom + 100.0f, true}}) {
    // The area is set before the keyboard is made visible, so the overlay never sees it shown with
    // the previous size.
    TouchScreenKeyboard::SetArea(Rect(0, 0, 1280, c.keyboardHeight));
    TouchScreenKeyboard::SetVisible(true);
    Frames(1);
    EXPECT_TRUE(Overlay().KeyboardShown()) << c.keyboardHeight;
    const float expected = c.shortens ? height - 100.0f : height;
    EXPECT_NEAR(list.rect().height, expected, 0.5f) << c.keyboardHeight;
    TouchScreenKeyboard::SetVisible(false);
    Frames(1);
    EXPECT_FALSE(Overlay().KeyboardShown());
    // Compared exactly, since the offsets should be put back and not worked out anew. This also
    // lets the second case start from the original layout.
    EXPECT_EQ(list.offsetMin(), offsetMin);
    EXPECT_EQ(list.offsetMax(), offsetMax);
  }
}

}  // namespace
}  // namespace cv
