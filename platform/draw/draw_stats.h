#pragma once
// What one drawn frame cost, for the benchmarks and the batching tests.
namespace cv::draw {

struct FrameStats {
  int drawCalls = 0;
  int cameras = 0;
  int meshes = 0;      // mesh renderers drawn
  int strips = 0;      // particle systems, trails and lines drawn
  int graphics = 0;    // UI graphics drawn
  int canvases = 0;
  // GL textures (with render targets) and meshes still held after the frame.
  int residentTextures = 0;
  int residentMeshes = 0;
};

}  // namespace cv::draw
