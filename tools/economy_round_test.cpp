// The round's drag of a scroll strip: a finger's strokes through the event
// system bring a cell far along the strip whole into its view, at any screen
// size (the canvas scales from 1280x720 as the view roots do), and press
// none of the cells it strokes over.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/render/screen.h"
#include "platform/scene/runtime.h"
#include "platform/scene/game_object.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "tools/economy_round.h"

namespace cv {
namespace {

RectTransform* StripNode(const std::string& name, Transform* parent, Vector2 position, Vector2 size) {
  GameObject* go = GameObject::Create(name, parent);
  auto* rect = go->AddComponent<RectTransform>();
  rect->SetSizeDelta(size);
  rect->SetAnchoredPosition(position);
  return rect;
}

struct ScreenSize {
  int width, height;
};
void PrintTo(const ScreenSize& size, std::ostream* out) { *out << size.width << "x" << size.height; }

class DragIntoViewTest : public ::testing::TestWithParam<ScreenSize> {
 protected:
  void SetUp() override {
    Screen::SetResolution(GetParam().width, GetParam().height);
    GameObject* root = GameObject::Create("Canvas");
    root->AddComponent<RectTransform>();
    root->AddComponent<Canvas>();
    auto* scaler = root->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1280.0f, 720.0f};
    scaler->screenMatchMode = CanvasScaler::ScreenMatchMode::Expand;
    scaler->Refresh();
    root->AddComponent<GraphicRaycaster>();
    // A strip 1000 wide, left of the centre; twelve cells of 200 side by side.
    RectTransform* view = StripNode("Strip", root->transform(), {-100.0f, 0.0f}, {1000.0f, 220.0f});
    view->gameObject()->AddComponent<Image>();
    view->gameObject()->AddComponent<RectMask2D>();
    strip = view->gameObject()->AddComponent<ScrollRect>();
    strip->vertical = false;
    content = StripNode("Content", view->transform(), {0.0f, 0.0f}, {2400.0f, 0.0f});
    content->SetAnchors({0.0f, 0.0f}, {0.0f, 1.0f});
    content->SetPivot({0.0f, 0.5f});
    strip->content = content;
    for (int i = 0; i < 12; ++i) {
      RectTransform* cell = StripNode("Cell" + std::to_string(i), content->transform(), {100.0f + 200.0f * i, 0.0f},
                                      {180.0f, 180.0f});
      cell->SetAnchors({0.0f, 0.5f}, {0.0f, 0.5f});
      cell->gameObject()->AddComponent<Image>();
      auto* button = cell->gameObject()->AddComponent<Button>();
      button->onClick.AddListener([this, i] { pressed.push_back(i); });
      cells.push_back(cell->gameObject());
    }
    UiDriver::Events();
    Canvas::ForceUpdateCanvases();
  }

  // Drags until the node is in view, a few frames between strokes; the strokes it took.
  int DragUntilInView(GameObject* node) {
    for (int strokes = 0; strokes < 20; ++strokes) {
      if (DragIntoView(node)) return strokes;
      for (int i = 0; i < 30; ++i) runtime.Step(1.0 / 60.0);
    }
    return -1;
  }

  // The node's rectangle lies whole inside the strip's, on the screen.
  bool WholeInView(GameObject* node) {
    Canvas::ForceUpdateCanvases();
    auto corners = node->GetComponent<RectTransform>()->GetWorldCorners();
    auto view = strip->viewRect()->GetWorldCorners();
    return corners[0].x >= view[0].x - 0.5f && corners[2].x <= view[2].x + 0.5f;
  }

  Runtime runtime;
  ScrollRect* strip = nullptr;
  RectTransform* content = nullptr;
  std::vector<GameObject*> cells;
  std::vector<int> pressed;
};

TEST_P(DragIntoViewTest, StrokesBringAFarCellWholeIntoViewWithoutPressingTheCellsOnTheWay) {
  GameObject* far = cells.back();
  ASSERT_FALSE(WholeInView(far));
  const int strokes = DragUntilInView(far);
  ASSERT_GT(strokes, 0) << "the far cell never came into view";
  EXPECT_TRUE(WholeInView(far));
  EXPECT_FALSE(strip->isDragging());
  EXPECT_TRUE(pressed.empty()) << "a stroke pressed cell " << pressed.front();
  // Where it came to rest, a press reaches it.
  EXPECT_TRUE(UiDriver::IsHittable(far));
  EXPECT_TRUE(UiDriver::Click(far));
  EXPECT_EQ(pressed, std::vector<int>{11});

  // And back to the first, the other way.
  pressed.clear();
  ASSERT_GT(DragUntilInView(cells.front()), 0);
  EXPECT_TRUE(WholeInView(cells.front()));
  EXPECT_TRUE(pressed.empty());
}

TEST_P(DragIntoViewTest, ACellInViewOrANodeOutsideAStripIsLeftWhereItIs) {
  const Vector2 before = content->anchoredPosition();
  EXPECT_TRUE(DragIntoView(cells[1]));
  EXPECT_TRUE(DragIntoView(strip->transform()->parent()->gameObject()));
  EXPECT_TRUE(DragIntoView(nullptr));
  EXPECT_EQ(content->anchoredPosition().x, before.x);
}

INSTANTIATE_TEST_SUITE_P(ScreenSizes, DragIntoViewTest,
                         ::testing::Values(ScreenSize{1280, 720}, ScreenSize{800, 480}, ScreenSize{2560, 1080}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace cv
