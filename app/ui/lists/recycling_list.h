#pragma once
// A recycling list over a data source: the source says how many cells there
// are and how long each is along the list's axis, makes cell objects and
// binds one to a data index. Only the cells that show in the viewport exist
// as bound objects; a cell scrolled out goes back to the pool and is bound
// again, to another index, when one scrolls in. Positions along the axis run
// from 0 at the list's start (the top, or the left end) to ScrollSize().
#include <functional>
#include <map>
#include <vector>

#include "platform/core/event.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/tween/ease.h"
#include "platform/tween/tween.h"

namespace cv {

class RectTransform;
class ScrollRect;
class Transform;

class IRecyclingListDataSource {
 public:
  virtual ~IRecyclingListDataSource() = default;
  virtual int GetNumberOfCells() const = 0;
  // Length along the list's axis.
  virtual float GetCellViewSize(int dataIndex) const = 0;
  // A fresh cell object under `content`; the list keeps it and reuses it.
  virtual Component* CreateCellView(Transform* content) = 0;
  // Shows data index `dataIndex` in `cell`, replacing whatever it showed.
  virtual void SetCellView(Component* cell, int dataIndex) = 0;
};

class RecyclingList : public Component {
 public:
  enum class Direction { Vertical, Horizontal };

  // The scroll view on the same object when unset at the first reload.
  Ref<ScrollRect> scrollRect;
  Direction direction = Direction::Vertical;
  // Between two cells, and before the first.
  float spacing = 0.0f;

  // The list reads it until replaced; the owner keeps it alive meanwhile.
  void SetDataSource(IRecyclingListDataSource* dataSource) { dataSource_ = dataSource; }
  IRecyclingListDataSource* DataSource() const { return dataSource_; }

  // Reads the sizes again, rebinds every shown cell and scrolls to
  // `normalizedPosition` of the scrollable span (0 the start, 1 the end).
  void ReloadData(float normalizedPosition = 0.0f);
  // Scrolls so that the point `cellOffset` into the cell (0 its start, 1
  // its end) sits `scrollerOffset` into the viewport (0 its start, 0.5 its
  // middle). With `useSpacing` the spacing before the cell counts as part of
  // it. Clamped to the scrollable span; at once for a tweenTime of 0.
  void JumpToDataIndex(int dataIndex, float scrollerOffset = 0.0f, float cellOffset = 0.0f, bool useSpacing = true,
                       float tweenTime = 0.0f, Ease ease = Ease::Linear, std::function<void()> onComplete = {});

  float ScrollPosition() const;
  void SetScrollPosition(float position);
  // Content length less the viewport's, never below 0.
  float ScrollSize() const;
  float ViewportSize() const;
  // The start of a cell along the axis (its spacing before it excluded).
  float CellStart(int dataIndex) const;
  bool IsTweening() const { return tween_.IsActive(); }
  const Tween& ActiveTween() const { return tween_; }

  // The bound cells by data index; the cell showing an index, or null.
  const std::map<int, Ref<Component>>& ActiveCells() const { return active_; }
  Component* GetCellViewAtDataIndex(int dataIndex) const;
  // Cell objects made so far (bound and pooled).
  int CreatedCellCount() const { return created_; }

 protected:
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  bool Vertical() const { return direction == Direction::Vertical; }
  void Listen();
  void Layout();
  void Refresh(bool rebindAll);
  void PlaceCell(Component* cell, int dataIndex);
  RectTransform* Content() const;

  IRecyclingListDataSource* dataSource_ = nullptr;
  std::vector<float> starts_;
  float contentSize_ = 0.0f;
  std::map<int, Ref<Component>> active_;
  std::vector<Ref<Component>> pool_;
  int created_ = 0;
  float lastPosition_ = -1.0f;
  Tween tween_;
  Ref<ScrollRect> listened_;
  EventToken scrollToken_ = 0;
};

}  // namespace cv
