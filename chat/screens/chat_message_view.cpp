/*
 * Fills and builds the rows of the chat lists. Setting up a message first shows either the bubble
 * or the system row, then hands it texts and pictures, and ends by rebuilding the cell's layout. A
 * bubble's size travels outward: the text is measured, the bubble and its row take the height, and
 * the cell copies the row's size. A tap travels outward too, from the header button through
 * TapPlayerProfile to the handler given with the message. The template function at the end creates
 * and links the objects these steps work on.
 */
#include "chat/screens/chat_message_view.h"

#include <vector>

#include "app/data/flag_collection.h"
#include "app/model/game_data.h"
#include "app/ui/templates/view_template.h"
#include "app/widgets/player_name_view.h"
#include "shell/text/localization.h"
#include "platform/scene/game_object.h"
#include "platform/text/date_time.h"
#include "platform/tween/tween_shortcuts.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout_element.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

// The label carries no year. With the device on UTC, 0 gives "01/01 - 00:00".
std::string ChatTimeLabel(std::int64_t unixSeconds) {
  return DateTime::FromUnixTimeSeconds(unixSeconds).ToLocalTime().ToString("MM/dd - HH:mm");
}

void FadeInChatRow(CanvasGroup* group) {
  if (!group) return;
  // Ends a fade still running on this group before the alpha is reset; otherwise two tweens would
  // drive it when a row is enabled again within 0.45 seconds.
  DOTween::Kill(group);
  group->SetAlpha(0.0f);
  DOFade(group, 1.0f, ChatMessageView::FadeInSeconds);
}

namespace {

void SetPivotX(RectTransform* rect, float x) { rect->SetPivot({x, rect->pivot().y}); }
void SetAnchoredX(RectTransform* rect, float x) { rect->SetAnchoredPosition({x, rect->anchoredPosition().y}); }

// Escaped because the system rows read markup; a message without this user gives an empty name.
std::string NameOf(const std::optional<ChatMessage::UserInfo>& user) {
  return user ? RichText::Escape(user->name) : std::string();
}

}  // namespace

// The bubble.

void ChatMessageDynamicScrollItem::OnEnable() {
  DynamicScrollItem::OnEnable();
  FadeInChatRow(canvasGroup.Get());
}

// The order matters: the text must be set before it is measured, and the sizes must be set before
// the layouts are rebuilt.
void ChatMessageDynamicScrollItem::SetupCell(const std::string& id, const std::string& playerName,
                                             const std::string& clanTag, const std::string& msg, bool isItMe,
                                             std::int64_t timestamp, const SpritePtr& flag, const SpritePtr& rank) {
  playerId = id;
  if (bubbleBGImage) bubbleBGImage->SetSprite(isItMe ? rightBubbleBG : leftBubbleBG);
  // Own bubbles move 100 to the right, the others' 100 to the left.
  if (rectTransform) SetAnchoredX(rectTransform.Get(), isItMe ? RowOffset : -RowOffset);
  if (bubbleLayoutGroup) {
    const float* padding = isItMe ? OwnPadding : OtherPadding;
    bubbleLayoutGroup->padding.left = static_cast<int>(padding[0]);
    bubbleLayoutGroup->padding.right = static_cast<int>(padding[1]);
  }
  // The name view shows the typed name and tag as typed itself: escaping them
  // here as well would show the escape's own tags.
  if (playerNameView) playerNameView->Setup(playerName, clanTag, flag, rank);
  if (messageText) messageText->SetText(msg);
  if (timestampText) timestampText->SetText(ChatTimeLabel(timestamp));
  if (bubbleRectTransform && messageText) {
    // Read before the rebuilds below, so this is the width the label already has. Both paddings
    // add up to 66, so the side the bubble is on does not change the room for the text.
    const float width = messageText->GetComponent<RectTransform>()->rect().width;
    // Measured as the controller sizes the row, with the drawn font when there is one.
    const float height =
        TextGenerator::MeasureHeight(messageText->text(), messageText->GetGenerationSettings({width, 0.0f})) +
        HeaderHeight;
    // Only the height changes. A text 50 high gives 50 + 72 = 122.
    bubbleRectTransform->SetSizeDelta({bubbleRectTransform->sizeDelta().x, height});
    // The row takes the bubble's size because SetupPlayerMessage copies the row's size to the
    // cell.
    if (rectTransform) rectTransform->SetSizeDelta({bubbleRectTransform->sizeDelta().x, height});
  }
  if (topBarButton) {
    // A reused cell still has the listener of its last set-up; without this, one tap would raise
    // the event several times.
    topBarButton->onClick.RemoveAllListeners();
    // Reads playerId at the time of the tap, so it gives the sender set last.
    topBarButton->onClick.AddListener([this] { TapPlayerProfile.Raise(playerId); });
  }
  // From the inside out, so that each outer layout works with inner sizes that are already
  // settled.
  if (messageText) LayoutRebuilder::ForceRebuildLayoutImmediate(messageText->GetComponent<RectTransform>());
  if (bubbleRectTransform) LayoutRebuilder::ForceRebuildLayoutImmediate(bubbleRectTransform.Get());
  if (rectTransform) LayoutRebuilder::ForceRebuildLayoutImmediate(rectTransform.Get());
}

