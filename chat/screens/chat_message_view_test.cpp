// The message cell of the chat overlay's lists and the lobby widget, built
// from their templates: the two sides of a reused bubble, one profile
// request per press, the system rows' texts, local time labels, typed markup
// shown as typed, and the widget's count and toggle.
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/model/game_data.h"
#include "app/testing/screen_test_fixture.h"
#include "app/ui/templates/view_template.h"
#include "app/widgets/player_name_view.h"
#include "chat/screens/chat_message_view.h"
#include "chat/screens/chat_widget_view.h"
#include "shell/text/localization.h"
#include "platform/scene/game_object.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {
namespace {

// Only the id, name and country are filled. The clan tag and role key keep their defaults, so a
// test that needs one sets it on the result.
ChatMessage::UserInfo Person(const std::string& id, const std::string& name) {
  ChatMessage::UserInfo user;
  user.publicID = id;
  user.name = name;
  user.countryCode = "fr";
  return user;
}

// The message carries a sender in player but no actor or target. The sender has to be assigned
// before clanTag is written through it. The fixed timestamp keeps the label the same from run to
// run.
ChatMessage Typed(const std::string& id, const std::string& name, const std::string& text) {
  ChatMessage m;
  m.type = ChatMessageType::UserMessage;
  m.timestamp = 1'800'000'000;
  m.player = Person(id, name);
  m.player->clanTag = "TAG";
  m.message = text;
  return m;
}

// What a label shows: its runs' text, and whether any run left the label's own size.
struct Shown {
  // The text of all runs joined in order, so a tag that took effect is missing from it and a tag
  // shown as characters is still there.
  std::string text;
  bool resized = false;
};
// Parses the label with its own size, style and rich-text flag, as the base for each run. A run of
// another size can then only come from a size tag that took effect: live "<size=200>x</size>"
// would give the text "x" and set resized.
Shown Displayed(const Text& label) {
  Shown out;
  for (const RichTextRun& run : RichText::Runs(label.text(), static_cast<float>(label.fontSize()), label.fontStyle,
                                               label.supportRichText)) {
    out.text += run.text;
    if (run.size != static_cast<float>(label.fontSize())) out.resized = true;
  }
  return out;
}

// Builds one cell from the template under a canvas for each test. The tests set that same cell up
// several times, because what an earlier message leaves behind is what they look for.
class ChatCellTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The fixture keeps its own pointer to the installed table, so a test can still add texts
    // after SetUp and read back which keys were asked for.
    LocalizationService::Install(localization);
    canvas = GameObject::Create("Canvas");
    ViewTemplate::MakeRoot(*canvas, {.fades = false});
    cell = BuildChatMessageTemplate(canvas->transform(), 720.0f);
    // The name is part of the path the press test clicks,
    // "Canvas/Cell/PlayerMessage/Bubble/Header".
    cell->gameObject()->SetName("Cell");
    cell->gameObject()->SetActive(true);
  }
  // The time zone belongs to the whole process, so it is put back after every test, including
  // those that never change it.
  void TearDown() override {
    if (!savedTz.empty()) setenv("TZ", savedTz.c_str(), 1);
    else unsetenv("TZ");
    // The C library takes over a changed TZ only when told to, so restoring the variable alone
    // would not be enough.
    tzset();
    ScreenTest::TearDown();
  }
  ChatMessageDynamicScrollItem& Bubble() { return *cell->playerMessageItem; }
  Text& SystemText() { return *cell->systemMessageItem->messageText; }

  std::shared_ptr<TableLocalization> localization = std::make_shared<TableLocalization>();
  GameObject* canvas = nullptr;
  ChatMessageView* cell = nullptr;
  // Read when the fixture is constructed, before any test body can change it. It is copied into a
  // string because the pointer from getenv may go stale once setenv runs.
  std::string savedTz = std::getenv("TZ") ? std::getenv("TZ") : "";
};

