/*
 * Lays out rows of differing heights in a scroll view with a fixed set of item objects. Setup
 * stores the owner's callbacks and must come before Prepare, which sizes the content and builds
 * the items. indexToItem_ holds bound rows under their index and inactive spares under negative
 * keys; topItemIndex_ and bottomItemIndex_ mark the ends of the shown run. Scroll events reach
 * OnScrollUpdate, which moves items between the ends through Rebind. AddItem and RemoveFirstItem
 * change the rows in place, and Clear must run before another Prepare.
 */
#include "app/ui/lists/dynamic_scroll.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/routine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"

namespace cv {

// What is left below the viewport must be under 340: with a height of 2000 and a viewport of 600,
// an offset of 1061 counts as snapped and 1060 does not.
bool DynamicScroll::IsSnappedToBottom() const {
  if (!content_ || !scrollRect_) return false;
  return ContentHeight() - content_->anchoredPosition().y < viewPortSize_.y + kSnapDistance;
}

void DynamicScroll::Setup(DynamicScrollItem* itemTemplate, ItemCallback instancingCallback,
                          SetItemCallback setItemCallback, SizeCalculation itemSizeCallback) {
  scrollRect_ = GetComponent<ScrollRect>();
  itemTemplate_ = itemTemplate;
  instantiatedItem_ = std::move(instancingCallback);
  setItemContent_ = std::move(setItemCallback);
  getItemSize_ = std::move(itemSizeCallback);
  // One listener per list: a later Setup replaces the earlier one, so a
  // scroll change runs one update however often the owner rebuilds.
  RemoveScrollListener();
  if (scrollRect_) {
    listenedRect_ = scrollRect_;
    scrollToken_ = scrollRect_->onValueChanged.AddListener([this](Vector2) { OnScrollUpdate(); });
  }
}

void DynamicScroll::RemoveScrollListener() {
  if (listenedRect_ && scrollToken_ != 0) listenedRect_->onValueChanged.RemoveListener(scrollToken_);
  listenedRect_ = nullptr;
  scrollToken_ = 0;
}

void DynamicScroll::OnDestroy() { RemoveScrollListener(); }

float DynamicScroll::ContentHeight() const { return content_ ? content_->rect().height : 0.0f; }

void DynamicScroll::SetContentHeight(float height) {
  content_->SetSizeDelta({content_->sizeDelta().x, height});
}

void DynamicScroll::Prepare(int initialCount, float spacing, float minItemSize, StartingPosition startingPosition) {
  if (!scrollRect_ || !scrollRect_->content) return;
  itemMinSize_ = minItemSize;
  itemSpacing_ = spacing;
  totalItemCount_ = initialCount;

  // One gap above each row and one below the last: rows of 80, 120 and 60 at spacing 20 give 80 +
  // 260 = 340.
  float height = static_cast<float>(initialCount + 1) * spacing;
  for (int i = 0; i < initialCount; ++i) height += getItemSize_(i);
  content_ = scrollRect_->content;
  SetContentHeight(height);
  content_->SetAnchoredPosition({content_->anchoredPosition().x, 0.0f});

  RectTransform* viewport = scrollRect_->viewRect();
  viewPortSize_ = viewport ? viewport->rect().size() : Vector2::zero();

  // The count that fills the viewport when every row has the minimum size: 600 / (80 + 20) gives
  // 6, and 3 extra make 9. The divisor must be above zero.
  int fill = static_cast<int>(std::ceil(viewPortSize_.y / (minItemSize + spacing)));
  extraItems_ = std::max(fill / 2, 2);
  displayItemCount_ = fill + extraItems_;

  if (startingPosition == StartingPosition::Top) {
    for (int i = 0; i < displayItemCount_; ++i) InstantiateSingleItem(i);
    topItemIndex_ = totalItemCount_ > 0 ? 0 : -1;
    bottomItemIndex_ = std::min(displayItemCount_ - 1, totalItemCount_ - 1);
  } else {
    for (int i = displayItemCount_ - 1; i >= 0; --i) InstantiateSingleItem(i);
    topItemIndex_ = std::max(totalItemCount_ - displayItemCount_, -1);
    bottomItemIndex_ = std::max(totalItemCount_ - 1, -1);
    StartSnapToBottom();
  }
}

void DynamicScroll::InstantiateSingleItem(int index) {
  auto* item = Instantiate<DynamicScrollItem>(itemTemplate_.Get(), content_->transform());
  if (instantiatedItem_) instantiatedItem_(item);
  if (index < totalItemCount_) {
    ActivateItem(item, index);
    indexToItem_[index] = item;
  } else {
    item->gameObject()->SetActive(false);
    // Spares get -1, -2 and so on downwards, because the map grows while activeItems_ stays put.
    // With 3 of 9 bound the last spare is -6, which equals activeItems_ - displayItemCount_, the
    // key AddItem looks for.
    indexToItem_[activeItems_ - static_cast<int>(indexToItem_.size()) - 1] = item;
  }
}

void DynamicScroll::ActivateItem(DynamicScrollItem* item, int index) {
  ++activeItems_;
  BindItem(item, index);
  item->gameObject()->SetActive(true);
}

void DynamicScroll::BindItem(DynamicScrollItem* item, int index) {
  RectTransform* rt = item->GetRectTransform();
  Vector2 position = GetItemLocalPositionForIndex(index);
  if (rt) rt->SetAnchoredPosition(position);
  item->gameObject()->SetName(std::to_string(index));
  if (setItemContent_) setItemContent_(item, index);
}

void DynamicScroll::Rebind(int from, int to) {
  auto it = indexToItem_.find(from);
  if (it == indexToItem_.end()) return;
  DynamicScrollItem* item = it->second;
  indexToItem_.erase(it);
  // Released while it still carries the old row's subscriptions; binding first would let Release
  // drop the new ones.
  item->Release();
  // Keyed before binding, so the owner's binding sees the list as it stands.
  indexToItem_[to] = item;
  BindItem(item, to);
}

float DynamicScroll::ItemTop(int index) const {
  auto it = indexToItem_.find(index);
  if (it == indexToItem_.end() || !it->second->GetRectTransform()) return 0.0f;
  return it->second->GetRectTransform()->anchoredPosition().y;
}

// The first and last rows are placed from the content's edges, the others from a bound neighbour,
// so the content height must be current. With rows of 80, 120 and 60 at spacing 20 the last lands
// at 60 - 340 + 20 = -260.
Vector2 DynamicScroll::GetItemLocalPositionForIndex(int index) const {
  if (index == 0) return {0.0f, -itemSpacing_};
  if (index == totalItemCount_ - 1) return {0.0f, getItemSize_(index) - ContentHeight() + itemSpacing_};
  if (indexToItem_.count(index - 1)) return {0.0f, ItemTop(index - 1) - itemSpacing_ - getItemSize_(index - 1)};
  return {0.0f, ItemTop(index + 1) + itemSpacing_ + getItemSize_(index)};
}

void DynamicScroll::OnScrollUpdate() {
  if (!content_) return;
  float previous = scrollPosition_;
  scrollPosition_ = content_->anchoredPosition().y;
  if (topItemIndex_ == bottomItemIndex_) return;
  if (scrollPosition_ - previous > 0.0f) {
    MoveTopToBottom();
  } else {
    MoveBottomToTop();
  }
}

void DynamicScroll::MoveTopToBottom() {
  if (bottomItemIndex_ >= totalItemCount_ - 1) return;
  do {
    // The top row must be two spacings above the viewport before it moves: row 1, 80 high at -120
    // with spacing 20, waits for 80 + 120 + 40 = 240. The loop lets one large jump move several
    // rows.
    if (scrollPosition_ < getItemSize_(topItemIndex_) - ItemTop(topItemIndex_) + 2.0f * itemSpacing_) return;
    Rebind(topItemIndex_, bottomItemIndex_ + 1);
    ++topItemIndex_;
    ++bottomItemIndex_;
  } while (bottomItemIndex_ < totalItemCount_ - 1);
}

void DynamicScroll::MoveBottomToTop() {
  if (topItemIndex_ <= 0) return;
  do {
    if (-2.0f * itemSpacing_ - ItemTop(bottomItemIndex_) <= scrollPosition_ + viewPortSize_.y) return;
    Rebind(bottomItemIndex_, topItemIndex_ - 1);
    --topItemIndex_;
    --bottomItemIndex_;
  } while (topItemIndex_ > 0);
}

void DynamicScroll::AddItem() {
  if (!content_) return;
  ++totalItemCount_;
  // The owner must hold the new entry already, since its height is asked here. The content grows
  // before the item is bound because the last row is placed from its height.
  SetContentHeight(ContentHeight() + getItemSize_(totalItemCount_ - 1) + itemSpacing_);
  if (activeItems_ < displayItemCount_) {
    auto it = indexToItem_.find(activeItems_ - displayItemCount_);
    if (it == indexToItem_.end()) return;
    DynamicScrollItem* item = it->second;
    indexToItem_.erase(it);
    ActivateItem(item, totalItemCount_ - 1);
    indexToItem_[totalItemCount_ - 1] = item;
    topItemIndex_ = 0;
    bottomItemIndex_ = totalItemCount_ - 1;
    StartSnapToBottom();
  } else if (IsSnappedToBottom()) {
    StartSnapToBottom();
  }
}

void DynamicScroll::RemoveFirstItem(float removedHeight) {
  if (!content_ || totalItemCount_ <= 0) return;
  const float shift = removedHeight + itemSpacing_;
  const int oldTotal = totalItemCount_--;
  DynamicScrollItem* first = nullptr;
  std::map<int, DynamicScrollItem*> keyed;
  for (auto& [key, item] : indexToItem_) {
    if (key < 0) keyed[key] = item;
    else if (key == 0) first = item;
    else keyed[key - 1] = item;
  }
  indexToItem_ = std::move(keyed);
  // The items that stay show the same rows one index lower, one row higher.
  for (auto& [key, item] : indexToItem_) {
    if (key < 0) continue;
    item->gameObject()->SetName(std::to_string(key));
    if (RectTransform* rt = item->GetRectTransform())
      rt->SetAnchoredPosition({rt->anchoredPosition().x, rt->anchoredPosition().y + shift});
  }
  // Set before the BindItem below, which places the last row from the content height.
  SetContentHeight(std::max(ContentHeight() - shift, 0.0f));
  content_->SetAnchoredPosition({content_->anchoredPosition().x, std::max(content_->anchoredPosition().y - shift, 0.0f)});
  if (topItemIndex_ > 0) {
    --topItemIndex_;
    --bottomItemIndex_;
  } else if (first && bottomItemIndex_ < oldTotal - 1) {
    // The first row's item shows the row after the last bound one.
    first->Release();
    indexToItem_[bottomItemIndex_] = first;
    BindItem(first, bottomItemIndex_);
  } else if (first) {
    // Every row was bound: the item goes back to the unused ones.
    first->Release();
    first->gameObject()->SetActive(false);
    --activeItems_;
    // This is the lowest key, so the next AddItem finds it: with 3 of 9 bound, one removal leaves
    // 2 and the key is 2 - 9 = -7.
    indexToItem_[activeItems_ - displayItemCount_] = first;
    bottomItemIndex_ = totalItemCount_ - 1;
    if (totalItemCount_ == 0) topItemIndex_ = -1;
  }
}

void DynamicScroll::Clear() {
  // The map is emptied first, so a Release that reads the list finds no item about to be
  // destroyed. The indices and the row count are left alone; Prepare sets them anew.
  std::vector<DynamicScrollItem*> items;
  for (auto& [key, item] : indexToItem_) items.push_back(item);
  indexToItem_.clear();
  activeItems_ = 0;
  for (DynamicScrollItem* item : items) {
    item->Release();
    DestroyImmediate(item->gameObject());
  }
}

void DynamicScroll::ForceSnapToBottom() { StartSnapToBottom(); }

void DynamicScroll::StartSnapToBottom() {
  if (!gameObject()->activeInHierarchy() || !isActiveAndEnabled()) return;
  // self is a parameter, not a capture: parameters are copied into the coroutine frame, while
  // captures die with the lambda at the end of this statement.
  StartRoutine([](DynamicScroll* self) -> Routine {
    // Twice, so the layout of the grown content has settled.
    co_await WaitForEndOfFrame();
    co_await WaitForEndOfFrame();
    ScrollRect* rect = self->scrollRect_.Get();
    if (!rect) co_return;
    rect->SetVerticalNormalizedPosition(0.0f);
    rect->StopMovement();
    self->MoveTopToBottom();
  }(this));
}

// Binds content again but leaves heights and positions as laid out. The copy lets the owner's
// callback change the map without breaking the loop.
void DynamicScroll::RecalculateItems() {
  if (!setItemContent_) return;
  std::vector<std::pair<int, DynamicScrollItem*>> live;
  for (auto& [key, item] : indexToItem_) {
    if (key >= 0) live.emplace_back(key, item);
  }
  for (auto& [key, item] : live) setItemContent_(item, key);
}

}  // namespace cv
