/*
 * Drives the three scroll components on a strip 400 wide, stepping frames of known length so that
 * positions can be worked out by hand. StripTest builds the canvas, scroll view and content, and a
 * fixture derived from it adds the component under test. Input arrives either by calling the
 * handlers directly or through UiDriver, which goes by object path and so depends on the names
 * given here. Expected values are normalized positions for SnapScroll and Carousel, and the
 * content's anchored x for the selection.
 */
#include "app/ui/lists/snap_scroll.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/ui/templates/view_template.h"
#include "platform/core/console.h"
#include "platform/render/screen.h"
#include "platform/scene/engine.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"

namespace cv {
namespace {

RectTransform* Node(const std::string& name, Transform* parent, Vector2 position, Vector2 size) {
  return ViewTemplate::Node(name, parent, position, size);
}

class StripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::SetResolution(1280, 720);
    GameObject* canvasGo = GameObject::Create("Canvas");
    canvasGo->AddComponent<RectTransform>();
    canvasGo->AddComponent<Canvas>();
    canvasGo->AddComponent<GraphicRaycaster>();
    view = Node("Strip", canvasGo->transform(), {0, 0}, {400, 100});
    view->gameObject()->AddComponent<Image>();
    scroll = view->gameObject()->AddComponent<ScrollRect>();
    scroll->vertical = false;
    // Off, so that between steps only the component under test moves the content.
    scroll->inertia = false;
    // Bringing item 0 to the origin puts the content's left edge at -100 while the strip's is at
    // -200; a bounded movement type would pull that gap shut.
    scroll->movementType = ScrollRect::MovementType::Unrestricted;
    content = Node("Content", view->transform(), {0, 0}, {1400, 100});
    // Anchored on the strip's centre: the anchored position is the content's
    // left edge measured from the scroll view's origin.
    content->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    content->SetPivot({0, 0.5f});
    scroll->content = content;
  }

  Runtime runtime;
  RectTransform* view = nullptr;
  RectTransform* content = nullptr;
  ScrollRect* scroll = nullptr;
};

// SnapScroll

class SnapScrollTest : public StripTest {
 protected:
  void SetUp() override {
    StripTest::SetUp();
    snap = view->gameObject()->AddComponent<SnapScroll>();
    snap->scrollRect = scroll;
    snap->itemCount = 5;
    // Also leaves a delta time of 0.02, which the snap reads when Release runs its first frame
    // outside a step.
    runtime.Step(0.02);
  }
  // Calls the handler directly, with no drag before it, so the snap starts from exactly the
  // position a test has set.
  void Release() {
    PointerEventData e;
    snap->OnEndDrag(e);
  }
  SnapScroll* snap = nullptr;
};

TEST_F(SnapScrollTest, ReleaseEasesToTheNearestStopAtTheSnapSpeed) {
  scroll->SetHorizontalNormalizedPosition(0.6f);
  Release();  // runs its first frame at once: 0.02 of 0.1 s
  EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 0.58f, 1e-4f);
  // Each frame is a fifth of the 0.1 s and covers 0.02 of the range: 0.56, 0.54, 0.52.
  for (int i = 0; i < 3; ++i) runtime.Step(0.02);
  EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 0.52f, 1e-4f);
  EXPECT_TRUE(snap->IsSnapping());
  runtime.Step(0.02);
  EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 0.5f, 1e-5f);
  // The routine waits for one more end of frame after its last write, so it is still running when
  // the stop is reached.
  runtime.Step(0.02);
  runtime.Step(0.02);
  EXPECT_FALSE(snap->IsSnapping());
}

TEST_F(SnapScrollTest, StopsAndSingleStops) {
  struct Case {
    int stops;
    float start;
    float end;
  };
  // On a stop: there in the first frame. One stop snaps to the start.
  for (Case c : {Case{5, 0.75f, 0.75f}, Case{1, 0.0f, 0.0f}, Case{1, 0.0004f, 0.0f}, Case{2, 0.5f, 0.0f}}) {
    SCOPED_TRACE(c.stops);
    snap->itemCount = c.stops;
    scroll->SetHorizontalNormalizedPosition(c.start);
    // Fast enough that the longest case, 0.5 of the range, takes 0.0005 s and ends within the
    // first frame.
    snap->speed = 1000.0f;
    Release();
    runtime.Step(0.02);
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), c.end, 1e-5f);
  }
}