// The system row.

void ChatMessageSystemDynamicScrollItem::OnEnable() {
  DynamicScrollItem::OnEnable();
  FadeInChatRow(canvasGroup.Get());
}

// Measures nothing, unlike the bubble: the row keeps its height whatever the length of the text.
void ChatMessageSystemDynamicScrollItem::SetupCell(const SpritePtr& icon, const std::string& msg,
                                                   std::int64_t timestamp) {
  if (messageIcon) messageIcon->SetSprite(icon);
  if (messageText) messageText->SetText(msg);
  if (timestampText) timestampText->SetText(ChatTimeLabel(timestamp));
  if (rectTransform) LayoutRebuilder::ForceRebuildLayoutImmediate(rectTransform.Get());
}

// The cell.

void ChatMessageView::Awake() {
  // References that are already set stay; only missing ones are looked up on the cell's own
  // object.
  if (!canvasGroup) canvasGroup = GetComponent<CanvasGroup>();
  if (!rectTransform) rectTransform = GetComponent<RectTransform>();
}

void ChatMessageView::OnEnable() {
  DynamicScrollItem::OnEnable();
  FadeInChatRow(canvasGroup.Get());
}

// Null when the cell has no bubble, so callers must check before they measure.
Text* ChatMessageView::MessageText() const {
  return playerMessageItem ? playerMessageItem->messageText.Get() : nullptr;
}

// Lets go of whatever the handler captured. The button's listener stays, but a tap then reaches no
// handler until the next set-up.
void ChatMessageView::Release() {
  if (playerMessageItem) playerMessageItem->TapPlayerProfile.Clear();
}

void ChatMessageView::RebuildLayout() {
  if (rectTransform) LayoutRebuilder::ForceRebuildLayoutImmediate(rectTransform.Get());
}

// Does nothing at all without a bubble or a rect transform, so the cell then keeps its former
// content.
void ChatMessageView::SetupPlayerMessage(const ChatMessage& msg, bool isItMe, const FlagData* flag, const Rank* rank,
                                         std::function<void(const std::string&)> onTopBarClick) {
  ChatMessageDynamicScrollItem* bubble = playerMessageItem.Get();
  if (!bubble || !rectTransform) return;
  bubble->gameObject()->SetActive(true);
  if (systemMessageItem) systemMessageItem->gameObject()->SetActive(false);
  // With the x position at 0, the pivot alone shifts the cell: at a width of 360 an own message
  // has its centre (0.5 - 0.38) * 360 = 43.2 to the right of the anchor, another's as far to the
  // left.
  SetPivotX(rectTransform.Get(), isItMe ? OwnPivotX : OtherPivotX);
  SetAnchoredX(rectTransform.Get(), 0.0f);
  // A message without a sender still gets a bubble, filled from a default UserInfo.
  const ChatMessage::UserInfo sender = msg.player.value_or(ChatMessage::UserInfo{});
  bubble->SetupCell(sender.publicID, sender.name, sender.clanTag.value_or(""),
                    msg.message.value_or(""), isItMe, msg.timestamp, flag ? flag->Sprite() : nullptr,
                    rank ? rank->Sprite() : nullptr);
  // Drops the handler of the message this cell showed before. With an empty onTopBarClick no
  // handler is added, and taps do nothing.
  bubble->TapPlayerProfile.Clear();
  if (onTopBarClick) bubble->TapPlayerProfile.Add(std::move(onTopBarClick));
  // Must follow SetupCell, which works out the row's height for this text.
  if (bubble->rectTransform) rectTransform->SetSizeDelta(bubble->rectTransform->sizeDelta());
  RebuildLayout();
}

