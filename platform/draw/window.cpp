/*
 * Opens an SDL window with a GL ES 3 context, feeds its events to the game and shows the drawn
 * frames. Create starts SDL, the window, the context and the devices in that order, and the
 * destructor takes them down again. PumpEvents offers each event to the immediate-mode GUI first;
 * what is left goes to HandleEvent, which converts positions to drawable pixels counted from the
 * bottom, updates Input and passes pointers and text to the current EventSystem. Draw then renders
 * at the drawable size kept up to date by the resize events.
 */
#include "platform/draw/window.h"

#include <cstdlib>
#include <string>

#include <SDL.h>
#include <epoxy/gl.h>

#include "platform/core/console.h"
#include "platform/draw/drawer.h"
#include "platform/draw/immediate_gui_draw.h"
#include "platform/input/clipboard.h"
#include "platform/input/input.h"
#include "platform/render/screen.h"
#include "platform/scene/runtime.h"
#include "platform/ui/event_system.h"

namespace cv::draw {
namespace {

// The mouse's pointer, as the engine numbers it (touches count from 0).
constexpr int kMousePointer = -1;

// Letters and digits are consecutive in SDL, and the offsets rely on the same being true of
// KeyCode: SDLK_c is 2 past SDLK_a and gives A + 2. Keys not listed become None.
KeyCode KeyOf(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
  switch (k) {
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_RETURN: return KeyCode::Return;
    case SDLK_ESCAPE: return KeyCode::Escape;
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_BACKQUOTE: return KeyCode::BackQuote;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LALT: return KeyCode::LeftAlt;
    case SDLK_RALT: return KeyCode::RightAlt;
    default: return KeyCode::None;
  }
}

// Axes with no counterpart map to Count.
GamepadAxis AxisOf(Uint8 a) {
  switch (a) {
    case SDL_CONTROLLER_AXIS_LEFTX: return GamepadAxis::LeftX;
    case SDL_CONTROLLER_AXIS_LEFTY: return GamepadAxis::LeftY;
    case SDL_CONTROLLER_AXIS_RIGHTX: return GamepadAxis::RightX;
    case SDL_CONTROLLER_AXIS_RIGHTY: return GamepadAxis::RightY;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return GamepadAxis::LeftTrigger;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return GamepadAxis::RightTrigger;
    default: return GamepadAxis::Count;
  }
}

// Buttons are named by position on the pad, so the one SDL calls A is South. Buttons not listed
// map to Count.
GamepadButton ButtonOf(Uint8 b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return GamepadButton::South;
    case SDL_CONTROLLER_BUTTON_B: return GamepadButton::East;
    case SDL_CONTROLLER_BUTTON_X: return GamepadButton::West;
    case SDL_CONTROLLER_BUTTON_Y: return GamepadButton::North;
    case SDL_CONTROLLER_BUTTON_BACK: return GamepadButton::Back;
    case SDL_CONTROLLER_BUTTON_START: return GamepadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return GamepadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return GamepadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return GamepadButton::LeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return GamepadButton::RightStick;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return GamepadButton::DPadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return GamepadButton::DPadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return GamepadButton::DPadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return GamepadButton::DPadRight;
    default: return GamepadButton::Count;
  }
}

}  // namespace

