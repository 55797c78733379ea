#pragma once
// A recycling vertical list for items of different heights (chat rooms).
// Only enough item objects to fill the viewport plus a margin are built;
// scrolling moves items from one end to the other and re-binds them. Heights
// come from the owner, so items are laid out without being built.
#include <functional>
#include <map>

#include "platform/core/event.h"
#include "platform/math/vector2.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"

namespace cv {

class RectTransform;
class ScrollRect;

class DynamicScrollItem : public Component {
 public:
  virtual RectTransform* GetRectTransform() = 0;
  // Called before the item is bound to another index or destroyed, so it can
  // drop whatever it subscribed when it was bound.
  virtual void Release() {}
};

class DynamicScroll : public Component {
 public:
  using SizeCalculation = std::function<float(int)>;
  using ItemCallback = std::function<void(DynamicScrollItem*)>;
  using SetItemCallback = std::function<void(DynamicScrollItem*, int)>;
  enum class StartingPosition { Top = 0, Bottom = 1 };

  // Distance from the end of the list within which it follows the bottom.
  static constexpr float kSnapDistance = 340.0f;

  ScrollRect* GetScrollRect() const { return scrollRect_.Get(); }
  bool IsSnappedToBottom() const;

  void Setup(DynamicScrollItem* itemTemplate, ItemCallback instancingCallback, SetItemCallback setItemCallback,
             SizeCalculation itemSizeCallback);
  void Prepare(int initialCount, float spacing, float minItemSize, StartingPosition startingPosition);
  void AddItem();
  // Drops the first row (the owner's data dropped its oldest entry), which
  // was laid out `removedHeight` high: the rows after it keep their items and
  // move up, and a reader scrolled up keeps seeing the same rows.
  void RemoveFirstItem(float removedHeight);
  void Clear();
  void ForceSnapToBottom();
  void RecalculateItems();

  // Read-outs of the layout state.
  int displayItemCount() const { return displayItemCount_; }
  int totalItemCount() const { return totalItemCount_; }
  int extraItems() const { return extraItems_; }
  int topItemIndex() const { return topItemIndex_; }
  int bottomItemIndex() const { return bottomItemIndex_; }
  int activeItems() const { return activeItems_; }
  Vector2 viewPortSize() const { return viewPortSize_; }
  const std::map<int, DynamicScrollItem*>& indexToItem() const { return indexToItem_; }

 protected:
  void OnDestroy() override;

 private:
  void OnScrollUpdate();
  void MoveTopToBottom();
  void MoveBottomToTop();
  void InstantiateSingleItem(int index);
  void ActivateItem(DynamicScrollItem* item, int index);
  void BindItem(DynamicScrollItem* item, int index);
  void Rebind(int from, int to);
  float ItemTop(int index) const;
  Vector2 GetItemLocalPositionForIndex(int index) const;
  float ContentHeight() const;
  void SetContentHeight(float height);
  void StartSnapToBottom();
  void RemoveScrollListener();

  Ref<DynamicScrollItem> itemTemplate_;
  Ref<ScrollRect> scrollRect_;
  Ref<RectTransform> content_;
  SizeCalculation getItemSize_;
  SetItemCallback setItemContent_;
  ItemCallback instantiatedItem_;
  Vector2 viewPortSize_;
  float itemMinSize_ = 0.0f;
  float itemSpacing_ = 0.0f;
  int displayItemCount_ = 0;
  int totalItemCount_ = 0;
  int extraItems_ = 0;
  int topItemIndex_ = -1;
  int bottomItemIndex_ = -1;
  int activeItems_ = 0;
  float scrollPosition_ = 0.0f;
  std::map<int, DynamicScrollItem*> indexToItem_;
  Ref<ScrollRect> listenedRect_;
  EventToken scrollToken_ = 0;
};

}  // namespace cv