// Only switches the contents and centres the cell; FillSystemRow calls it before it fills in the
// row.
void ChatMessageView::SetupSystemMessage() {
  if (playerMessageItem) playerMessageItem->gameObject()->SetActive(false);
  if (systemMessageItem) systemMessageItem->gameObject()->SetActive(true);
  if (!rectTransform) return;
  // Undoes the sideways pivot that a bubble leaves in a reused cell.
  SetPivotX(rectTransform.Get(), 0.5f);
  SetAnchoredX(rectTransform.Get(), 0.5f);
}

// The common path of the system messages. The parameters are passed on in the order given, so each
// caller's order has to fit the localised text of its key.
void ChatMessageView::FillSystemRow(const SpritePtr& icon, const char* key,
                                    std::initializer_list<std::string> parameters, std::int64_t timestamp) {
  SetupSystemMessage();
  std::vector<FormatArg> args;
  for (const std::string& p : parameters) args.emplace_back(p);
  const std::string text = LocalizationService::Localize(key, LocalizationPreprocess::None, args);
  if (systemMessageItem) systemMessageItem->SetupCell(icon, text, timestamp);
  RebuildLayout();
}

void ChatMessageView::SetupJoinedSystemMessage(const ChatMessage& msg) {
  FillSystemRow(systemMessagePlayerJoinedIcon, "chatMessagePlayerJoined", {NameOf(msg.actor)}, msg.timestamp);
}

void ChatMessageView::SetupLeftSystemMessage(const ChatMessage& msg) {
  FillSystemRow(systemMessagePlayerLeftIcon, "chatMessagePlayerLeft", {NameOf(msg.actor)}, msg.timestamp);
}

// The target comes first, then the actor who did it; the icon is shared with leaving.
void ChatMessageView::SetupKickedSystemMessage(const ChatMessage& msg) {
  FillSystemRow(systemMessagePlayerLeftIcon, "chatMessagePlayerKicked", {NameOf(msg.target), NameOf(msg.actor)},
                msg.timestamp);
}

namespace {
// The role arrives as a localisation key on the target, so it is translated before it goes into
// the row's text.
std::string RoleText(const ChatMessage& msg) {
  const std::string key = msg.target && msg.target->roleKey ? *msg.target->roleKey : std::string();
  return LocalizationService::Localize(key);
}
// For clan events the message field holds the first part of a key: "gold" looks up "goldLeague".
std::string LeagueText(const ChatMessage& msg) {
  return LocalizationService::Localize(msg.message.value_or("") + "League");
}
}  // namespace

void ChatMessageView::SetupPromotedSystemMessage(const ChatMessage& msg) {
  // Three parameters in the order target, role, actor; the demotion passes the same three.
  FillSystemRow(systemMessagePlayerPromotedIcon, "chatMessagePlayerPromoted",
                {NameOf(msg.target), RoleText(msg), NameOf(msg.actor)}, msg.timestamp);
}

void ChatMessageView::SetupDemotedSystemMessage(const ChatMessage& msg) {
  FillSystemRow(systemMessagePlayerDemotedIcon, "chatMessagePlayerDemoted",
                {NameOf(msg.target), RoleText(msg), NameOf(msg.actor)}, msg.timestamp);
}

// A null rank is allowed: the row then has no icon, and the rank's name is empty.
void ChatMessageView::SetupRankUpSystemMessage(const ChatMessage& msg, const Rank* rank) {
  FillSystemRow(rank ? rank->Sprite() : nullptr, "chatMessagePlayerRankUp",
                {NameOf(msg.actor), rank ? rank->NameDisplay() : std::string()}, msg.timestamp);
}

void ChatMessageView::SetupApprovedSystemMessage(const ChatMessage& msg) {
  FillSystemRow(systemMessagePlayerJoinedIcon, "chatMessagePlayerApproved", {NameOf(msg.target), NameOf(msg.actor)},
                msg.timestamp);
}

void ChatMessageView::SetupClanPromotedSystemMessage(const ChatMessage& msg) {
  // Concerns the whole clan, so the league is the only parameter and no player is named.
  FillSystemRow(systemMessagePlayerPromotedIcon, "chatMessageClanPromoted", {LeagueText(msg)}, msg.timestamp);
}

void ChatMessageView::SetupClanDemotedSystemMessage(const ChatMessage& msg) {
  FillSystemRow(systemMessagePlayerDemotedIcon, "chatMessageClanDemoted", {LeagueText(msg)}, msg.timestamp);
}

