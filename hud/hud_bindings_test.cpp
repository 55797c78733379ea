// Desktop play: every key, mouse and gamepad binding leaves the own jet's
// input as the matching touch on the HUD's controls does.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "combat/data/enhancement_data.h"
#include "combat/weapons/missile_component.h"
#include "hud/hud_bindings.h"
#include "hud/testing/hud_fixture.h"
#include "platform/input/input.h"

namespace cv {
namespace {

// A snapshot by value of the input buffer, the views and the event counts, so the touch run's
// result survives the Restart before the bound run.
struct Observed {
  Vector2 steer;
  bool steerActive = false;
  float propulsion = 0.0f;
  bool braking = false;
  InputScheme scheme = InputScheme::Disabled;
  Vector3 gyroZero;
  // Counted since the last Restart, not over the whole test.
  int shots = 0, flares = 0, enhancements = 0;
  std::int32_t slot = 0;
  bool panelOpen = false;
};

class HudBindingsTest;

// Pairs one binding with the finger movement that should have the same effect. The functions run
// only inside the test, when the HUD exists; the cases themselves are built before it.
struct BindingCase {
  // Becomes part of the test's name, so letters and digits only. A name starting with "Alpha" also
  // makes the test open the enhancements panel first.
  const char* name;
  // Holds the binding down; called before each of the held frames.
  std::function<void(int frame)> hold;
  // The same as a finger on the HUD: pressed (and held) at the first frame.
  std::function<void(HudBindingsTest&)> touch;
  // Called once after the held frames. Taps pass Nothing here, because their press is already a
  // whole click.
  std::function<void(HudBindingsTest&)> lift;
  // How many frames the input stays down before the "held" snapshot.
  int frames = 1;
};

// The helpers further down are public because the free functions that build the cases call them
// from outside the class.
class HudBindingsTest : public HudTest, public ::testing::WithParamInterface<BindingCase> {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    catalogue.Load({{"attack_x2", 10, 20, 2.0f, "attack", 3}});
    auto* carried = jet->GetComponent<EnhancementComponent>();
    carried->enhancementData = &catalogue;
    // The Alpha1 case presses this enhancement twice in one test, once by touch and once by key.
    carried->AddConsumable("attack_x2", 2);
    PresentHud(jet);
    view->SetupAvailableEnhancements();
    // A missile on its way, so that the flare button takes presses.
    GameObject* missile = GameObject::Create("IncomingMissile");
    auto* targetable = jet->GetComponent<TargetableComponent>();
    missile->transform()->SetPosition(targetable->Position() + Vector3(0, 0, 100));
    targetable->missiles.push_back(missile->AddComponent<MissileComponent>());
    // The counters follow the input's events, so they count accepted presses and not missiles or
    // flares in the world.
    input->OnShootMissilePushed.Add([this](std::int32_t, std::int32_t) { ++shots; });
    input->OnUseFlarePushed.Add([this] { ++flares; });
    input->OnUseEnhancementPushed.Add([this](const std::string&) { ++enhancements; });
    // The bindings are taken from the HUD's own node, where they must already be; the test does
    // not add them.
    bindings = view->GetComponent<HudBindings>();
  }

  // The HUD as the test found it, between the two runs.
  void Restart() {
    // Input is cleared and a frame run first, so the bindings let go of any drag before the
    // controls are put back; a drag still held could move them again.
    Input::Reset();
    Frames(1);
    view->ResetAnalogStick();
    // The lever touches start from this same 0.5.
    view->SetLeverValue(0.5f);
    view->SetControlScheme(ControlScheme::Basic);
    view->HideEnhancementsButtonsPanel();
    view->SetMissileSlot(0);
    view->gyro->_zero = {};
    // Not zero, so that a calibration would show as a change from the zero set just above.
    Input::SetAcceleration({0.2f, 0.1f, -0.9f});
    shots = flares = enhancements = 0;
    Frames(1);
  }

  // The values are matched to Observed's fields by position, so both lists must keep the same
  // order.
  Observed Observe() const {
    return {input->buffer.steerDirection, input->buffer.steerActive, input->buffer.propulsion, input->buffer.braking,
            input->buffer.inputScheme, view->gyro->_zero, shots, flares, enhancements,
            view->missileButtonView->currentSlotIndex,
            view->enhancementsView->buttonsPanelView->gameObject()->activeSelf()};
  }

