/*
 * Drives the scrolling list inside a canvas and checks which row each item shows, where it lies
 * and when it is released. Build makes the scene and an inactive item template, SetupList hands
 * the list callbacks that count or log, and each test then calls Prepare with its own rows.
 * ScrollTo moves the content and steps the engine, since the list hears of a move only through the
 * scroll event. Rows missing from heights are 150 high, so tests may append without adding data.
 */
#include "app/ui/lists/dynamic_scroll.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/render/screen.h"
#include "platform/scene/engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"

namespace cv {
namespace {

// Logs its bindings and releases, as a chat message item subscribing to its message would.
class TestItem : public DynamicScrollItem {
 public:
  std::vector<std::string>* log = nullptr;
  int bound = -1;
  RectTransform* GetRectTransform() override { return GetComponent<RectTransform>(); }
  // The row is logged before it is reset, so an entry such as "release 0" names the row the item
  // leaves.
  void Release() override {
    if (log) log->push_back("release " + std::to_string(bound));
    bound = -1;
  }
};

class DynamicScrollTest : public ::testing::Test {
 protected:
  void Build(float viewportHeight) {
    Screen::SetResolution(1280, 720);
    canvasGo = GameObject::Create("Canvas");
    canvasGo->AddComponent<RectTransform>();
    canvasGo->AddComponent<Canvas>();
    GameObject* listGo = GameObject::Create("List", canvasGo->transform());
    auto* view = listGo->AddComponent<RectTransform>();
    view->SetSizeDelta({400, viewportHeight});
    scroll = listGo->AddComponent<ScrollRect>();
    // The tests compare exact offsets, so the scroll view must not glide on or pull the content
    // back by itself.
    scroll->horizontal = false;
    scroll->inertia = false;
    scroll->movementType = ScrollRect::MovementType::Unrestricted;
    GameObject* contentGo = GameObject::Create("Content", listGo->transform());
    content = contentGo->AddComponent<RectTransform>();
    content->SetAnchors({0, 1}, {1, 1});
    // With the pivot and anchors at the top, the content's y is the distance scrolled, which is
    // how the list reads it.
    content->SetPivot({0.5f, 1.0f});
    content->SetSizeDelta({0, 0});
    content->SetAnchoredPosition({0, 0});
    scroll->content = content;
    list = listGo->AddComponent<DynamicScroll>();

    GameObject* templateGo = GameObject::Create("ItemTemplate");
    auto* rt = templateGo->AddComponent<RectTransform>();
    rt->SetAnchors({0.5f, 1}, {0.5f, 1});
    // The list takes an item's y for its top edge and so needs a top pivot here.
    rt->SetPivot({0.5f, 1});
    rt->SetSizeDelta({300, 80});
    itemTemplate = templateGo->AddComponent<TestItem>();
    itemTemplate->log = &log;
    templateGo->SetActive(false);
    // The scroll view takes its first state as the base of later changes.
    runtime.Step(0.02);
  }

  void SetupList() {
    list->Setup(
        itemTemplate, [this](DynamicScrollItem*) { ++built; },
        [this](DynamicScrollItem* item, int index) {
          static_cast<TestItem*>(item)->bound = index;
          log.push_back("bind " + std::to_string(index));
        },
        [this](int index) {
          ++sizeQueries;
          return index < static_cast<int>(heights.size()) ? heights[static_cast<std::size_t>(index)] : 150.0f;
        });
  }

  float Y(int key) const { return list->indexToItem().at(key)->GetComponent<RectTransform>()->anchoredPosition().y; }

  void ScrollTo(float y) {
    content->SetAnchoredPosition({0, y});
    runtime.Step(0.02);
  }

