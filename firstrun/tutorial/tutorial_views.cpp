/*
 * Runs the fades, the spotlight, the progress markers and the buttons of the tutorial's overlays,
 * and builds the templates their views are made from. A controller fetches its view with TView()
 * on each call and checks it before touching it. RegisterTutorialViewTemplates has to run before a
 * view or a progress marker is made by name. Its builders and the methods depend on each other:
 * the builders store the node references and leave containers hidden or transparent, and the
 * methods start from that state. Clicks go the other way, from a button to an event on the view
 * and on to its subscribers.
 */
#include "firstrun/tutorial/tutorial_views.h"

#include "app/ui/templates/view_template.h"
#include "hangar/menu/menu_stand_ins.h"
#include "platform/scene/templates.h"
#include "platform/scene/transform.h"
#include "platform/tween/tween_shortcuts.h"
#include "platform/ui/layout_group.h"
#include "services/localization/localized_text.h"
#include "shell/log/logger.h"
#include "shell/text/localization.h"

namespace cv {

// --- fade screen ----------------------------------------------------------------

void FadeScreenView::FadeIn() {
  if (!canvasGroup) return;
  // Stops a fade still under way; otherwise two tweens would write the alpha of the same group.
  currentTween.Kill();
  // It is the scene that fades in: the cover jumps to opaque and its alpha then falls from 1 to 0
  // over 2 seconds.
  canvasGroup->SetAlpha(1.0f);
  currentTween = DOFade(canvasGroup.Get(), 0.0f, FadeInSeconds);
}

void FadeScreenView::StartFadingAnimation() {
  if (!canvasGroup) return;
  currentTween.Kill();
  // The completion runs later, so it holds a Ref it can test instead of a bare this.
  Ref<FadeScreenView> self(this);
  currentTween = DOFade(canvasGroup.Get(), 1.0f, HalfTransitionSeconds).OnComplete([self] {
    if (!self) return;
    // The screen is fully covered while the callback changes the scene.
    if (self->onFadingCompleteCallback) self->onFadingCompleteCallback();
    // Tested again because the callback may have destroyed the view or its cover. Storing the
    // second half in currentTween lets a later Kill reach it.
    if (self && self->canvasGroup) self->currentTween = DOFade(self->canvasGroup.Get(), 0.0f, HalfTransitionSeconds);
  });
}

// Connects the view's half-way callback to this controller. The lambda reads the callback member
// when the screen is covered, not now, so SetCallback works before or after Present. With no
// callback set the fade simply runs through.
void FadeScreenViewController::Present() {
  if (FadeScreenView* view = TView())
    view->onFadingCompleteCallback = [this] {
      if (callback) {
        // A copy: the callback may set the next one.
        const std::function<void()> run = callback;
        run();
      }
    };
}

void FadeScreenViewController::FadeIn() {
  if (FadeScreenView* view = TView()) view->FadeIn();
}

void FadeScreenViewController::StartFadingAnimation() {
  if (FadeScreenView* view = TView()) view->StartFadingAnimation();
}

// --- spotlight overlay ------------------------------------------------------------

void TutorialOverlayViewController::FadeIn(Transform* object, Transform* indicatorTransform) {
  TutorialOverlayView* view = TView();
  if (!view) return;
  // A second spotlight first puts the first element back.
  if (target && target.Get() != object && targetParent) target->SetParent(targetParent.Get(), true);
  // An object already in the overlay's layer is left alone, so spotlighting the same element twice
  // keeps its recorded parent. Without this test targetParent would become the overlay's own
  // layer, and FadeOut would leave the element there.
  if (object && object->parent() != view->objectParent.Get()) {
    // Has to be read before SetParent below replaces it.
    targetParent = object->parent();
    target = object;
    object->SetParent(view->objectParent.Get(), true);
  }
  if (CanvasGroup* group = view->canvasGroup.Get()) {
    view->currentTween.Kill();
    view->currentTween = DOFade(group, TutorialOverlayView::DimmedAlpha, TutorialOverlayView::FadeSeconds);
    // From here the dimming layer takes the touches meant for what lies beneath it. The lifted
    // element sits in a later sibling of that layer and stays reachable.
    group->interactable = true;
    group->blocksRaycasts = true;
  }
  RectTransform* frame = view->highlightUi.Get();
  if (!frame) return;
  frame->gameObject()->SetActive(true);
  // Without an indicator, or with one that has no RectTransform, the frame shows with the
  // placement it already had.
  const RectTransform* indicator = indicatorTransform ? indicatorTransform->GetComponent<RectTransform>() : nullptr;
  if (!indicator) return;
  // Read after the move above, so an indicator that is the lifted object itself is measured under
  // its new parent. The anchors are copied along with the size because sizeDelta means the same
  // size only under the same anchors.
  frame->SetAnchors(indicator->anchorMin(), indicator->anchorMax());
  // For a fixed-size indicator of 200 by 100 this gives a frame of 240 by 120.
  frame->SetSizeDelta(indicator->sizeDelta() * TutorialOverlayView::HighlightScale);
  const Rect rect = indicator->rect();
  const Vector2 pivot = indicator->pivot();
  // anchoredPosition locates the pivot, so the offset leads from there to the middle of the rect.
  // An indicator 200 wide with pivot.x 0 adds (0.5 - 0) * 200 = 100; a centred pivot adds nothing.
  frame->SetAnchoredPosition(indicator->anchoredPosition() +
                             Vector2((0.5f - pivot.x) * rect.width, (0.5f - pivot.y) * rect.height));
}

// Undoes FadeIn. The element is put back before the view is checked, so its return does not depend
// on the overlay's view.
void TutorialOverlayViewController::FadeOut() {
  TutorialOverlayView* view = TView();
  if (target && targetParent) target->SetParent(targetParent.Get(), true);
  // Both references go together; otherwise the next FadeIn would take this element for one still
  // lifted and move it again.
  target = nullptr;
  targetParent = nullptr;
  if (!view) return;
  if (CanvasGroup* group = view->canvasGroup.Get()) {
    view->currentTween.Kill();
    view->currentTween = DOFade(group, 0.0f, TutorialOverlayView::FadeSeconds);
    // Touches pass through again at once, not at the end of the 0.3 second fade.
    group->interactable = false;
    group->blocksRaycasts = false;
  }
  if (RectTransform* frame = view->highlightUi.Get()) frame->gameObject()->SetActive(false);
}

// Fills the bubble of one side and moves it to the anchor. The other side is not touched, so both
// can be on screen until HideOnboardingBubbles.
void TutorialOverlayViewController::ShowOnboardingBubbles(bool isLeft, const std::string& titleKey,
                                                          const std::string& messageKey, Transform* anchorTransform) {
  TutorialOverlayView* view = TView();
  if (!view) return;
  OnboardingBubble* bubble = isLeft ? view->leftOnboardingBubble.Get() : view->rightOnboardingBubble.Get();
  if (!bubble) return;
  bubble->SetActive(true);
  bubble->Setup(titleKey, messageKey);
  // The position applies to the bubble's pivot, which AddBubble puts below the card. Without an
  // anchor the bubble stays where it last stood.
  if (anchorTransform) bubble->transform()->SetPosition(anchorTransform->position());
}

void TutorialOverlayViewController::HideOnboardingBubbles() {
  TutorialOverlayView* view = TView();
  if (!view) return;
  if (OnboardingBubble* left = view->leftOnboardingBubble.Get()) left->SetActive(false);
  if (OnboardingBubble* right = view->rightOnboardingBubble.Get()) right->SetActive(false);
}

// --- objective line and checkpoint progress ---------------------------------------------

void LevelProgressIndicator::SetState(LevelProgressIndicatorState value) {
  // Recorded before the image check, so state holds the last value asked for even when there is
  // nothing to colour.
  state = value;
  if (!indicatorImage) return;
  indicatorImage->SetColor(value == LevelProgressIndicatorState::Current    ? currentStateColor
                           : value == LevelProgressIndicatorState::Finished ? finishedStateColor
                                                                            : nextStateColor);
}

// Builds one marker per step in a centred row. Three steps start at -0.5 * 44 * 2 = -44 and
// continue at 0 and 44; zero steps build nothing. It has to come before SetCurrentStep, which
// walks the list filled here. The markers are appended, so one call per view keeps list index and
// step equal.
void TutorialObjectiveViewController::Setup(int numberOfSteps) {
  TutorialObjectiveView* view = TView();
  if (!view || !view->levelProgressContainer) return;
  const float first = -0.5f * IndicatorSpacing * static_cast<float>(numberOfSteps - 1);
  for (int i = 0; i < numberOfSteps; ++i) {
    GameObject* made = Templates::Instantiate(view->indicatorTemplate, view->levelProgressContainer.Get());
    LevelProgressIndicator* indicator = made ? made->GetComponent<LevelProgressIndicator>() : nullptr;
    // The remaining markers would come from the same template, so one failure ends the setup.
    // Those already made stay in the list.
    if (!indicator) {
      Logger::Error("[TutorialObjectiveViewController] No progress indicator template {0}", view->indicatorTemplate);
      return;
    }
    made->SetName("Indicator" + std::to_string(i));
    if (auto* rect = made->GetComponent<RectTransform>())
      rect->SetAnchoredPosition({first + IndicatorSpacing * static_cast<float>(i), 0.0f});
    // The template is built inactive; the marker appears once it has its name and place.
    made->SetActive(true);
    view->levelProgressIndicators.emplace_back(indicator);
  }
}

// Recolours the markers from a zero-based step: with three markers, step 1 gives Finished,
// Current, Next. A step at or beyond the count marks them all Finished, and a negative one marks
// them all Next.
void TutorialObjectiveViewController::SetCurrentStep(int currentStep) {
  TutorialObjectiveView* view = TView();
  if (!view) return;
  for (std::size_t i = 0; i < view->levelProgressIndicators.size(); ++i) {
    LevelProgressIndicator* indicator = view->levelProgressIndicators[i].Get();
    if (!indicator) continue;
    const int index = static_cast<int>(i);
    indicator->SetState(index < currentStep    ? LevelProgressIndicatorState::Finished
                        : index == currentStep ? LevelProgressIndicatorState::Current
                                               : LevelProgressIndicatorState::Next);
  }
}

void TutorialObjectiveViewController::SetObjectiveText(const std::string& objective) {
  TutorialObjectiveView* view = TView();
  if (!view) return;
  // The parameter is a localization key, not the text to show.
  if (Text* label = view->objectiveLabel.Get()) label->SetText(LocalizationService::Localize(objective));
  if (RectTransform* container = view->objectiveContainer.Get()) {
    // No line at all rather than an empty box.
    container->gameObject()->SetActive(!objective.empty());
    // Comes last, so the layout is computed from the new text and visibility.
    LayoutRebuilder::ForceRebuildLayoutImmediate(container);
  }
}

// --- low-throttle warning and move-up indicator --------------------------------------------

void FadingWarningView::FadeIn() {
  // Killing a fade-out also drops its completion, which would otherwise hide the container after
  // it was asked back.
  currentTween.Kill();
  CanvasGroup* container = viewContainer.Get();
  if (!container) return;
  // An inactive container is not drawn whatever its alpha, so it is switched on before the fade
  // starts.
  container->gameObject()->SetActive(true);
  currentTween = DOFade(container, 1.0f, FadeSeconds);
}

void FadingWarningView::FadeOut() {
  currentTween.Kill();
  CanvasGroup* container = viewContainer.Get();
  if (!container) return;
  // The completion needs the container alone, so it holds a Ref to that and not to the view, and
  // tests it because the container may be gone by then.
  Ref<CanvasGroup> done(container);
  currentTween = DOFade(container, 0.0f, FadeSeconds).OnComplete([done] {
    if (done) done->gameObject()->SetActive(false);
  });
}

// --- skip button ----------------------------------------------------------------

void TutorialSkipButtonView::Listen() {
  // A token other than 0 means the listener is in place, so repeated calls add no second one and a
  // click raises the event once.
  if (!skipButton || token_ != 0) return;
  token_ = skipButton->onClick.AddListener([this] { OnSkipClicked.Raise(); });
}

void TutorialSkipButtonView::SetActive(bool active) {
  if (GameObject* object = gameObject()) object->SetActive(active);
}

void TutorialSkipButtonView::OnDestroy() {
  // The listener captures this, so it has to come off before the view goes; the button could
  // otherwise call into a destroyed view.
  if (skipButton && token_ != 0) skipButton->onClick.RemoveListener(token_);
  token_ = 0;
}

// Chains a click from the button to the view's event and from there to the controller's. Listen
// guards itself against a repeat but the Add here does not, so this belongs once per view.
void TutorialSkipButtonViewController::Setup() {
  TutorialSkipButtonView* view = TView();
  if (!view) return;
  view->Listen();
  view->OnSkipClicked.Add([this] { OnSkipClicked.Raise(); });
}

// --- end screen ----------------------------------------------------------------

void TutorialEndView::Present() {
  if (GameObject* container = endViewContainer.Get()) container->SetActive(true);
}

// Pairs with OnDisable: the listener lives while the view is enabled, so switching the view off
// and on again leaves one listener, not two.
void TutorialEndView::OnEnable() {
  RegularView::OnEnable();
  if (continueButton)
    token_ = continueButton->onClick.AddListener([this] {
      // Clicks count while the container is visible; one raised while the end screen is hidden is
      // ignored.
      if (endViewContainer && endViewContainer->activeInHierarchy()) OnContinueClick.Raise();
    });
}

void TutorialEndView::OnDisable() {
  if (continueButton) continueButton->onClick.RemoveListener(token_);
  token_ = 0;
  RegularView::OnDisable();
}

// The handler goes straight into the view's event, so the view has to exist by now. A second call
// adds another handler beside the first.
void TutorialEndViewController::Setup(std::function<void()> onContinue) {
  if (TutorialEndView* view = TView()) view->OnContinueClick.Add(std::move(onContinue));
}

void TutorialEndViewController::Show() {
  if (TutorialEndView* view = TView()) view->Present();
}

// --- templates ----------------------------------------------------------------

namespace {

// A label that follows the language: the templates are built before the
// string files are read.
Text* AddLabel(const std::string& name, Transform* parent, const std::string& key, Vector2 position, Vector2 size,
               LocalizationPreprocess preprocess = LocalizationPreprocess::None) {
  Text* text = ViewTemplate::AddText(name, parent, "", position, size);
  text->gameObject()->AddComponent<LocalizedText>(key, preprocess);
  return text;
}

// Builds a hidden bubble with empty texts; ShowOnboardingBubbles switches it on and has Setup fill
// it.
OnboardingBubble* AddBubble(const std::string& name, Transform* parent, Vector2 position) {
  // With a height of 170, the pivot of -0.25 set below puts the card's lower edge 0.25 * 170 =
  // 42.5 units above the anchor.
  RectTransform* node = ViewTemplate::Node(name, parent, position, {420, 170});
  // It stands above its anchor and never takes the touch meant for the control under it.
  node->SetPivot({0.5f, -0.25f});
  Image* card = node->gameObject()->AddComponent<Image>();
  card->SetColor(Color(0.95f, 0.96f, 1.0f, 0.97f));
  card->raycastTarget = false;
  auto* bubble = node->gameObject()->AddComponent<OnboardingBubble>();
  Text* title = ViewTemplate::AddText("Title", node->transform(), "", {0, 45}, {390, 50});
  title->SetColor(Color(0.08f, 0.12f, 0.2f, 1.0f));
  title->raycastTarget = false;
  Text* message = ViewTemplate::AddText("Message", node->transform(), "", {0, -25}, {390, 90});
  message->SetColor(Color(0.15f, 0.2f, 0.3f, 1.0f));
  message->raycastTarget = false;
  bubble->bubbleTitle = title;
  bubble->bubbleMessage = message;
  node->gameObject()->SetActive(false);
  return bubble;
}

}  // namespace

// Each view builder gets a root and its view, creates the nodes and stores the ones the view's
// methods work on. What a builder hides here stays hidden until the matching method shows it.
void RegisterTutorialViewTemplates() {
  RegisterViewTemplate<FadeScreenView>(
      FadeScreenView::TemplateName,
      [](GameObject& root, FadeScreenView& view) {
        RectTransform* cover = ViewTemplate::Stretch("Cover", root.transform());
        cover->gameObject()->AddComponent<Image>()->SetColor(Color(0.0f, 0.0f, 0.0f, 1.0f));
        // The image stays opaque black and the group carries the transparency, so a fade changes
        // one number.
        CanvasGroup* group = cover->gameObject()->AddComponent<CanvasGroup>();
        group->SetAlpha(0.0f);
        // It covers, it never takes a touch.
        group->interactable = false;
        group->blocksRaycasts = false;
        view.canvasGroup = group;
      },
      {.fades = false});

  RegisterViewTemplate<TutorialOverlayView>(
      TutorialOverlayView::TemplateName,
      [](GameObject& root, TutorialOverlayView& view) {
        // Sibling order is drawing order: the dimming first, then the layer for the lifted
        // element, then the highlight and the bubbles.
        RectTransform* dim = ViewTemplate::Stretch("Dim", root.transform());
        dim->gameObject()->AddComponent<Image>()->SetColor(Color(0.0f, 0.02f, 0.06f, 1.0f));
        CanvasGroup* group = dim->gameObject()->AddComponent<CanvasGroup>();
        group->SetAlpha(0.0f);
        group->interactable = false;
        group->blocksRaycasts = false;
        view.canvasGroup = group;
        // Has no image, so the layer draws nothing itself and takes no touch away from the element
        // placed in it.
        RectTransform* lifted = ViewTemplate::Stretch("Spotlit", root.transform());
        view.objectParent = lifted->transform();
        RectTransform* frame = ViewTemplate::Node("Highlight", root.transform(), {0, 0}, {100, 100});
        Image* glow = frame->gameObject()->AddComponent<Image>();
        glow->SetColor(Color(1.0f, 0.85f, 0.2f, 0.35f));
        glow->raycastTarget = false;  // the lifted control under it takes the touch
        frame->gameObject()->SetActive(false);
        view.highlightUi = frame;
        view.leftOnboardingBubble = AddBubble("LeftBubble", root.transform(), {-300, 60});
        view.rightOnboardingBubble = AddBubble("RightBubble", root.transform(), {300, 60});
      },
      {.fades = false});

  // The name has to equal TutorialObjectiveView::indicatorTemplate, which Setup instantiates.
  Templates::Register("LevelProgressIndicator", [](GameObject& root) {
    auto* rect = root.AddComponent<RectTransform>();
    rect->SetSizeDelta({30, 30});
    Image* image = root.AddComponent<Image>();
    auto* indicator = root.AddComponent<LevelProgressIndicator>();
    // Assigned before SetState, which skips the colouring when there is no image.
    indicator->indicatorImage = image;
    indicator->SetState(LevelProgressIndicatorState::Next);
    root.SetActive(false);
  });

  RegisterViewTemplate<TutorialObjectiveView>(TutorialObjectiveView::TemplateName,
                                              [](GameObject& root, TutorialObjectiveView& view) {
                                                RectTransform* box =
                                                    ViewTemplate::Node("Objective", root.transform(), {0, 300}, {760, 60});
                                                box->gameObject()->AddComponent<Image>()->SetColor(
                                                    Color(0.05f, 0.08f, 0.14f, 0.75f));
                                                view.objectiveContainer = box;
                                                box->gameObject()->SetActive(false);
                                                view.objectiveLabel = ViewTemplate::AddText(
                                                    "ObjectiveLabel", box->transform(), "", {0, 0}, {740, 56});
                                                // Hangs from the root and not from the box, so the
                                                // markers stay up when an empty objective hides the
                                                // box.
                                                view.levelProgressContainer =
                                                    ViewTemplate::Node("Progress", root.transform(), {0, 245}, {600, 36})
                                                        ->transform();
                                              });

  RegisterViewTemplate<TutorialSpeedWarningView>(
      TutorialSpeedWarningView::TemplateName, [](GameObject& root, TutorialSpeedWarningView& view) {
        RectTransform* box = ViewTemplate::Node("Warning", root.transform(), {-420, -120}, {360, 70});
        box->gameObject()->AddComponent<Image>()->SetColor(Color(0.75f, 0.2f, 0.1f, 0.85f));
        AddLabel("WarningLabel", box->transform(), "tutorial_speed_warning", {0, 0}, {340, 60});
        // Sits on the box, so background and label fade as one. Transparent and inactive is also
        // the state a finished FadeOut leaves behind.
        CanvasGroup* group = box->gameObject()->AddComponent<CanvasGroup>();
        group->SetAlpha(0.0f);
        group->blocksRaycasts = false;
        view.viewContainer = group;
        box->gameObject()->SetActive(false);
      });

  RegisterViewTemplate<TutorialMoveUpIndicatorView>(
      TutorialMoveUpIndicatorView::TemplateName, [](GameObject& root, TutorialMoveUpIndicatorView& view) {
        RectTransform* box = ViewTemplate::Node("MoveUp", root.transform(), {-420, 0}, {440, 190});
        CanvasGroup* group = box->gameObject()->AddComponent<CanvasGroup>();
        group->SetAlpha(0.0f);
        view.viewContainer = group;
        // Inactive in its own right, so fading in the box around it does not reveal the bubble.
        view.onboardingBubble = AddBubble("Bubble", box->transform(), {0, 0});
        box->gameObject()->SetActive(false);
      });

  RegisterViewTemplate<TutorialSkipButtonView>(
      TutorialSkipButtonView::TemplateName, [](GameObject& root, TutorialSkipButtonView& view) {
        // AddButton hands back the caption through its last argument. The caption is made empty,
        // and LocalizedText supplies the words.
        Text* label = nullptr;
        view.skipButton = ViewTemplate::AddButton("SkipButton", root.transform(), "", {520, 300}, {200, 70}, &label);
        if (label) label->gameObject()->AddComponent<LocalizedText>("tutorial_skip", LocalizationPreprocess::AllUpperCase);
      });

  RegisterViewTemplate<TutorialEndView>(TutorialEndView::TemplateName, [](GameObject& root, TutorialEndView& view) {
    RectTransform* container = ViewTemplate::Stretch("EndContainer", root.transform());
    container->gameObject()->AddComponent<Image>()->SetColor(Color(0.03f, 0.06f, 0.12f, 0.9f));
    Transform* c = container->transform();
    AddLabel("EndTitle", c, "tutorial_end_title", {0, 140}, {900, 90});
    AddLabel("EndMessage", c, "tutorial_end_message", {0, 30}, {900, 120});
    Text* label = nullptr;
    view.continueButton = ViewTemplate::AddButton("ContinueButton", c, "", {0, -140}, {320, 90}, &label);
    if (label) label->gameObject()->AddComponent<LocalizedText>("continue", LocalizationPreprocess::AllUpperCase);
    // The container is what gets hidden, not the root, so Present has a single object to switch
    // on. The button is inside it and appears with it.
    view.endViewContainer = container->gameObject();
    container->gameObject()->SetActive(false);
  });
}

}  // namespace cv
