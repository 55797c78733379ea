/*
 * Converts points between world, viewport and screen space, and tracks the enabled cameras. The
 * eye comes from the transform, or from a view matrix once one has been set, and all conversions
 * take it through EyePosition and EyeRotation. World-to-viewport and world-to-screen calls share a
 * cached projection that is recomputed when an input changes; the inverse direction computes its
 * values on each call. Viewport coordinates run from 0 to 1 across the camera's pixel rectangle,
 * with z as the depth along the view direction.
 */
#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/math/mathf.h"
#include "platform/render/screen.h"
#include "platform/scene/transform.h"

namespace cv {
namespace {
// Holds non-owning pointers in the order of enabling, so a camera must be disabled before it is
// destroyed.
std::vector<Camera*>& Enabled() {
  static std::vector<Camera*> cameras;
  return cameras;
}
}  // namespace

void Camera::OnEnable() { Enabled().push_back(this); }
void Camera::OnDisable() {
  auto& list = Enabled();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// Among several cameras marked main, the one enabled first wins; with none marked, the first
// enabled camera stands in. The result is null when no camera is enabled.
Camera* Camera::main() {
  auto& list = Enabled();
  for (Camera* c : list)
    if (c->isMainCamera) return c;
  return list.empty() ? nullptr : list.front();
}

std::vector<Camera*> Camera::allCameras() {
  // Sorts a copy, because main() depends on the enabling order of the shared list. The stable sort
  // keeps that order for equal depths.
  auto list = Enabled();
  std::stable_sort(list.begin(), list.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  return list;
}

Rect Camera::pixelRect() const {
  float w = targetTexture ? static_cast<float>(targetTexture->width()) : static_cast<float>(Screen::width());
  float h = targetTexture ? static_cast<float>(targetTexture->height()) : static_cast<float>(Screen::height());
  // Clamps the edges and not the size, so a rectangle partly off the target is cut: x -0.5 with
  // width 1 on an 800-pixel target covers pixels 0 to 400.
  float x0 = Mathf::Clamp01(rect.x), y0 = Mathf::Clamp01(rect.y);
  float x1 = Mathf::Clamp01(rect.xMax()), y1 = Mathf::Clamp01(rect.yMax());
  return Rect::MinMaxRect(x0 * w, y0 * h, x1 * w, y1 * h);
}

int Camera::pixelWidth() const { return static_cast<int>(std::lround(pixelRect().width)); }
int Camera::pixelHeight() const { return static_cast<int>(std::lround(pixelRect().height)); }

float Camera::aspect() const {
  if (aspectOverride_ > 0.0f) return aspectOverride_;
  Rect r = pixelRect();
  return r.height > 0.0f ? r.width / r.height : 1.0f;
}

namespace {
// The eye looks along +z, but the view matrix has the camera looking along -z, so a point 5 units
// ahead gets z -5 from worldToCameraMatrix.
const Matrix4x4& FlipZ() {
  static const Matrix4x4 flip = Matrix4x4::Scale({1.0f, 1.0f, -1.0f});
  return flip;
}
}  // namespace

Matrix4x4 Camera::worldToCameraMatrix() const {
  if (hasViewOverride_) return viewMatrix_;
  // Built with unit scale, so scaling the camera's object does not affect the view.
  return FlipZ() * Matrix4x4::TRS(EyePosition(), EyeRotation(), Vector3::one()).inverse();
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4& matrix) {
  viewMatrix_ = matrix;
  hasViewOverride_ = true;
  // The eye of the matrix: camera space's origin and axes taken back to the world.
  const Matrix4x4 cameraToWorld = matrix.inverse();
  viewPosition_ = cameraToWorld.MultiplyPoint3x4(Vector3::zero());
  // Camera space looks along -z, so back() is the axis that maps to the world's view direction.
  const Vector3 forward = cameraToWorld.MultiplyVector(Vector3::back());
  const Vector3 up = cameraToWorld.MultiplyVector(Vector3::up());
  // A matrix that yields a zero forward vector gives no direction to look in, so the rotation
  // becomes identity.
  viewRotation_ = forward.sqrMagnitude() > 0.0f ? Quaternion::LookRotation(forward, up) : Quaternion::identity();
}

void Camera::SetWorldToCameraPose(const Vector3& eyePosition, const Quaternion& eyeRotation) {
  // Goes through the matrix setter so that the stored matrix, position and rotation agree.
  SetWorldToCameraMatrix(FlipZ() * Matrix4x4::TRS(eyePosition, eyeRotation, Vector3::one()).inverse());
}

Vector3 Camera::EyePosition() const {
  if (hasViewOverride_) return viewPosition_;
  return transform() ? transform()->position() : Vector3::zero();
}

Quaternion Camera::EyeRotation() const {
  if (hasViewOverride_) return viewRotation_;
  return transform() ? transform()->rotation() : Quaternion::identity();
}

const Camera::Projection& Camera::CurrentProjection() const {
  const Vector3 eye = EyePosition();
  const Quaternion rotation = EyeRotation();
  const float targetW = targetTexture ? static_cast<float>(targetTexture->width()) : static_cast<float>(Screen::width());
  const float targetH = targetTexture ? static_cast<float>(targetTexture->height()) : static_cast<float>(Screen::height());
  // Every value that the fields below depend on has to be in this list, including those read
  // inside aspect() and pixelRect(). One left out would let a stale projection be returned after
  // it changes.
  const ProjectionInputs in{eye.x,       eye.y,           eye.z,           rotation.x,       rotation.y,
                            rotation.z,  rotation.w,      fieldOfView,     orthographic ? 1.0f : 0.0f,
                            orthographicSize, aspectOverride_, rect.x,     rect.y,           rect.width,
                            rect.height, targetW,         targetH};
  // Bits, not ==: -0 and 0 (or two NaNs) project apart.
  if (projectionKnown_ && std::memcmp(&in, &projection_.inputs, sizeof in) == 0) return projection_;
  projection_.inputs = in;
  projection_.eye = eye;
  // This space keeps +z in front of the eye, unlike worldToCameraMatrix, so depths here are
  // positive for visible points.
  projection_.toCamera = Quaternion::Inverse(rotation);
  // Half the view height, at depth 1 for perspective: a field of view of 90 gives tan(45°) = 1,
  // and a 1600x800 target then makes halfW 2.
  projection_.halfH = orthographic ? orthographicSize : std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
  projection_.halfW = projection_.halfH * aspect();
  projection_.pixel = pixelRect();
  projectionKnown_ = true;
  return projection_;
}

namespace {
Vector3 ProjectToViewport(const Vector3& c, bool orthographic, float halfW, float halfH) {
  if (orthographic) return {0.5f + 0.5f * c.x / halfW, 0.5f + 0.5f * c.y / halfH, c.z};
  // A point in the eye's own plane has no perspective image; the centre is returned to avoid
  // dividing by zero.
  if (c.z == 0.0f) return {0.5f, 0.5f, 0.0f};
  return {0.5f + 0.5f * c.x / (c.z * halfW), 0.5f + 0.5f * c.y / (c.z * halfH), c.z};
}
}  // namespace

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
  const Projection& p = CurrentProjection();
  return ProjectToViewport(p.toCamera * (world - p.eye), orthographic, p.halfW, p.halfH);
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& v) const {
  float halfH = orthographic ? orthographicSize : std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
  float halfW = halfH * aspect();
  // Perspective width grows with depth, while an orthographic view is equally wide at every depth.
  // Undoing the example above, (0.75, 0.75, 2) gives x = 0.25 * 2 * 2 * 2 = 2 and y = 0.25 * 2 * 1
  // * 2 = 1.
  float scale = orthographic ? 1.0f : v.z;
  Vector3 c((v.x - 0.5f) * 2.0f * halfW * scale, (v.y - 0.5f) * 2.0f * halfH * scale, v.z);
  return EyePosition() + EyeRotation() * c;
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& v) const {
  Rect r = pixelRect();
  return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& s) const {
  Rect r = pixelRect();
  // An empty pixel rectangle gives 0 on that axis in place of a division by zero.
  return {r.width != 0.0f ? (s.x - r.x) / r.width : 0.0f, r.height != 0.0f ? (s.y - r.y) / r.height : 0.0f, s.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
  const Projection& p = CurrentProjection();
  // Uses the cached pixel rectangle along with the projection, which spares the pixelRect() call
  // that ViewportToScreenPoint makes.
  const Vector3 v = ProjectToViewport(p.toCamera * (world - p.eye), orthographic, p.halfW, p.halfH);
  return {p.pixel.x + v.x * p.pixel.width, p.pixel.y + v.y * p.pixel.height, v.z};
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
  // The z of screen passes through unchanged as the depth, so in perspective a z of 0 gives the
  // eye position itself.
  return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(const Vector3& viewport) const {
  // The ray starts on the near plane, and the z of the argument is ignored. In perspective the
  // near distance must not be 0, or this point would coincide with the eye and leave no direction.
  Vector3 nearPoint = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
  // Orthographic rays are all parallel to the view direction; perspective rays fan out from the
  // eye.
  Vector3 direction = orthographic ? EyeRotation() * Vector3::forward()
                                   : (nearPoint - EyePosition()).normalized();
  return {nearPoint, direction};
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

}  // namespace cv
