/*
 * Checks RecyclingList against a source whose cell lengths each test chooses, by looking at which
 * data indexes are bound, where their cells sit and where the scroll ends up. A test calls Build
 * for a viewport 300 long, hands the list a LengthsSource and calls ReloadData before it scrolls,
 * since the list takes the cell sizes from the source at that point. Shown then compares the
 * list's map of bound cells with what each cell was last told to show. With cells of 90 and a
 * spacing of 10, cell i starts at 10 + 100 * i, which gives the numbers in the vertical tests.
 */
#include "app/ui/lists/recycling_list.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/render/screen.h"
#include "platform/scene/engine.h"
#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"

namespace cv {
namespace {

class RecycledCell : public Component {
 public:
  // The index last bound through SetCellView; -1 until the first binding.
  int shown = -1;
};

// Cells of the given lengths; records each binding.
class LengthsSource : public IRecyclingListDataSource {
 public:
  explicit LengthsSource(std::vector<float> lengths) : lengths_(std::move(lengths)) {}
  int GetNumberOfCells() const override { return static_cast<int>(lengths_.size()); }
  // The index has to lie between 0 and the cell count less one; it is not checked here.
  float GetCellViewSize(int dataIndex) const override { return lengths_[static_cast<std::size_t>(dataIndex)]; }
  Component* CreateCellView(Transform* content) override {
    GameObject* cell = GameObject::Create("Cell", content);
    cell->AddComponent<RectTransform>()->SetSizeDelta({100.0f, 100.0f});
    return cell->AddComponent<RecycledCell>();
  }
  void SetCellView(Component* cell, int dataIndex) override {
    static_cast<RecycledCell*>(cell)->shown = dataIndex;
    binds.push_back(dataIndex);
  }
  // In call order and with repeats, so binding an index twice shows up as two entries.
  std::vector<int> binds;

 private:
  std::vector<float> lengths_;
};

class RecyclingListTest : public ::testing::Test {
 protected:
  // A viewport 300 long on the list's axis.
  void Build(RecyclingList::Direction direction) {
    Screen::SetResolution(1280, 720);
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    GameObject* listObject = GameObject::Create("List", canvas->transform());
    const bool vertical = direction == RecyclingList::Direction::Vertical;
    listObject->AddComponent<RectTransform>()->SetSizeDelta(vertical ? Vector2{400, 300} : Vector2{300, 400});
    auto* scroll = listObject->AddComponent<ScrollRect>();
    scroll->horizontal = !vertical;
    scroll->vertical = vertical;
    // Without inertia the content rests where a test puts it.
    scroll->inertia = false;
    scroll->content = GameObject::Create("Content", listObject->transform())->AddComponent<RectTransform>();
    list = listObject->AddComponent<RecyclingList>();
    list->scrollRect = scroll;
    list->direction = direction;
    list->spacing = 10.0f;
    runtime.Step(0.02);
  }
  // Ascending, because the list keeps its bound cells in a map ordered by index.
  std::vector<int> Shown() const {
    std::vector<int> out;
    for (const auto& [index, cell] : list->ActiveCells()) {
      EXPECT_EQ(static_cast<RecycledCell*>(cell.Get())->shown, index);
      out.push_back(index);
    }
    return out;
  }

  Runtime runtime;
  RecyclingList* list = nullptr;
};

TEST_F(RecyclingListTest, OnlyTheCellsInTheViewportAreBoundAndScrollingReusesThem) {
  Build(RecyclingList::Direction::Vertical);
  LengthsSource source(std::vector<float>(100, 90.0f));  // a cell and its spacing: 100
  list->SetDataSource(&source);
  list->ReloadData();
  EXPECT_FLOAT_EQ(list->ScrollSize(), 100 * 100.0f + 10.0f - 300.0f);
  EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2}));
  EXPECT_FLOAT_EQ(list->GetCellViewAtDataIndex(1)->GetComponent<RectTransform>()->anchoredPosition().y, -110.0f);

  // Each stop is more than a viewport away from the one before, so the whole set of shown cells
  // changes every time. At 2345 the viewport ends at 2645: cell 22 ended at 2300, cell 23 runs to
  // 2400 and cell 26 starts at 2610, which makes four.
  for (float at : {5000.0f, 120.0f, 9000.0f, 2345.0f}) list->SetScrollPosition(at);
  EXPECT_EQ(Shown(), (std::vector<int>{23, 24, 25, 26}));
  EXPECT_LE(list->CreatedCellCount(), 5) << "cells are reused, not made per index";
  // A drag moves the content behind the list's back: the next frame catches up.
  list->scrollRect->content->SetAnchoredPosition({0.0f, 4010.0f});
  runtime.Step(0.02);
  // The viewport spans 4010 to 4310, so cell 43, which starts exactly at its end, stays unbound.
  EXPECT_EQ(Shown(), (std::vector<int>{40, 41, 42}));
  EXPECT_FLOAT_EQ(list->GetCellViewAtDataIndex(41)->GetComponent<RectTransform>()->anchoredPosition().y, -4110.0f);
}