// Returns null after logging when any required step fails, undoing the steps before it. A missing
// gamepad or accelerometer is no failure.
std::unique_ptr<Window> Window::Create(int width, int height, const std::string& title) {
  // Touches arrive as touches, not also as a mouse.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  // The other direction as well: a mouse click must not also arrive as a finger, or it would press
  // twice.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR | SDL_INIT_EVENTS) != 0) {
    Console::LogError(std::string("[Window] No display: ") + SDL_GetError());
    return nullptr;
  }
  // With no display SDL falls back to drawing nowhere; a window nobody can
  // see is an error unless that driver was asked for.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  // An explicit SDL_VIDEODRIVER lets these drivers through, so a run without a screen is possible
  // on request.
  if ((driver == "offscreen" || driver == "dummy") && !std::getenv("SDL_VIDEODRIVER")) {
    Console::LogError("[Window] No display to open a window on");
    SDL_Quit();
    return nullptr;
  }
  // SDL reads these attributes when it creates the window and the context, so they have to be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  // With high DPI allowed the drawable can have more pixels than the window has units, so the two
  // sizes must not be mixed.
  SDL_Window* w = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!w) {
    Console::LogError(std::string("[Window] Cannot open a window: ") + SDL_GetError());
    SDL_Quit();
    return nullptr;
  }
  SDL_GLContext context = SDL_GL_CreateContext(w);
  if (!context) {
    Console::LogError(std::string("[Window] No GL ES 3 context: ") + SDL_GetError());
    SDL_DestroyWindow(w);
    SDL_Quit();
    return nullptr;
  }
  // The runtime's clock paces the frames; waiting for vsync too would halve them.
  SDL_GL_SetSwapInterval(0);
  auto out = std::unique_ptr<Window>(new Window());
  out->window_ = w;
  out->context_ = context;
  // Creating the context also made it current, so GL calls work from here on.
  out->drawer_ = std::make_unique<Drawer>();
  // Asks for the size in pixels, which may differ from the width and height passed in.
  SDL_GL_GetDrawableSize(w, &out->width_, &out->height_);
  Screen::SetResolution(out->width_, out->height_);
  // Stops at the first controller that opens; one that fails to open leaves the pointer null and
  // the search goes on.
  for (int i = 0; i < SDL_NumJoysticks() && !out->gamepad_; ++i)
    if (SDL_IsGameController(i)) out->gamepad_ = SDL_GameControllerOpen(i);
  Input::SetGamepadConnected(out->gamepad_ != nullptr);
  for (int i = 0; i < SDL_NumSensors() && !out->accelerometer_; ++i)
    if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) out->accelerometer_ = SDL_SensorOpen(i);
  // SDL sends SDL_TEXTINPUT only while text input is started, and typing into the scene depends on
  // those events.
  SDL_StartTextInput();
  if (DrawnImmediateGui* gui = DrawnImmediateGui::Active()) gui->AttachWindow(w, context);
  Clipboard::SetBackend({[](const std::string& text) { SDL_SetClipboardText(text.c_str()); },
                         [] {
                           // SDL hands over a buffer the caller must release with SDL_free, so the
                           // text is copied first.
                           char* text = SDL_GetClipboardText();
                           std::string out = text ? text : "";
                           SDL_free(text);
                           return out;
                         }});
  return out;
}

// Goes from the users of SDL down to SDL itself. The clipboard functions call SDL and are removed
// first, and the GUI lets go while the window and context still exist.
Window::~Window() {
  Clipboard::SetBackend({});
  if (DrawnImmediateGui* gui = DrawnImmediateGui::Active()) gui->DetachWindow();
  // The drawer is destroyed with this context current, since GL objects can only be deleted in the
  // context they belong to.
  SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), static_cast<SDL_GLContext>(context_));
  drawer_.reset();
  if (gamepad_) SDL_GameControllerClose(static_cast<SDL_GameController*>(gamepad_));
  if (accelerometer_) SDL_SensorClose(static_cast<SDL_Sensor*>(accelerometer_));
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
  SDL_Quit();
}