TEST_F(SnapScrollTest, ADragStopsTheRunningSnapAndZeroStopsIsAnError) {
  scroll->SetHorizontalNormalizedPosition(0.6f);
  Release();
  ASSERT_TRUE(snap->IsSnapping());
  PointerEventData e;
  snap->OnBeginDrag(e);
  EXPECT_FALSE(snap->IsSnapping());
  // The one frame that ran at release has already moved it from 0.6 to 0.58; from here it has to
  // hold.
  float held = scroll->horizontalNormalizedPosition();
  runtime.Step(0.02);
  EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), held);

  // Through the event system: a drag and a release snaps to a stop.
  EXPECT_TRUE(UiDriver::Drag("Canvas/Strip", {-230, 0}, 5));
  // 0.6 s is ample: a stop is at most 0.125 away, which takes 0.125 s at speed 1.
  for (int i = 0; i < 30; ++i) runtime.Step(0.02);
  // Five stops lie at quarters, so four times the position has to be a whole number.
  float p = scroll->horizontalNormalizedPosition() * 4.0f;
  EXPECT_NEAR(p, std::nearbyint(p), 1e-4f);

  ScopedConsoleCapture capture;
  snap->itemCount = 0;
  scroll->SetHorizontalNormalizedPosition(0.6f);
  Release();
  runtime.Step(0.02);
  // The error comes before the first write, so the position is untouched.
  EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), 0.6f);
  EXPECT_TRUE(capture.Contains("Item count can not be zero"));
  // The item count is still 0 here; the scroll view is checked first, so its message is the one
  // expected.
  snap->scrollRect = nullptr;
  Release();
  EXPECT_TRUE(capture.Contains("Scroll Rect can not be null"));
}

// ScrollViewSelection: five 200-wide items; the selector marks the strip's centre.

class SelectionTest : public StripTest {
 protected:
  void SetUp() override {
    StripTest::SetUp();
    content->SetSizeDelta({1000, 100});
    selection = view->gameObject()->AddComponent<ScrollViewSelection>();
    selection->content = content;
    selection->scrollRect = scroll;
    selection->momentum = true;
    selection->selector = Node("Selector", view->transform(), {0, 0}, {2, 100});
    for (int i = 0; i < 5; ++i) {
      // Item centres lie at 100, 300, 500, 700 and 900 from the content's left edge, so item i is
      // at the origin when the content's x is -100 - 200 * i.
      RectTransform* item = Node("Item" + std::to_string(i), content->transform(), {100.0f + 200.0f * i, 0}, {200, 100});
      item->SetAnchors({0, 0.5f}, {0, 0.5f});
      item->gameObject()->AddComponent<Image>();
      auto* button = item->gameObject()->AddComponent<Button>();
      button->onClick.AddListener([this, i] { selection->SelectedOnClick(i); });
      items.push_back(item);
    }
    selection->SetUp(items, 0);
    // Lets the report caused by SetUp pass before the listener is added, so that the list holds
    // only what a test causes.
    for (int i = 0; i < 3; ++i) runtime.Step(0.02);
    selection->ItemSelected.Add([this](int i) { reported.push_back(i); });
  }
  ScrollViewSelection* selection = nullptr;
  std::vector<RectTransform*> items;
  std::vector<int> reported;
};