// The template.

namespace {

constexpr float kBubbleWidth = 360.0f;
// 40 + 24 and the layout's padding of 4 above and 4 below make 72, the HeaderHeight that SetupCell
// adds to the text. Change these together, or the measured bubble no longer fits its content.
constexpr float kHeaderRowHeight = 40.0f;
constexpr float kTimeRowHeight = 24.0f;

// Anchor and pivot both sit at the top centre, so a node that gets taller grows downwards and its
// top edge stays in place.
RectTransform* TopNode(const std::string& name, Transform* parent, Vector2 size) {
  RectTransform* rect = ViewTemplate::Node(name, parent, Vector2::zero(), size);
  rect->SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
  rect->SetPivot({0.5f, 1.0f});
  return rect;
}

// The minimum equals the preferred height, so the layout group does not squeeze the row when space
// is short.
void FixedHeight(RectTransform* rect, float height) {
  auto* element = rect->gameObject()->AddComponent<LayoutElement>();
  element->SetMinHeight(height);
  element->SetPreferredHeight(height);
}

}  // namespace

// The border takes effect only in an image drawn as sliced, as the bubble's background is. Of the
// 64 pixels, 64 - 2 * 16 = 32 in the middle stretch.
SpritePtr RoundedPanel(const std::string& name) {
  SpritePtr sprite = Sprite::Create(name);
  // The stand-in panels round their corners within 16 of their 64 pixels.
  for (float& border : sprite->border) border = 16.0f;
  return sprite;
}

