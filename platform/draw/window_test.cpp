// The window back end on SDL's offscreen video driver: SDL events pushed as
// a person's hands would make them reach the input state, the event
// system's pointers and the application callbacks.
#include "platform/draw/window.h"

#include <cstdlib>

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "platform/render/screen.h"
#include "platform/scene/engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"

namespace cv::draw {
namespace {

// Logs each application callback as a word, so a test can check both which callbacks came and in
// what order.
class AppEvents : public Component {
 public:
  std::vector<std::string> log;

 protected:
  void OnApplicationFocus(bool focused) override { log.push_back(focused ? "focus" : "blur"); }
  void OnApplicationPause(bool paused) override { log.push_back(paused ? "pause" : "resume"); }
};

// Builds one scene for each test: an event system with the logging component, and a canvas with a
// single button that counts its clicks.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before Window::Create, as SDL reads the variable when its video part starts;
    // this lets the tests run without a display.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Input::Reset();
    window = Window::Create(320, 240, "test");
    ASSERT_NE(window, nullptr);
    GameObject* systemGo = GameObject::Create("EventSystem");
    systemGo->AddComponent<EventSystem>();
    app = systemGo->AddComponent<AppEvents>();
    GameObject* canvasGo = GameObject::Create("Canvas");
    canvasGo->AddComponent<RectTransform>();
    canvasGo->AddComponent<Canvas>();
    canvasGo->AddComponent<GraphicRaycaster>();
    GameObject* b = GameObject::Create("Button", canvasGo->transform());
    // The lower left quarter of the window: x 0..160, y 0..120 from the bottom.
    auto* rt = b->AddComponent<RectTransform>();
    rt->SetAnchors({0, 0}, {0.5f, 0.5f});
    // A zero size delta adds nothing to the anchored area, so the button is exactly half of 320 by
    // half of 240.
    rt->SetSizeDelta({0, 0});
    b->AddComponent<Image>();
    b->AddComponent<Button>()->onClick.AddListener([this] { ++clicks; });
    // One frame and a forced canvas update give the button its place before the first pointer
    // event is tested against it.
    runtime.Step(1.0 / 60.0);
    Canvas::ForceUpdateCanvases();
  }
  void TearDown() override {
    window.reset();
    Input::Reset();
  }
  // Takes a copy because SDL_PushEvent wants a pointer; SDL copies the event into its queue, so
  // the local may go afterwards.
  static void Push(SDL_Event e) { SDL_PushEvent(&e); }
  static void Mouse(Uint32 type, int x, int yFromTop) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = yFromTop;
    e.button.windowID = 0;
    Push(e);
  }
  // SDL gives finger positions as fractions of the window from the top left, so x and yFromTop run
  // from 0 to 1.
  static void Finger(Uint32 type, SDL_FingerID id, float x, float yFromTop) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = yFromTop;
    Push(e);
  }
  void Pump() { window->PumpEvents(runtime); }

  // Declared before the window, so it is destroyed after it.
  Runtime runtime;
  std::unique_ptr<Window> window;
  AppEvents* app = nullptr;
  int clicks = 0;
};

TEST_F(WindowTest, AMouseClickReachesTheInputStateAndTheButton) {
  EXPECT_EQ(Screen::width(), 320);
  Mouse(SDL_MOUSEBUTTONDOWN, 80, 180);  // 60 from the bottom
  Pump();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  // SDL counts y from the top and the input state from the bottom: 240 - 180 = 60.
  EXPECT_EQ(Input::mousePosition(), Vector2(80, 60));
  // The release goes into a second pump, so that press and release are each seen in an input frame
  // of their own.
  Mouse(SDL_MOUSEBUTTONUP, 80, 180);
  Pump();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(clicks, 1);
  // Outside the button nothing is clicked.
  Mouse(SDL_MOUSEBUTTONDOWN, 300, 20);
  Mouse(SDL_MOUSEBUTTONUP, 300, 20);
  Pump();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(window->Draw().graphics, 1);
}

TEST_F(WindowTest, FingersBecomeTouchesWithPhasesAndPointers) {
  // Lands on the button: 0.25 * 320 = 80 and (1 - 0.75) * 240 = 60. The second finger, at 288 and
  // 216, is outside it.
  Finger(SDL_FINGERDOWN, 77, 0.25f, 0.75f);
  Finger(SDL_FINGERDOWN, 78, 0.9f, 0.1f);
  Pump();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).position, Vector2(80, 60));
  Finger(SDL_FINGERMOTION, 78, 0.8f, 0.1f);
  Pump();
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  // The first finger lifting over the button taps it.
  Finger(SDL_FINGERUP, 77, 0.25f, 0.75f);
  Pump();
  // A lifted finger stays in the list, as Ended, for the frame in which it lifted.
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(clicks, 1);
  // A new finger takes the free number 0 again.
  Finger(SDL_FINGERDOWN, 99, 0.5f, 0.5f);
  Pump();
  ASSERT_EQ(Input::touchCount(), 2);
  // The list order is not the id order: finger 78 has moved up to index 0 with id 1, and the new
  // finger follows with id 0.
  EXPECT_EQ(Input::GetTouch(1).fingerId, 0);
}

TEST_F(WindowTest, KeysFocusPauseAndCloseReachTheGame) {
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_SPACE;
  Push(key);
  SDL_Event w{};
  w.type = SDL_WINDOWEVENT;
  // All four changes wait in one pump, so the log also shows that they are handled in the order
  // they were pushed.
  for (Uint8 what : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED}) {
    w.window.event = what;
    Push(w);
  }
  Pump();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
  EXPECT_EQ(app->log, (std::vector<std::string>{"blur", "pause", "resume", "focus"}));
  // Losing focus or being minimized must not count as a close.
  EXPECT_FALSE(runtime.quitRequested());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  Pump();
  EXPECT_TRUE(runtime.quitRequested());
}

}  // namespace
}  // namespace cv::draw
