#pragma once
// A camera: its pose comes from its Transform; the projections follow the
// engine's conventions (viewport 0..1 from the lower left, screen in pixels
// of the camera's pixel rect, z the distance along the camera's forward).
// The drawing back end (platform/draw) draws base cameras by depth, each
// with its overlay stack, culling mask and clear flags; headless they are
// state only.
#include <vector>

#include "platform/math/color.h"
#include "platform/math/matrix4x4.h"
#include "platform/math/quaternion.h"
#include "platform/math/rect.h"
#include "platform/math/vector3.h"
#include "platform/render/texture.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"

namespace cv {

struct Ray {
  Vector3 origin;
  Vector3 direction;
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

enum class CameraRenderType { Base, Overlay };
enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera : public Component {
 public:
  float depth = 0.0f;
  // Vertical, degrees.
  float fieldOfView = 60.0f;
  bool orthographic = false;
  // Half the vertical extent, world units.
  float orthographicSize = 5.0f;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  // Normalised viewport rectangle on the screen (or target).
  Rect rect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
  int cullingMask = -1;
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  Color backgroundColor = Color(0.19f, 0.3f, 0.47f, 0.0f);
  std::shared_ptr<RenderTexture> targetTexture;
  bool allowHDR = true;
  bool allowMSAA = true;

  // Render pipeline data: a base camera draws its overlay stack after itself.
  CameraRenderType renderType = CameraRenderType::Base;
  std::vector<Ref<Camera>> cameraStack;
  bool renderPostProcessing = false;

  // Marks the camera the game treats as its main one.
  bool isMainCamera = false;

  Rect pixelRect() const;
  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;
  // Overrides the width/height ratio until ResetAspect.
  void SetAspect(float aspect) { aspectOverride_ = aspect; }
  void ResetAspect() { aspectOverride_ = 0.0f; }

  Vector3 WorldToViewportPoint(const Vector3& world) const;
  Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
  Vector3 WorldToScreenPoint(const Vector3& world) const;
  Vector3 ScreenToWorldPoint(const Vector3& screen) const;
  Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
  Vector3 ScreenToViewportPoint(const Vector3& screen) const;
  Ray ViewportPointToRay(const Vector3& viewport) const;
  Ray ScreenPointToRay(const Vector3& screen) const;

  // The view matrix: world space to camera space, where the camera looks
  // along -z (the engine's and GL's convention). By default S(1, 1, -1) ×
  // the inverse of the Transform's pose; a matrix set here holds until the
  // reset, so a rig can draw from a computed eye or shift the picture in
  // view space (T(o) × S(1, 1, -1) × world-to-local) without moving.
  Matrix4x4 worldToCameraMatrix() const;
  void SetWorldToCameraMatrix(const Matrix4x4& matrix);
  // A set matrix for an eye at that pose.
  void SetWorldToCameraPose(const Vector3& eyePosition, const Quaternion& eyeRotation);
  void ResetWorldToCameraMatrix() { hasViewOverride_ = false; }
  bool hasWorldToCameraOverride() const { return hasViewOverride_; }
  // The pose the view is drawn from: the set matrix's eye, else the
  // Transform. Projections and rays use it, so a click meets what is drawn.
  Vector3 EyePosition() const;
  Quaternion EyeRotation() const;

  // Counts Render() calls (for code that renders by hand into a texture).
  void Render() { ++renderCount_; }
  int renderCount() const { return renderCount_; }

  // The enabled camera marked main, else the first enabled camera, or none.
  static Camera* main();
  // Enabled cameras by depth, lowest first.
  static std::vector<Camera*> allCameras();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  float aspectOverride_ = 0.0f;
  bool hasViewOverride_ = false;
  Matrix4x4 viewMatrix_;
  Vector3 viewPosition_;
  Quaternion viewRotation_;
  int renderCount_ = 0;

  // What projecting a world point needs, kept while the inputs it was made
  // from are bit for bit the same (a HUD projects many points a frame from
  // one camera pose). The inputs are compared rather than watched: the
  // projection's fields are public and the pose belongs to the Transform.
  struct ProjectionInputs {
    float eyeX, eyeY, eyeZ;
    float rotX, rotY, rotZ, rotW;
    float fieldOfView, orthographic, orthographicSize, aspectOverride;
    float rectX, rectY, rectW, rectH;
    float targetW, targetH;
  };
  struct Projection {
    ProjectionInputs inputs;
    Vector3 eye;
    Quaternion toCamera;
    float halfW, halfH;
    Rect pixel;
  };
  const Projection& CurrentProjection() const;
  mutable Projection projection_{};
  mutable bool projectionKnown_ = false;
};

}  // namespace cv
