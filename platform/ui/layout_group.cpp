/*
 * Computes layout sizes from what nodes ask for and places the children of layout groups. A
 * rebuild gathers inputs from the children upwards, then sets sizes from the parent downwards,
 * first for widths and then for heights. Groups collect their children in the horizontal
 * calculation and keep them, with the totals per axis, for the later passes, so that calculation
 * has to run first. LayoutUtility merges the answers of a node's elements, and the groups place
 * children through SetChildAlongAxis.
 */
#include "platform/ui/layout_group.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

#include "platform/math/mathf.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/rect_transform.h"

namespace cv {
namespace {

// T may be an interface that knows nothing of being enabled, so each result is cast across to
// Component to ask. One that is not a Component is left out.
template <typename T>
std::vector<T*> Enabled(GameObject* go) {
  std::vector<T*> out;
  for (T* c : go->GetComponents<T>()) {
    auto* comp = dynamic_cast<Component*>(c);
    if (comp && comp->isActiveAndEnabled()) out.push_back(c);
  }
  return out;
}

float LayoutProperty(const RectTransform& rect, const std::function<float(const ILayoutElement&)>& property,
                     float defaultValue) {
  float result = defaultValue;
  int maxPriority = INT_MIN;
  for (ILayoutElement* e : Enabled<ILayoutElement>(rect.gameObject())) {
    int priority = e->layoutPriority();
    if (priority < maxPriority) continue;
    float prop = property(*e);
    // Skipped before maxPriority is raised, so an element with no opinion does not hide those
    // below it: priority 1 answering -1 and priority 0 answering 80 give 80. If no element has an
    // opinion, the default stands.
    if (prop < 0.0f) continue;
    if (priority > maxPriority) {
      result = prop;
      maxPriority = priority;
    } else if (prop > result) {
      result = prop;
    }
  }
  return result;
}

// Null for a child without a RectTransform; callers have to check.
RectTransform* ChildRect(Transform* t, int i) { return t->GetChild(i)->gameObject()->GetComponent<RectTransform>(); }

void PerformLayoutCalculation(RectTransform* rect, const std::function<void(ILayoutElement&)>& action) {
  if (!rect || !rect->gameObject()->activeInHierarchy()) return;
  auto elements = Enabled<ILayoutElement>(rect->gameObject());
  bool hasGroup = rect->gameObject()->GetComponent<LayoutGroup>() != nullptr;
  // A node with neither an enabled element nor a group ends the descent, so nothing below it is
  // calculated. The group lookup does not ask whether the group is enabled.
  if (elements.empty() && !hasGroup) return;
  Transform* t = rect->transform();
  // Children go first because a group's totals are built from their values.
  for (int i = 0; i < t->childCount(); ++i) PerformLayoutCalculation(ChildRect(t, i), action);
  for (ILayoutElement* e : elements) action(*e);
}

void PerformLayoutControl(RectTransform* rect, const std::function<void(ILayoutController&)>& action) {
  if (!rect || !rect->gameObject()->activeInHierarchy()) return;
  auto controllers = Enabled<ILayoutController>(rect->gameObject());
  // The descent also stops here: children of a node without an enabled controller are not visited.
  if (controllers.empty()) return;
  // A self controller changes this node's own size, which the other controllers then divide among
  // the children, so it has to run first.
  for (ILayoutController* c : controllers)
    if (dynamic_cast<ILayoutSelfController*>(c)) action(*c);
  for (ILayoutController* c : controllers)
    if (!dynamic_cast<ILayoutSelfController*>(c)) action(*c);
  Transform* t = rect->transform();
  // Children come after their parent, whose controllers may just have set the size they work with.
  for (int i = 0; i < t->childCount(); ++i) PerformLayoutControl(ChildRect(t, i), action);
}

}  // namespace

// --- LayoutUtility ---

float LayoutUtility::GetMinSize(const RectTransform& rect, int axis) {
  return LayoutProperty(rect, [axis](const ILayoutElement& e) { return axis == 0 ? e.minWidth() : e.minHeight(); }, 0.0f);
}

float LayoutUtility::GetPreferredSize(const RectTransform& rect, int axis) {
  float min = GetMinSize(rect, axis);
  float pref = LayoutProperty(
      rect, [axis](const ILayoutElement& e) { return axis == 0 ? e.preferredWidth() : e.preferredHeight(); }, 0.0f);
  // The preferred size never falls below the minimum: a minimum of 50 and a preferred size of 30
  // give 50.
  return std::max(min, pref);
}

float LayoutUtility::GetFlexibleSize(const RectTransform& rect, int axis) {
  return LayoutProperty(
      rect, [axis](const ILayoutElement& e) { return axis == 0 ? e.flexibleWidth() : e.flexibleHeight(); }, 0.0f);
}

// --- LayoutRebuilder ---

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* root) {
  if (!root) return;
  // Widths are set before any vertical input is calculated, because a height can depend on the
  // width. The grid, for one, reads its width to count its rows.
  PerformLayoutCalculation(root, [](ILayoutElement& e) { e.CalculateLayoutInputHorizontal(); });
  PerformLayoutControl(root, [](ILayoutController& c) { c.SetLayoutHorizontal(); });
  PerformLayoutCalculation(root, [](ILayoutElement& e) { e.CalculateLayoutInputVertical(); });
  PerformLayoutControl(root, [](ILayoutController& c) { c.SetLayoutVertical(); });
}