TEST_F(ChatCellTest, OneCellSetUpForAnOwnMessageThenAnothersMovesToTheOtherSide) {
  struct Side {
    bool isItMe;
    float pivotX, rowX;
    int paddingLeft, paddingRight;
    const char* background;
  };
  // The two sides mirror each other: the pivots 0.38 and 0.62 lie equally far from 0.5, the row
  // offsets differ in sign and the paddings 18 and 48 change places. The own side comes a second
  // time to show that nothing of the other side stays behind.
  const Side sides[] = {{true, 0.38f, 100.0f, 18, 48, "chat_bubble_right"},
                        {false, 0.62f, -100.0f, 48, 18, "chat_bubble_left"},
                        {true, 0.38f, 100.0f, 18, 48, "chat_bubble_right"}};
  for (const Side& side : sides) {
    cell->SetupPlayerMessage(Typed("p1", "Ann", "hello"), side.isItMe, nullptr, nullptr, {});
    EXPECT_FLOAT_EQ(cell->rectTransform->pivot().x, side.pivotX) << side.isItMe;
    EXPECT_FLOAT_EQ(cell->rectTransform->anchoredPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(Bubble().rectTransform->anchoredPosition().x, side.rowX) << side.isItMe;
    EXPECT_EQ(Bubble().bubbleLayoutGroup->padding.left, side.paddingLeft) << side.isItMe;
    EXPECT_EQ(Bubble().bubbleLayoutGroup->padding.right, side.paddingRight) << side.isItMe;
    // Stops the test here when there is no sprite, since the next line reads its name.
    ASSERT_NE(Bubble().bubbleBGImage->sprite(), nullptr);
    EXPECT_EQ(Bubble().bubbleBGImage->sprite()->name(), side.background);
    EXPECT_TRUE(Bubble().gameObject()->activeSelf());
    EXPECT_FALSE(cell->systemMessageItem->gameObject()->activeSelf());
  }
  // The bubble is as tall as its text plus the header, and the cell takes its size.
  const float text = Bubble().messageText->GetPreferredHeightForWidth(
      Bubble().messageText->GetComponent<RectTransform>()->rect().width);
  // The expected height comes from the label's own measure at its current width, so the check
  // holds for whatever font metrics are in force.
  EXPECT_FLOAT_EQ(Bubble().bubbleRectTransform->sizeDelta().y, text + ChatMessageDynamicScrollItem::HeaderHeight);
  EXPECT_EQ(cell->rectTransform->sizeDelta(), Bubble().rectTransform->sizeDelta());

  // A system row centres the cell again.
  cell->SetupJoinedSystemMessage(Typed("p1", "Ann", ""));
  // The loop ended on an own message, so the pivot has to come back from 0.38. The anchored x of a
  // system row is 0.5, while a player row has 0.
  EXPECT_FLOAT_EQ(cell->rectTransform->pivot().x, 0.5f);
  EXPECT_FLOAT_EQ(cell->rectTransform->anchoredPosition().x, 0.5f);
  // The two kinds of row share the cell, so setting up one has to hide the other.
  EXPECT_FALSE(Bubble().gameObject()->activeSelf());
}

// Each set-up hands over another handler. If they piled up, one press would add five ids; only the
// last message, p4, may answer.
TEST_F(ChatCellTest, AReusedBubbleRaisesOneProfileRequestPerPress) {
  std::vector<std::string> requests;
  // The side changes with every pass, so the handler also has to be replaced when the bubble moves
  // across. The last pass, i = 4, is an own message.
  for (int i = 0; i < 5; ++i)
    cell->SetupPlayerMessage(Typed("p" + std::to_string(i), "Ann", "hi"), i % 2 == 0, nullptr, nullptr,
                             [&](const std::string& id) { requests.push_back(id); });
  EXPECT_TRUE(UiDriver::Click("Canvas/Cell/PlayerMessage/Bubble/Header"));
  EXPECT_EQ(requests, std::vector<std::string>{"p4"});
  // A second press reports again, so the handler is not used up by the first.
  EXPECT_TRUE(UiDriver::Click("Canvas/Cell/PlayerMessage/Bubble/Header"));
  EXPECT_EQ(requests.size(), 2u);
}

TEST_F(ChatCellTest, SystemRowsPutTheNamesInTheirOrderIntoTheLocalisedTexts) {
  localization->Set("chatMessagePlayerJoined", "{0} joined");
  localization->Set("chatMessagePlayerKicked", "{0} kicked by {1}");
  localization->Set("chatMessagePlayerPromoted", "{0} made {1} by {2}");
  localization->Set("chatMessagePlayerDemoted", "{0} made {1} by {2}");
  localization->Set("chatMessagePlayerApproved", "{0} let in by {1}");
  localization->Set("chatMessagePlayerRankUp", "{0} reached {1}");
  localization->Set("chatMessageClanPromoted", "up to {0}");
  localization->Set("chatMessageClanDemoted", "down to {0}");
  localization->Set("roleOfficer", "Officer");
  localization->Set("GoldLeague", "Gold League");
  localization->Set("rankName_cpt", "Captain");

  // One message feeds all the set-ups below, each taking the parts it needs. Actor and target have
  // different names, so a text that swaps them fails.
  ChatMessage event;
  event.timestamp = 1'800'000'000;
  event.actor = Person("a", "Actor");
  event.target = Person("t", "Target");
  // This is a localisation key, not a text: the promoted and demoted rows must show "Officer",
  // which the table holds for it.
  event.target->roleKey = "roleOfficer";
  event.message = "Gold";
  // The rank's name is found through its abbreviation: "cpt" leads to the key "rankName_cpt" and
  // so to "Captain".
  Rank captain{.Id = "r2", .Abbreviation = "cpt", .XpNeeded = 1000};
  captain.sprite = Sprite::Create("rank-cpt");

  struct Case {
    const char* name;
    std::function<void()> setup;
    std::string text;
    SpritePtr icon;
  };
  // The set-ups capture the event by reference and pass the rank's address, so both have to
  // outlive this table. The icons are read from the cell here, before any set-up runs.
  const Case cases[] = {
      {"joined", [&] { cell->SetupJoinedSystemMessage(event); }, "Actor joined", cell->systemMessagePlayerJoinedIcon},
      {"kicked", [&] { cell->SetupKickedSystemMessage(event); }, "Target kicked by Actor",
       cell->systemMessagePlayerLeftIcon},
      {"promoted", [&] { cell->SetupPromotedSystemMessage(event); }, "Target made Officer by Actor",
       cell->systemMessagePlayerPromotedIcon},
      {"demoted", [&] { cell->SetupDemotedSystemMessage(event); }, "Target made Officer by Actor",
       cell->systemMessagePlayerDemotedIcon},
      {"approved", [&] { cell->SetupApprovedSystemMessage(event); }, "Target let in by Actor",
       cell->systemMessagePlayerJoinedIcon},
      {"ranked up", [&] { cell->SetupRankUpSystemMessage(event, &captain); }, "Actor reached Captain",
       captain.sprite},
      {"clan promoted", [&] { cell->SetupClanPromotedSystemMessage(event); }, "up to Gold League",
       cell->systemMessagePlayerPromotedIcon},
      {"clan demoted", [&] { cell->SetupClanDemotedSystemMessage(event); }, "down to Gold League",
       cell->systemMessagePlayerDemotedIcon},
  };
  // All cases run on the same cell, so each must replace the text and icon of the one before.
  // Promoted and demoted show the same text here, and only the icon tells them apart.
  for (const Case& c : cases) {
    c.setup();
    EXPECT_EQ(SystemText().text(), c.text) << c.name;
    EXPECT_EQ(cell->systemMessageItem->messageIcon->sprite(), c.icon) << c.name;
    EXPECT_TRUE(cell->systemMessageItem->gameObject()->activeSelf()) << c.name;
  }
  // The league text is looked up by the message directly followed by "League", case kept.
  const auto& keys = localization->RequestedKeys();
  EXPECT_NE(std::find(keys.begin(), keys.end(), "GoldLeague"), keys.end());
}

TEST_F(ChatCellTest, TimeLabelsShowTheDevicesLocalTime) {
  // A TZ string states what to add to local time to reach UTC, hence the minus sign for a zone
  // east of it.
  setenv("TZ", "XYZ-9", 1);  // nine hours east of UTC
  tzset();
  ChatMessage m = Typed("p1", "Ann", "hi");
  // Midnight UTC on 2 January becomes 09:00 on the same day in this zone. Month and day differ, so
  // the expected "01/02" also fixes that the month comes first.
  m.timestamp = DateTime(2027, 1, 2, 0, 0, 0, 0, DateTimeKind::Utc).ToUnixTimeSeconds();
  cell->SetupPlayerMessage(m, false, nullptr, nullptr, {});
  EXPECT_EQ(Bubble().timestampText->text(), "01/02 - 09:00");
  cell->SetupJoinedSystemMessage(m);
  EXPECT_EQ(cell->systemMessageItem->timestampText->text(), "01/02 - 09:00");
}

// Typed markup shows its characters in the bubble, the name and the system
// rows, whose own markup stays in force.
TEST_F(ChatCellTest, MarkupTypedByPlayersShowsAsTyped) {
  // If this markup took effect, the label would show a single "x" at size 200, failing both the
  // text and the size check.
  const std::string typed = "<size=200>x</size>";
  ChatMessage m = Typed("p1", "<b>Ann</b>", typed);
  m.player->clanTag = "<size=90>T</size>";
  cell->SetupPlayerMessage(m, false, nullptr, nullptr, {});
  const Shown message = Displayed(*Bubble().messageText);
  EXPECT_EQ(message.text, typed);
  EXPECT_FALSE(message.resized);
  const Text& nameLabel = *Bubble().playerNameView->playerNameText;
  const Shown name = Displayed(nameLabel);
  // The label puts the clan tag first, then a space, then the name, and both parts come from the
  // player.
  EXPECT_EQ(name.text, "<size=90>T</size> <b>Ann</b>");
  EXPECT_FALSE(name.resized);
  // Bold does not change the size, so the name's own tag needs this separate look at the runs. The
  // 20 is only a base size for the parser.
  for (const RichTextRun& run : RichText::Runs(nameLabel.text(), 20.0f, FontStyle::Normal, true))
    EXPECT_FALSE(run.bold) << run.text;

  // The placeholder sits inside bold tags that belong to the localised text, so one row mixes
  // markup that must work with markup that must not.
  localization->Set("chatMessagePlayerJoined", "<b>{0}</b> joined");
  ChatMessage joined;
  joined.actor = Person("a", typed);
  cell->SetupJoinedSystemMessage(joined);
  const Shown row = Displayed(SystemText());
  EXPECT_EQ(row.text, typed + " joined");
  EXPECT_FALSE(row.resized);
  const auto runs = RichText::Runs(SystemText().text(), 18.0f, FontStyle::Normal, true);
  // Calling front() on an empty list is undefined, so the test stops here if there are no runs.
  ASSERT_FALSE(runs.empty());
  EXPECT_TRUE(runs.front().bold) << "the template's own markup stays";
}

// Puts the widget together by hand from plain nodes, giving the view just the parts these tests
// use.
class ChatWidgetTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    GameObject* root = GameObject::Create("Widget");
    ViewTemplate::MakeRoot(*root, {.fades = false});
    widget = root->AddComponent<ChatWidgetView>();
    widget->widgetContainer = ViewTemplate::Node("Container", root->transform(), Vector2::zero(), {150, 100});
    widget->arrowImage = ViewTemplate::AddImage("Arrow", root->transform(), Vector2::zero(), {40, 40});
    widget->toggleButton = ViewTemplate::AddButton("Toggle", root->transform(), "", {0, 200}, {80, 80});
    widget->textAmountNewMessages = ViewTemplate::AddText("Count", root->transform(), "", {0, -200}, {80, 40});
    widget->textPlayerNameAndChannel = ViewTemplate::AddText("Header", root->transform(), "", {0, -100}, {400, 40});
    widget->textPreview = ViewTemplate::AddText("Preview", root->transform(), "", {0, -150}, {400, 40});
    // The component was added before its fields were assigned. Switching the root off and on lets
    // whatever the view does on becoming active find them filled.
    root->SetActive(false);
    root->SetActive(true);
  }
  ChatWidgetView* widget = nullptr;
};

