#pragma once
// A GL ES 3 context with no window: EGL on Mesa, surfaceless (or a small
// pbuffer where the driver lacks surfaceless). Tests, screenshots and the
// benchmarks draw into framebuffers of their own on it.
#include <memory>
#include <string>

namespace cv::draw {

class OffscreenContext {
 public:
  // Null (and a logged error) when no EGL display or context can be made.
  static std::unique_ptr<OffscreenContext> Create();
  ~OffscreenContext();
  OffscreenContext(const OffscreenContext&) = delete;
  OffscreenContext& operator=(const OffscreenContext&) = delete;

  void MakeCurrent();
  // "llvmpipe (LLVM ...)" on the software renderer.
  std::string rendererName() const;

 private:
  OffscreenContext() = default;
  void* display_ = nullptr;
  void* context_ = nullptr;
  void* surface_ = nullptr;
};

// A colour + depth/stencil framebuffer; Read() returns its pixels from the top.
class FrameBuffer {
 public:
  FrameBuffer(int width, int height);
  ~FrameBuffer();
  FrameBuffer(const FrameBuffer&) = delete;
  FrameBuffer& operator=(const FrameBuffer&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  bool ok() const { return ok_; }
  void Bind();
  struct Picture Read() const;

 private:
  int width_, height_;
  unsigned fbo_ = 0, colour_ = 0, depth_ = 0;
  bool ok_ = false;
};

}  // namespace cv::draw