// --- LayoutGroup ---

RectTransform* LayoutGroup::rectTransform() const { return gameObject()->GetComponent<RectTransform>(); }

void LayoutGroup::CalculateLayoutInputHorizontal() {
  // The list is rebuilt on each horizontal calculation and reused until the next. Inactive
  // children, those without a RectTransform and those with an enabled ignorer that says so take no
  // space.
  rectChildren_.clear();
  Transform* t = transform();
  for (int i = 0; i < t->childCount(); ++i) {
    RectTransform* child = ChildRect(t, i);
    if (!child || !child->gameObject()->activeInHierarchy()) continue;
    bool ignore = false;
    for (ILayoutIgnorer* ig : Enabled<ILayoutIgnorer>(child->gameObject()))
      if (ig->ignoreLayout()) ignore = true;
    if (!ignore) rectChildren_.push_back(child);
  }
}

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis) {
  totalMin_[axis] = totalMin;
  totalPreferred_[axis] = totalPreferred;
  totalFlexible_[axis] = totalFlexible;
}

float LayoutGroup::GetAlignmentOnAxis(int axis) const {
  // The anchors are numbered in rows of three, so the remainder is the column and the quotient the
  // row. LowerCenter is 7, which gives 0.5 across and 1.0 down.
  int a = static_cast<int>(childAlignment);
  return axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
}

float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
  float required = requiredSpaceWithoutPadding + static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
  float available = rectTransform()->rect().size()[axis];
  // With a width of 200, padding of 10 on both sides and content of 100, the surplus is 80, so
  // centred content starts at 10 + 40 = 50. Content that is too large gives a negative surplus and
  // moves the start back, unless the alignment is 0.
  float surplus = available - required;
  return static_cast<float>(axis == 0 ? padding.left : padding.top) + surplus * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos) const {
  SetChildAlongAxis(child, axis, pos, child->sizeDelta()[axis]);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos, float size) const {
  if (!child) return;
  // Both anchors go to the same point, so sizeDelta is the size itself and the position is
  // measured from the parent's corner.
  child->SetAnchors(Vector2::up(), Vector2::up());
  Vector2 sd = child->sizeDelta();
  sd[axis] = size;
  child->SetSizeDelta(sd);
  Vector2 ap = child->anchoredPosition();
  // `pos` is the distance from the left or top edge to the child's near edge, while the anchored
  // position is that of the pivot. Y grows upwards, hence the minus signs. With pos 10, size 40
  // and a pivot of 0.5, x becomes 30 and y becomes -30.
  ap[axis] = axis == 0 ? pos + size * child->pivot()[axis] : -pos - size * (1.0f - child->pivot()[axis]);
  child->SetAnchoredPosition(ap);
}

// --- Horizontal / vertical ---

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
  // Has to come first, since CalcAlongAxis walks the list this call fills.
  LayoutGroup::CalculateLayoutInputHorizontal();
  CalcAlongAxis(0, false);
}

