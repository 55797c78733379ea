/*
 * Keeps one base camera and an ordered list of the other items, and writes the overlays to draw
 * into the base camera's own list. That list starts at the current main camera, so registering a
 * newer main camera hides the items before it and unregistering it brings them back.
 */
#include "app/rendering/camera_stack.h"

#include <algorithm>

#include "shell/log/logger.h"
#include "platform/scene/game_object.h"

namespace cv {

Camera* CameraStackItem::camera() const { return gameObject() ? gameObject()->GetComponent<Camera>() : nullptr; }

namespace {
// An item without camera data counts as an overlay.
bool RendersAsBase(const CameraStackItem* item) {
  const Camera* camera = item->cameraData();
  return camera && camera->renderType == CameraRenderType::Base;
}
}  // namespace

void CameraStack::RebuildOverlays() {
  Camera* base = baseCamera_ ? baseCamera_->cameraData() : nullptr;
  if (!base) return;
  base->cameraStack.clear();
  // With index 2 and four items, items 2 and 3 are drawn. A negative index is raised to 0 first,
  // as the cast would turn it into a huge number.
  for (std::size_t i = static_cast<std::size_t>(std::max(currentBaseIndex_, 0)); i < stack_.size(); ++i)
    if (Camera* overlay = stack_[i]->camera()) base->cameraStack.push_back(overlay);
}

void CameraStack::Register(CameraStackItem* item) {
  if (!item) return;
  if (RendersAsBase(item)) {
    if (baseCamera_) {
      Logger::Error("[CameraStack] A Base camera is already registered!");
      return;
    }
    baseCamera_ = item;
    RebuildOverlays();
    return;
  }
  // Stored even without a base camera; RebuildOverlays picks it up when one registers.
  stack_.push_back(item);
  if (!baseCamera_) return;  // the index waits for a base camera
  if (item->Mode() == ItemMode::MainCamera) {
    currentBaseIndex_ = static_cast<int>(stack_.size()) - 1;
    baseCamera_->cameraData()->cameraStack.clear();
  }
  if (Camera* camera = item->camera()) baseCamera_->cameraData()->cameraStack.push_back(camera);
}

void CameraStack::UnRegister(CameraStackItem* item) {
  if (!item) return;
  if (item == baseCamera_) {
    if (Camera* camera = item->cameraData()) camera->cameraStack.clear();
    // The list and index stay, so the next base camera gets its overlays from them.
    baseCamera_ = nullptr;
    return;
  }
  const bool isCurrentMain = item->Mode() == ItemMode::MainCamera && currentBaseIndex_ >= 0 &&
                             currentBaseIndex_ < static_cast<int>(stack_.size()) && stack_[currentBaseIndex_] == item;
  if (isCurrentMain) {
    // Falls back to the start of the list when no earlier main camera exists. One that is found
    // lies before the removed item, so the erase below does not shift its index.
    int previous = 0;
    for (int i = currentBaseIndex_ - 1; i >= 0; --i) {
      if (stack_[i]->Mode() == ItemMode::MainCamera) {
        previous = i;
        break;
      }
    }
    currentBaseIndex_ = previous;
  }
  if (auto it = std::find(stack_.begin(), stack_.end(), item); it != stack_.end()) stack_.erase(it);
  RebuildOverlays();
}

void CameraStack::Reset() {
  baseCamera_ = nullptr;
  currentBaseIndex_ = 0;
  stack_.clear();
}

}  // namespace cv
