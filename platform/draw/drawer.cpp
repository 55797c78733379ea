#include "platform/draw/drawer.h"

#include <algorithm>
#include <vector>

#include <epoxy/gl.h>

#include "platform/draw/command_pass.h"
#include "platform/draw/gl_context.h"
#include "platform/draw/gpu.h"
#include "platform/draw/scene_pass.h"
#include "platform/draw/text_engine.h"
#include "platform/draw/ui_pass.h"
#include "platform/device/device_info.h"
#include "platform/draw/immediate_gui_draw.h"
#include "platform/render/screen.h"
#include "platform/render/screen_capture.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text.h"

namespace cv::draw {

struct Drawer::Impl {
  Gpu gpu;
  // The game's command buffers run on this drawer's device while it lives.
  CommandPass commands{gpu};
  TextEngine text;
  ScenePass scene{gpu};
  UiPass ui{gpu, text};
  bool recordLabels = false;
  std::vector<DrawnLabel> labels;
  std::vector<DrawnPanel> panels;
};

namespace {
int& LiveDrawers() {
  static int count = 0;
  return count;
}

// The drawer whose font the text measure uses.
const Drawer*& MeasuringDrawer() {
  static const Drawer* drawer = nullptr;
  return drawer;
}

// The live drawers in the order they were made: when the measuring one goes,
// the latest of the others measures (a test's own drawer outlives the ones
// its cases make and drop).
std::vector<Drawer*>& LiveDrawerList() {
  // Never destroyed: a drawer held in a static may go after it at exit.
  static auto* drawers = new std::vector<Drawer*>();
  return *drawers;
}

// The game's device facts name the GPU it draws on.
void ReportDrawingGraphics() {
  const auto text = [](GLenum name) {
    const auto* value = glGetString(name);
    return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
  };
  const auto number = [](GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return static_cast<int>(value);
  };
  GraphicsInfo graphics;
  graphics.deviceName = text(GL_RENDERER);
  graphics.deviceVendor = text(GL_VENDOR);
  graphics.deviceVersion = text(GL_VERSION);
  graphics.deviceType = graphics.deviceVersion.find("OpenGL ES") != std::string::npos ? "OpenGLES3" : "OpenGLCore";
  graphics.maxTextureSize = number(GL_MAX_TEXTURE_SIZE);
  graphics.maxCubemapSize = number(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
  graphics.renderTargetCount = number(GL_MAX_DRAW_BUFFERS);
  DeviceInfo::SetGraphics(std::move(graphics));
}

}  // namespace

// Captures wait for a frame while any drawer lives.
Drawer::Drawer() : impl_(std::make_unique<Impl>()) {
  ScreenCapture::SetDrawing(++LiveDrawers() > 0);
  ReportDrawingGraphics();
  // Text sized to what it draws measures with this drawer's font.
  LiveDrawerList().push_back(this);
  MeasureWithThisFont();
}

void Drawer::MeasureWithThisFont() {
  MeasuringDrawer() = this;
  TextGenerator::SetHeightMeasure([&text = impl_->text](std::string_view s, const TextGenerationSettings& settings) {
    return text.MeasureHeight(s, settings);
  });
  TextGenerator::SetWidthMeasure([&text = impl_->text](std::string_view s, const TextGenerationSettings& settings) {
    return text.MeasureWidth(s, settings);
  });
}

Drawer::~Drawer() {
  std::vector<Drawer*>& live = LiveDrawerList();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  if (MeasuringDrawer() == this) {
    TextGenerator::SetHeightMeasure(nullptr);
    TextGenerator::SetWidthMeasure(nullptr);
    MeasuringDrawer() = nullptr;
    if (!live.empty()) live.back()->MeasureWithThisFont();
  }
  ScreenCapture::SetDrawing(--LiveDrawers() > 0);
}

FrameStats Drawer::Draw(int width, int height) {
  FrameStats stats;
  if (width <= 0 || height <= 0) return stats;
  if (Screen::width() != width || Screen::height() != height) {
    Screen::SetResolution(width, height);
    Canvas::ForceUpdateCanvases();
  }
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  impl_->scene.Draw(width, height, stats);
  // The rasteriser starts on the cameras' picture while the canvases are walked.
  glFlush();
  impl_->labels.clear();
  impl_->panels.clear();
  impl_->ui.RecordLabels(impl_->recordLabels ? &impl_->labels : nullptr,
                         impl_->recordLabels ? &impl_->panels : nullptr);
  impl_->ui.Draw(width, height, stats);
  if (ScreenCapture::HasPending()) {
    // Rows from the bottom, as textures keep them.
    auto frame = std::make_shared<Texture2D>(width, height, true);
    std::vector<Color32> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    frame->SetPixels32(std::move(pixels));
    frame->SetName("ScreenCapture");
    ScreenCapture::Complete(frame);
  }
  // Objects made and dropped while the game runs (shots, wrecks, captures)
  // give back their GL side instead of holding it until the drawer goes.
  stats.residentTextures = impl_->gpu.ReleaseUnused();
  stats.residentMeshes = impl_->scene.ReleaseUnused();
  // The immediate-mode GUI goes over everything.
  if (DrawnImmediateGui* gui = DrawnImmediateGui::Active()) gui->Render(width, height);
  return stats;
}

const std::set<std::string>& Drawer::missingArt() const { return impl_->gpu.missing(); }

void Drawer::RecordLabels(bool on) { impl_->recordLabels = on; }

const std::vector<DrawnLabel>& Drawer::drawnLabels() const { return impl_->labels; }

const std::vector<DrawnPanel>& Drawer::drawnPanels() const { return impl_->panels; }

std::unique_ptr<OffscreenDrawer> OffscreenDrawer::Create(int width, int height) {
  auto context = OffscreenContext::Create();
  if (!context) return nullptr;
  auto out = std::unique_ptr<OffscreenDrawer>(new OffscreenDrawer());
  out->context_ = std::move(context);
  out->drawer_ = std::make_unique<Drawer>();
  out->Resize(width, height);
  return out;
}

OffscreenDrawer::~OffscreenDrawer() {
  if (context_) context_->MakeCurrent();
  target_.reset();
  drawer_.reset();
}

void OffscreenDrawer::Resize(int width, int height) {
  context_->MakeCurrent();
  width_ = width > 0 ? width : 1;
  height_ = height > 0 ? height : 1;
  target_ = std::make_unique<FrameBuffer>(width_, height_);
}

FrameStats OffscreenDrawer::Draw() {
  context_->MakeCurrent();
  target_->Bind();
  FrameStats stats = drawer_->Draw(width_, height_);
  // Not waited for: the next frame's game update runs while this one is
  // rasterised, as behind a window's swap; reading the picture waits for it.
  glFlush();
  return stats;
}

Picture OffscreenDrawer::Capture() const {
  context_->MakeCurrent();
  return target_->Read();
}

bool OffscreenDrawer::Save(const std::string& path) const {
  const Picture p = Capture();
  auto ends = [&](const char* suffix) {
    const std::string s = suffix;
    return path.size() >= s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0;
  };
  if (ends(".jpg") || ends(".jpeg")) return WriteJpeg(path, p);
  return WritePng(path, p);
}

std::string OffscreenDrawer::rendererName() const { return context_->rendererName(); }

}  // namespace cv::draw
