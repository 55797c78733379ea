#pragma once
// The chat overlay's view: a panel that slides in from the right over any
// menu, with the three room lists, their tabs, the input field and its send
// button, and the panels that stand in for the rooms when chat cannot be used
// (ban, connection lost, disclaimer) or that cover the clan room (rank too
// low, no clan). It owns no chat data: the controller picks the state and
// calls the operations below; every press is raised as an event, and only
// while the view is enabled (each hide disables it).
//
//   Setup(topic)        rooms: messages panel and tabs shown, inputs unlocked
//   SetupDisclaimer()   only the disclaimer; inputs locked
//   SetupUnavailable()  only the unavailable panel; inputs locked
//   SetupBanned(until)  only the ban panel with its countdown; inputs locked
//
// Locking all inputs disables the input field's component and dims it; the
// clan panels only make the field and the send button not interactable.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/model/chat_client.h"
#include "app/ui/lists/dynamic_scroll.h"
#include "app/ui/view.h"
#include "app/widgets/settings_tab.h"
#include "chat/screens/chat_message_view.h"
#include "platform/ui/input_field.h"
#include "platform/core/event.h"
#include "platform/math/vector2.h"
#include "platform/render/sprite.h"
#include "platform/text/date_time.h"
#include "platform/tween/tween.h"

namespace cv {

class Button;
class Canvas;
class CanvasGroup;
class CanvasScaler;
class ChatMessageView;
class DynamicScroll;
class Image;
class InputField;
class RectTransform;
class SettingsTab;
class Text;

// The ban panel; counts down to the ban's end while shown, and shows zero
// once the end has passed.
class BannedView : public Component {
 public:
  static constexpr const char* BannedMessageKey = "bannedMessage";

  Ref<Text> messageText;
  Ref<Text> timeMessageText;
  DateTime remainingBanTime;

  void Setup(DateTime until) { remainingBanTime = until; }
  void SetVisibleStatus(bool visible);

 protected:
  void FixedUpdate() override;
};

class ChatView : public RegularView {
 public:
  static constexpr const char* TemplateName = "ChatView";
  static constexpr float SlideSeconds = 0.5f;
  static constexpr float HiddenPanelX = 1500.0f;
  static constexpr float LockedInputAlpha = 0.3f;

  Ref<CanvasGroup> canvasGroup;
  Ref<RectTransform> chatPanelRectTransform;
  Ref<Button> backdrop;
  Ref<InputField> inputField;
  Ref<CanvasGroup> inputFieldCanvasGroup;
  Ref<Button> submitButton;
  Ref<GameObject> messagesPanel;
  Ref<DynamicScroll> globalChatScrollView, regionalChatScrollView, clanChatScrollView;
  Ref<BannedView> bannedPanel;
  Ref<ChatMessageView> chatMessagePrefab;
  Ref<GameObject> topicsButtons;
  Ref<SettingsTab> globalTopicButton, regionalTopicButton, clanTopicButton;
  Ref<GameObject> disclaimerPanel;
  Ref<Button> disclaimerButton;
  Ref<GameObject> unavailableChatPanel;
  Ref<Button> reconnectButton;
  Ref<GameObject> clanChatLockedPanel;
  Ref<Image> minRankToClanChatImage;
  Ref<Text> minRankToClanChatDisclaimer;
  Ref<GameObject> joinClanChatPanel;
  Ref<Button> joinClanButton;

  Event<const std::string&> OnSubmit;
  Event<> OnClose;
  Event<const std::string&> OnInputChanged;
  Event<ChatTopic> OnTopicChanged;
  Event<> OnReconnect;
  Event<> OnDisclaimerAccepted;
  Event<> OnJoinClanClick;

  DynamicScroll* GlobalChatScrollView() const { return globalChatScrollView.Get(); }
  DynamicScroll* RegionalChatScrollView() const { return regionalChatScrollView.Get(); }
  DynamicScroll* ClanChatScrollView() const { return clanChatScrollView.Get(); }
  // Global if its list is shown, else Regional if its list is, else Clan.
  DynamicScroll* CurrentScrollView() const;
  ChatMessageView* ChatMessagePrefab() const { return chatMessagePrefab.Get(); }

  void Setup(ChatTopic topic);
  void SetActiveTopic(ChatTopic topic);
  void SetupDisclaimer();
  void HideDisclaimer();
  void SetupUnavailable();
  void SetupBanned(DateTime until);
  void LockAllInputs();
  void UnlockAllInputs();
  void ShowClanLockedPanel(const SpritePtr& rankIcon, const std::string& rankName);
  void HideClanLockedPanel();
  void ShowJoinClanPanel();
  void HideJoinClanPanel();
  void LockSendButton();
  void UnlockSendButton();
  void ClearInput();
  void SetClanTabTitle(const std::string& title);
  void SetRegionTabTitle(const std::string& title);
  void Show();
  void Hide(std::function<void()> onCompletion);

  // Whether the list is shortened for the on-screen keyboard.
  bool KeyboardShown() const { return keyboardShown_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  void SetupScrollRects();
  void SetListsActive(bool global, bool regional, bool clan);
  void SetTabsEnabled(bool enabled);
  void Listen(Button* button, std::function<void()> handler);
  void KillSlide();

  bool keyboardShown_ = false;
  Ref<Canvas> canvas_;
  Ref<CanvasScaler> canvasScaler_;
  Ref<RectTransform> canvasRectTransform_;
  Ref<RectTransform> scrollRectTransform_;
  Vector2 scrollAreaOriginalOffsetMin_, scrollAreaOriginalOffsetMax_;
  Sequence slide_;
  std::vector<std::pair<Button*, EventToken>> buttonTokens_;
  std::vector<std::pair<SettingsTab*, EventToken>> tabTokens_;
  EventToken inputToken_ = 0;
};

void RegisterChatViewTemplate();

}  // namespace cv