TEST_F(SelectionTest, SetUpSnapsTheCurrentItemOntoTheOrigin) {
  EXPECT_FLOAT_EQ(content->anchoredPosition().x, -100);
  EXPECT_NEAR(items[0]->position().x, view->position().x, 1e-3f);
  selection->SetUp(items, 3);
  EXPECT_EQ(selection->currentItem(), 3);
  EXPECT_FLOAT_EQ(content->anchoredPosition().x, -700);
  // The previous selection is checked against the new list: while the new
  // list still holds it the item asked for is taken, otherwise 0.
  struct Case {
    int before;
    std::size_t count;
    int item;
    int selected;
  };
  for (const Case& c : {Case{3, 3, 2, 0}, Case{4, 5, 1, 1}, Case{0, 3, 2, 2}, Case{1, 5, 4, 4}, Case{4, 2, 1, 0},
                        Case{2, 3, 1, 1}}) {
    SCOPED_TRACE(::testing::Message() << "from " << c.before << ", item " << c.item << " of " << c.count);
    // The full list can hold whichever item was selected before, so this call takes the requested
    // one and fixes the starting point.
    selection->SetUp(items, c.before);
    selection->SetUp(std::vector<RectTransform*>(items.begin(), items.begin() + static_cast<long>(c.count)), c.item);
    EXPECT_EQ(selection->currentItem(), c.selected);
    EXPECT_FLOAT_EQ(content->anchoredPosition().x, -100.0f - 200.0f * static_cast<float>(c.selected));
  }
}

TEST_F(SelectionTest, AClickGlidesAtClickSpeedJumpsWithinFiftyAndReportsAFrameLater) {
  // Item 0 is already current, so the click must start nothing.
  EXPECT_TRUE(UiDriver::Click("Canvas/Strip/Content/Item0"));
  EXPECT_EQ(selection->currentItem(), 0);
  runtime.Step(0.025);
  EXPECT_FLOAT_EQ(content->anchoredPosition().x, -100);

  EXPECT_TRUE(UiDriver::Click("Canvas/Strip/Content/Item2"));
  EXPECT_EQ(selection->currentItem(), 2);
  runtime.Step(0.025);
  EXPECT_NEAR(content->anchoredPosition().x, -137.5f, 1e-3f);  // 1500 * 0.025
  // Ten frames of 37.5 make 375, from -100 to -475. The frame before stood at -437.5, still 62.5
  // away and outside the threshold of 50.
  for (int i = 0; i < 9; ++i) runtime.Step(0.025);
  EXPECT_NEAR(content->anchoredPosition().x, -475.0f, 1e-3f);  // 25 short of the target
  EXPECT_TRUE(reported.empty());
  // 25 is within the threshold, so this frame jumps to the target; the report waits for the next
  // one.
  runtime.Step(0.025);
  EXPECT_FLOAT_EQ(content->anchoredPosition().x, -500);
  EXPECT_TRUE(reported.empty());
  runtime.Step(0.025);
  EXPECT_EQ(reported, std::vector<int>{2});
  // Arrival turns inertia off, which DragStarted turns on.
  EXPECT_FALSE(scroll->inertia);
}

// In each case the content is dragged left from -100, and item 1 is nearest at release: 30 right
// of the selector at -270, 30 left of it at -330. Only the quick fling with momentum that has
// carried it past the selector goes on to item 2.
TEST_F(SelectionTest, ReleaseChoosesTheNearestItemWithAMomentumStepForQuickFlings) {
  struct Case {
    const char* name;
    float endX;       // content x at release; item 1 then sits at endX + 300
    float restSeconds;
    bool momentum;
    int selected;
  };
  for (Case c : {Case{"quick fling, nearest still right of the selector", -270, 0, true, 1},
                 Case{"quick fling, nearest left of the selector", -330, 0, true, 2},
                 Case{"quick fling without momentum", -330, 0, false, 1},
                 Case{"slow release", -330, 0.3f, true, 1}}) {
    SCOPED_TRACE(c.name);
    selection->SetUp(items, 0);
    runtime.Step(0.02);
    selection->momentum = c.momentum;
    selection->DragStarted();
    EXPECT_TRUE(scroll->inertia);
    // Stores the starting position, left over from an earlier drag otherwise, so that the second
    // call measures just this move.
    selection->Dragging();
    content->SetAnchoredPosition({c.endX, 0});
    selection->Dragging();
    // 0.3 s without a move exceeds the 0.2 s limit, so the release no longer counts as a fling.
    if (c.restSeconds > 0) runtime.Step(c.restSeconds);
    selection->DragReleased();
    EXPECT_EQ(selection->currentItem(), c.selected);
    // 0.8 s at the drag speed of 800 covers 640, more than the 170 that the longest glide needs.
    for (int i = 0; i < 40; ++i) runtime.Step(0.02);
    EXPECT_FLOAT_EQ(content->anchoredPosition().x, -100.0f - 200.0f * c.selected);
  }
}

