/*
 * Builds one Dear ImGui frame between BeginFrame and EndFrame, then draws the result later in
 * Render. Widgets are placed in a single borderless window that covers the whole display, and they
 * read the style last given to SetStyle. Impl holds the shared state: inFrame gates the widget
 * calls, while rendererReady and frameBuilt gate Render. Size and time come from SDL while a
 * window is attached, and from the last Render call and a steady clock otherwise. The first
 * BeginFrame sets up the GL back end, so a GL context must be current by then.
 */
#include "platform/draw/immediate_gui_draw.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/core/console.h"

namespace cv::draw {

namespace {
// The instance constructed last. The destructor clears it only if it still points to that object,
// so destroying an older GUI leaves a newer one active.
DrawnImmediateGui* gActiveGui = nullptr;

ImVec4 ToImGui(const Color& c) { return ImVec4(c.r, c.g, c.b, c.a); }
ImU32 ToU32(const Color& c) { return ImGui::ColorConvertFloat4ToU32(ToImGui(c)); }
}  // namespace

// Widgets keep their identity by their rectangle: an immediate-mode caller
// has nothing else stable to offer.
struct DrawnImmediateGui::Impl {
  ImGuiContext* context = nullptr;
  SDL_Window* window = nullptr;
  // Stays false until the GL back end starts; BeginFrame tries again on each call until then.
  bool rendererReady = false;
  // True from a successful BeginFrame to EndFrame. Widgets return early outside that span because
  // no ImGui window is open to hold them.
  bool inFrame = false;
  // Never reset, so Render can draw the last built frame again when no new one was made.
  bool frameBuilt = false;
  // Recorded by Render and read by BeginFrame when no window is attached, so a new size reaches
  // the layout one frame later.
  int width = 1280, height = 720;
  GuiStyle style;
  ImFont* fonts[4] = {};  // sizes 14, 20, 32, 48
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();

  // Picks the loaded size nearest to the request. The strict comparison keeps the smaller on a
  // tie: 17 is 3 away from both 14 and 20, and gives 14. The entries are null when the font file
  // was not found, hence the fallback.
  ImFont* FontFor(int size) const {
    static const int sizes[] = {14, 20, 32, 48};
    int best = 0;
    for (int i = 1; i < 4; ++i)
      if (std::abs(sizes[i] - size) < std::abs(sizes[best] - size)) best = i;
    return fonts[best] ? fonts[best] : ImGui::GetFont();
  }
  // ImGui hides what follows "##" but still hashes it. A field at (10.7, 20.2) becomes
  // "##field10_20", so widgets of one kind need corners that differ in whole pixels, and one that
  // moves becomes a new widget.
  std::string Id(const char* kind, const GuiRect& r) const {
    return std::string("##") + kind + std::to_string(static_cast<int>(r.x)) + "_" + std::to_string(static_cast<int>(r.y));
  }
  void Frame(const GuiRect& r) const {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height), ToU32(style.background), 4.0f);
    dl->AddRect(ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height), IM_COL32(128, 128, 128, 255), 4.0f);
  }
};

DrawnImmediateGui::DrawnImmediateGui() : impl_(std::make_unique<Impl>()) {
  IMGUI_CHECKVERSION();
  impl_->context = ImGui::CreateContext();
  ImGui::SetCurrentContext(impl_->context);
  ImGuiIO& io = ImGui::GetIO();
  // Null names keep ImGui from storing window settings or a log in the working directory.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  const std::filesystem::path font = std::filesystem::path(CORVANTIS_FONT_DIR) / "DejaVuSans.ttf";
  const float sizes[] = {14.0f, 20.0f, 32.0f, 48.0f};
  if (std::filesystem::exists(font)) {
    for (int i = 0; i < 4; ++i) impl_->fonts[i] = io.Fonts->AddFontFromFileTTF(font.c_str(), sizes[i]);
  } else {
    Console::LogWarning("[Gui] No font at " + font.string() + "; drawing with the built-in one");
    io.Fonts->AddFontDefault();
  }
  ImGui::StyleColorsDark();
  gActiveGui = this;
}

