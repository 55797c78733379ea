/*
 * Runs the chat overlay: which room list or replacement panel shows, whether the player can type
 * and send, the slide in and out, and the space left above the on-screen keyboard. OnEnable turns
 * clicks and typing into events for a controller, which steers the view through the Setup, Show,
 * Hide and Lock methods. SetActiveTopic is the centre: it selects tab and list, clears the panels,
 * records the list's offsets for LateUpdate and raises OnTopicChanged last. The second half
 * registers a template that builds the widget tree and fills the references these methods use.
 */
#include "chat/screens/chat_view.h"

#include <algorithm>

#include "app/ui/lists/dynamic_scroll.h"
#include "app/ui/templates/view_template.h"
#include "app/widgets/settings_tab.h"
#include "app/time/app_date_time.h"
#include "chat/screens/chat_message_view.h"
#include "services/localization/localized_text.h"
#include "shell/text/format_utils.h"
#include "shell/text/localization.h"
#include "platform/scene/game_object.h"
#include "platform/tween/tween_shortcuts.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/touch_screen_keyboard.h"

namespace cv {

// The ban panel.

void BannedView::SetVisibleStatus(bool visible) { gameObject()->SetActive(visible); }

// remainingBanTime is read as the moment the ban ends, not as a duration: an end of 12:10 at a
// current UTC time of 12:08 shows two minutes. The text is rewritten on each fixed step while the
// panel is active.
void BannedView::FixedUpdate() {
  if (!timeMessageText || !gameObject()->activeInHierarchy()) return;
  // Past the end the ban is over: zero until the controller's next set-up.
  const TimeSpan left = std::max(remainingBanTime - AppDateTime::UtcNow(), TimeSpan::Zero());
  timeMessageText->SetText(FormatUtils::TimeSpanShort(left));
}

// The view.

namespace {
// The two overloads take an object or a component and skip an empty reference, so callers need no
// check of their own. The component form switches the whole object, not just the component.
void SetActive(const Ref<GameObject>& go, bool active) {
  if (go) go->SetActive(active);
}
template <typename T>
void SetActive(const Ref<T>& component, bool active) {
  if (component) component->gameObject()->SetActive(active);
}
// activeSelf looks at the list's own switch and not at its parents, so a list still counts as
// shown while messagesPanel or the whole view is inactive. Setup can therefore find the right list
// before Show has run.
bool Shown(const Ref<DynamicScroll>& list) {
  return list && list->gameObject()->activeSelf() && list->enabled();
}
}  // namespace

// Relies on at most one list being switched on. The clan list is the fallback and is not tested,
// so it is returned even when all three are hidden, as after SetupBanned. The result is null only
// if that reference is empty.
DynamicScroll* ChatView::CurrentScrollView() const {
  if (Shown(globalChatScrollView)) return globalChatScrollView.Get();
  if (Shown(regionalChatScrollView)) return regionalChatScrollView.Get();
  return clanChatScrollView.Get();
}

// Keeps the button next to its token, since OnDisable needs both to detach the handler.
void ChatView::Listen(Button* button, std::function<void()> handler) {
  if (!button) return;
  buttonTokens_.emplace_back(button, button->onClick.AddListener(std::move(handler)));
}

// The handlers capture this, so they stay attached only while the view is enabled. Without the
// removal in OnDisable, hiding and showing the view once would make a single click raise OnSubmit
// twice.
void ChatView::OnEnable() {
  RegularView::OnEnable();
  if (inputField)
    inputToken_ = inputField->onValueChanged.AddListener([this](const std::string& text) { OnInputChanged.Raise(text); });
  // The text is read at the moment of the click. Without an input field the handler gets an empty
  // string.
  Listen(submitButton.Get(), [this] { OnSubmit.Raise(inputField ? inputField->text() : std::string()); });
  Listen(backdrop.Get(), [this] { OnClose.Raise(); });
  Listen(reconnectButton.Get(), [this] { OnReconnect.Raise(); });
  Listen(disclaimerButton.Get(), [this] { OnDisclaimerAccepted.Raise(); });
  Listen(joinClanButton.Get(), [this] { OnJoinClanClick.Raise(); });
  const std::pair<SettingsTab*, ChatTopic> tabs[] = {{globalTopicButton.Get(), ChatTopic::Global},
                                                     {regionalTopicButton.Get(), ChatTopic::Regional},
                                                     {clanTopicButton.Get(), ChatTopic::Clan}};
  // The room is copied into each handler, because the loop variable is gone by the time a tab is
  // clicked.
  for (auto [tab, topic] : tabs)
    if (tab) tabTokens_.emplace_back(tab, tab->OnClick.Add([this, topic = topic](SettingsTab*) { SetActiveTopic(topic); }));
}

// A token of 0 stands for no input listener. Resetting it and clearing both lists leaves a second
// call with nothing to remove.
void ChatView::OnDisable() {
  RegularView::OnDisable();
  if (inputField && inputToken_ != 0) inputField->onValueChanged.RemoveListener(inputToken_);
  inputToken_ = 0;
  for (auto& [button, token] : buttonTokens_) button->onClick.RemoveListener(token);
  buttonTokens_.clear();
  for (auto& [tab, token] : tabTokens_) tab->OnClick.Remove(token);
  tabTokens_.clear();
}

void ChatView::SetListsActive(bool global, bool regional, bool clan) {
  SetActive(globalChatScrollView, global);
  SetActive(regionalChatScrollView, regional);
  SetActive(clanChatScrollView, clan);
}

void ChatView::SetTabsEnabled(bool enabled) {
  for (SettingsTab* tab : {globalTopicButton.Get(), regionalTopicButton.Get(), clanTopicButton.Get()})
    if (tab) tab->SetEnabled(enabled);
}

// Returns the view to its normal state whatever panel was up before. It ends by raising
// OnTopicChanged through SetActiveTopic, so handlers must be subscribed by then to hear of the
// first room. The ban panel is left to SetActiveTopic, which hides it.
void ChatView::Setup(ChatTopic topic) {
  // Passing true includes inactive objects, so the canvas is found before the view is shown.
  // Without a canvas LateUpdate does nothing.
  canvas_ = gameObject()->GetComponentInChildren<Canvas>(true);
  canvasScaler_ = canvas_ ? canvas_->GetComponent<CanvasScaler>() : nullptr;
  canvasRectTransform_ = canvas_ ? canvas_->GetComponent<RectTransform>() : nullptr;
  SetActive(messagesPanel, true);
  SetActive(topicsButtons, true);
  SetActive(unavailableChatPanel, false);
  SetActive(clanChatLockedPanel, false);
  SetActive(joinClanChatPanel, false);
  SetActive(disclaimerPanel, false);
  UnlockAllInputs();
  SetActiveTopic(topic);
}

// The order matters. The lists are switched before SetupScrollRects and the snap, because
// CurrentScrollView picks the active one. OnTopicChanged comes last: a handler may answer with
// ShowClanLockedPanel or ShowJoinClanPanel, and the two Hide calls would undo that if they ran
// later. The current room is not compared, so choosing it again repeats everything, the event
// included.
void ChatView::SetActiveTopic(ChatTopic topic) {
  if (globalTopicButton) globalTopicButton->SetSelected(topic == ChatTopic::Global);
  if (regionalTopicButton) regionalTopicButton->SetSelected(topic == ChatTopic::Regional);
  if (clanTopicButton) clanTopicButton->SetSelected(topic == ChatTopic::Clan);
  SetListsActive(topic == ChatTopic::Global, topic == ChatTopic::Regional, topic == ChatTopic::Clan);
  if (bannedPanel) bannedPanel->SetVisibleStatus(false);
  HideClanLockedPanel();
  HideJoinClanPanel();
  SetupScrollRects();
  if (DynamicScroll* list = CurrentScrollView()) list->ForceSnapToBottom();
  OnTopicChanged.Raise(topic);
}

// Saves the offsets that LateUpdate puts back when the keyboard closes. They belong to one list,
// so this has to run after each change of room; otherwise LateUpdate would go on resizing the list
// left behind.
void ChatView::SetupScrollRects() {
  DynamicScroll* list = CurrentScrollView();
  scrollRectTransform_ = list ? list->GetComponent<RectTransform>() : nullptr;
  if (!scrollRectTransform_) return;
  scrollAreaOriginalOffsetMin_ = scrollRectTransform_->offsetMin();
  scrollAreaOriginalOffsetMax_ = scrollRectTransform_->offsetMax();
}

// Leaves the three lists' own switches alone and hides only messagesPanel, their parent, so
// HideDisclaimer can bring back the same room without raising OnTopicChanged.
void ChatView::SetupDisclaimer() {
  SetActive(unavailableChatPanel, false);
  if (bannedPanel) bannedPanel->SetVisibleStatus(false);
  SetActive(messagesPanel, false);
  SetActive(topicsButtons, false);
  SetActive(clanChatLockedPanel, false);
  SetActive(joinClanChatPanel, false);
  SetActive(disclaimerPanel, true);
  LockAllInputs();
}

void ChatView::HideDisclaimer() {
  SetActive(messagesPanel, true);
  SetActive(topicsButtons, true);
  SetActive(disclaimerPanel, false);
  SetActive(clanChatLockedPanel, false);
  SetActive(joinClanChatPanel, false);
  UnlockAllInputs();
}

// Switches the lists off as well as their parent, so HideDisclaimer alone would not bring a room
// back. Setup does, by going through SetActiveTopic.
void ChatView::SetupUnavailable() {
  if (bannedPanel) bannedPanel->SetVisibleStatus(false);
  SetListsActive(false, false, false);
  SetActive(disclaimerPanel, false);
  SetActive(clanChatLockedPanel, false);
  SetActive(joinClanChatPanel, false);
  SetActive(messagesPanel, false);
  SetActive(topicsButtons, false);
  SetActive(unavailableChatPanel, true);
  LockAllInputs();
}

// Like SetupUnavailable, this needs a later Setup to restore a room. Once the panel has the end of
// the ban, its FixedUpdate keeps the remaining time current.
void ChatView::SetupBanned(DateTime until) {
  SetListsActive(false, false, false);
  SetActive(disclaimerPanel, false);
  if (bannedPanel) bannedPanel->SetVisibleStatus(true);
  SetActive(unavailableChatPanel, false);
  SetActive(clanChatLockedPanel, false);
  SetActive(joinClanChatPanel, false);
  SetActive(messagesPanel, false);
  SetActive(topicsButtons, false);
  LockAllInputs();
  if (bannedPanel) bannedPanel->Setup(until);
}

// The field is closed here through its enabled flag, while the clan panels use its interactable
// flag. UnlockAllInputs therefore leaves a clan panel's lock on the field in place. The send
// button has one flag for both uses.
void ChatView::LockAllInputs() {
  if (submitButton) submitButton->SetInteractable(false);
  if (inputField) inputField->SetEnabled(false);
  SetTabsEnabled(false);
  if (inputFieldCanvasGroup) inputFieldCanvasGroup->SetAlpha(LockedInputAlpha);
}

void ChatView::UnlockAllInputs() {
  if (submitButton) submitButton->SetInteractable(true);
  if (inputField) inputField->SetEnabled(true);
  SetTabsEnabled(true);
  if (inputFieldCanvasGroup) inputFieldCanvasGroup->SetAlpha(1.0f);
}

// Meant for the clan room, as only the clan list gives way to the panel. The tabs stay enabled so
// the player can move to another room. The rank name is passed as the argument of the localized
// text.
void ChatView::ShowClanLockedPanel(const SpritePtr& rankIcon, const std::string& rankName) {
  SetActive(clanChatScrollView, false);
  if (minRankToClanChatImage) minRankToClanChatImage->SetSprite(rankIcon);
  if (minRankToClanChatDisclaimer) {
    const FormatArg args[] = {rankName};
    minRankToClanChatDisclaimer->SetText(
        LocalizationService::Localize("reachRankToUnlockClans", LocalizationPreprocess::None, args));
  }
  SetActive(clanChatLockedPanel, true);
  if (inputField) inputField->SetInteractable(false);
  if (submitButton) submitButton->SetInteractable(false);
}

// Does not bring the clan list back; that happens in SetListsActive when a room is chosen. The
// inputs are freed even if the join panel is still up.
void ChatView::HideClanLockedPanel() {
  SetActive(clanChatLockedPanel, false);
  if (inputField) inputField->SetInteractable(true);
  if (submitButton) submitButton->SetInteractable(true);
}

// Does not close the locked panel, which fills the same area in the template. To replace one with
// the other, hide first and show second, because either Hide call frees the inputs.
void ChatView::ShowJoinClanPanel() {
  SetActive(clanChatScrollView, false);
  SetActive(joinClanChatPanel, true);
  if (inputField) inputField->SetInteractable(false);
  if (submitButton) submitButton->SetInteractable(false);
}

void ChatView::HideJoinClanPanel() {
  SetActive(joinClanChatPanel, false);
  if (inputField) inputField->SetInteractable(true);
  if (submitButton) submitButton->SetInteractable(true);
}

// Stops sending but leaves typing possible, unlike LockAllInputs.
void ChatView::LockSendButton() {
  if (submitButton) submitButton->SetInteractable(false);
}

// Lifts a lock set by LockAllInputs or a clan panel too, since they share the button's single flag
// and nothing counts who set it.
void ChatView::UnlockSendButton() {
  if (submitButton) submitButton->SetInteractable(true);
}

void ChatView::ClearInput() {
  if (inputField) inputField->SetText("");
}

void ChatView::SetClanTabTitle(const std::string& title) {
  if (clanTopicButton) clanTopicButton->SetTitle(title);
}

void ChatView::SetRegionTabTitle(const std::string& title) {
  if (regionalTopicButton) regionalTopicButton->SetTitle(title);
}

void ChatView::KillSlide() {
  // A slide still running would finish over the new one (a hide's end deactivates the view).
  if (slide_.valid() && slide_.IsActive()) slide_.Kill();
}

// Alpha and position get their hidden values before the tweens are made, so a Show in the middle
// of a hide starts again from the hidden position. Activating the object also runs OnEnable, which
// attaches the handlers.
void ChatView::Show() {
  KillSlide();
  gameObject()->SetActive(true);
  if (canvasGroup) canvasGroup->SetAlpha(0.0f);
  if (chatPanelRectTransform) chatPanelRectTransform->SetAnchoredPosition({HiddenPanelX, 0.0f});
  // Join lets the fade and the move run side by side, so the whole slide lasts SlideSeconds and
  // not twice that.
  slide_ = DOTween::MakeSequence();
  if (canvasGroup) slide_.Join(DOFade(canvasGroup.Get(), 1.0f, SlideSeconds));
  if (chatPanelRectTransform) slide_.Join(DOAnchorPos(chatPanelRectTransform.Get(), {0.0f, 0.0f}, SlideSeconds));
}

// Sets no starting values, so hiding halfway through a Show continues from where the panel is. The
// object stays active until the end, as an inactive one would not be drawn sliding.
void ChatView::Hide(std::function<void()> onCompletion) {
  KillSlide();
  slide_ = DOTween::MakeSequence();
  if (chatPanelRectTransform) slide_.Join(DOAnchorPos(chatPanelRectTransform.Get(), {HiddenPanelX, 0.0f}, SlideSeconds));
  if (canvasGroup) slide_.Join(DOFade(canvasGroup.Get(), 0.0f, SlideSeconds));
  // The callback holds a reference to the object instead of this and tests it, since the view may
  // be destroyed before the slide ends. onCompletion runs after the deactivation, and also when
  // the object is gone.
  Ref<GameObject> self = gameObject();
  slide_.OnComplete([self, onCompletion = std::move(onCompletion)] {
    if (self) self->SetActive(false);
    if (onCompletion) onCompletion();
  });
}

// Acts only when the keyboard appears or disappears, with keyboardShown_ holding the last state.
// The list is thus resized and snapped once per change, and the player can scroll while the
// keyboard stays up.
void ChatView::LateUpdate() {
  if (!canvas_ || !canvasRectTransform_) return;
  const bool visible = TouchScreenKeyboard::visible();
  if (!keyboardShown_ && visible) {
    if (scrollRectTransform_) {
      const Rect area = TouchScreenKeyboard::area();
      const float scale = canvasScaler_ ? canvasScaler_->scaleFactor : 1.0f;
      const Vector2 reference = canvasScaler_ ? canvasScaler_->referenceResolution : canvasRectTransform_->rect().size();
      // Local points are measured from the middle of the canvas, the keyboard's height from the
      // bottom edge, so half the canvas size is added. With scale 1 and a height of 720, a local y
      // of -250 becomes 110.
      const Vector2 offset{scale * reference.x * 0.5f, scale * reference.y * 0.5f};
      // Corner 0 is the lower left and corner 2 the upper right.
      const auto corners = scrollRectTransform_->GetWorldCorners();
      const Transform* space = canvasRectTransform_->transform();
      const float bottom = space->InverseTransformPoint(corners[0]).y + offset.y;
      const float top = space->InverseTransformPoint(corners[2]).y + offset.y;
      // With bottom 110, top 630 and a keyboard 300 high, the list becomes 630 - 300 = 330 high
      // and ends at the keyboard's upper edge. A keyboard 100 high does not reach the list, which
      // then keeps its size.
      if (area.height > bottom) {
        scrollRectTransform_->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, top - area.height);
        if (DynamicScroll* list = CurrentScrollView()) list->ForceSnapToBottom();
      }
    }
    keyboardShown_ = true;
  } else if (keyboardShown_ && !visible) {
    // Restoring both offsets undoes the resize and lets the list follow its parent's size again.
    // If the list was never shrunk, this changes nothing.
    if (scrollRectTransform_) {
      scrollRectTransform_->SetOffsetMax(scrollAreaOriginalOffsetMax_);
      scrollRectTransform_->SetOffsetMin(scrollAreaOriginalOffsetMin_);
    }
    if (DynamicScroll* list = CurrentScrollView()) list->ForceSnapToBottom();
    keyboardShown_ = false;
  }
}