TEST_F(SelectionTest, DraggingIsClampedToTheStripButAnEmptyStripIsNot) {
  selection->DragStarted();
  content->SetAnchoredPosition({200, 0});
  runtime.Step(0.02);
  // Half of the first item's width, 200, bounds the right side; the left bound is 100 - 1000 =
  // -900.
  EXPECT_FLOAT_EQ(content->anchoredPosition().x, -100);
  content->SetAnchoredPosition({-2000, 0});
  runtime.Step(0.02);
  EXPECT_FLOAT_EQ(content->anchoredPosition().x, -900);

  // The drag is still on, so the next frame takes the clamping branch with no first item to
  // measure.
  selection->SetUp({}, 0);
  content->SetAnchoredPosition({200, 0});
  runtime.Step(0.02);
  EXPECT_FLOAT_EQ(content->anchoredPosition().x, 200);
  // With no items there is nothing to choose, but the drag still has to end.
  selection->DragReleased();
  EXPECT_FALSE(selection->dragging());
}

// Carousel: four pages, advanced by its button through the event system.

class CarouselTest : public StripTest {
 protected:
  void SetUp() override {
    StripTest::SetUp();
    RectTransform* buttonRect = Node("Next", view->transform(), {150, 0}, {60, 60});
    buttonRect->gameObject()->AddComponent<Image>();
    auto* button = buttonRect->gameObject()->AddComponent<Button>();
    GameObject* pageTemplateGo = GameObject::Create("PageTemplate");
    pageTemplateGo->AddComponent<RectTransform>()->SetSizeDelta({400, 100});
    pageTemplate = pageTemplateGo->AddComponent<Image>();
    // Serves only as the source for the pages' copies.
    pageTemplateGo->SetActive(false);

    GameObject* host = GameObject::Create("CarouselHost", view->transform());
    // Held inactive until the references are assigned, because the carousel starts listening to
    // its button in Awake.
    host->SetActive(false);
    carousel = host->AddComponent<Carousel>();
    carousel->content = content;
    carousel->advanceButton = button;
    carousel->scrollRect = scroll;
    // The strip, not the host, sets the page width: 400.
    carousel->rectTransform = view;
    host->SetActive(true);
  }
  void AddPages(int n) {
    for (int i = 0; i < n; ++i) carousel->AddCard<Image>(pageTemplate);
    // The frame in which Update widens the content for all the new pages together.
    runtime.Step(0.02);
  }
  Carousel* carousel = nullptr;
  Image* pageTemplate = nullptr;
};

TEST_F(CarouselTest, PagesAreOneCarouselWideAndAdvanceWraps) {
  AddPages(4);
  EXPECT_FALSE(carousel->NeedsUpdate());
  EXPECT_FLOAT_EQ(content->rect().width, 1600);
  struct Case {
    float from;
    float to;
  };
  // The first case wraps from the last page, where the position is 1, to the first; the others go
  // one page on, a third of the range.
  for (Case c : {Case{1.0f, 0.0f}, Case{1.0f / 3.0f, 2.0f / 3.0f}, Case{0.0f, 1.0f / 3.0f}}) {
    scroll->SetHorizontalNormalizedPosition(c.from);
    EXPECT_TRUE(UiDriver::Click("Canvas/Strip/Next"));
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), c.to, 1e-4f);
  }
}

TEST_F(CarouselTest, OnePageStaysAndNoPagesDoNothing) {
  Vector2 empty = content->anchoredPosition();
  // No page has been added yet, so this must return before it divides by the page count less one.
  carousel->Advance();
  EXPECT_EQ(content->anchoredPosition(), empty);
  AddPages(1);
  Vector2 page = content->anchoredPosition();
  EXPECT_TRUE(UiDriver::Click("Canvas/Strip/Next"));
  EXPECT_EQ(content->anchoredPosition(), page);
  carousel->Clear();
  // Clearing only marks the content stale; the next frame resizes it, by when the children are
  // gone.
  EXPECT_TRUE(carousel->NeedsUpdate());
  runtime.Step(0.02);
  EXPECT_EQ(content->transform()->childCount(), 0);
}

}  // namespace
}  // namespace cv
