#pragma once
// Canvases, their scaling, and canvas groups.
//
// A root canvas in screen space fills the screen: its rectangle is the screen
// size divided by the scale factor, its centre the screen centre, so world
// x/y of every node below it are screen pixels. (Camera-space canvases are
// laid out the same way headless; world-space canvases keep their own pose
// and are hit-tested through their camera.)
#include <vector>

#include "platform/math/vector2.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"

namespace cv {

class Camera;
class RectTransform;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

class Canvas final : public Component {
 public:
  RenderMode renderMode() const { return renderMode_; }
  void SetRenderMode(RenderMode mode);
  // Without overrideSorting a nested canvas draws with its parent canvas's order.
  int sortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int order) { sortingOrder_ = order; }
  bool overrideSorting() const { return overrideSorting_; }
  void SetOverrideSorting(bool value) { overrideSorting_ = value; }
  int sortingLayerID = 0;
  Ref<Camera> worldCamera;
  float planeDistance = 100.0f;
  bool pixelPerfect = false;
  float referencePixelsPerUnit = 100.0f;

  bool isRootCanvas() const;
  Canvas* rootCanvas() const;
  // The order this canvas draws with: its own when it is a root or overrides
  // sorting, else its parent canvas's.
  int renderOrder() const;
  // From the CanvasScaler on a root canvas (1 without one); nested canvases
  // take their root's.
  float scaleFactor() const;
  // The camera hit tests use: none for overlay (and, headless, camera) space.
  Camera* eventCamera() const;

  // Lays out every enabled root canvas for the current screen size.
  static void ForceUpdateCanvases();
  static std::vector<Canvas*> allCanvases();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  friend class CanvasScaler;
  void UpdateRootRect();
  RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
  int sortingOrder_ = 0;
  bool overrideSorting_ = false;
};

class CanvasScaler final : public Component {
 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
  enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

  ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
  // The authored factor (used by ConstantPixelSize).
  float scaleFactor = 1.0f;
  Vector2 referenceResolution{800.0f, 600.0f};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  // 0 matches the width, 1 the height.
  float matchWidthOrHeight = 0.0f;
  float referencePixelsPerUnit = 100.0f;

  // The factor the canvas uses for the current screen.
  float ComputeScaleFactor() const;
  // Re-lays out the canvas after a setting changed.
  void Refresh();

 protected:
  void OnEnable() override { Refresh(); }
};

// Opacity and input for a subtree. Values combine down the hierarchy unless
// a group ignores its parents.
class CanvasGroup final : public Component {
 public:
  float alpha() const { return alpha_; }
  void SetAlpha(float a);
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  // Through the enabled groups on the object and its parents.
  static float EffectiveAlpha(const GameObject* go);
  static bool EffectiveInteractable(const GameObject* go);
  static bool EffectiveBlocksRaycasts(const GameObject* go);

 private:
  float alpha_ = 1.0f;
};

// Makes a canvas's graphics reachable by the event system's raycast.
class GraphicRaycaster final : public Component {
 public:
  bool ignoreReversedGraphics = true;
  int blockingMask = -1;
};

// Clip the hit area of the nodes below to this node's rectangle (the
// viewport of a scroll view).
class RectMask2D final : public Component {};
class Mask final : public Component {
 public:
  bool showMaskGraphic = true;
};

}  // namespace cv