// Runs once per frame: BeginFrame comes before the events so that the changes they make belong to
// the new frame.
void Window::PumpEvents(Runtime& runtime) {
  Input::BeginFrame();
  SDL_Event e;
  DrawnImmediateGui* gui = DrawnImmediateGui::Active();
  while (SDL_PollEvent(&e)) {
    // What the immediate-mode GUI takes does not reach the scene, but a
    // close or a resize always does.
    const bool taken = gui && gui->HandleEvent(&e) && e.type != SDL_QUIT && e.type != SDL_WINDOWEVENT;
    if (!taken) HandleEvent(&e, runtime);
  }
  // Without an accelerometer the arrow keys tilt the device.
  if (!accelerometer_) {
    const float x = (Input::GetKey(KeyCode::RightArrow) ? 0.5f : 0.0f) - (Input::GetKey(KeyCode::LeftArrow) ? 0.5f : 0.0f);
    const float y = (Input::GetKey(KeyCode::UpArrow) ? 0.5f : 0.0f) - (Input::GetKey(KeyCode::DownArrow) ? 0.5f : 0.0f);
    Input::SetAcceleration(Vector3{x, y, -1.0f}.normalized());
  }
}

// The pointer must be to an SDL_Event. There may be no current EventSystem; Input is updated all
// the same and only the calls to the scene are left out.
void Window::HandleEvent(const void* event, Runtime& runtime) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(event);
  EventSystem* events = EventSystem::current();
  // SDL counts y from the top; the game from the bottom.
  auto flip = [&](float x, float y) { return Vector2{x, static_cast<float>(height_) - y}; };
  // Mouse positions come in window units and are scaled to drawable pixels before the flip. In a
  // 640 by 360 window with a 1280 by 720 drawable, (100, 50) becomes (200, 100) and then (200,
  // 620).
  auto windowToPixels = [&](int x, int y) {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(static_cast<SDL_Window*>(window_), &ww, &wh);
    return flip(static_cast<float>(x) * static_cast<float>(width_) / static_cast<float>(ww),
                static_cast<float>(y) * static_cast<float>(height_) / static_cast<float>(wh));
  };
  switch (e.type) {
    case SDL_QUIT:
      runtime.Quit(0);
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      runtime.SetApplicationPaused(true);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      runtime.SetApplicationPaused(false);
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: runtime.SetApplicationFocused(true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: runtime.SetApplicationFocused(false); break;
        // Minimising and restoring pause and resume the game just as the background events do.
        case SDL_WINDOWEVENT_MINIMIZED: runtime.SetApplicationPaused(true); break;
        case SDL_WINDOWEVENT_RESTORED: runtime.SetApplicationPaused(false); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // The event carries the size in window units, so the pixel size is asked for again.
          // Pointer conversion and Draw both use these two fields.
          SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &width_, &height_);
          Screen::SetResolution(width_, height_);
          break;
        default: break;
      }
      break;
    case SDL_MOUSEMOTION: {
      const Vector2 p = windowToPixels(e.motion.x, e.motion.y);
      Input::SetMousePosition(p);
      if (events) {
        // Motion with the left button held is a drag; without it the pointer only hovers.
        if (e.motion.state & SDL_BUTTON_LMASK) events->PointerMove(p, kMousePointer);
        else events->PointerHover(p, kMousePointer);
      }
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      const Vector2 p = windowToPixels(e.button.x, e.button.y);
      // Left is 0, right is 1, and any other button counts as 2. Only the left one acts as a
      // pointer in the scene.
      const int button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
      Input::SetMousePosition(p);
      Input::SetMouseButton(button, down);
      if (events && button == 0) {
        if (down) events->PointerDown(p, kMousePointer);
        else events->PointerUp(p, kMousePointer);
      }
      break;
    }
    case SDL_MOUSEWHEEL: {
      const Vector2 delta{static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)};
      Input::AddMouseScroll(delta);
      // The scroll is sent to the last known mouse position.
      if (events) events->Scroll(Input::mousePosition(), delta, kMousePointer);
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Finger positions are fractions of the window, so they scale straight to pixels: y 0.25 of
      // 720 is 180 from the top and 540 from the bottom.
      const Vector2 p = flip(e.tfinger.x * static_cast<float>(width_), e.tfinger.y * static_cast<float>(height_));
      const long long key = static_cast<long long>(e.tfinger.fingerId);
      if (e.type == SDL_FINGERDOWN) {
        // The lowest free number, as a phone numbers its fingers.
        int id = 0;
        // Tries numbers upward until none of the fingers down uses it: with 0 and 2 in use, 0 is
        // taken and 1 is chosen. The break skips the increment, so id keeps the free number.
        for (bool taken = true; taken; ++id) {
          taken = false;
          for (const auto& [_, used] : fingers_) taken = taken || used == id;
          if (!taken) break;
        }
        fingers_[key] = id;
        Input::TouchDown(id, p, e.tfinger.pressure);
        if (events) events->PointerDown(p, id);
      } else {
        auto it = fingers_.find(key);
        // A finger whose press never got here, for example because the GUI took it, has no number,
        // and its moves and release are dropped.
        if (it == fingers_.end()) break;
        const int id = it->second;
        if (e.type == SDL_FINGERMOTION) {
          Input::TouchMove(id, p, e.tfinger.pressure);
          if (events) events->PointerMove(p, id);
        } else {
          Input::TouchUp(id, p, false, e.tfinger.pressure);
          if (events) events->PointerUp(p, id);
          // Frees the number for the next finger.
          fingers_.erase(it);
        }
      }
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool down = e.type == SDL_KEYDOWN;
      Input::SetKey(KeyOf(e.key.keysym.sym), down);
      // The keypad's Enter submits too, although KeyOf has no key for it.
      if (down && events && (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)) events->Submit();
      break;
    }
    case SDL_TEXTINPUT:
      // Text comes from here and not from the key events, so the keyboard layout and the shift
      // state are already applied.
      if (events) events->TypeText(e.text.text);
      break;
    case SDL_CONTROLLERDEVICEADDED:
      // Only one gamepad is used at a time, and further ones are ignored while it is open. The
      // guard also covers the added event SDL sends for a controller already opened in Create.
      if (!gamepad_) {
        gamepad_ = SDL_GameControllerOpen(e.cdevice.which);
        Input::SetGamepadConnected(gamepad_ != nullptr);
      }
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      // Here which is an instance id, while in the added event it is a device index. The
      // comparison keeps the removal of some other controller from closing ours.
      if (gamepad_ && SDL_GameControllerFromInstanceID(e.cdevice.which) == gamepad_) {
        SDL_GameControllerClose(static_cast<SDL_GameController*>(gamepad_));
        gamepad_ = nullptr;
        Input::SetGamepadConnected(false);
      }
      break;
    case SDL_CONTROLLERAXISMOTION: {
      const GamepadAxis axis = AxisOf(e.caxis.axis);
      // Scales the 16-bit value so that full deflection, 32767, becomes 1 and 16384 about 0.5.
      float v = static_cast<float>(e.caxis.value) / 32767.0f;
      // SDL's sticks point y down; the game's up.
      if (axis == GamepadAxis::LeftY || axis == GamepadAxis::RightY) v = -v;
      Input::SetGamepadAxis(axis, v);
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      Input::SetGamepadButton(ButtonOf(e.cbutton.button), e.type == SDL_CONTROLLERBUTTONDOWN);
      break;
    case SDL_SENSORUPDATE:
      // Events name a sensor by its instance id, not by the index it was opened with.
      if (accelerometer_ && SDL_SensorGetInstanceID(static_cast<SDL_Sensor*>(accelerometer_)) == e.sensor.which)
        Input::SetAcceleration(Vector3{e.sensor.data[0], e.sensor.data[1], e.sensor.data[2]} * (1.0f / SDL_STANDARD_GRAVITY));
      break;
    default:
      break;
  }
}

// Draws into framebuffer 0, the window's own, and shows the result by swapping. The statistics
// returned are those of this frame.
FrameStats Window::Draw() {
  SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), static_cast<SDL_GLContext>(context_));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  FrameStats stats = drawer_->Draw(width_, height_);
  SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
  return stats;
}

}  // namespace cv::draw
