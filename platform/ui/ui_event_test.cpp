/*
 * Drives the UI event system with simulated pointer and keyboard input and checks which object
 * receives each event and what state the widgets end in. Each fixture owns a runtime and builds
 * its scene in SetUp; the tests press at screen positions through UiDriver or the event system and
 * then read recorder logs, listener counters and widget values. A pointer event goes to the
 * front-most hit and climbs to an ancestor when the object hit does not handle it, which is why
 * recorders sit on parents as well. Expected numbers follow from a fixed 1280 by 720 screen with
 * its centre at (640, 360).
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/physics/collider_components.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"
#include "platform/scene/engine.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/canvas.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_field.h"
#include "platform/ui/physics_raycaster.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {
namespace {

// Records what reaches an object.
class EventRecorder : public Component,
                 public IPointerClickHandler,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
 public:
  // Oldest event first. The recorder never empties it, so a test with several phases must clear it
  // or allow for the earlier entries.
  std::vector<std::string> log;
  // Having this handler makes the object a candidate for clicks its children do not take. The
  // panel's log therefore shows whether a button kept a click or let it pass.
  void OnPointerClick(PointerEventData&) override { log.push_back("click"); }
  void OnPointerEnter(PointerEventData&) override { log.push_back("enter"); }
  void OnPointerExit(PointerEventData&) override { log.push_back("exit"); }
  // Sent once when a drag starts, while OnDrag can follow many times; the scroll test counts on
  // exactly one begin and one end per drag.
  void OnBeginDrag(PointerEventData&) override { log.push_back("begin"); }
  void OnDrag(PointerEventData&) override { log.push_back("drag"); }
  void OnEndDrag(PointerEventData&) override { log.push_back("end"); }
};

// One match is enough, so this says nothing about order or repeats. Tests that care about those
// compare the whole log or count entries.
bool Has(const std::vector<std::string>& log, const std::string& what) {
  return std::find(log.begin(), log.end(), what) != log.end();
}

// The position is an offset from the anchors, which stay at their default in the parent's centre.
// Under a full-screen parent {-300, 0} therefore puts the node's centre at x = 640 - 300 = 340.
RectTransform* MakeNode(const std::string& name, Transform* parent, Vector2 position, Vector2 size) {
  GameObject* go = GameObject::Create(name, parent);
  auto* rt = go->AddComponent<RectTransform>();
  rt->SetSizeDelta(size);
  rt->SetAnchoredPosition(position);
  return rt;
}

// With the anchors on opposite corners of the parent, a zero size and a zero offset mean an exact
// fit. A nonzero size here would be added to the parent's size instead of replacing it.
RectTransform* Stretch(const std::string& name, Transform* parent) {
  RectTransform* rt = MakeNode(name, parent, {0, 0}, {0, 0});
  rt->SetAnchors(Vector2::zero(), Vector2::one());
  return rt;
}

// Builds Canvas/Panel with Button, Locked and Input in one row, and a veil as the later, hence
// front-most, child of the canvas. The three widgets are centred at x 340, 640 and 940 and do not
// overlap, so a press on one centre cannot land on a neighbour.
class UiEventTest : public ::testing::Test {
 protected:
  // The runtime is a member, so it already exists when the first object is created here. Derived
  // fixtures must call this before they use any of the pointers below.
  void SetUp() override {
    // The pixel values in the tests assume this size; another resolution would move every centre
    // they expect.
    Screen::SetResolution(1280, 720);
    GameObject* canvasGo = GameObject::Create("Canvas");
    canvasGo->AddComponent<RectTransform>();
    canvas = canvasGo->AddComponent<Canvas>();
    canvasGo->AddComponent<GraphicRaycaster>();
    RectTransform* panel = Stretch("Panel", canvasGo->transform());
    panelRecorder = panel->gameObject()->AddComponent<EventRecorder>();
    panel->gameObject()->AddComponent<Image>();
    panelGroup = panel->gameObject()->AddComponent<CanvasGroup>();

    RectTransform* b = MakeNode("Button", panel->transform(), {-300, 0}, {160, 60});
    b->gameObject()->AddComponent<Image>();
    button = b->gameObject()->AddComponent<Button>();
    button->onClick.AddListener([this] { ++clicks; });

    RectTransform* l = MakeNode("Locked", panel->transform(), {0, 0}, {160, 60});
    l->gameObject()->AddComponent<Image>();
    locked = l->gameObject()->AddComponent<Button>();
    // Not interactable is different from disabled: the button stays in place as a click handler
    // and swallows the click, while a disabled one lets it climb to the panel.
    locked->SetInteractable(false);
    locked->onClick.AddListener([this] { ++lockedClicks; });

    RectTransform* f = MakeNode("Input", panel->transform(), {300, 0}, {300, 60});
    f->gameObject()->AddComponent<Image>();
    input = f->gameObject()->AddComponent<InputField>();
    RectTransform* label = Stretch("Text", f->transform());
    input->textComponent = label->gameObject()->AddComponent<Text>();
    // The label fills the whole field and lies over it. Taking it out of hit testing lets a press
    // land on the field's own image.
    label->gameObject()->GetComponent<Text>()->raycastTarget = false;
    // Receives the full text after each edit, not the character that was added.
    input->onValueChanged.AddListener([this](const std::string& s) { changes.push_back(s); });
    input->onEndEdit.AddListener([this](const std::string& s) { ended.push_back(s); });

    // A full-screen veil above everything that lets touches through.
    RectTransform* veil = Stretch("Veil", canvasGo->transform());
    veil->gameObject()->AddComponent<Image>();
    veilGroup = veil->gameObject()->AddComponent<CanvasGroup>();
    veilGroup->blocksRaycasts = false;
    // Lets a test prove both directions: an empty log while the veil lets touches through, and a
    // click once it blocks them.
    veilRecorder = veil->gameObject()->AddComponent<EventRecorder>();
  }

  // The listeners write these, also while the runtime tears the canvas down.
  int clicks = 0;
  int lockedClicks = 0;
  std::vector<std::string> changes;
  std::vector<std::string> ended;
  // Declared after the counters and vectors above, so it is destroyed before them and listeners
  // that fire during teardown still write to live members. Keep that order when adding members
  // that the listeners in SetUp use.
  Runtime runtime;
  // The fixture never deletes what these pointers refer to; they are set in SetUp and are only
  // good while the runtime lives.
  Canvas* canvas = nullptr;
  EventRecorder* panelRecorder = nullptr;
  EventRecorder* veilRecorder = nullptr;
  CanvasGroup* panelGroup = nullptr;
  CanvasGroup* veilGroup = nullptr;
  Button* button = nullptr;
  Button* locked = nullptr;
  InputField* input = nullptr;
};

TEST_F(UiEventTest, FindsNodesByPathAndLaysTheCanvasOverTheScreen) {
  EXPECT_EQ(UiDriver::Find("Canvas/Panel/Button"), button->gameObject());
  // A path whose last part does not exist gives null rather than the nearest parent.
  EXPECT_EQ(UiDriver::Find("Canvas/Panel/Nope"), nullptr);
  Vector2 c = UiDriver::ScreenCenter(button->gameObject());
  EXPECT_NEAR(c.x, 640 - 300, 1e-3f);
  EXPECT_NEAR(c.y, 360, 1e-3f);
}

TEST_F(UiEventTest, ClickThroughAVeilThatDoesNotBlockRaycastsReachesTheButton) {
  EXPECT_TRUE(UiDriver::Click("Canvas/Panel/Button"));
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(veilRecorder->log.empty());
  // The same veil blocking: it takes the click and the button gets nothing.
  veilGroup->blocksRaycasts = true;
  // The press is still delivered at the button's centre, but the veil gets it. The false result
  // means that another object was hit, not that no event was sent.
  EXPECT_FALSE(UiDriver::Click("Canvas/Panel/Button"));
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(Has(veilRecorder->log, "click"));
}

TEST_F(UiEventTest, NonInteractableButtonReceivesNothingAndKeepsTheClickFromItsParent) {
  // True although onClick stays silent: the result tells that the press reached the object, not
  // that the button acted on it.
  EXPECT_TRUE(UiDriver::Click("Canvas/Panel/Locked"));
  EXPECT_EQ(lockedClicks, 0);
  EXPECT_FALSE(Has(panelRecorder->log, "click"));
  EXPECT_EQ(locked->currentSelectionState(), Selectable::SelectionState::Disabled);
  // Made interactable it works; a canvas group above can take that away again.
  locked->SetInteractable(true);
  UiDriver::Click("Canvas/Panel/Locked");
  EXPECT_EQ(lockedClicks, 1);
  // The group's flag works on top of each button's own flag. Both buttons are interactable
  // themselves at this point, yet neither reacts until the group allows it.
  panelGroup->interactable = false;
  UiDriver::Click("Canvas/Panel/Locked");
  UiDriver::Click("Canvas/Panel/Button");
  EXPECT_EQ(lockedClicks, 1);
  EXPECT_EQ(clicks, 0);
}

// Only the component is switched off. The image is still there to be hit, so the click starts at
// the button's object, finds no active handler and climbs to the panel.
TEST_F(UiEventTest, DisabledButtonLetsTheClickGoToItsParent) {
  button->SetEnabled(false);
  UiDriver::Click("Canvas/Panel/Button");
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(Has(panelRecorder->log, "click"));
}

TEST_F(UiEventTest, HigherSortingOrderIsFrontMost) {
  GameObject* top = GameObject::Create("Top");
  top->AddComponent<RectTransform>();
  auto* c = top->AddComponent<Canvas>();
  top->AddComponent<GraphicRaycaster>();
  // Spans x 140 to 540 and y 160 to 560, which covers the whole button, so only the sorting order
  // decides who gets the click.
  RectTransform* cover = MakeNode("Cover", top->transform(), {-300, 0}, {400, 400});
  cover->gameObject()->AddComponent<Image>();
  auto* rec = cover->gameObject()->AddComponent<EventRecorder>();
  // The fixture's canvas keeps its default order, which lies between -1 and 5. Starting behind it
  // shows that being created later does not bring a canvas to the front.
  c->SetSortingOrder(-1);
  UiDriver::Click("Canvas/Panel/Button");
  EXPECT_EQ(clicks, 1);
  c->SetSortingOrder(5);
  UiDriver::Click("Canvas/Panel/Button");
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(Has(rec->log, "click"));
}

// Entering a child also enters its ancestors: the pointer is over the button, yet the panel's
// recorder gets one enter and, on leaving, one exit.
TEST_F(UiEventTest, PointerEnterAndExitFollowTheHover) {
  EventSystem& es = UiDriver::Events();
  es.PointerHover(UiDriver::ScreenCenter(button->gameObject()));
  EXPECT_EQ(panelRecorder->log, std::vector<std::string>({"enter"}));
  EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Highlighted);
  // Far outside the 1280 by 720 screen, so nothing is hit and the whole hovered chain is left.
  es.PointerHover({5000, 5000});
  EXPECT_EQ(panelRecorder->log, std::vector<std::string>({"enter", "exit"}));
  EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Normal);
}

TEST_F(UiEventTest, TypingGoesToTheFocusedFieldWithinItsLimit) {
  input->characterLimit = 4;
  EXPECT_TRUE(UiDriver::Type("Canvas/Panel/Input", "abcdef"));
  EXPECT_TRUE(input->isFocused());
  EXPECT_EQ(input->text(), "abcd");
  // Each accepted character raises its own change. With a limit of 4, the "e" and "f" are dropped
  // and raise none.
  EXPECT_EQ(changes, std::vector<std::string>({"a", "ab", "abc", "abcd"}));
  EXPECT_EQ(input->textComponent->text(), "abcd");
  // Goes straight to the focused field without a press, and the backspace character removes the
  // last letter instead of being inserted.
  UiDriver::Events().TypeText("\b");
  EXPECT_EQ(input->text(), "abc");
  // Submitting ends the edit with the current text and drops the focus, so typing again needs a
  // new focus.
  UiDriver::Events().Submit();
  EXPECT_FALSE(input->isFocused());
  EXPECT_EQ(ended, std::vector<std::string>({"abc"}));
  // Pressing elsewhere deselects: one more end-edit after a new edit.
  UiDriver::Type("Canvas/Panel/Input", "d");
  // Type has focused the field again and added "d" to the kept "abc", which just fits the limit of
  // 4. The press on the button now takes the focus away, and that reports the finished text.
  UiDriver::Click("Canvas/Panel/Button");
  EXPECT_EQ(ended, std::vector<std::string>({"abc", "abcd"}));
}

// Each flag is tested alone, with the other one set. The final "x" also shows that the two refused
// letters were dropped and not kept for later, which would give "xxx".
TEST_F(UiEventTest, FieldThatIsDisabledOrNotInteractableTakesNoText) {
  input->SetInteractable(false);
  UiDriver::Type("Canvas/Panel/Input", "x");
  EXPECT_EQ(input->text(), "");
  input->SetInteractable(true);
  input->SetEnabled(false);
  UiDriver::Type("Canvas/Panel/Input", "x");
  EXPECT_EQ(input->text(), "");
  input->SetEnabled(true);
  UiDriver::Type("Canvas/Panel/Input", "x");
  EXPECT_EQ(input->text(), "x");
}

TEST_F(UiEventTest, FocusOpensTheOnScreenKeyboardWhereSupported) {
  // The keyboard's state is static and outlives the fixture, so it is reset before and after. The
  // checks here are EXPECT, which do not leave the test on failure, so the last reset still runs.
  TouchScreenKeyboard::Reset();
  TouchScreenKeyboard::SetSupported(true);
  TouchScreenKeyboard::SetArea(Rect(0, 0, 1280, 300));
  UiDriver::Click("Canvas/Panel/Input");
  EXPECT_TRUE(TouchScreenKeyboard::visible());
  // The area set above shows up only while the keyboard is visible: 300 pixels high now, 0 again
  // once the focus has moved on.
  EXPECT_FLOAT_EQ(TouchScreenKeyboard::area().height, 300.0f);
  UiDriver::Click("Canvas/Panel/Button");
  EXPECT_FALSE(TouchScreenKeyboard::visible());
  EXPECT_FLOAT_EQ(TouchScreenKeyboard::area().height, 0.0f);
  TouchScreenKeyboard::Reset();
}

TEST_F(UiEventTest, TogglesInAGroupAreExclusive) {
  GameObject* groupGo = GameObject::Create("Group", canvas->transform());
  groupGo->AddComponent<RectTransform>();
  auto* group = groupGo->AddComponent<ToggleGroup>();
  std::vector<Toggle*> toggles;
  std::vector<std::string> log;
  for (int i = 0; i < 3; ++i) {
    // The toggles are centred at x 440, 640 and 840 and are 100 wide, so they leave gaps and each
    // click meets just one.
    RectTransform* rt = MakeNode("T" + std::to_string(i), groupGo->transform(), {-200.0f + 200.0f * i, 250}, {100, 50});
    rt->gameObject()->AddComponent<Image>();
    auto* t = rt->gameObject()->AddComponent<Toggle>();
    t->SetGroup(group);
    t->onValueChanged.AddListener([&log, i](bool on) { log.push_back(std::to_string(i) + (on ? "+" : "-")); });
    toggles.push_back(t);
  }
  // Turning the first toggle on raises a change too, so the log is cleared afterwards and holds
  // only what the click causes.
  toggles[0]->SetIsOn(true);
  log.clear();
  UiDriver::Click("Canvas/Group/T2");
  EXPECT_FALSE(toggles[0]->isOn());
  EXPECT_TRUE(toggles[2]->isOn());
  // The order is part of the check: the old toggle reports off before the new one reports on, so
  // listeners do not see two toggles on between the events.
  EXPECT_EQ(log, std::vector<std::string>({"0-", "2+"}));
  // Without allowSwitchOff the last one on stays on.
  UiDriver::Click("Canvas/Group/T2");
  EXPECT_TRUE(toggles[2]->isOn());
  group->allowSwitchOff = true;
  UiDriver::Click("Canvas/Group/T2");
  EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(UiEventTest, SliderAndDropdownValues) {
  RectTransform* rt = MakeNode("Slider", canvas->transform(), {0, -250}, {200, 20});
  rt->gameObject()->AddComponent<Image>();
  auto* slider = rt->gameObject()->AddComponent<Slider>();
  // The maximum must be raised before any value is set, because values are clamped to the range in
  // force.
  slider->SetMaxValue(10.0f);
  slider->SetWholeNumbers(true);
  std::vector<float> values;
  slider->onValueChanged.AddListener([&](float v) { values.push_back(v); });
  // Whole numbers round 3.4 to 3, and the 42 below is clamped to the maximum of 10.
  slider->SetValue(3.4f);
  EXPECT_FLOAT_EQ(slider->value(), 3.0f);
  slider->SetValue(42.0f);
  EXPECT_FLOAT_EQ(slider->value(), 10.0f);
  // A press three quarters along the bar.
  UiDriver::Events().PointerDown({640 + 50, 110});
  UiDriver::Events().PointerUp({640 + 50, 110});
  // The bar runs from x 540 to 740, so x 690 gives (690 - 540) / 200 = 0.75. That is 7.5 out of
  // 10, and rounding makes it 8.
  EXPECT_FLOAT_EQ(slider->value(), 8.0f);
  // One entry per change of value; the press adds a single 8 and the release adds nothing.
  EXPECT_EQ(values, std::vector<float>({3.0f, 10.0f, 8.0f}));

  RectTransform* drt = MakeNode("Dropdown", canvas->transform(), {400, -250}, {200, 40});
  drt->gameObject()->AddComponent<Image>();
  auto* dd = drt->gameObject()->AddComponent<Dropdown>();
  dd->AddOptions({"Low", "Medium", "High"});
  int chosen = -1;
  dd->onValueChanged.AddListener([&](int v) { chosen = v; });
  UiDriver::Click("Canvas/Dropdown");
  EXPECT_TRUE(dd->IsExpanded());
  // Choosing an option sets the value, notifies the listener and closes the list in one call.
  dd->SelectOption(2);
  EXPECT_FALSE(dd->IsExpanded());
  EXPECT_EQ(chosen, 2);
  // The three options have indexes 0 to 2, so 9 is out of range and the value stays at the last
  // valid index.
  dd->SetValue(9);
  EXPECT_EQ(dd->value(), 2);
}

// Adds a 400 by 300 scroll view holding content 1000 high, which leaves 1000 - 300 = 700 pixels to
// scroll. Position 1 is the top and position 0 the bottom.
class ScrollTest : public UiEventTest {
 protected:
  void SetUp() override {
    // Has to come first, since the lines below use the canvas and the veil group it creates.
    UiEventTest::SetUp();
    veilGroup->gameObject()->SetActive(false);
    RectTransform* view = MakeNode("Scroll", canvas->transform(), {0, 0}, {400, 300});
    view->gameObject()->AddComponent<Image>();
    view->gameObject()->AddComponent<RectMask2D>();
    scroll = view->gameObject()->AddComponent<ScrollRect>();
    recorder = view->gameObject()->AddComponent<EventRecorder>();
    scroll->horizontal = false;
    content = MakeNode("Content", view->transform(), {0, 0}, {0, 1000});
    // Anchored along the parent's top edge: the width follows the viewport, while the height stays
    // at the 1000 given above.
    content->SetAnchors({0, 1}, {1, 1});
    // With the pivot on the top edge too, the anchored y is the distance scrolled: 0 at the top,
    // 700 at the bottom.
    content->SetPivot({0.5f, 1.0f});
    content->SetAnchoredPosition({0, 0});
    scroll->content = content;
    // Its centre lies 50 below the content's top edge, so it covers 10 to 90 pixels down and is
    // fully visible when scrolled to the top.
    RectTransform* item = MakeNode("Item", content->transform(), {0, -50}, {200, 80});
    item->SetAnchors({0.5f, 1}, {0.5f, 1});
    item->gameObject()->AddComponent<Image>();
    itemButton = item->gameObject()->AddComponent<Button>();
    itemButton->onClick.AddListener([this] { ++itemClicks; });
    scroll->onValueChanged.AddListener([this](Vector2 p) { positions.push_back(p.y); });
  }
  ScrollRect* scroll = nullptr;
  RectTransform* content = nullptr;
  EventRecorder* recorder = nullptr;
  Button* itemButton = nullptr;
  int itemClicks = 0;
  std::vector<float> positions;
};

TEST_F(ScrollTest, DragMovesTheContentAndTakesTheClickFromTheItem) {
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);
  // Three moves of 20: the drag starts at the first (past the 10-pixel
  // threshold) and follows the pointer from there.
  EXPECT_TRUE(UiDriver::Drag("Canvas/Scroll/Content/Item", {0, 60}, 3));
  // The first 20 pixels only start the drag, so the content follows the remaining 60 - 20 = 40.
  EXPECT_NEAR(content->anchoredPosition().y, 40.0f, 1e-3f);
  // The item was pressed and released, but a press that has become a drag no longer counts as a
  // click.
  EXPECT_EQ(itemClicks, 0);
  ASSERT_GE(recorder->log.size(), 3u);
  EXPECT_EQ(recorder->log.front(), "enter");
  // The drag began on the item, which has no drag handler, so it went up to the scroll view, where
  // this recorder sits.
  EXPECT_EQ(std::count(recorder->log.begin(), recorder->log.end(), "begin"), 1);
  EXPECT_EQ(std::count(recorder->log.begin(), recorder->log.end(), "end"), 1);
  EXPECT_FALSE(scroll->isDragging());
  runtime.Step(0.016);
  EXPECT_FALSE(positions.empty());
  // 40 of the 700 scrollable pixels have passed, so the position is 1 - 0.057 = 0.943.
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f - 40.0f / 700.0f, 1e-3f);
  // A short press on the item (under the drag threshold) is a click.
  UiDriver::Click(itemButton->gameObject());
  EXPECT_EQ(itemClicks, 1);
}

TEST_F(ScrollTest, ItemsScrolledOutOfTheMaskedViewportCannotBeHit) {
  scroll->SetVerticalNormalizedPosition(0.0f);
  // Scrolled to the bottom, the content is 700 higher, so the item lies at least 610 pixels above
  // the viewport's top edge.
  EXPECT_NEAR(content->anchoredPosition().y, 700.0f, 1e-3f);
  EXPECT_FALSE(UiDriver::IsHittable(itemButton->gameObject()));
  scroll->SetVerticalNormalizedPosition(1.0f);
  EXPECT_TRUE(UiDriver::IsHittable(itemButton->gameObject()));
}

TEST_F(ScrollTest, VelocityDecaysAndElasticityPullsTheContentBack) {
  scroll->SetVelocity({0, 1000});
  runtime.Step(0.1);
  float y1 = content->anchoredPosition().y;
  EXPECT_GT(y1, 0.0f);
  EXPECT_LT(scroll->velocity().y, 1000.0f);
  // Four simulated seconds. The velocity has to reach zero itself, not just a small remainder.
  for (int i = 0; i < 200; ++i) runtime.Step(0.02);
  EXPECT_FLOAT_EQ(scroll->velocity().y, 0.0f);
  // Pulled past the top: elasticity brings it back to the edge.
  content->SetAnchoredPosition({0, -120});
  // At y = -120 the content hangs below the viewport's top edge. The pull back eases towards 0, so
  // after four seconds a remainder of up to one pixel is accepted.
  for (int i = 0; i < 200; ++i) runtime.Step(0.02);
  EXPECT_NEAR(content->anchoredPosition().y, 0.0f, 1.0f);
}

}  // namespace
}  // namespace cv

namespace cv {
namespace {

// Two boxes one behind the other in front of a camera at the origin.
class PhysicsRaycasterTest : public ::testing::Test {
 protected:
  // The boxes stand on the camera's forward axis, so both project to the screen centre (640, 360)
  // and the front one hides the back one.
  void SetUp() override {
    Screen::SetResolution(1280, 720);
    GameObject* cam = GameObject::Create("Camera");
    camera = cam->AddComponent<Camera>();
    cam->AddComponent<PhysicsRaycaster>();
    front = Box("Front", 5);
    back = Box("Back", 10);
  }
  // The recorder sits on the same object as the collider, so a ray that hits the box finds its
  // handler without climbing.
  EventRecorder* Box(const std::string& name, float z) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition({0, 0, z});
    go->AddComponent<BoxCollider>();
    return go->AddComponent<EventRecorder>();
  }
  // Presses and releases at one point, which makes a click. It takes a position because the boxes
  // are not nodes on a canvas.
  void Click(Vector2 at) {
    EventSystem& events = UiDriver::Events();
    events.PointerDown(at);
    events.PointerUp(at);
  }
  Runtime runtime;
  // Constructed after the runtime and destroyed before it.
  Physics physics;
  Camera* camera = nullptr;
  EventRecorder* front = nullptr;
  EventRecorder* back = nullptr;
};

TEST_F(PhysicsRaycasterTest, PointerClicksReachTheNearestEnabledCollider) {
  const Vector2 centre{640, 360};
  auto hits = UiDriver::Events().RaycastAll(centre);
  // The ray does not stop at the first box: both are listed, nearest first.
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].gameObject.Get(), front->gameObject());
  EXPECT_TRUE(hits[0].worldObject);
  // The front face of the unit box is at 5 - 0.5 = 4.5, and the distance is counted from the near
  // clip plane, not from the camera itself.
  EXPECT_NEAR(hits[0].distance, 4.5f - camera->nearClipPlane, 1e-3f);
  Click(centre);
  EXPECT_TRUE(Has(front->log, "click"));
  EXPECT_FALSE(Has(back->log, "click"));

  // A disabled collider lets the ray through to what lies behind it.
  front->log.clear();
  // The object and its recorder stay active; only the shape leaves the ray's path, so the back box
  // becomes the nearest hit.
  front->GetComponent<BoxCollider>()->SetEnabled(false);
  Click(centre);
  EXPECT_FALSE(Has(front->log, "click"));
  EXPECT_TRUE(Has(back->log, "click"));

  // Off the boxes, and with the raycaster off, nothing is hit.
  EXPECT_TRUE(UiDriver::Events().RaycastAll({10, 10}).empty());
  camera->GetComponent<PhysicsRaycaster>()->SetEnabled(false);
  EXPECT_TRUE(UiDriver::Events().RaycastAll(centre).empty());
}

TEST_F(PhysicsRaycasterTest, InterfaceHitsComeBeforeTheColliders) {
  GameObject* canvasGo = GameObject::Create("Canvas");
  canvasGo->AddComponent<RectTransform>();
  canvasGo->AddComponent<Canvas>();
  canvasGo->AddComponent<GraphicRaycaster>();
  RectTransform* panel = Stretch("Panel", canvasGo->transform());
  panel->gameObject()->AddComponent<Image>();
  auto hits = UiDriver::Events().RaycastAll({640, 360});
  // One hit for the panel and one for each box. The panel hides the boxes from clicks by coming
  // first, but does not remove them from the list.
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].gameObject.Get(), panel->gameObject());
  EXPECT_FALSE(hits[0].worldObject);
  EXPECT_TRUE(hits[1].worldObject);
}

}  // namespace
}  // namespace cv
