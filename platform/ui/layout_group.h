/*
 * Groups measure their children into minimum, preferred and flexible totals per axis, then place
 * and size those children from the totals. The same totals are exposed through ILayoutElement, so
 * a group nested in another is measured like any other element. The row and the column share one
 * measuring and one placing routine and differ in the flags they pass. The vertical calls use the
 * child list gathered by the horizontal pass, so they must come after it. ContentSizeFitter works
 * on its own rectangle instead of its children's, and LayoutRebuilder is the entry point that runs
 * a whole tree.
 */
#pragma once
// Layout groups and the immediate rebuild. The arithmetic follows the
// engine's: sizes are gathered bottom-up (children first), then set top-down
// (self-fitting controllers before groups), horizontal before vertical.
#include <vector>

#include "platform/math/vector2.h"
#include "platform/scene/component.h"
#include "platform/ui/layout_element.h"

namespace cv {

class RectTransform;

// Whole-unit padding. Brace initialisation follows the field order left, right, top, bottom, so
// {4, 4, 6, 6} gives horizontal() 8 and vertical() 12.
struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
  int horizontal() const { return left + right; }
  int vertical() const { return top + bottom; }
};

class LayoutGroup : public Component, public ILayoutElement, public ILayoutController {
 public:
  RectOffset padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;

  void CalculateLayoutInputHorizontal() override;
  float minWidth() const override { return totalMin_[0]; }
  float preferredWidth() const override { return totalPreferred_[0]; }
  float flexibleWidth() const override { return totalFlexible_[0]; }
  float minHeight() const override { return totalMin_[1]; }
  float preferredHeight() const override { return totalPreferred_[1]; }
  float flexibleHeight() const override { return totalFlexible_[1]; }

  // Active children that take part in the layout (set by the horizontal pass).
  const std::vector<RectTransform*>& rectChildren() const { return rectChildren_; }

 protected:
  RectTransform* rectTransform() const;
  void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis);
  float GetTotalMinSize(int axis) const { return totalMin_[axis]; }
  float GetTotalPreferredSize(int axis) const { return totalPreferred_[axis]; }
  float GetTotalFlexibleSize(int axis) const { return totalFlexible_[axis]; }
  float GetAlignmentOnAxis(int axis) const;
  float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
  void SetChildAlongAxis(RectTransform* child, int axis, float pos) const;
  void SetChildAlongAxis(RectTransform* child, int axis, float pos, float size) const;

  std::vector<RectTransform*> rectChildren_;

 private:
  // Index 0 holds the width and index 1 the height. The getters return what was last stored and
  // measure nothing, so a changed child shows here after the next pass.
  Vector2 totalMin_;
  Vector2 totalPreferred_;
  Vector2 totalFlexible_;
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0.0f;
  bool childForceExpandWidth = true;
  bool childForceExpandHeight = true;
  bool childControlWidth = true;
  bool childControlHeight = true;
  bool reverseArrangement = false;

 protected:
  // isVertical is the direction the children stack in, not the axis being worked on. When it
  // disagrees with axis, as in (1, false) for the height of a row, the call handles the cross
  // axis, where children lie side by side.
  void CalcAlongAxis(int axis, bool isVertical);
  void SetChildrenAlongAxis(int axis, bool isVertical);

 private:
  void GetChildSizes(RectTransform* child, int axis, bool controlSize, bool forceExpand, float& min, float& preferred,
                     float& flexible) const;
};

class HorizontalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
 public:
  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override { CalcAlongAxis(1, false); }
  void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, false); }
  void SetLayoutVertical() override { SetChildrenAlongAxis(1, false); }
};

class VerticalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
 public:
  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override { CalcAlongAxis(1, true); }
  void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, true); }
  void SetLayoutVertical() override { SetChildrenAlongAxis(1, true); }
};

class GridLayoutGroup final : public LayoutGroup {
 public:
  enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
  enum class Axis { Horizontal, Vertical };
  enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

  Corner startCorner = Corner::UpperLeft;
  Axis startAxis = Axis::Horizontal;
  // Replaces the children's own sizes: a 1 x 1 child in a grid of 100 x 50 cells ends up 100 x 50.
  Vector2 cellSize{100.0f, 100.0f};
  Vector2 spacing{0.0f, 0.0f};
  Constraint constraint = Constraint::Flexible;
  // With FixedColumnCount and 3, seven cells make three rows. At cell height 50, spacing 5 and top
  // padding 7 the preferred height is 7 + 3 * 55 - 5 = 167.
  int constraintCount = 2;

  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override { SetCellsAlongAxis(0); }
  void SetLayoutVertical() override { SetCellsAlongAxis(1); }

 private:
  void SetCellsAlongAxis(int axis);
};

// Sizes its own rectangle to its content's layout sizes.
class ContentSizeFitter final : public Component, public ILayoutSelfController {
 public:
  enum class FitMode { Unconstrained, MinSize, PreferredSize };
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;
  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;

 private:
  void Fit(int axis);
};

class LayoutRebuilder {
 public:
  // Lays out `root` and everything below it now.
  static void ForceRebuildLayoutImmediate(RectTransform* root);
  // The engine queues these for the end of the frame; headless they run at once.
  static void MarkLayoutForRebuild(RectTransform* rect) { ForceRebuildLayoutImmediate(rect); }
};

}  // namespace cv