TEST_F(RecyclingListTest, AReloadRebindsTheShownCellsFromTheNewSource) {
  Build(RecyclingList::Direction::Vertical);
  LengthsSource first(std::vector<float>(10, 90.0f));
  list->SetDataSource(&first);
  list->ReloadData();
  // Beyond the 110 that the second source can scroll (410 of content less 300), so this position
  // could not be kept.
  list->SetScrollPosition(500.0f);
  LengthsSource second(std::vector<float>(4, 90.0f));
  list->SetDataSource(&second);
  list->ReloadData();
  EXPECT_FLOAT_EQ(list->ScrollPosition(), 0.0f) << "reloaded at the top";
  EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2}));
  // One binding for each shown cell: the reload binds none of them twice.
  EXPECT_EQ(second.binds, (std::vector<int>{0, 1, 2}));
}

TEST_F(RecyclingListTest, AJumpPlacesTheCellAtTheViewportOffsetClampedToTheSpan) {
  struct Case {
    int index;
    float scrollerOffset;
    bool useSpacing;
    float position;
  };
  const Case cases[] = {
      {12, 0.5f, true, 1200.0f - 150.0f},  // the cell's spacing at the viewport's middle
      {12, 0.0f, true, 1200.0f},
      {12, 0.0f, false, 1210.0f},
      {0, 0.5f, true, 0.0f},   // clamped at the start
      {99, 0.0f, true, 9710.0f},  // and at the end
  };
  Build(RecyclingList::Direction::Vertical);
  LengthsSource source(std::vector<float>(100, 90.0f));
  list->SetDataSource(&source);
  list->ReloadData();
  // Cell 12 starts at 1210 and its spacing at 1200. Cell 0 would need -150 and cell 99 would need
  // 9900, so they end at 0 and at the scroll size, 9710.
  for (const Case& c : cases) {
    list->JumpToDataIndex(c.index, c.scrollerOffset, 0.0f, c.useSpacing);
    EXPECT_FLOAT_EQ(list->ScrollPosition(), c.position) << c.index << "/" << c.scrollerOffset;
    EXPECT_NE(list->GetCellViewAtDataIndex(c.index), nullptr) << c.index;
  }
}

TEST_F(RecyclingListTest, ATweenedJumpAlongAHorizontalListEasesThereInItsTime) {
  Build(RecyclingList::Direction::Horizontal);
  LengthsSource source({288, 288, 580, 580, 580, 580});
  list->SetDataSource(&source);
  list->ReloadData();
  // Cell 0 ends at 298 and cell 1 starts at 308, past the viewport's 300.
  ASSERT_EQ(Shown(), (std::vector<int>{0}));
  EXPECT_FLOAT_EQ(list->GetCellViewAtDataIndex(0)->GetComponent<RectTransform>()->anchoredPosition().x, 10.0f);
  bool done = false;
  list->JumpToDataIndex(3, 0.0f, 0.0f, true, 0.5f, Ease::InOutSine, [&] { done = true; });
  const float target = 10 + 298 + 298 + 590 - 10;  // the start of cell 3's spacing
  // InOutSine is symmetrical, so half of the 0.5 s covers half the distance: 593 of 1186.
  runtime.Step(0.25);
  EXPECT_NEAR(list->ScrollPosition(), target * 0.5f, 1.0f) << "half way at half time";
  EXPECT_FLOAT_EQ(list->scrollRect->content->anchoredPosition().x, -list->ScrollPosition());
  EXPECT_FALSE(done);
  runtime.Step(0.26);
  EXPECT_TRUE(done);
  EXPECT_FLOAT_EQ(list->ScrollPosition(), target);
  EXPECT_NE(list->GetCellViewAtDataIndex(3), nullptr);
  // The callback refers to a local of this test, so no tween may outlive it.
  DOTween::KillAll();
}

}  // namespace
}  // namespace cv