// Builds one cell with both contents and links every reference the set-up methods use. The new
// objects hang under `parent`, and the returned pointer is only a view of the cell.
ChatMessageView* BuildChatMessageTemplate(Transform* parent, float width) {
  RectTransform* cellRect = TopNode("ChatMessage", parent, {width, ChatMessageView::MinHeight});
  GameObject* cellGo = cellRect->gameObject();
  auto* cell = cellGo->AddComponent<ChatMessageView>();
  cell->rectTransform = cellRect;
  cell->canvasGroup = cellGo->AddComponent<CanvasGroup>();
  cell->systemMessagePlayerJoinedIcon = Sprite::Create("chat_joined");
  cell->systemMessagePlayerLeftIcon = Sprite::Create("chat_left");
  cell->systemMessagePlayerPromotedIcon = Sprite::Create("chat_promoted");
  cell->systemMessagePlayerDemotedIcon = Sprite::Create("chat_demoted");

  // The bubble: a header with the sender, the message, the time.
  RectTransform* rowRect = ViewTemplate::Node("PlayerMessage", cellRect->transform(), Vector2::zero(),
                                              {kBubbleWidth, ChatMessageDynamicScrollItem::HeaderHeight});
  auto* bubble = rowRect->gameObject()->AddComponent<ChatMessageDynamicScrollItem>();
  bubble->rectTransform = rowRect;
  bubble->canvasGroup = rowRect->gameObject()->AddComponent<CanvasGroup>();
  RectTransform* bubbleRect = ViewTemplate::Node("Bubble", rowRect->transform(), Vector2::zero(),
                                                 {kBubbleWidth, ChatMessageDynamicScrollItem::HeaderHeight});
  bubble->bubbleRectTransform = bubbleRect;
  auto* background = bubbleRect->gameObject()->AddComponent<Image>();
  // Keeps the corners' size while the bubble's height follows its text.
  background->type = Image::Type::Sliced;
  bubble->bubbleBGImage = background;
  bubble->leftBubbleBG = RoundedPanel("chat_bubble_left");
  bubble->rightBubbleBG = RoundedPanel("chat_bubble_right");
  auto* layout = bubbleRect->gameObject()->AddComponent<VerticalLayoutGroup>();
  // Left and right are only a start, since SetupCell overwrites them for each message; the 4 above
  // and below stay.
  layout->padding = {static_cast<int>(ChatMessageDynamicScrollItem::OtherPadding[0]),
                     static_cast<int>(ChatMessageDynamicScrollItem::OtherPadding[1]), 4, 4};
  // Spare height is not shared out among the rows, so the header and the time keep their fixed
  // heights.
  layout->childForceExpandHeight = false;
  bubble->bubbleLayoutGroup = layout;
  // 360 - 18 - 48 = 294, the same for the others' padding, so one width serves both sides.
  const float inner = kBubbleWidth - ChatMessageDynamicScrollItem::OwnPadding[0] -
                      ChatMessageDynamicScrollItem::OwnPadding[1];

  Button* header = ViewTemplate::AddButton("Header", bubbleRect->transform(), "", Vector2::zero(),
                                           {inner, kHeaderRowHeight});
  // Fully transparent but still present, so the header can be tapped without being seen; with no
  // transition, a press does not tint it either.
  header->targetGraphic->SetColor(Color(1.0f, 1.0f, 1.0f, 0.0f));
  header->transition = Selectable::Transition::None;
  FixedHeight(header->GetComponent<RectTransform>(), kHeaderRowHeight);
  // The button brings its own label, which would lie under the player's name.
  if (Transform* label = header->transform()->Find("Text")) label->gameObject()->SetActive(false);
  bubble->topBarButton = header;
  PlayerNameView* name = ViewTemplate::AddPlayerNameView("PlayerName", header->transform(), Vector2::zero(),
                                                         {inner, kHeaderRowHeight - 8.0f});
  name->playerNameText->alignment = TextAnchor::MiddleLeft;
  name->playerNameText->SetFontSize(20);
  name->playerNameText->SetColor(Color(0.2f, 0.22f, 0.3f, 1.0f));
  name->clanTagColor = Color(0.55f, 0.4f, 0.05f, 1.0f);
  bubble->playerNameView = name;

  Text* message = ViewTemplate::AddText("Message", bubbleRect->transform(), "", Vector2::zero(), {inner, 0.0f});
  message->alignment = TextAnchor::UpperLeft;
  message->SetFontSize(22);
  // The label starts with height 0, so its text must be allowed to run past the rect.
  message->verticalOverflow = VerticalWrapMode::Overflow;
  // What a player typed shows as typed.
  message->supportRichText = false;
  message->SetColor(Color(0.1f, 0.1f, 0.12f, 1.0f));
  bubble->messageText = message;

  Text* time = ViewTemplate::AddText("Time", bubbleRect->transform(), "", Vector2::zero(), {inner, kTimeRowHeight});
  time->alignment = TextAnchor::MiddleRight;
  time->SetFontSize(14);
  time->SetColor(Color(0.3f, 0.3f, 0.35f, 1.0f));
  FixedHeight(time->GetComponent<RectTransform>(), kTimeRowHeight);
  bubble->timestampText = time;

  // The system row: icon, text, time, centred.
  RectTransform* systemRect = ViewTemplate::Node("SystemMessage", cellRect->transform(), Vector2::zero(),
                                                 {width, ChatMessageSystemDynamicScrollItem::MinHeight});
  systemRect->SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
  systemRect->SetPivot({0.5f, 1.0f});
  // With anchors stretched across the parent, the x size is a difference from the parent's width:
  // 0 means equally wide, while the `width` given above would be added on top.
  systemRect->SetSizeDelta({0.0f, ChatMessageSystemDynamicScrollItem::MinHeight});
  auto* system = systemRect->gameObject()->AddComponent<ChatMessageSystemDynamicScrollItem>();
  system->rectTransform = systemRect;
  system->canvasGroup = systemRect->gameObject()->AddComponent<CanvasGroup>();
  // Counted from the row's centre: at a width of 600, x is -260, which puts the icon's centre 40
  // inside the left edge.
  system->messageIcon = ViewTemplate::AddImage("Icon", systemRect->transform(), {-width * 0.5f + 40.0f, -4.0f},
                                               {40.0f, 40.0f});
  Text* systemText = ViewTemplate::AddText("Message", systemRect->transform(), "", {20.0f, 8.0f},
                                           {width - 120.0f, 40.0f});
  systemText->SetFontSize(18);
  systemText->SetColor(Color(0.85f, 0.85f, 0.9f, 1.0f));
  system->messageText = systemText;
  // The text above spans 28 to -12 and the time -12 to -32, so they touch without overlapping
  // inside the 72 high row.
  Text* systemTime = ViewTemplate::AddText("Time", systemRect->transform(), "", {20.0f, -22.0f},
                                           {width - 120.0f, 20.0f});
  systemTime->SetFontSize(13);
  systemTime->SetColor(Color(0.6f, 0.6f, 0.65f, 1.0f));
  system->timestampText = systemTime;
  // The bubble stays active, so even a cell not yet set up has just one content switched on.
  systemRect->gameObject()->SetActive(false);

  cell->playerMessageItem = bubble;
  cell->systemMessageItem = system;
  cellGo->SetActive(false);
  return cell;
}

}  // namespace cv