  Runtime runtime;
  GameObject* canvasGo = nullptr;
  ScrollRect* scroll = nullptr;
  RectTransform* content = nullptr;
  DynamicScroll* list = nullptr;
  TestItem* itemTemplate = nullptr;
  std::vector<float> heights;
  std::vector<std::string> log;
  int built = 0;
  int sizeQueries = 0;
};

TEST_F(DynamicScrollTest, ObjectCountFollowsTheViewportWithAMarginOfAtLeastTwo) {
  struct Case {
    float viewport;
    int display;
    int extra;
  };
  // A row takes at least 80 + 20: 600 gives 6 and half of it again, 9; 100 gives 1 and the minimum
  // of 2, 3; 1200 gives 12 and 6, 18.
  for (Case c : {Case{600, 9, 3}, Case{100, 3, 2}, Case{1200, 18, 6}}) {
    SCOPED_TRACE(c.viewport);
    Build(c.viewport);
    SetupList();
    list->Prepare(0, 20, 80, DynamicScroll::StartingPosition::Top);
    EXPECT_EQ(list->displayItemCount(), c.display);
    EXPECT_EQ(list->extraItems(), c.extra);
    EXPECT_EQ(static_cast<int>(list->indexToItem().size()), c.display);
    EXPECT_EQ(built, c.display);
    // An empty list: both indices -1, every object a spare.
    EXPECT_EQ(list->topItemIndex(), -1);
    EXPECT_EQ(list->bottomItemIndex(), -1);
    EXPECT_LT(list->indexToItem().rbegin()->first, 0);
    built = 0;
    DestroyImmediate(canvasGo);
    // The template is a root object of its own and does not go with the canvas.
    DestroyImmediate(itemTemplate->gameObject());
  }
}

TEST_F(DynamicScrollTest, TopStartLaysOutLiveItemsAndKeysTheSpares) {
  Build(600);
  heights = {80, 120, 60};
  SetupList();
  list->Prepare(3, 20, 80, DynamicScroll::StartingPosition::Top);
  EXPECT_EQ(content->rect().height, 4 * 20 + 260);
  EXPECT_EQ(list->topItemIndex(), 0);
  EXPECT_EQ(list->bottomItemIndex(), 2);
  EXPECT_EQ(list->activeItems(), 3);
  EXPECT_FLOAT_EQ(Y(0), -20);
  EXPECT_FLOAT_EQ(Y(1), -20 - 80 - 20);
  // The last row is placed from the content's end, 60 - 340 + 20 = -260, and must agree with the
  // sum counted from the top.
  EXPECT_FLOAT_EQ(Y(2), -20 - 80 - 20 - 120 - 20);
  std::vector<int> keys;
  for (auto& [key, item] : list->indexToItem()) keys.push_back(key);
  // Nine objects less three bound leave six spares, -1 down to -6.
  EXPECT_EQ(keys, (std::vector<int>{-6, -5, -4, -3, -2, -1, 0, 1, 2}));
  EXPECT_TRUE(list->indexToItem().at(0)->gameObject()->activeSelf());
  EXPECT_FALSE(list->indexToItem().at(-1)->gameObject()->activeSelf());
  EXPECT_EQ(list->indexToItem().at(1)->gameObject()->name(), "1");
}

TEST_F(DynamicScrollTest, AppendingFollowsTheBottomOnlyWhileTheUserIsNearIt) {
  Build(600);
  SetupList();
  list->Prepare(0, 20, 80, DynamicScroll::StartingPosition::Bottom);
  // While spares remain, each new item is shown at once and the list snaps down.
  for (int i = 0; i < 5; ++i) list->AddItem();
  EXPECT_EQ(list->activeItems(), 5);
  EXPECT_EQ(list->bottomItemIndex(), 4);
  runtime.Step(0.02);
  runtime.Step(0.02);
  // heights is empty, so each row is 150 high: 120 + 750 = 870, and the bottom lies at 870 - 600 =
  // 270.
  float height = 6 * 20 + 5 * 150.0f;
  EXPECT_NEAR(content->anchoredPosition().y, height - 600, 0.01f);
  // Four of these appends use the last spares; the other six rows get items when the snap moves
  // rows over from the top.
  for (int i = 0; i < 10; ++i) list->AddItem();
  for (int i = 0; i < 3; ++i) runtime.Step(0.02);
  EXPECT_EQ(static_cast<int>(list->indexToItem().size()), 9);

  // Far up: the content grows, the view stays.
  ScrollTo(0);
  list->AddItem();
  for (int i = 0; i < 3; ++i) runtime.Step(0.02);
  EXPECT_FLOAT_EQ(content->anchoredPosition().y, 0);

  // Within 340 of the end: snapped after two frames.
  float end = content->rect().height - 600;
  ScrollTo(end - 100);
  // The distance is checked after the content grew: 2910 - 2040 = 870 is under 600 + 340, so the
  // list follows.
  list->AddItem();
  runtime.Step(0.02);
  // The first of the two frames the snap waits for leaves the offset alone.
  EXPECT_FLOAT_EQ(content->anchoredPosition().y, end - 100);
  runtime.Step(0.02);
  EXPECT_NEAR(content->anchoredPosition().y, content->rect().height - 600, 0.01f);
  EXPECT_EQ(list->bottomItemIndex(), list->totalItemCount() - 1);
}

TEST_F(DynamicScrollTest, RebindingWaitsTwoSpacingsBeyondTheViewportAndReleasesFirst) {
  Build(600);
  heights.assign(20, 80);
  SetupList();
  list->Prepare(20, 20, 80, DynamicScroll::StartingPosition::Top);
  TestItem* first = static_cast<TestItem*>(list->indexToItem().at(0));
  log.clear();
  // Item 0 spans -20..-100: it moves once the offset reaches 80 + 20 + 2 * 20.
  ScrollTo(139);
  EXPECT_EQ(list->topItemIndex(), 0);
  EXPECT_TRUE(log.empty());
  ScrollTo(140);
  EXPECT_EQ(list->topItemIndex(), 1);
  EXPECT_EQ(list->bottomItemIndex(), 9);
  EXPECT_EQ(list->indexToItem().at(9), first);
  EXPECT_FLOAT_EQ(Y(9), -20 - 9 * 100.0f);
  EXPECT_EQ(log, (std::vector<std::string>{"release 0", "bind 9"}));
  // Back up: item 9 is far below the viewport's bottom and returns to index 0.
  log.clear();
  ScrollTo(100);
  // Row 9 returns because 920 - 40 = 880 is beyond 100 + 600; row 8 would pass too at 780, but the
  // loop ends once the top index is 0.
  EXPECT_EQ(list->topItemIndex(), 0);
  EXPECT_EQ(list->indexToItem().at(0), first);
  EXPECT_FLOAT_EQ(Y(0), -20);
  EXPECT_EQ(log, (std::vector<std::string>{"release 9", "bind 0"}));
}

TEST_F(DynamicScrollTest, RepeatedSetupKeepsOneScrollListenerAndClearReleasesEveryItem) {
  Build(600);
  heights.assign(20, 80);
  std::size_t before = scroll->onValueChanged.GetListenerCount();
  SetupList();
  SetupList();
  SetupList();
  EXPECT_EQ(scroll->onValueChanged.GetListenerCount(), before + 1);
  list->Prepare(20, 20, 80, DynamicScroll::StartingPosition::Top);
  log.clear();
  // A second listener would run with no change in offset, take the upward branch and move row 9
  // back, as 880 is beyond 140 + 600.
  ScrollTo(140);
  // One update: one item moved, one release and one binding.
  EXPECT_EQ(log, (std::vector<std::string>{"release 0", "bind 9"}));

  log.clear();
  list->Clear();
  EXPECT_EQ(list->indexToItem().size(), 0u);
  EXPECT_EQ(list->activeItems(), 0);
  EXPECT_EQ(content->transform()->childCount(), 0);
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& s) { return s.rfind("release", 0) == 0; }),
            9);
  // Prepared again after the clear: a full new set of objects.
  list->Prepare(2, 20, 80, DynamicScroll::StartingPosition::Top);
  EXPECT_EQ(list->indexToItem().size(), 9u);

  // Destroying the component must take its listener along, since the listener calls into the list.
  DestroyImmediate(list->gameObject()->GetComponent<DynamicScroll>());
  EXPECT_EQ(scroll->onValueChanged.GetListenerCount(), before);
}

