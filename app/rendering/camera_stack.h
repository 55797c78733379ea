#pragma once
// Composes the cameras of several loaded scenes into one picture: one base
// camera draws first, then the overlay cameras the scenes registered. An
// overlay of mode MainCamera hides every overlay registered before it; an
// AdditiveCamera overlay draws on top of what is there. When the current
// MainCamera overlay goes, the previous one takes over. Main thread only.
#include <vector>

#include "platform/render/camera.h"
#include "platform/scene/component.h"

namespace cv {

class CameraStackItem;

class CameraStack {
 public:
  enum class ItemMode { MainCamera = 0, AdditiveCamera = 1 };

  static void Register(CameraStackItem* item);
  static void UnRegister(CameraStackItem* item);

  static CameraStackItem* baseCamera() { return baseCamera_; }
  static int currentBaseIndex() { return currentBaseIndex_; }
  static const std::vector<CameraStackItem*>& Stack() { return stack_; }
  // Forgets everything (tests).
  static void Reset();

 private:
  // The base camera's overlays: the entries from currentBaseIndex on.
  static void RebuildOverlays();

  static inline CameraStackItem* baseCamera_ = nullptr;
  static inline int currentBaseIndex_ = 0;
  static inline std::vector<CameraStackItem*> stack_;
};

// Sits beside a Camera; whether that camera is the base or an overlay is
// its render type.
class CameraStackItem : public Component {
 public:
  explicit CameraStackItem(CameraStack::ItemMode itemMode = CameraStack::ItemMode::MainCamera) : mode(itemMode) {}
  CameraStack::ItemMode mode;

  CameraStack::ItemMode Mode() const { return mode; }
  Camera* camera() const;
  // The render-pipeline data lives on the camera itself.
  Camera* cameraData() const { return camera(); }

 protected:
  void OnEnable() override { CameraStack::Register(this); }
  void OnDisable() override { CameraStack::UnRegister(this); }
};

}  // namespace cv