  // The touch is the expected side. Propulsion has the wider tolerance, since the bound lever
  // arrives by adding up frame steps while the touch goes there in one move; counts, flags and the
  // scheme must match exactly.
  static void Same(const Observed& touch, const Observed& bound, const std::string& when) {
    EXPECT_NEAR(bound.steer.x, touch.steer.x, 1e-4f) << when;
    EXPECT_NEAR(bound.steer.y, touch.steer.y, 1e-4f) << when;
    EXPECT_EQ(bound.steerActive, touch.steerActive) << when;
    EXPECT_NEAR(bound.propulsion, touch.propulsion, 1e-3f) << when;
    EXPECT_EQ(bound.braking, touch.braking) << when;
    EXPECT_EQ(bound.scheme, touch.scheme) << when;
    EXPECT_EQ(bound.gyroZero, touch.gyroZero) << when;
    EXPECT_EQ(bound.shots, touch.shots) << when;
    EXPECT_EQ(bound.flares, touch.flares) << when;
    EXPECT_EQ(bound.enhancements, touch.enhancements) << when;
    EXPECT_EQ(bound.slot, touch.slot) << when;
    EXPECT_EQ(bound.panelOpen, touch.panelOpen) << when;
  }

 public:
  Vector2 Home() const { return bindings->StickHome(); }
  float Radius() const { return view->analogStickSystem->Radius(); }
  void Press(GameObject* node) { Click(node); }
  // Presses at the same home point as the bindings do, so equal deflections give equal knob
  // positions. The pointer id is left at its default, apart from those of the bindings.
  void Steer(Vector2 deflection) {
    Events().PointerDown(Home());
    Events().PointerMove(Home() + deflection);
  }
  void LiftStick() { Events().PointerUp(Home()); }
  // The press lands at 0.5, where Restart left the lever, so only the move changes its value.
  void Lever(float to) {
    Events().PointerDown(bindings->LeverPoint(0.5f));
    Events().PointerMove(bindings->LeverPoint(to));
  }
  // Lifted where the drag ended, so the release does not ask for another position.
  void LiftLever(float at) { Events().PointerUp(bindings->LeverPoint(at)); }