// The template.

namespace {

// These sizes are in units of the 1280 by 720 reference resolution that the template sets on its
// CanvasScaler.
constexpr float kPanelWidth = 760.0f;
constexpr float kListInset = 20.0f;
constexpr float kTopicsHeight = 90.0f;
constexpr float kInputHeight = 110.0f;

// An empty key gives a label without LocalizedText, for text written at run time such as the ban
// countdown or the required rank.
Text* Label(const std::string& name, Transform* parent, const std::string& key, Vector2 position, Vector2 size,
            int fontSize) {
  Text* text = ViewTemplate::AddText(name, parent, key, position, size);
  text->SetFontSize(fontSize);
  text->SetColor(Color::white());
  if (!key.empty()) text->gameObject()->AddComponent<LocalizedText>(key);
  return text;
}

// The area between the tabs and the input, where the lists and the panels that replace them sit.
RectTransform* MessagesArea(const std::string& name, Transform* panel) {
  // In a panel 720 high this leaves 720 - 110 - 90 = 520 in height and 760 - 40 = 720 in width.
  // The upper right offsets are negative because they point inward from that corner.
  RectTransform* rect = ViewTemplate::Stretch(name, panel);
  rect->SetOffsetMin({kListInset, kInputHeight});
  rect->SetOffsetMax({-kListInset, -kTopicsHeight});
  return rect;
}

DynamicScroll* AddList(const std::string& name, Transform* parent) {
  RectTransform* rect = ViewTemplate::Stretch(name, parent);
  // With the pivot on the top edge, the resize in LateUpdate moves only the lower edge.
  rect->SetPivot({0.5f, 1.0f});
  auto* scroll = rect->gameObject()->AddComponent<ScrollRect>();
  scroll->horizontal = false;
  scroll->movementType = ScrollRect::MovementType::Clamped;
  rect->gameObject()->AddComponent<RectMask2D>();
  // The scroll view takes drags over its whole area.
  Image* hit = rect->gameObject()->AddComponent<Image>();
  hit->SetColor(Color(0.0f, 0.0f, 0.0f, 0.0f));
  // The content spans the list's width and hangs from its top, so it grows downward as its height
  // increases. The mask on the list cuts off what lies outside.
  RectTransform* content = ViewTemplate::Node("Content", rect->transform(), Vector2::zero(), Vector2::zero());
  content->SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
  content->SetPivot({0.5f, 1.0f});
  scroll->content = content;
  return rect->gameObject()->AddComponent<DynamicScroll>();
}

// AddButton hands back the label through its last argument. The button is made with an empty text,
// and the key and its LocalizedText are added here. The cast requires the target graphic to be an
// Image.
Button* PanelButton(const std::string& name, Transform* parent, const std::string& key, Vector2 position) {
  Text* label = nullptr;
  Button* button = ViewTemplate::AddButton(name, parent, "", position, {320.0f, 80.0f}, &label);
  static_cast<Image*>(button->targetGraphic.Get())->SetSprite(Sprite::Create("popup_button_yellow"));
  label->SetText(key);
  label->SetFontSize(26);
  label->gameObject()->AddComponent<LocalizedText>(key);
  return button;
}

}  // namespace

