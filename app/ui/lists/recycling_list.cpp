/*
 * Shows the cells of a data source along one axis and keeps only those that overlap the viewport.
 * ReloadData has to run first: it hooks the scroll rect, has Layout store each cell's start in
 * starts_, sets the offset and rebinds everything. Later moves, from scroll events,
 * SetScrollPosition, a jump's tween or LateUpdate, end in Refresh, which hides cells that left
 * into pool_ and takes cells for new indexes from there before asking the source to create one.
 */
#include "app/ui/lists/recycling_list.h"

#include <algorithm>
#include <utility>

#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"

namespace cv {

RectTransform* RecyclingList::Content() const { return scrollRect ? scrollRect->content.Get() : nullptr; }

void RecyclingList::Listen() {
  if (!scrollRect) scrollRect = GetComponent<ScrollRect>();
  // Each reload comes through here, but the listener is replaced only when the scroll rect
  // changes, so one move does not refresh twice.
  if (listened_ == scrollRect) return;
  if (listened_ && scrollToken_ != 0) listened_->onValueChanged.RemoveListener(scrollToken_);
  listened_ = scrollRect;
  scrollToken_ = scrollRect ? scrollRect->onValueChanged.AddListener([this](Vector2) { Refresh(false); }) : 0;
}

void RecyclingList::OnDestroy() {
  tween_.Kill();
  if (listened_ && scrollToken_ != 0) listened_->onValueChanged.RemoveListener(scrollToken_);
  scrollToken_ = 0;
}

float RecyclingList::ViewportSize() const {
  RectTransform* view = scrollRect ? scrollRect->viewRect() : nullptr;
  if (!view) return 0.0f;
  return Vertical() ? view->rect().height : view->rect().width;
}

// Zero when the content fits the viewport, which also keeps the upper bound of the clamps from
// falling below the lower one.
float RecyclingList::ScrollSize() const { return std::max(0.0f, contentSize_ - ViewportSize()); }

float RecyclingList::ScrollPosition() const {
  RectTransform* content = Content();
  if (!content) return 0.0f;
  // Scrolling right moves the content left, so the sign flips to keep positions growing from zero.
  return Vertical() ? content->anchoredPosition().y : -content->anchoredPosition().x;
}

void RecyclingList::SetScrollPosition(float position) {
  RectTransform* content = Content();
  if (!content) return;
  position = std::clamp(position, 0.0f, ScrollSize());
  Vector2 at = content->anchoredPosition();
  if (Vertical()) at.y = position;
  else at.x = -position;
  content->SetAnchoredPosition(at);
  Refresh(false);
}

float RecyclingList::CellStart(int dataIndex) const {
  if (dataIndex < 0 || dataIndex >= static_cast<int>(starts_.size())) return 0.0f;
  return starts_[static_cast<std::size_t>(dataIndex)];
}

// Content anchored at the viewport's start edge, so its position along the
// axis is the scroll position.
void RecyclingList::Layout() {
  starts_.clear();
  const int count = dataSource_ ? std::max(0, dataSource_->GetNumberOfCells()) : 0;
  float at = spacing;
  for (int i = 0; i < count; ++i) {
    starts_.push_back(at);
    at += dataSource_->GetCellViewSize(i) + spacing;
  }
  // Cells of 100 and 50 with spacing 10 start at 10 and 120 and give 180, counting the gap after
  // the last. An empty list has size 0, not one gap.
  contentSize_ = count > 0 ? at : 0.0f;
  RectTransform* content = Content();
  if (!content) return;
  RectTransform* view = scrollRect->viewRect();
  const Vector2 viewSize = view ? view->rect().size() : Vector2::zero();
  if (Vertical()) {
    content->SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
    content->SetPivot({0.5f, 1.0f});
    content->SetSizeDelta({viewSize.x, contentSize_});
  } else {
    content->SetAnchors({0.0f, 0.5f}, {0.0f, 0.5f});
    content->SetPivot({0.0f, 0.5f});
    content->SetSizeDelta({contentSize_, viewSize.y});
  }
}

void RecyclingList::PlaceCell(Component* cell, int dataIndex) {
  auto* rect = cell->GetComponent<RectTransform>();
  if (!rect) return;
  const float size = dataSource_->GetCellViewSize(dataIndex);
  const float start = CellStart(dataIndex);
  if (Vertical()) {
    rect->SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
    rect->SetPivot({0.5f, 1.0f});
    rect->SetSizeDelta({rect->sizeDelta().x, size});
    rect->SetAnchoredPosition({0.0f, -start});
  } else {
    rect->SetAnchors({0.0f, 0.5f}, {0.0f, 0.5f});
    rect->SetPivot({0.0f, 0.5f});
    rect->SetSizeDelta({size, rect->sizeDelta().y});
    rect->SetAnchoredPosition({start, 0.0f});
  }
}

void RecyclingList::Refresh(bool rebindAll) {
  RectTransform* content = Content();
  if (!dataSource_ || !content) return;
  const float from = ScrollPosition();
  const float to = from + ViewportSize();
  lastPosition_ = from;
  // starts_ is from the last Layout while sizes are asked for now, so a source whose cells changed
  // needs ReloadData before the next scroll.
  const int count = static_cast<int>(starts_.size());
  // The cells that overlap the viewport: a run of indexes.
  int first = 0;
  while (first < count && starts_[first] + dataSource_->GetCellViewSize(first) <= from) ++first;
  // Cells that only touch an edge are left out: with starts 10 and 120 and sizes 100 and 50, an
  // offset of 110 and a viewport of 100 skip cell 0, which ends at 110, and keep cell 1.
  int last = first;
  while (last < count && starts_[last] < to) ++last;

  for (auto it = active_.begin(); it != active_.end();) {
    // rebindAll sends shown cells through the pool as well, so each index is bound anew; an entry
    // whose cell is gone is dropped without being pooled.
    if (it->first < first || it->first >= last || !it->second || rebindAll) {
      if (it->second) {
        it->second->gameObject()->SetActive(false);
        pool_.push_back(it->second);
      }
      it = active_.erase(it);
    } else {
      ++it;
    }
  }
  for (int i = first; i < last; ++i) {
    if (active_.contains(i)) continue;
    Component* cell = nullptr;
    // Pooled cells may have been destroyed meanwhile; their empty references are passed over.
    while (!cell && !pool_.empty()) {
      cell = pool_.back().Get();
      pool_.pop_back();
    }
    if (!cell) {
      cell = dataSource_->CreateCellView(content->transform());
      if (!cell) return;
      ++created_;
    }
    active_[i] = cell;
    PlaceCell(cell, i);
    cell->gameObject()->SetActive(true);
    dataSource_->SetCellView(cell, i);
  }
}

void RecyclingList::ReloadData(float normalizedPosition) {
  Listen();
  // A running jump would otherwise overwrite the offset set below.
  tween_.Kill();
  Layout();
  RectTransform* content = Content();
  if (!content) return;
  const float position = std::clamp(normalizedPosition, 0.0f, 1.0f) * ScrollSize();
  Vector2 at = content->anchoredPosition();
  if (Vertical()) at = {0.0f, position};
  else at = {-position, 0.0f};
  content->SetAnchoredPosition(at);
  Refresh(true);
}

void RecyclingList::JumpToDataIndex(int dataIndex, float scrollerOffset, float cellOffset, bool useSpacing,
                                    float tweenTime, Ease ease, std::function<void()> onComplete) {
  tween_.Kill();
  const int count = static_cast<int>(starts_.size());
  // A caller waiting for the jump is told even when there is nowhere to go.
  if (!dataSource_ || count == 0) {
    if (onComplete) onComplete();
    return;
  }
  dataIndex = std::clamp(dataIndex, 0, count - 1);
  float start = CellStart(dataIndex);
  float size = dataSource_->GetCellViewSize(dataIndex);
  if (useSpacing) {
    start -= spacing;
    size += spacing;
  }
  // With useSpacing, cells of 100, spacing 10 and a viewport of 300, cell 5 has start 550 and size
  // 110 here; offsets of 0.5 centre it at 550 + 55 - 150 = 455.
  const float target =
      std::clamp(start + cellOffset * size - scrollerOffset * ViewportSize(), 0.0f, ScrollSize());
  if (tweenTime <= 0.0f) {
    SetScrollPosition(target);
    if (onComplete) onComplete();
    return;
  }
  Ref<RecyclingList> self(this);
  tween_ = DOTween::To([self] { return self ? self->ScrollPosition() : 0.0f; },
                       [self](float v) {
                         if (self) self->SetScrollPosition(v);
                       },
                       target, tweenTime);
  tween_.SetEase(ease);
  if (onComplete) tween_.OnComplete(std::move(onComplete));
  DOTween::TrackTarget(tween_, gameObject());
}

Component* RecyclingList::GetCellViewAtDataIndex(int dataIndex) const {
  auto it = active_.find(dataIndex);
  return it == active_.end() ? nullptr : it->second.Get();
}

// Drags and inertia move the content without telling the list at once.
void RecyclingList::LateUpdate() {
  // Refresh records the offset it drew, so moves already handled are not drawn twice.
  if (dataSource_ && ScrollPosition() != lastPosition_) Refresh(false);
}

}  // namespace cv