void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {
  LayoutGroup::CalculateLayoutInputHorizontal();
  CalcAlongAxis(0, true);
}

void HorizontalOrVerticalLayoutGroup::GetChildSizes(RectTransform* child, int axis, bool controlSize, bool forceExpand,
                                                    float& min, float& preferred, float& flexible) const {
  if (!controlSize) {
    // A child whose size is not controlled asks for exactly the size it has, so it neither shrinks
    // nor grows.
    min = child->sizeDelta()[axis];
    preferred = min;
    flexible = 0.0f;
  } else {
    min = LayoutUtility::GetMinSize(*child, axis);
    preferred = LayoutUtility::GetPreferredSize(*child, axis);
    flexible = LayoutUtility::GetFlexibleSize(*child, axis);
  }
  // Force expand gives the child's cell a share of spare room even if the child itself keeps its
  // size.
  if (forceExpand) flexible = std::max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
  float combinedPadding = static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
  bool controlSize = axis == 0 ? childControlWidth : childControlHeight;
  bool forceExpand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  float totalMin = combinedPadding, totalPreferred = combinedPadding, totalFlexible = 0.0f;
  // True when the axis runs across the group: the width of a vertical group or the height of a
  // horizontal one. Across, the largest child counts; along, the children add up. With total
  // padding 10, spacing 5 and minimums of 40 and 60, the total minimum is 70 across and 115 along.
  bool alongOtherAxis = isVertical ^ (axis == 1);
  for (RectTransform* child : rectChildren_) {
    float min, preferred, flexible;
    GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
    if (alongOtherAxis) {
      totalMin = std::max(min + combinedPadding, totalMin);
      totalPreferred = std::max(preferred + combinedPadding, totalPreferred);
      totalFlexible = std::max(flexible, totalFlexible);
    } else {
      totalMin += min + spacing;
      totalPreferred += preferred + spacing;
      totalFlexible += flexible;
    }
  }
  // The loop adds spacing after each child, one more than there are gaps.
  if (!alongOtherAxis && !rectChildren_.empty()) {
    totalMin -= spacing;
    totalPreferred -= spacing;
  }
  totalPreferred = std::max(totalMin, totalPreferred);
  SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
  float size = rectTransform()->rect().size()[axis];
  bool controlSize = axis == 0 ? childControlWidth : childControlHeight;
  bool forceExpand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  float alignment = GetAlignmentOnAxis(axis);
  bool alongOtherAxis = isVertical ^ (axis == 1);
  // Reversed as a copy, so the collected order stays intact for the next pass.
  std::vector<RectTransform*> children = rectChildren_;
  if (reverseArrangement) std::reverse(children.begin(), children.end());
  if (alongOtherAxis) {
    float innerSize = size - static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    for (RectTransform* child : children) {
      float min, preferred, flexible;
      GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
      // A flexible child may fill the inner size, others stop at their preferred size. With an
      // inner size of 180, a minimum of 50 and a preferred size of 100, the result is 180 or 100.
      float required = Mathf::Clamp(innerSize, min, flexible > 0.0f ? size : preferred);
      float start = GetStartOffset(axis, required);
      if (controlSize) {
        SetChildAlongAxis(child, axis, start, required);
      } else {
        // The child keeps its size and is aligned within its cell: 60 wide in a cell of 100,
        // centred, it moves by 20.
        float offsetInCell = (required - child->sizeDelta()[axis]) * alignment;
        SetChildAlongAxis(child, axis, start + offsetInCell);
      }
    }
    return;
  }
  float pos = static_cast<float>(axis == 0 ? padding.left : padding.top);
  float itemFlexibleMultiplier = 0.0f;
  // Spare room either shifts the whole row, if no child is flexible, or is shared by flexible
  // weight. A surplus of 60 over weights 1 and 2 gives a multiplier of 20, so the children gain 20
  // and 40.
  float surplus = size - GetTotalPreferredSize(axis);
  if (surplus > 0.0f) {
    if (GetTotalFlexibleSize(axis) == 0.0f) {
      // The total already holds the padding and GetStartOffset adds it again, so it is taken off
      // here.
      pos = GetStartOffset(axis, GetTotalPreferredSize(axis) -
                                     static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical()));
    } else if (GetTotalFlexibleSize(axis) > 0.0f) {
      itemFlexibleMultiplier = surplus / GetTotalFlexibleSize(axis);
    }
  }
  float minMaxLerp = 0.0f;
  // Below the preferred total, children shrink towards their minimums by the same fraction. With
  // totals of 100 and 200 and a size of 150 it is 0.5, so a child asking for 40 to 80 gets 60.
  // Equal totals would divide by zero.
  if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis))
    minMaxLerp = Mathf::Clamp01((size - GetTotalMinSize(axis)) / (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)));
  for (RectTransform* child : children) {
    float min, preferred, flexible;
    GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
    float childSize = Mathf::Lerp(min, preferred, minMaxLerp) + flexible * itemFlexibleMultiplier;
    if (controlSize) {
      SetChildAlongAxis(child, axis, pos, childSize);
    } else {
      float offsetInCell = (childSize - child->sizeDelta()[axis]) * alignment;
      SetChildAlongAxis(child, axis, pos + offsetInCell);
    }
    pos += childSize + spacing;
  }
}