TEST_F(ChatWidgetTest, TheCountShowsUpToNineThenAPlusAndNothingForNone) {
  struct Case {
    int unread;
    bool shown;
    const char* text;
  };
  // 9 and 10 stand on either side of the limit. Zero comes last, after the label has been visible,
  // so it has to be hidden and not merely left off.
  for (const Case c : {Case{9, true, "+9"}, Case{1, true, "+1"}, Case{10, true, "+"}, Case{250, true, "+"},
                       Case{0, false, nullptr}}) {
    widget->SetAmountNewMessages(c.unread);
    EXPECT_EQ(widget->textAmountNewMessages->gameObject()->activeSelf(), c.shown) << c.unread;
    // The hidden case has no text to compare, and a null pointer must not reach the string
    // comparison.
    if (c.text) {
      EXPECT_EQ(widget->textAmountNewMessages->text(), c.text) << c.unread;
    }
  }
}

TEST_F(ChatWidgetTest, ASecondTogglePressWhileAnimatingIsIgnored) {
  widget->Setup(false);
  EXPECT_FLOAT_EQ(widget->widgetContainer->sizeDelta().x, widget->sizeClosed);
  EXPECT_TRUE(UiDriver::Click("Widget/Toggle"));
  EXPECT_TRUE(widget->transitioning());
  // One frame lets the animation get under way, so the second press lands in the middle of it.
  Frames(1);
  // The click still reaches the button, hence true; it is the view that takes no notice of it.
  EXPECT_TRUE(UiDriver::Click("Widget/Toggle"));
  Seconds(0.5);
  EXPECT_FALSE(widget->transitioning());
  // Had the second press counted as a toggle, the widget would not have ended open.
  EXPECT_TRUE(widget->expanded());
  EXPECT_FLOAT_EQ(widget->widgetContainer->sizeDelta().x, widget->sizeOpen);
  // The arrow is mirrored by a negative x scale when the widget is open, so no second image is
  // needed.
  EXPECT_FLOAT_EQ(widget->arrowImage->GetComponent<RectTransform>()->localScale().x, -1.0f);
}

TEST_F(ChatWidgetTest, ThePreviewShowsTheSenderAndMessageAsTyped) {
  widget->SetPreviewMessage("<size=99>Ann</size>", "<b>hi</b>", nullptr, nullptr, "Global");
  // The header is made of the sender, " | ", the room's title and a colon, with the sender's
  // markup kept as characters.
  EXPECT_EQ(Displayed(*widget->textPlayerNameAndChannel).text, "<size=99>Ann</size> | Global:");
  EXPECT_FALSE(Displayed(*widget->textPlayerNameAndChannel).resized);
  EXPECT_EQ(Displayed(*widget->textPreview).text, "<b>hi</b>");
}

}  // namespace
}  // namespace cv