// The lambda builds the widgets under root and stores those the view needs in its fields. The
// CanvasGroup on root is the one Show and Hide fade. The replacement panels start inactive, so a
// fresh view has only the messages area open.
void RegisterChatViewTemplate() {
  RegisterViewTemplate<ChatView>(
      ChatView::TemplateName,
      [](GameObject& root, ChatView& view) {
        view.canvasGroup = root.AddComponent<CanvasGroup>();
        auto* scaler = root.AddComponent<CanvasScaler>();
        scaler->referenceResolution = {1280.0f, 720.0f};
        // The area left of the panel closes the overlay.
        view.backdrop = ViewTemplate::AddBackdrop("Backdrop", root.transform());
        // Pulls the right edge in by the panel's width, which leaves 1280 - 760 = 520 units at the
        // reference size.
        view.backdrop->GetComponent<RectTransform>()->SetOffsetMax({-kPanelWidth, 0.0f});

        RectTransform* panel = ViewTemplate::Node("ChatPanel", root.transform(), Vector2::zero(), {kPanelWidth, 0.0f});
        // The panel takes the full height along the right edge. With its pivot on that side, an
        // anchored x of 0 puts it flush with the edge, which is where Show ends.
        panel->SetAnchors({1.0f, 0.0f}, {1.0f, 1.0f});
        panel->SetPivot({1.0f, 0.5f});
        Image* panelImage = panel->gameObject()->AddComponent<Image>();
        panelImage->SetSprite(RoundedPanel("chat_panel"));
        panelImage->type = Image::Type::Sliced;
        view.chatPanelRectTransform = panel;
        Transform* p = panel->transform();

        // The room tabs.
        RectTransform* topics = ViewTemplate::Node("Topics", p, {0.0f, -10.0f}, {0.0f, kTopicsHeight - 20.0f});
        topics->SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
        topics->SetPivot({0.5f, 1.0f});
        view.topicsButtons = topics->gameObject();
        // (760 - 40 - 20) / 3 is about 233.3. The outer tabs stand 243.3 from the middle, which
        // gives gaps of 10 and a row 720 wide, like the lists.
        const float tabWidth = (kPanelWidth - 2.0f * kListInset - 20.0f) / 3.0f;
        const Vector2 tabSize{tabWidth, kTopicsHeight - 24.0f};
        view.globalTopicButton = ViewTemplate::AddSettingsTab("GlobalTab", topics->transform(), "global", "",
                                                              {-(tabWidth + 10.0f), 0.0f}, tabSize);
        view.regionalTopicButton =
            ViewTemplate::AddSettingsTab("RegionalTab", topics->transform(), "regional", "", {0.0f, 0.0f}, tabSize);
        view.clanTopicButton = ViewTemplate::AddSettingsTab("ClanTab", topics->transform(), "clan", "",
                                                            {tabWidth + 10.0f, 0.0f}, tabSize);
        // Only the global tab has a fixed title. The other two start empty and get theirs from
        // SetRegionTabTitle and SetClanTabTitle.
        view.globalTopicButton->title->gameObject()->AddComponent<LocalizedText>("globalChat");
        for (SettingsTab* tab : {view.globalTopicButton.Get(), view.regionalTopicButton.Get(), view.clanTopicButton.Get()}) {
          tab->title->SetFontSize(24);
          tab->title->SetColor(Color(0.2f, 0.2f, 0.2f, 1.0f));  // dark on the light tabs
          static_cast<Image*>(tab->selectedBg->GetComponent<Image>())->SetSprite(Sprite::Create("popup_button_yellow"));
          static_cast<Image*>(tab->unselectedBg->GetComponent<Image>())->SetSprite(Sprite::Create("popup_button_white"));
          // Transparent, so that the selected and unselected backgrounds show, while the graphic
          // can still take clicks.
          static_cast<Image*>(tab->button->targetGraphic.Get())->SetColor(Color(1.0f, 1.0f, 1.0f, 0.0f));
        }

        // The room lists, with one cell template for all three.
        RectTransform* messages = MessagesArea("Messages", p);
        view.messagesPanel = messages->gameObject();
        view.globalChatScrollView = AddList("GlobalList", messages->transform());
        view.regionalChatScrollView = AddList("RegionalList", messages->transform());
        view.clanChatScrollView = AddList("ClanList", messages->transform());
        // The cells are 760 - 40 = 720 wide, the same as the lists.
        view.chatMessagePrefab = BuildChatMessageTemplate(root.transform(), kPanelWidth - 2.0f * kListInset);

        // The panels that replace the rooms.
        RectTransform* banned = MessagesArea("BannedPanel", p);
        // Added before the labels because they are stored in it. While the panel is inactive its
        // FixedUpdate returns early.
        auto* bannedView = banned->gameObject()->AddComponent<BannedView>();
        bannedView->messageText = Label("Message", banned->transform(), BannedView::BannedMessageKey, {0.0f, 40.0f},
                                        {600.0f, 80.0f}, 28);
        bannedView->timeMessageText = Label("TimeLeft", banned->transform(), "", {0.0f, -30.0f}, {600.0f, 60.0f}, 32);
        bannedView->timeMessageText->SetColor(Color(1.0f, 0.85f, 0.4f, 1.0f));
        banned->gameObject()->SetActive(false);
        view.bannedPanel = bannedView;

        RectTransform* unavailable = MessagesArea("UnavailablePanel", p);
        Label("Message", unavailable->transform(), "chatUnavailable", {0.0f, 60.0f}, {600.0f, 80.0f}, 28);
        view.reconnectButton = PanelButton("ReconnectButton", unavailable->transform(), "reconnect", {0.0f, -40.0f});
        view.unavailableChatPanel = unavailable->gameObject();
        unavailable->gameObject()->SetActive(false);

        RectTransform* disclaimer = MessagesArea("DisclaimerPanel", p);
        Label("Message", disclaimer->transform(), "chatDisclaimer", {0.0f, 80.0f}, {620.0f, 160.0f}, 26);
        view.disclaimerButton =
            PanelButton("AcceptButton", disclaimer->transform(), "chatDisclaimerAccept", {0.0f, -80.0f});
        view.disclaimerPanel = disclaimer->gameObject();
        disclaimer->gameObject()->SetActive(false);

        RectTransform* locked = MessagesArea("ClanLockedPanel", p);
        // The icon and the text below are placeholders until ShowClanLockedPanel fills them.
        view.minRankToClanChatImage = ViewTemplate::AddImage("RankIcon", locked->transform(), {0.0f, 70.0f},
                                                             {96.0f, 96.0f});
        view.minRankToClanChatDisclaimer = Label("Message", locked->transform(), "", {0.0f, -40.0f},
                                                 {620.0f, 80.0f}, 26);
        view.clanChatLockedPanel = locked->gameObject();
        locked->gameObject()->SetActive(false);

        RectTransform* join = MessagesArea("JoinClanPanel", p);
        Label("Message", join->transform(), "joinClanToChat", {0.0f, 60.0f}, {620.0f, 80.0f}, 26);
        view.joinClanButton = PanelButton("JoinClanButton", join->transform(), "chatJoinClan", {0.0f, -40.0f});
        view.joinClanChatPanel = join->gameObject();
        join->gameObject()->SetActive(false);

        // The input and the send button.
        RectTransform* input = ViewTemplate::Node("Input", p, {0.0f, 20.0f}, {-2.0f * kListInset, kInputHeight - 30.0f});
        input->SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
        input->SetPivot({0.5f, 0.0f});
        // A group of its own lets LockAllInputs dim the input row without fading the rest of the
        // panel.
        view.inputFieldCanvasGroup = input->gameObject()->AddComponent<CanvasGroup>();
        const float sendWidth = 160.0f;
        // 760 - 40 - 160 - 16 = 544. Centred at -88, the field runs from -360 to 184; the send
        // button, centred at 280, runs from 200 to 360. That leaves a gap of 16 and fills the
        // row's 720.
        const float fieldWidth = kPanelWidth - 2.0f * kListInset - sendWidth - 16.0f;
        RectTransform* field = ViewTemplate::Node("InputField", input->transform(),
                                                  {-(sendWidth + 16.0f) * 0.5f, 0.0f}, {fieldWidth, 72.0f});
        Image* fieldBackground = field->gameObject()->AddComponent<Image>();
        fieldBackground->SetSprite(RoundedPanel("popup_button_white"));
        fieldBackground->type = Image::Type::Sliced;
        auto* inputField = field->gameObject()->AddComponent<InputField>();
        inputField->targetGraphic = fieldBackground;
        Text* typed = ViewTemplate::AddText("Text", field->transform(), "", Vector2::zero(), {fieldWidth - 32.0f, 60.0f});
        typed->alignment = TextAnchor::MiddleLeft;
        typed->SetFontSize(24);
        // Markup tags typed by the player appear as plain characters instead of changing the
        // text's look.
        typed->supportRichText = false;
        typed->SetColor(Color(0.1f, 0.1f, 0.12f, 1.0f));
        inputField->textComponent = typed;
        // Uses the same box, font size and alignment as the typed text, so the hint sits where the
        // typing will appear.
        Text* placeholder = ViewTemplate::AddText("Placeholder", field->transform(), "chatInputPlaceholder",
                                                  Vector2::zero(), {fieldWidth - 32.0f, 60.0f});
        placeholder->alignment = TextAnchor::MiddleLeft;
        placeholder->SetFontSize(24);
        placeholder->SetColor(Color(0.45f, 0.45f, 0.5f, 1.0f));
        placeholder->gameObject()->AddComponent<LocalizedText>("chatInputPlaceholder");
        inputField->placeholder = placeholder;
        view.inputField = inputField;
        Text* sendLabel = nullptr;
        view.submitButton = ViewTemplate::AddButton("SendButton", input->transform(), "",
                                                    {(fieldWidth + 16.0f) * 0.5f, 0.0f}, {sendWidth, 72.0f}, &sendLabel);
        static_cast<Image*>(view.submitButton->targetGraphic.Get())->SetSprite(Sprite::Create("popup_button_yellow"));
        sendLabel->SetText("chatSend");
        sendLabel->SetFontSize(26);
        sendLabel->gameObject()->AddComponent<LocalizedText>("chatSend");
      },
      {.sortingOrder = 900, .fades = false});
}

}  // namespace cv