// --- Grid ---

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
  LayoutGroup::CalculateLayoutInputHorizontal();
  int count = static_cast<int>(rectChildren_.size());
  int minColumns, preferredColumns;
  if (constraint == Constraint::FixedColumnCount) {
    minColumns = preferredColumns = constraintCount;
  } else if (constraint == Constraint::FixedRowCount) {
    // Rounds up to whole columns: 7 children in 3 rows need 3. The small subtraction keeps a
    // quotient a hair above a whole number from adding a column.
    minColumns = preferredColumns = Mathf::CeilToInt(static_cast<float>(count) / static_cast<float>(constraintCount) - 0.001f);
  } else {
    minColumns = 1;
    // Aims at a roughly square grid: 10 children prefer 4 columns.
    preferredColumns = Mathf::CeilToInt(std::sqrt(static_cast<float>(count)));
  }
  float pad = static_cast<float>(padding.horizontal());
  // Each column brings a spacing and the last one is taken off: 3 columns of 100 with spacing 10
  // need 320 plus padding.
  SetLayoutInputForAxis(pad + (cellSize.x + spacing.x) * static_cast<float>(minColumns) - spacing.x,
                        pad + (cellSize.x + spacing.x) * static_cast<float>(preferredColumns) - spacing.x, -1.0f, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
  int count = static_cast<int>(rectChildren_.size());
  int minRows;
  if (constraint == Constraint::FixedColumnCount) {
    minRows = Mathf::CeilToInt(static_cast<float>(count) / static_cast<float>(constraintCount) - 0.001f);
  } else if (constraint == Constraint::FixedRowCount) {
    minRows = constraintCount;
  } else {
    float width = rectTransform()->rect().width;
    // Counts the columns that fit the width already set. One spacing is added because the last
    // column needs none: 320 wide, with cells of 100 and spacing 10, gives 330 / 110 = 3. The
    // small addition keeps an exact fit from rounding down.
    int cellCountX = std::max(1, Mathf::FloorToInt((width - static_cast<float>(padding.horizontal()) + spacing.x + 0.001f) /
                                                   (cellSize.x + spacing.x)));
    minRows = Mathf::CeilToInt(static_cast<float>(count) / static_cast<float>(cellCountX));
  }
  float minSpace = static_cast<float>(padding.vertical()) + (cellSize.y + spacing.y) * static_cast<float>(minRows) - spacing.y;
  SetLayoutInputForAxis(minSpace, minSpace, -1.0f, 1);
}

