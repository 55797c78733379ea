#pragma once
// One row of the chat overlay's room lists. A cell holds two contents and
// shows one: a player's bubble (right for the player's own messages, left for
// the others') or a centred system row with an icon for the clan events the
// chat service posts. The controller picks the set-up by the message's type
// and tells the list each row's height; a reused cell is overwritten by every
// set-up and keeps no reference to its message.
//
// What players type (message, name, clan tag) is shown as typed: the bubble's
// message label reads no markup, and names go escaped into the name view and
// into the system rows' localised texts, whose own markup stays.
#include <cstdint>
#include <functional>
#include <string>

#include "app/model/chat_client.h"
#include "app/ui/lists/dynamic_scroll.h"
#include "platform/core/event.h"
#include "platform/render/sprite.h"
#include "platform/scene/object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "app/widgets/player_name_view.h"

namespace cv {

class Button;
class CanvasGroup;
class HorizontalOrVerticalLayoutGroup;
class Image;
class PlayerNameView;
class RectTransform;
class Text;
struct FlagData;
struct Rank;

// "MM/dd - HH:mm" of a Unix time in seconds, in the device's time zone.
std::string ChatTimeLabel(std::int64_t unixSeconds);

class ChatMessageDynamicScrollItem : public DynamicScrollItem {
 public:
  static constexpr float HeaderHeight = 72.0f;
  static constexpr float OwnPadding[2] = {18.0f, 48.0f};    // left, right
  static constexpr float OtherPadding[2] = {48.0f, 18.0f};  // left, right
  static constexpr float RowOffset = 100.0f;

  std::string playerId;
  Ref<CanvasGroup> canvasGroup;
  Ref<RectTransform> rectTransform;
  Ref<RectTransform> bubbleRectTransform;
  Ref<PlayerNameView> playerNameView;
  Ref<Button> topBarButton;
  Ref<Text> messageText;
  Ref<Text> timestampText;
  Ref<HorizontalOrVerticalLayoutGroup> bubbleLayoutGroup;
  Ref<Image> bubbleBGImage;
  SpritePtr leftBubbleBG, rightBubbleBG;
  Event<const std::string&> TapPlayerProfile;

  RectTransform* GetRectTransform() override { return rectTransform.Get(); }
  void SetupCell(const std::string& playerId, const std::string& playerName, const std::string& clanTag,
                 const std::string& msg, bool isItMe, std::int64_t timestamp, const SpritePtr& flag,
                 const SpritePtr& rank);

 protected:
  void OnEnable() override;
};

class ChatMessageSystemDynamicScrollItem : public DynamicScrollItem {
 public:
  static constexpr float MinHeight = 72.0f;

  Ref<CanvasGroup> canvasGroup;
  Ref<RectTransform> rectTransform;
  Ref<Image> messageIcon;
  Ref<Text> messageText;
  Ref<Text> timestampText;

  RectTransform* GetRectTransform() override { return rectTransform.Get(); }
  // `msg` is shown with its markup: the callers escape what players typed.
  void SetupCell(const SpritePtr& icon, const std::string& msg, std::int64_t timestamp);

 protected:
  void OnEnable() override;
};

class ChatMessageView : public DynamicScrollItem {
 public:
  static constexpr float MinHeight = 72.0f;
  static constexpr float OwnPivotX = 0.38f;
  static constexpr float OtherPivotX = 0.62f;
  static constexpr float FadeInSeconds = 0.45f;

  Ref<CanvasGroup> canvasGroup;
  Ref<RectTransform> rectTransform;
  Ref<ChatMessageDynamicScrollItem> playerMessageItem;
  Ref<ChatMessageSystemDynamicScrollItem> systemMessageItem;
  SpritePtr systemMessagePlayerJoinedIcon, systemMessagePlayerLeftIcon, systemMessagePlayerPromotedIcon,
      systemMessagePlayerDemotedIcon;

  RectTransform* GetRectTransform() override { return rectTransform.Get(); }
  // The bubble's message label, whose layout the controller measures with.
  Text* MessageText() const;

  void SetupPlayerMessage(const ChatMessage& msg, bool isItMe, const FlagData* flag, const Rank* rank,
                          std::function<void(const std::string&)> onTopBarClick);
  void SetupJoinedSystemMessage(const ChatMessage& msg);
  void SetupLeftSystemMessage(const ChatMessage& msg);
  void SetupKickedSystemMessage(const ChatMessage& msg);
  void SetupPromotedSystemMessage(const ChatMessage& msg);
  void SetupDemotedSystemMessage(const ChatMessage& msg);
  void SetupRankUpSystemMessage(const ChatMessage& msg, const Rank* rank);
  void SetupApprovedSystemMessage(const ChatMessage& msg);
  void SetupClanPromotedSystemMessage(const ChatMessage& msg);
  void SetupClanDemotedSystemMessage(const ChatMessage& msg);
  void SetupSystemMessage();
  void RebuildLayout();

  // The list is done with this row: the bubble's profile handler goes.
  void Release() override;

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  void FillSystemRow(const SpritePtr& icon, const char* key, std::initializer_list<std::string> parameters,
                     std::int64_t timestamp);
};

// Fades a row's canvas group in from 0, as every cell, bubble and system row does when enabled.
void FadeInChatRow(CanvasGroup* group);

// A stand-in panel sprite of that name, sliced at its rounded corners.
SpritePtr RoundedPanel(const std::string& name);

// The cell template inside a view template: "ChatMessage" under `parent`, inactive.
ChatMessageView* BuildChatMessageTemplate(Transform* parent, float width);

}  // namespace cv