  EnhancementData catalogue;
  HudBindings* bindings = nullptr;
  int shots = 0, flares = 0, enhancements = 0;
};

// Plays the touch and then the binding from the same restarted state, and compares them twice:
// while held, and one frame after release. The second comparison catches a drag that is not let
// go.
TEST_P(HudBindingsTest, TheBindingLeavesTheInputOfTheMatchingTouch) {
  const BindingCase& c = GetParam();
  // The number keys press buttons inside the panel, and Buttons skips a hidden node, so the panel
  // is opened by a click in both runs.
  const bool panel = std::string(c.name).rfind("Alpha", 0) == 0;
  Restart();
  if (panel) Click(view->enhancementsView->button->button->gameObject());
  c.touch(*this);
  Frames(c.frames);
  const Observed touchHeld = Observe();
  c.lift(*this);
  Frames(1);
  const Observed touchAfter = Observe();

  Restart();
  if (panel) Click(view->enhancementsView->button->button->gameObject());
  // The touch is sent once and then frames pass, but a binding is set again before each frame,
  // which lets a case such as the mouse change with the frame number.
  for (int frame = 0; frame < c.frames; ++frame) {
    c.hold(frame);
    Frames(1);
  }
  const Observed boundHeld = Observe();
  // Clearing the input is the release: the bindings notice it in the next frame and lift their
  // pointers.
  Input::Reset();
  Frames(1);
  const Observed boundAfter = Observe();

  Same(touchHeld, boundHeld, "held");
  Same(touchAfter, boundAfter, "released");
}

constexpr int kLeverFrames = 10;
// With a frame of 0.0625 s this is 0.5 * 10 * 0.0625 = 0.3125. Left Shift then ends at 0.8125 and
// Left Control at 0.1875, which is inside the brake zone for a lever zero of 0.2. Neither reaches
// an end of the lever, so clamping does not hide a wrong rate.
constexpr float kLeverTravel = HudBindings::kLeverRate * kLeverFrames * static_cast<float>(HudTest::kFrame);

// The list is copied into a vector because the array behind an initializer_list is gone by the
// time the test calls the lambda.
auto Keys(std::initializer_list<KeyCode> keys) {
  return [keys = std::vector<KeyCode>(keys)](int) {
    for (KeyCode k : keys) Input::SetKey(k, true);
  };
}
// The gamepad is connected as well, since Held ignores the buttons of one that is not.
auto Pad(GamepadButton button) {
  return [button](int) {
    Input::SetGamepadConnected(true);
    Input::SetGamepadButton(button, true);
  };
}
auto Axes(std::initializer_list<std::pair<GamepadAxis, float>> axes) {
  return [axes = std::vector<std::pair<GamepadAxis, float>>(axes)](int) {
    Input::SetGamepadConnected(true);
    for (auto [axis, value] : axes) Input::SetGamepadAxis(axis, value);
  };
}
// Given in radii, so 2 is the same push past the ring that a key makes. The radius is read when
// the touch runs, since no stick exists while the cases are built.
auto SteerTouch(float x, float y) {
  return [x, y](HudBindingsTest& t) { t.Steer(Vector2(x, y) * t.Radius()); };
}
auto LiftStick() {
  return [](HudBindingsTest& t) { t.LiftStick(); };
}
auto LeverTouch(float to) {
  return [to](HudBindingsTest& t) { t.Lever(to); };
}
auto LiftLever(float at) {
  return [at](HudBindingsTest& t) { t.LiftLever(at); };
}
// Takes a function and not a node, because the button can be looked up only once the test's view
// exists.
auto Tap(std::function<GameObject*(GameplayView&)> node) {
  return [node](HudBindingsTest& t) { t.Press(node(*t.view)); };
}
auto Nothing() {
  return [](HudBindingsTest&) {};
}
GameObject* LaunchButton(GameplayView& v) { return v.missileButtonView->missileLaunchButton->gameObject(); }
GameObject* SwitchButton(GameplayView& v) { return v.missileButtonView->missileSwapButton->gameObject(); }
GameObject* FlareButtonNode(GameplayView& v) { return v.flareButton->button->gameObject(); }
GameObject* MenuButton(GameplayView& v) { return v.enhancementsView->button->button->gameObject(); }
GameObject* FirstEnhancement(GameplayView& v) {
  return v.enhancementsView->buttonsPanelView->buttons[0]->button->gameObject();
}

// Tap cases hold the input for two frames to show that a held key presses once: a second press
// would count another shot, or close the panel that E had just opened.
INSTANTIATE_TEST_SUITE_P(
    Bindings, HudBindingsTest,
    ::testing::Values(
        BindingCase{"D", Keys({KeyCode::D}), SteerTouch(2, 0), LiftStick(), 3},
        BindingCase{"WA", Keys({KeyCode::W, KeyCode::A}), SteerTouch(-2, 2), LiftStick(), 3},
        BindingCase{"DownArrow", Keys({KeyCode::DownArrow}), SteerTouch(0, -2), LiftStick(), 3},
        BindingCase{"DPadRight", Pad(GamepadButton::DPadRight), SteerTouch(2, 0), LiftStick(), 3},
        BindingCase{"LeftStick", Axes({{GamepadAxis::LeftX, 0.5f}, {GamepadAxis::LeftY, -0.25f}}),
                    SteerTouch(0.5f, -0.25f), LiftStick(), 3},
        BindingCase{"RightMouseButton",
                    [](int frame) {
                      Input::SetMouseButton(1, true);
                      // Frame 0 sets the anchor and later frames move by (40, -30), the deflection
                      // the touch uses. Without the separate first frame the offset would stay
                      // zero.
                      Input::SetMousePosition(frame == 0 ? Vector2(900, 500) : Vector2(940, 470));
                    },
                    [](HudBindingsTest& t) { t.Steer({40, -30}); }, LiftStick(), 3},
        BindingCase{"LeftShift", Keys({KeyCode::LeftShift}), LeverTouch(0.5f + kLeverTravel),
                    LiftLever(0.5f + kLeverTravel), kLeverFrames},
        BindingCase{"LeftControl", Keys({KeyCode::LeftControl}), LeverTouch(0.5f - kLeverTravel),
                    LiftLever(0.5f - kLeverTravel), kLeverFrames},
        BindingCase{"RightTrigger", Axes({{GamepadAxis::RightTrigger, 0.5f}}), LeverTouch(0.5f + 0.5f * kLeverTravel),
                    LiftLever(0.5f + 0.5f * kLeverTravel), kLeverFrames},
        BindingCase{"LeftTrigger", Axes({{GamepadAxis::LeftTrigger, 1.0f}}), LeverTouch(0.5f - kLeverTravel),
                    LiftLever(0.5f - kLeverTravel), kLeverFrames},
        BindingCase{"Space", Keys({KeyCode::Space}), Tap(LaunchButton), Nothing(), 2},
        BindingCase{"South", Pad(GamepadButton::South), Tap(LaunchButton), Nothing(), 2},
        BindingCase{"R", Keys({KeyCode::R}), Tap(SwitchButton), Nothing(), 2},
        BindingCase{"West", Pad(GamepadButton::West), Tap(SwitchButton), Nothing(), 2},
        BindingCase{"Q", Keys({KeyCode::Q}), Tap(FlareButtonNode), Nothing(), 2},
        BindingCase{"North", Pad(GamepadButton::North), Tap(FlareButtonNode), Nothing(), 2},
        BindingCase{"C", Keys({KeyCode::C}), Tap([](GameplayView& v) { return v.controlsButton->gameObject(); }),
                    Nothing(), 2},
        BindingCase{"Back", Pad(GamepadButton::Back),
                    Tap([](GameplayView& v) { return v.controlsButton->gameObject(); }), Nothing(), 2},
        BindingCase{"E", Keys({KeyCode::E}), Tap(MenuButton), Nothing(), 2},
        BindingCase{"RightShoulder", Pad(GamepadButton::RightShoulder), Tap(MenuButton), Nothing(), 2},
        BindingCase{"Alpha1", Keys({KeyCode::Alpha1}), Tap(FirstEnhancement), Nothing(), 2}),
    [](const auto& info) { return std::string(info.param.name); });

// What the bindings mean, beyond matching a touch.
TEST_F(HudTest, AKeyDeflectsTheStickFullyAndALeverKeyMovesTheLeverAtItsRate) {
  PresentHud(jet);
  view->SetLeverValue(0.5f);
  Input::SetKey(KeyCode::D, true);
  Input::SetKey(KeyCode::LeftShift, true);
  Frames(4);
  EXPECT_TRUE(input->buffer.steerActive);
  EXPECT_FLOAT_EQ(input->buffer.steerDirection.x, 1.0f);
  EXPECT_FLOAT_EQ(input->buffer.steerDirection.y, 0.0f);
  // Four frames at half the travel per second: 0.5 + 4 * 0.0625 * 0.5 = 0.625.
  EXPECT_NEAR(view->leverSystem->_slider->normalizedValue(), 0.5f + 4 * 0.0625f * HudBindings::kLeverRate, 1e-3f);
  // A held lever does not spring back.
  Settings::SpringThrustLever = true;
  // Both keys change before the next frame, so the rate goes from 1 to -1 and the lever is not let
  // go in between.
  Input::SetKey(KeyCode::LeftShift, false);
  Input::SetKey(KeyCode::LeftControl, true);
  Frames(4);
  // Four frames down undo the four up, from 0.625 back to 0.5. A spring at work would pull towards
  // the middle of the thrust range instead.
  EXPECT_NEAR(view->leverSystem->_slider->normalizedValue(), 0.5f, 1e-3f);
  Input::Reset();
  Frames(1);
  EXPECT_FALSE(input->buffer.steerActive);
  EXPECT_EQ(input->buffer.steerDirection, Vector2(0, 0));
  // The G key calibrates the tilt only while the gyro button is shown (hybrid).
  const Vector3 zero = view->gyro->_zero;
  Input::SetAcceleration({0.4f, 0.0f, -0.9f});
  Input::SetKey(KeyCode::G, true);
  Frames(1);
  EXPECT_EQ(view->gyro->_zero, zero);
  // A frame with G up is needed here, or the next G would count as still held and press nothing.
  Input::Reset();
  Frames(1);
  view->SetControlScheme(ControlScheme::Hybrid);
  Input::SetAcceleration({0.4f, 0.0f, -0.9f});
  Input::SetKey(KeyCode::G, true);
  Frames(1);
  EXPECT_EQ(view->gyro->_zero, Vector3(0.4f, 0.0f, -0.9f));
}

}  // namespace
}  // namespace cv