void GridLayoutGroup::SetCellsAlongAxis(int axis) {
  int count = static_cast<int>(rectChildren_.size());
  // The horizontal pass only sizes the cells. Positions on both axes wait for the vertical pass,
  // when the height is known too.
  if (axis == 0) {
    for (RectTransform* child : rectChildren_) {
      child->SetAnchors(Vector2::up(), Vector2::up());
      child->SetSizeDelta(cellSize);
    }
    return;
  }
  Rect r = rectTransform()->rect();
  int cellCountX = 1, cellCountY = 1;
  if (constraint == Constraint::FixedColumnCount) {
    cellCountX = constraintCount;
    // Integer division rounded up: 7 children in 3 columns take 2 full rows and 1 more.
    if (count > cellCountX) cellCountY = count / cellCountX + (count % cellCountX > 0 ? 1 : 0);
  } else if (constraint == Constraint::FixedRowCount) {
    cellCountY = constraintCount;
    if (count > cellCountY) cellCountX = count / cellCountY + (count % cellCountY > 0 ? 1 : 0);
  } else {
    // A cell step of zero or less cannot be divided by, so the count is taken as unlimited and
    // clamped to the children below.
    cellCountX = cellSize.x + spacing.x <= 0.0f
                     ? INT_MAX
                     : std::max(1, Mathf::FloorToInt((r.width - static_cast<float>(padding.horizontal()) + spacing.x + 0.001f) /
                                                     (cellSize.x + spacing.x)));
    cellCountY = cellSize.y + spacing.y <= 0.0f
                     ? INT_MAX
                     : std::max(1, Mathf::FloorToInt((r.height - static_cast<float>(padding.vertical()) + spacing.y + 0.001f) /
                                                     (cellSize.y + spacing.y)));
  }
  // Has to precede the clamps, whose upper bound would be 0 and so below their lower bound of 1.
  if (count == 0) return;
  int cornerX = static_cast<int>(startCorner) % 2;
  int cornerY = static_cast<int>(startCorner) / 2;
  int cellsPerMainAxis, actualX, actualY;
  if (startAxis == Axis::Horizontal) {
    cellsPerMainAxis = cellCountX;
    // Counts only the cells in use, so that alignment works on the occupied block: 2 children
    // where 4 columns fit make a block of 2 by 1.
    actualX = std::clamp(cellCountX, 1, count);
    actualY = std::clamp(cellCountY, 1, Mathf::CeilToInt(static_cast<float>(count) / static_cast<float>(cellsPerMainAxis)));
  } else {
    cellsPerMainAxis = cellCountY;
    actualY = std::clamp(cellCountY, 1, count);
    actualX = std::clamp(cellCountX, 1, Mathf::CeilToInt(static_cast<float>(count) / static_cast<float>(cellsPerMainAxis)));
  }
  Vector2 required(static_cast<float>(actualX) * cellSize.x + static_cast<float>(actualX - 1) * spacing.x,
                   static_cast<float>(actualY) * cellSize.y + static_cast<float>(actualY - 1) * spacing.y);
  Vector2 start(GetStartOffset(0, required.x), GetStartOffset(1, required.y));
  for (int i = 0; i < count; ++i) {
    int x, y;
    if (startAxis == Axis::Horizontal) {
      // With 3 cells per row, child 4 lands in column 1 of row 1, counted from 0.
      x = i % cellsPerMainAxis;
      y = i / cellsPerMainAxis;
    } else {
      x = i / cellsPerMainAxis;
      y = i % cellsPerMainAxis;
    }
    // Mirrors the index within the block in use: of 3 columns, 0 becomes 2.
    if (cornerX == 1) x = actualX - 1 - x;
    if (cornerY == 1) y = actualY - 1 - y;
    RectTransform* child = rectChildren_[static_cast<std::size_t>(i)];
    SetChildAlongAxis(child, 0, start.x + (cellSize.x + spacing.x) * static_cast<float>(x), cellSize.x);
    SetChildAlongAxis(child, 1, start.y + (cellSize.y + spacing.y) * static_cast<float>(y), cellSize.y);
  }
}

// --- ContentSizeFitter ---

void ContentSizeFitter::Fit(int axis) {
  FitMode mode = axis == 0 ? horizontalFit : verticalFit;
  auto* rt = gameObject()->GetComponent<RectTransform>();
  if (mode == FitMode::Unconstrained || !rt) return;
  // Asks the elements on this same node, such as its own layout group, whose totals the
  // calculation pass for this axis has just filled.
  float size = mode == FitMode::MinSize ? LayoutUtility::GetMinSize(*rt, axis) : LayoutUtility::GetPreferredSize(*rt, axis);
  rt->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, size);
}

void ContentSizeFitter::SetLayoutHorizontal() { Fit(0); }
void ContentSizeFitter::SetLayoutVertical() { Fit(1); }

}  // namespace cv