// The back ends keep their state in the ImGui context, so they go down before it is destroyed, and
// only if they were started. The GL context must still be current, as the GL back end deletes its
// objects here.
DrawnImmediateGui::~DrawnImmediateGui() {
  ImGui::SetCurrentContext(impl_->context);
  if (impl_->rendererReady) ImGui_ImplOpenGL3_Shutdown();
  if (impl_->window) ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(impl_->context);
  if (gActiveGui == this) gActiveGui = nullptr;
}

DrawnImmediateGui* DrawnImmediateGui::Active() { return gActiveGui; }

// The window is borrowed, not owned. ImGui takes one platform back end per context, so call
// DetachWindow before attaching another window.
void DrawnImmediateGui::AttachWindow(void* sdlWindow, void* glContext) {
  ImGui::SetCurrentContext(impl_->context);
  impl_->window = static_cast<SDL_Window*>(sdlWindow);
  ImGui_ImplSDL2_InitForOpenGL(impl_->window, glContext);
}

// Clearing the pointer keeps the destructor from shutting SDL's side down twice. The GL side stays
// up, and BeginFrame goes back to the size from Render.
void DrawnImmediateGui::DetachWindow() {
  if (!impl_->window) return;
  ImGui::SetCurrentContext(impl_->context);
  ImGui_ImplSDL2_Shutdown();
  impl_->window = nullptr;
}

bool DrawnImmediateGui::HandleEvent(const void* sdlEvent) {
  if (!impl_->window) return false;
  ImGui::SetCurrentContext(impl_->context);
  ImGui_ImplSDL2_ProcessEvent(static_cast<const SDL_Event*>(sdlEvent));
  const ImGuiIO& io = ImGui::GetIO();
  // ImGui works these flags out in NewFrame, so the answer reflects the last frame begun rather
  // than this event.
  return io.WantCaptureMouse || io.WantCaptureKeyboard;
}

