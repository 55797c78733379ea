#pragma once
// Draws what the cameras see: base cameras by depth, each followed by its
// overlay stack; a camera clears as its flags say (the sky for Skybox), then
// draws the mesh renderers on the layers of its culling mask (opaque first,
// transparent after, far to near), then particles, trails and lines as
// camera-facing strips. Internal to platform/draw.
#include <map>
#include <memory>
#include <vector>

#include <epoxy/gl.h>

#include "platform/draw/draw_stats.h"
#include "platform/draw/gpu.h"
#include "platform/draw/matrix.h"
#include "platform/math/color.h"
#include "platform/math/vector3.h"

namespace cv {
class Camera;
class Mesh;
class Renderer;
}  // namespace cv

namespace cv::draw {

// World to clip space for a camera: its eye pose and projection.
Mat4 ViewProjection(const Camera& camera);

class ScenePass {
 public:
  explicit ScenePass(Gpu& gpu);
  ~ScenePass();
  // Returns whether any camera drew (else the caller clears the frame).
  bool Draw(int width, int height, FrameStats& stats);
  // Frees the buffers of meshes that no longer exist; returns how many are held.
  int ReleaseUnused();

  struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
    std::uint8_t r, g, b, a;
  };

 private:
  struct GpuMesh {
    std::weak_ptr<Mesh> owner;
    std::uint64_t version = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    std::vector<std::pair<int, int>> subMeshes;  // first index, count
    // Each triangle's corners share their normal and colour.
    bool faceted = false;
    // What was uploaded, for drawing it batched with others.
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
  };
  struct TrailPoint {
    Vector3 position;
    float time;
  };
  struct Trail {
    // A new trail may take a freed one's address: its id tells them apart.
    std::uint64_t instanceId = 0;
    std::vector<TrailPoint> points{};
    int clearCount = 0;
    bool seen = false;
  };
  void DrawCamera(Camera& camera, bool overlay, int height, FrameStats& stats);
  void DrawSky(FrameStats& stats);
  GpuMesh* Upload(const std::shared_ptr<Mesh>& mesh);
  void DrawStrips(Camera& camera, const Vector3& eye, FrameStats& stats);
  void UpdateTrails();
  void FlushStrip(std::vector<Vertex>& vertices, FrameStats& stats);

  Gpu& gpu_;
  std::map<const Mesh*, GpuMesh> meshes_;
  std::map<const Renderer*, Trail> trails_;
  GLuint skyVao_ = 0;
  GLuint stripVao_ = 0, stripVbo_ = 0;
  // The stream that batched meshes are drawn from.
  GLuint batchVao_ = 0, batchVbo_ = 0, batchIbo_ = 0;
  std::vector<Vertex> batchVertices_;
  std::vector<std::uint32_t> batchIndices_;
  Mat4 viewProj_;
};

}  // namespace cv::draw