TEST_F(DynamicScrollTest, LongListsKeepTheirObjectsAndAskOneHeightPerAppend) {
  Build(600);
  SetupList();
  list->Prepare(0, 20, 80, DynamicScroll::StartingPosition::Bottom);
  for (int i = 0; i < 9; ++i) list->AddItem();
  ScrollTo(0);
  sizeQueries = 0;
  // No frame is stepped during the appends, so nothing is rebound and each call asks for just the
  // new row's height.
  for (int i = 0; i < 10000; ++i) list->AddItem();
  EXPECT_EQ(sizeQueries, 10000);
  EXPECT_EQ(list->totalItemCount(), 10009);
  EXPECT_EQ(static_cast<int>(list->indexToItem().size()), 9);
  EXPECT_EQ(built, 9);
  // 200200 + 1501350 = 1701550 stays below 2^24, so adding whole heights as floats loses nothing.
  EXPECT_FLOAT_EQ(content->rect().height, 10010 * 20 + 10009 * 150.0f);
}

}  // namespace
}  // namespace cv

namespace cv {
namespace {

// The owner dropped its oldest entry: the rows after it move up with their
// items, whatever part of the list was bound, and a reader scrolled down the
// list keeps seeing the same rows.
TEST_F(DynamicScrollTest, RemovingTheFirstRowMovesTheOthersUpWithTheirItems) {
  struct Case {
    const char* name;
    int rows;
    float scrolledTo;
  };
  // The cases reach the three outcomes of a removal: the freed item becomes a spare, it shows the
  // next row, or row 0 had no item. At 700, rows 0 to 5 have moved, so the top index is 6.
  for (const Case c : {Case{"every row bound", 3, 0}, Case{"more rows, at the top", 20, 0},
                       Case{"more rows, scrolled down", 20, 700}}) {
    SCOPED_TRACE(c.name);
    Build(600);
    heights.assign(static_cast<std::size_t>(c.rows), 80.0f);
    SetupList();
    list->Prepare(c.rows, 20, 80, DynamicScroll::StartingPosition::Top);
    if (c.scrolledTo > 0) ScrollTo(c.scrolledTo);
    const int top = list->topItemIndex();
    // The row at top + 1 survives the removal in each case, and its key drops to top.
    DynamicScrollItem* second = list->indexToItem().at(top + 1);
    const float secondY = Y(top + 1);
    const std::size_t objects = list->indexToItem().size();

    // Erased first, because RemoveFirstItem may bind a row and then asks for heights by the new
    // indices.
    heights.erase(heights.begin());
    list->RemoveFirstItem(80.0f);
    EXPECT_EQ(list->totalItemCount(), c.rows - 1);
    EXPECT_FLOAT_EQ(content->rect().height, static_cast<float>(c.rows) * 20 + static_cast<float>(c.rows - 1) * 80);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, std::max(c.scrolledTo - 100.0f, 0.0f));
    // The same item shows the same row, one index lower and one row higher.
    EXPECT_EQ(list->indexToItem().at(top), second);
    EXPECT_FLOAT_EQ(Y(top), secondY + 100.0f);
    EXPECT_EQ(list->indexToItem().size(), objects) << "no item made or lost";
    int bound = 0;
    for (const auto& [key, item] : list->indexToItem()) {
      if (key < 0) continue;
      ++bound;
      EXPECT_LT(key, list->totalItemCount());
      EXPECT_FLOAT_EQ(Y(key), -20.0f - 100.0f * static_cast<float>(key)) << key;
      EXPECT_EQ(item->gameObject()->name(), std::to_string(key));
    }
    EXPECT_EQ(bound, list->bottomItemIndex() - list->topItemIndex() + 1);
    EXPECT_EQ(list->activeItems(), bound);

    // The list grows again as before.
    heights.push_back(80.0f);
    // With three rows this takes back the spare keyed 2 - 9 = -7 and starts a snap, which the
    // steps below let finish.
    list->AddItem();
    EXPECT_EQ(list->totalItemCount(), c.rows);
    for (int i = 0; i < 3; ++i) runtime.Step(0.02);
    DestroyImmediate(canvasGo);
    DestroyImmediate(itemTemplate->gameObject());
  }
}

}  // namespace
}  // namespace cv