void DrawnImmediateGui::BeginFrame() {
  ImGui::SetCurrentContext(impl_->context);
  // The GL side needs a current context: the drawer's, made before the
  // first frame runs.
  if (!impl_->rendererReady) impl_->rendererReady = ImGui_ImplOpenGL3_Init("#version 300 es");
  // inFrame is still false here, so the widget calls and EndFrame skip this frame too.
  if (!impl_->rendererReady) return;
  ImGui_ImplOpenGL3_NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  const auto now = std::chrono::steady_clock::now();
  const float dt = std::chrono::duration<float>(now - impl_->last).count();
  impl_->last = now;
  if (impl_->window) {
    ImGui_ImplSDL2_NewFrame();
  } else {
    io.DisplaySize = ImVec2(static_cast<float>(impl_->width), static_cast<float>(impl_->height));
    // ImGui asserts that time moves forward, so a zero step is replaced by a sixtieth of a second.
    io.DeltaTime = dt > 0.0f ? dt : 1.0f / 60.0f;
  }
  ImGui::NewFrame();
  // With the window at the origin and no padding, window coordinates equal screen coordinates.
  // TextArea draws in the latter and SetCursorPos takes the former, so both can use a GuiRect as
  // it is.
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::Begin("##OnGUI", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
  // A style lasts until the next BeginFrame; callers set theirs again in each frame.
  impl_->style = GuiStyle{};
  impl_->inFrame = true;
}

void DrawnImmediateGui::EndFrame() {
  if (!impl_->inFrame) return;
  ImGui::SetCurrentContext(impl_->context);
  ImGui::End();
  // Matches the two pushes in BeginFrame, which stay in force for the whole frame.
  ImGui::PopStyleVar(2);
  // Only finishes the draw lists; the GL calls wait for Render.
  ImGui::Render();
  impl_->inFrame = false;
  impl_->frameBuilt = true;
}

void DrawnImmediateGui::SetStyle(const GuiStyle& style) { impl_->style = style; }

void DrawnImmediateGui::TextArea(const GuiRect& rect, std::string_view text) {
  if (!impl_->inFrame) return;
  impl_->Frame(rect);
  ImFont* font = impl_->FontFor(impl_->style.fontSize);
  // A string_view need not end in a zero, which the ImGui calls below rely on.
  const std::string s(text);
  // Measuring stops at the rectangle's width, so centred text that is too long starts at the left
  // edge instead of before it.
  const ImVec2 size = font->CalcTextSizeA(font->FontSize, rect.width, 0.0f, s.c_str());
  ImVec2 at(rect.x + 6.0f, rect.y + 4.0f);
  if (impl_->style.centreText) at = ImVec2(rect.x + (rect.width - size.x) / 2, rect.y + (rect.height - size.y) / 2);
  ImGui::GetWindowDrawList()->AddText(font, font->FontSize, at, ToU32(impl_->style.text), s.c_str());
}

bool DrawnImmediateGui::TextField(const GuiRect& rect, std::string& text) {
  if (!impl_->inFrame) return false;
  ImFont* font = impl_->FontFor(impl_->style.fontSize);
  char buffer[256];
  // Up to 255 bytes are shown and edited; the caller's string is replaced only when the user
  // changes the text.
  const std::size_t n = std::min(text.size(), sizeof buffer - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  const float textWidth = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, buffer).x;
  // Centres by padding: a 200 wide field with 80 wide text gets 60 on the left, while 195 wide
  // text gets the minimum of 6.
  const float padX = impl_->style.centreText ? std::max(6.0f, (rect.width - textWidth) / 2) : 6.0f;
  ImGui::PushFont(font);
  // InputText takes no height, so the vertical padding makes it fill the rectangle: height 40 with
  // a 20 pixel font gives 10 above and below.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(padX, std::max(0.0f, (rect.height - font->FontSize) / 2)));
  ImGui::PushStyleColor(ImGuiCol_FrameBg, ToImGui(impl_->style.background));
  ImGui::PushStyleColor(ImGuiCol_Text, ToImGui(impl_->style.text));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
  ImGui::SetCursorPos(ImVec2(rect.x, rect.y));
  ImGui::SetNextItemWidth(rect.width);
  const bool changed = ImGui::InputText(impl_->Id("field", rect).c_str(), buffer, sizeof buffer);
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor(2);
  ImGui::PopFont();
  if (changed) text = buffer;
  return changed;
}

bool DrawnImmediateGui::Button(const GuiRect& rect, std::string_view label) {
  if (!impl_->inFrame) return false;
  ImGui::PushFont(impl_->FontFor(impl_->style.fontSize));
  const Color bg = impl_->style.background;
  ImGui::PushStyleColor(ImGuiCol_Button, ToImGui(bg));
  // The sums may pass 1, which ImGui clamps when it packs the colour. Alpha is set to 1, so a
  // see-through button turns solid under the mouse.
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ToImGui(Color(bg.r + 0.25f, bg.g + 0.25f, bg.b + 0.25f, 1.0f)));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, ToImGui(Color(bg.r + 0.4f, bg.g + 0.4f, bg.b + 0.4f, 1.0f)));
  ImGui::PushStyleColor(ImGuiCol_Text, ToImGui(impl_->style.text));
  ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0.5f, 0.5f, 0.5f, 1.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4.0f);
  ImGui::SetCursorPos(ImVec2(rect.x, rect.y));
  // The rectangle's id keeps buttons with equal labels apart. The label is hashed as well, so
  // changing it also makes a new widget.
  const bool pressed = ImGui::Button((std::string(label) + impl_->Id("button", rect)).c_str(), ImVec2(rect.width, rect.height));
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor(5);
  ImGui::PopFont();
  return pressed;
}

void DrawnImmediateGui::Render(int width, int height) {
  // Stored before the early return, so that a BeginFrame without a window learns the size even
  // when nothing can be drawn yet.
  impl_->width = width;
  impl_->height = height;
  if (!impl_->rendererReady || !impl_->frameBuilt) return;
  ImGui::SetCurrentContext(impl_->context);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace cv::draw
