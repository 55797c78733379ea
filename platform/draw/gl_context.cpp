/*
 * Opens a windowless EGL context for GL ES 3 and gives it framebuffers to draw into and read back.
 * Create tries Mesa's surfaceless platform first and falls back to the default display with a
 * small pbuffer. The context must be current before a FrameBuffer is made, bound, read or
 * destroyed, and it must outlive them, which OffscreenDrawer arranges by resetting its target and
 * drawer first.
 */
#include "platform/draw/gl_context.h"

#include <cstdlib>
#include <cstring>

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include "platform/core/console.h"
#include "platform/draw/picture.h"

namespace cv::draw {

std::unique_ptr<OffscreenContext> OffscreenContext::Create() {
  // Tests and CI have no GPU: keep Mesa on its software rasteriser unless the
  // caller chose otherwise.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  EGLDisplay display = EGL_NO_DISPLAY;
  bool surfaceless = false;
  // Asked without a display, EGL lists its client extensions, or returns null where it cannot, so
  // the pointer is tested before the search.
  const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (extensions && std::strstr(extensions, "EGL_MESA_platform_surfaceless")) {
    display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    // Stays false on the default display, so that path still gets a pbuffer to be made current
    // with.
    surfaceless = display != EGL_NO_DISPLAY;
  }
  if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
    Console::LogError("[Draw] No EGL display for offscreen drawing");
    return nullptr;
  }
  // eglCreateContext makes a context for the API bound on this thread, so ES is bound before it.
  eglBindAPI(EGL_OPENGL_ES_API);
  EGLConfig config = nullptr;
  EGLint count = 0;
  const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT,
                                  EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
  eglChooseConfig(display, configAttribs, &config, 1, &count);
  if (count == 0) config = nullptr;  // surfaceless contexts need none
  const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
  if (context == EGL_NO_CONTEXT) {
    Console::LogError("[Draw] Cannot create an offscreen GL ES 3 context");
    eglTerminate(display);
    return nullptr;
  }
  EGLSurface surface = EGL_NO_SURFACE;
  if (!surfaceless && config) {
    // The size hardly matters: the pbuffer only lets the context be current, while pictures go
    // into a FrameBuffer.
    const EGLint pbufferAttribs[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, pbufferAttribs);
  }
  auto out = std::unique_ptr<OffscreenContext>(new OffscreenContext());
  out->display_ = display;
  out->context_ = context;
  out->surface_ = surface;
  // Current on return, so OffscreenDrawer::Create can build a Drawer, whose constructor calls GL,
  // straight away.
  out->MakeCurrent();
  return out;
}

OffscreenContext::~OffscreenContext() {
  auto display = static_cast<EGLDisplay>(display_);
  // Released first, because EGL puts off destroying a context or surface for as long as it is
  // current.
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (surface_) eglDestroySurface(display, static_cast<EGLSurface>(surface_));
  eglDestroyContext(display, static_cast<EGLContext>(context_));
  // The display stays initialised: EGL displays are shared process-wide, and
  // terminating one under another context breaks that context.
}

void OffscreenContext::MakeCurrent() {
  auto surface = surface_ ? static_cast<EGLSurface>(surface_) : EGL_NO_SURFACE;
  eglMakeCurrent(static_cast<EGLDisplay>(display_), surface, surface, static_cast<EGLContext>(context_));
}

std::string OffscreenContext::rendererName() const {
  // Null when no context is current; the caller then gets an empty string.
  const auto* name = glGetString(GL_RENDERER);
  return name ? reinterpret_cast<const char*>(name) : "";
}

// Leaves the new framebuffer bound. An incomplete one is logged and remembered in ok_, and the
// object still exists.
FrameBuffer::FrameBuffer(int width, int height) : width_(width), height_(height) {
  glGenFramebuffers(1, &fbo_);
  glGenRenderbuffers(1, &colour_);
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, colour_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  // Depth alone: nothing draws with a stencil, and a depth write that must
  // keep stencil bits beside it costs the software rasteriser dearly.
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  ok_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (!ok_) Console::LogError("[Draw] The offscreen framebuffer is incomplete");
}

FrameBuffer::~FrameBuffer() {
  glDeleteFramebuffers(1, &fbo_);
  glDeleteRenderbuffers(1, &colour_);
  glDeleteRenderbuffers(1, &depth_);
}

void FrameBuffer::Bind() {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  // The viewport does not follow a framebuffer binding, so it is set to this target's size with
  // it.
  glViewport(0, 0, width_, height_);
}

// Waits for pending drawing, since glReadPixels must return finished pixels, and leaves this
// framebuffer bound.
Picture FrameBuffer::Read() const {
  Picture p;
  p.width = width_;
  p.height = height_;
  std::vector<std::uint8_t> bottomUp(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  p.rgba.resize(bottomUp.size());
  const std::size_t row = static_cast<std::size_t>(width_) * 4;
  // GL returns the bottom row first and a Picture starts at the top: with a height of 3, row 0
  // comes from row 2, row 1 from row 1 and row 2 from row 0.
  for (int y = 0; y < height_; ++y)
    std::memcpy(&p.rgba[static_cast<std::size_t>(y) * row], &bottomUp[static_cast<std::size_t>(height_ - 1 - y) * row], row);
  return p;
}

}  // namespace cv::draw
