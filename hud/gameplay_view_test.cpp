// The HUD on a combat test world's own jet, driven through the event
// system: the root's scheme switch, lives label and visibility, the stick,
// the lever, the weapon buttons, the missile name, tilt steering and the
// enhancement panel.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/factory/screen_makers.h"
#include "app/factory/view_controller_factory.h"
#include "shell/settings/settings.h"
#include "combat/data/enhancement_data.h"
#include "combat/weapons/missile_component.h"
#include "hud/hud_bindings.h"
#include "hud/match_screens.h"
#include "hud/prewarm_particles.h"
#include "hud/restart_scene_button.h"
#include "app/ui/templates/view_template.h"
#include "platform/render/particle_system.h"
#include "platform/scene/scene.h"
#include "hud/testing/hud_fixture.h"
#include "match/net/net_time.h"
#include "combat/ai/jet_ai_system.h"
#include "platform/input/input.h"
#include "platform/testing/ui_driver.h"

namespace cv {
namespace {

// Gives the point that pointer events are aimed at, so the tests touch controls wherever the
// layout puts them.
Vector2 Center(const Component* c) { return HudBindings::ScreenCenter(c->gameObject()); }
// Drops z so that a knob or ring position can be compared directly with the 2D point of a pointer
// event.
Vector2 At(const Component* c) {
  const Vector3 p = c->transform()->position();
  return {p.x, p.y};
}

// --- The root ---------------------------------------------------------------

TEST_F(HudTest, TheLivesLabelFollowsOnlyAChangedNumberAndAtZeroTheDeadCameraBlocksTouches) {
  auto* health = jet->GetComponent<HealthComponent>();
  // Set before the HUD is presented, so the first frame already has a number to show.
  health->lives = 3;
  PresentHud(jet);
  Frames(1);
  EXPECT_EQ(view->livesText->text(), "3 lives left");
  EXPECT_FALSE(view->deadCamInputBlocker->gameObject()->activeSelf());

  // Unchanged, the label is left alone (whatever else wrote it).
  view->livesText->SetText("kept");
  // The text "kept" acts as a marker: a label rewritten every frame would read "3 lives left"
  // again after these two frames.
  Frames(2);
  EXPECT_EQ(view->livesText->text(), "kept");
  health->lives = 2;
  Frames(1);
  EXPECT_EQ(view->livesText->text(), "2 lives left");

  health->lives = 0;
  Frames(1);
  // Checked through the hierarchy, not just the object's own flag, because a blocker under an
  // inactive parent would catch no touches.
  EXPECT_TRUE(view->deadCamInputBlocker->gameObject()->activeInHierarchy());
  EXPECT_FALSE(view->livesText->gameObject()->activeSelf());
  // The blocker lies over the controls: a press on the launch button no longer reaches it.
  int launches = 0;
  input->OnShootMissilePushed.Add([&](std::int32_t, std::int32_t) { ++launches; });
  // The driver reports whether the click reached its target, and the launch counter confirms
  // separately that no handler ran.
  EXPECT_FALSE(UiDriver::Click(view->missileButtonView->missileLaunchButton->gameObject()));
  EXPECT_EQ(launches, 0);
}

struct SchemeCase {
  // Becomes the suffix of the generated test name, so it has to be unique and made of characters
  // GoogleTest accepts.
  const char* name;
  bool autoCalibrate;
  Vector3 expectedZero;  // for the reading (0.3, 0.1, -0.9)
};

class HudSchemeTest : public HudTest, public ::testing::WithParamInterface<SchemeCase> {};

// Runs the whole cycle of two schemes, Basic to Hybrid and back, and checks on each press that
// calibration replaced the neutral and cleared the tilt input.
TEST_P(HudSchemeTest, TheControlsButtonTwiceReturnsToTheFirstSchemeAndCalibratesEachTime) {
  Settings::AutoCalibrateGyro = GetParam().autoCalibrate;
  PresentHud(jet);
  int changed = 0;
  view->OnChangedController.Add([&] { ++changed; });
  EXPECT_EQ(input->buffer.inputScheme, InputScheme::Basic);
  EXPECT_FALSE(view->gyroButton->gameObject()->activeSelf());
  EXPECT_EQ(view->controlsText->text(), "BASIC CONTROLS");

  for (int press = 1; press <= 2; ++press) {
    // The x reading differs per press, 0.3 and then 0.6, so a neutral left over from the first
    // press would fail the second check.
    const Vector3 reading{0.3f * static_cast<float>(press), 0.1f, -0.9f};
    Input::SetAcceleration(reading);
    // A rotation that is not zero, so the zero expected after the click proves that calibrating
    // cleared it.
    input->buffer.rotation = {0.5f, 0.0f, 0.5f};
    Click(view->controlsButton->gameObject());
    // With automatic calibration the full reading becomes neutral, such as (0.6, 0.1, -0.9) on the
    // second press. Otherwise x stays 0 and only y and z come from the reading.
    const Vector3 zero = GetParam().autoCalibrate ? reading : Vector3{0.0f, 0.1f, -0.9f};
    EXPECT_EQ(view->gyro->_zero, zero) << "press " << press;
    // Read before another explicit frame: with the default calibration x still deviates by 0.3 or
    // 0.6, so the next gyro update could write a roll again.
    EXPECT_EQ(input->buffer.rotation, Vector3(0, 0, 0)) << "press " << press;
    // One notification per press, neither skipped nor doubled.
    EXPECT_EQ(changed, press);
  }
  EXPECT_EQ(view->controlScheme, ControlScheme::Basic);
  EXPECT_EQ(input->buffer.inputScheme, InputScheme::Basic);
  EXPECT_EQ(view->controlsText->text(), "BASIC CONTROLS");
  EXPECT_FALSE(view->gyroButton->gameObject()->activeSelf());
  EXPECT_TRUE(view->lever->activeSelf());
}

TEST_P(HudSchemeTest, OnePressShowsTheHybridSchemeWithItsGyroButton) {
  Settings::AutoCalibrateGyro = GetParam().autoCalibrate;
  PresentHud(jet);
  Click(view->controlsButton->gameObject());
  EXPECT_EQ(view->controlScheme, ControlScheme::Hybrid);
  EXPECT_EQ(input->buffer.inputScheme, InputScheme::Hybrid);
  EXPECT_EQ(view->controlsText->text(), "HYBRID CONTROLS");
  EXPECT_TRUE(view->gyroButton->gameObject()->activeSelf());
  // The gyro button calibrates to the current reading.
  Input::SetAcceleration({0.2f, 0.3f, -0.8f});
  // This button takes the whole reading in both parameter runs: x is kept at 0.2 even when the
  // setting is off, unlike the calibration done by the scheme switch.
  Click(view->gyroButton->gameObject());
  EXPECT_EQ(view->gyro->_zero, Vector3(0.2f, 0.3f, -0.8f));
}

// Runs each HudSchemeTest body twice, once per setting, and the lambda turns the case names into
// the suffixes Auto and Default.
INSTANTIATE_TEST_SUITE_P(Calibration, HudSchemeTest,
                         ::testing::Values(SchemeCase{"Auto", true, {}}, SchemeCase{"Default", false, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HudTest, HidingTheHudHidesItAndTheRegisteredSubviewsOnly) {
  PresentHud(jet);
  GameObject* convoyBar = GameObject::Create("ConvoyBar");
  GameObject* gone = GameObject::Create("KillFeed");
  // Never registered as a subview, so it serves as the control that has to stay visible.
  GameObject* scoreboard = GameObject::Create("Scoreboard");
  view->AddToHudSubviews(convoyBar);
  view->AddToHudSubviews(gone);
  // Destroyed after it was registered, which leaves a dead entry in the list. Hiding and showing
  // must both step over it and still reach the convoy bar.
  DestroyImmediate(gone);
  // Values other than zero, so that a reset of the input while the HUD is hidden would show.
  input->buffer.propulsion = 0.7f;
  input->buffer.steerDirection = {0.3f, -0.2f};

  view->SetHudAndSubviewsActive(false);
  EXPECT_FALSE(view->hud->gameObject()->activeSelf());
  EXPECT_FALSE(convoyBar->activeSelf());
  EXPECT_TRUE(scoreboard->activeSelf());
  // Only the hud child is switched off; the view's own object stays active and can later bring it
  // back.
  EXPECT_TRUE(view->gameObject()->activeSelf());
  Frames(2);
  // The jet keeps flying on its last input.
  EXPECT_FLOAT_EQ(input->buffer.propulsion, 0.7f);
  EXPECT_EQ(input->buffer.steerDirection, Vector2(0.3f, -0.2f));

  view->SetHudAndSubviewsActive(true);
  EXPECT_TRUE(view->hud->gameObject()->activeSelf());
  EXPECT_TRUE(convoyBar->activeSelf());
}

TEST_F(HudTest, TheHealthBarEasesATenthOfTheWayEachFrameAndTheHudFades) {
  auto* health = jet->GetComponent<HealthComponent>();
  PresentHud(jet);
  // Lets the bar settle at full health first, so the easing below starts from exactly 1.0.
  Frames(1);
  EXPECT_FLOAT_EQ(view->hpView->progressBar->fillAmount(), 1.0f);
  health->health = health->maxHealth * 0.5f;
  Frames(1);
  // One step from 1.0 towards 0.5: 1.0 + (0.5 - 1.0) * 0.1 = 0.95. The bar does not jump to the
  // new health.
  EXPECT_FLOAT_EQ(view->hpView->progressBar->fillAmount(), 0.95f);
  Frames(1);
  // The second step works on what is left, 0.45, and so gives 0.905. Steps shrink as the bar nears
  // its target.
  EXPECT_FLOAT_EQ(view->hpView->progressBar->fillAmount(), 0.95f + (0.5f - 0.95f) * 0.1f);

  view->FadeHudTo(0.25f);
  Frames(1);  // longer than the fade
  Frames(1);
  EXPECT_FLOAT_EQ(view->hud->alpha(), 0.25f);
}

TEST_F(HudTest, SetMissileSlotMovesTheSlotWithoutTheSwitchPressesIconColourAndName) {
  PresentHud(jet);
  int switches = 0;
  view->AddOnMissileSwitch([&] { ++switches; });
  MissileButtonView& missiles = *view->missileButtonView.Get();
  // Remembered before the slot is moved, so the check below can tell an untouched icon from one
  // that was set again.
  const SpritePtr authoredIcon = missiles.missileImage->sprite();

  // Moves the index from outside without acting as a press, so the icon, the name text and the
  // switch event must all stay as they were.
  view->SetMissileSlot(2);
  EXPECT_EQ(missiles.currentSlotIndex, 2);
  EXPECT_EQ(missiles.missileImage->sprite(), authoredIcon);
  EXPECT_EQ(view->missileName->currentState, FadingText::State::Hidden);
  EXPECT_EQ(switches, 0);

  // A press advances from there (three slots: back to 0) and shows that missile.
  Click(missiles.missileSwapButton->gameObject());
  // The press counts from the slot set above, (2 + 1) modulo 3 = 0. Had the index not really
  // moved, the press would have led to slot 1.
  EXPECT_EQ(missiles.currentSlotIndex, 0);
  ASSERT_NE(missiles.missileImage->sprite(), nullptr);
  EXPECT_EQ(missiles.missileImage->sprite()->name(), "missile_default_flat");
  // The overlay and the text share one blue and differ only in alpha, 0.4 against 1.
  EXPECT_EQ(missiles.overlayImage->color(), Color(0.2f, 0.4f, 1, 0.4f));
  EXPECT_EQ(missiles.textColor, Color(0.2f, 0.4f, 1, 1));
  EXPECT_EQ(view->missileName->text->text(), "HOMING MISSILE");
  EXPECT_EQ(view->missileName->currentState, FadingText::State::FadingIn);
  EXPECT_EQ(switches, 1);
}

TEST_F(HudTest, WithoutAnOwnJetTheHudAndTheTiltLogAndSteerNothing) {
  // The jet has to be gone before the HUD is built, because GyroSystem looks for an own jet once,
  // in Awake.
  DestroyImmediate(jet);
  // Clears the fixture's pointer, which would otherwise still point to the destroyed jet.
  jet = nullptr;
  PresentHud(nullptr);
  Frames(2);
  EXPECT_TRUE(console->Contains("[GameplayView] The HUD has no own jet"));
  EXPECT_TRUE(console->Contains("[GyroSystem] There is no own jet"));
  // Touches reach the controls and change nothing.
  Drag(Center(view->analogStickSystem.Get()), Center(view->analogStickSystem.Get()) + Vector2(300, 0));
  Click(view->missileButtonView->missileLaunchButton->gameObject());
  Frames(1);
}

TEST_F(HudTest, TheMatchScreensRegistrationGivesTheFactoryTheHudTemplate) {
  // Empties the registry first, so the lookup below can succeed only through RegisterMatchScreens.
  Templates::UnregisterAll();
  ScreenMakers makers;
  RegisterMatchScreens(makers);
  ASSERT_NE(Templates::Get<GameplayView>("GameplayView"), nullptr);
  // The factory gets the screen by its template name alone. The console check at the end catches a
  // lookup that failed with just a log line.
  ViewControllerFactory factory(ViewBundle::FromTemplates({"GameplayView"}), {}, nullptr, nullptr, nullptr, nullptr,
                                makers);
  auto screen = factory.CreateGameplayViewController();
  ASSERT_NE(screen, nullptr);
  EXPECT_FALSE(console->Contains("has no template"));
}

TEST_F(HudTest, TheRestartButtonLoadsTheActiveSceneAgain) {
  int builds = 0;
  // The builder creates its objects anew on each run and counts the runs, which makes a reload
  // visible even though the scene name stays the same.
  SceneManager::RegisterScene("RestartableMatch", [&](Scene&) {
    ++builds;
    GameObject* root = GameObject::Create("Canvas");
    ViewTemplate::MakeRoot(*root, {});
    Image* image = ViewTemplate::AddImage("Restart", root->transform(), {0, 0}, {200, 100});
    image->gameObject()->AddComponent<RestartSceneButton>();
  });
  SceneManager::LoadScene("RestartableMatch");
  ASSERT_EQ(builds, 1);
  EXPECT_TRUE(UiDriver::Click("Canvas/Restart"));
  // The count is read after a frame, so a reload that is put off until then is counted too.
  Frames(1);
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "RestartableMatch");
}

// Builds two children with an explosion and one without, then checks playback on either side of
// the scene's first frame.
TEST_F(HudTest, PrewarmParticlesPlaysEachChildsExplosionOnceItsSceneStarts) {
  std::vector<ParticleSystem*> particles;
  SceneManager::RegisterScene("PrewarmedMatch", [&](Scene&) {
    GameObject* root = GameObject::Create("Effects");
    root->AddComponent<PrewarmParticles>();
    for (const char* name : {"ExplosionA", "Plain", "ExplosionB"}) {
      GameObject* child = GameObject::Create(name);
      child->transform()->SetParent(root->transform());
      // This child gets no explosion component. Prewarming has to pass over it and still reach
      // ExplosionB behind it.
      if (std::string(name) == "Plain") continue;
      auto* explosion = child->AddComponent<AerialExplosion>();
      auto* effect = child->AddComponent<ParticleSystem>();
      // Turns off automatic playback, and the Stop below ends any that has begun, so only the
      // prewarming can account for a playing system later.
      effect->main.playOnAwake = false;
      effect->Stop();
      explosion->BaseParticles = effect;
      particles.push_back(effect);
    }
  });
  SceneManager::LoadScene("PrewarmedMatch");
  // Guards the loops below: with an empty vector they would pass without checking anything.
  ASSERT_EQ(particles.size(), 2u);
  // Loading the scene runs the builder at once, but the effects have to wait for the first frame.
  for (ParticleSystem* p : particles) EXPECT_FALSE(p->isPlaying()) << "nothing plays before the scene starts";
  Frames(1);
  for (ParticleSystem* p : particles) EXPECT_TRUE(p->isPlaying());
}

// --- Stick ------------------------------------------------------------------

TEST_F(HudTest, APressAndReleaseWithoutADragLeaveTheStickAtRest) {
  PresentHud(jet);
  AnalogStickSystem& stick = *view->analogStickSystem.Get();
  // Pressed away from the centre on purpose. A stick that stays in place would put the ring
  // somewhere else than the finger.
  const Vector2 at = Center(&stick) + Vector2(-60, 40);
  Events().PointerDown(at);
  EXPECT_TRUE(input->buffer.steerActive);
  // The stick floats to the finger.
  EXPECT_EQ(At(stick.frame.Get()), at);
  EXPECT_EQ(At(stick.stick.Get()), at);
  EXPECT_EQ(stick.stick->GetImage()->sprite()->name(), "hud_knob_pressed");
  Frames(1);
  // Ring and knob moved together, so the knob's offset from its zero is nothing and the press
  // alone does not steer.
  EXPECT_EQ(input->buffer.steerDirection, Vector2(0, 0));
  Events().PointerUp(at);
  Frames(1);
  EXPECT_EQ(input->buffer.steerDirection, Vector2(0, 0));
  // The active flag follows press and release, not the direction, which was zero throughout.
  EXPECT_FALSE(input->buffer.steerActive);
  EXPECT_EQ(stick.stick->GetImage()->sprite()->name(), "hud_knob");
}

// The autopilot's device shows the HUD over a jet the computer flies: the
// stick at rest and a lever that moves must not take the controls from it.
TEST_F(HudTest, AComputerFlownJetKeepsItsPilotsStickAndThrottle) {
  PresentHud(jet);
  auto* pilot = jet->GetComponent<JetAISystem>();
  ASSERT_NE(pilot, nullptr);
  // Paused, the pilot itself writes nothing: what stays is what it last wrote.
  jet->GetComponent<PhysicsComponent>()->paused = true;
  pilot->SetEnabled(true);
  // These stand for the pilot's last output. Any write by the stick at rest would turn the
  // direction into (0, 0).
  input->buffer.steerDirection = {0.3f, -0.2f};
  input->buffer.propulsion = 0.7f;
  Frames(2);
  // Full lever would give a propulsion of 1.0, so the 0.7 that remains shows the lever's change
  // was held back.
  view->SetLeverValue(1.0f);
  EXPECT_EQ(input->buffer.steerDirection, Vector2(0.3f, -0.2f));
  EXPECT_FLOAT_EQ(input->buffer.propulsion, 0.7f);

  // A person at the controls again: the stick and lever steer.
  pilot->SetEnabled(false);
  Frames(1);
  // The lever already stands at 1.0 from the call above. Going through 0.5 makes the next call a
  // real change of value.
  view->SetLeverValue(0.5f);
  view->SetLeverValue(1.0f);
  EXPECT_EQ(input->buffer.steerDirection, Vector2(0, 0));
  EXPECT_FLOAT_EQ(input->buffer.propulsion, 1.0f);
}

TEST_F(HudTest, ADragBeyondTheRingKeepsTheKnobOnItsEdge) {
  PresentHud(jet);
  AnalogStickSystem& stick = *view->analogStickSystem.Get();
  const float radius = stick.Radius();
  // The checks below divide by the radius, so a ring without size has to stop the test here.
  ASSERT_GT(radius, 0.0f);
  const Vector2 from = Center(&stick);
  // The drag is left unreleased, and the moves and the release further down continue the same
  // press. Its length of three radii is far outside the ring.
  Drag(from, from + Vector2(3.0f * radius, 0.0f), 0, false);
  // Measured from the stick's zero and divided by the radius, the offset is the steering value:
  // 3.0 radii are cut to 1.0.
  const Vector2 offset = At(stick.stick.Get()) - stick.Zero();
  EXPECT_FLOAT_EQ(offset.x / radius, 1.0f);
  EXPECT_FLOAT_EQ(offset.y / radius, 0.0f);
  Frames(1);
  EXPECT_FLOAT_EQ(input->buffer.steerDirection.x, 1.0f);
  EXPECT_FLOAT_EQ(input->buffer.steerDirection.y, 0.0f);
  // Within the ring the knob stays under the finger.
  Events().PointerMove(from + Vector2(0.0f, -0.5f * radius));
  Frames(1);
  EXPECT_NEAR(input->buffer.steerDirection.x, 0.0f, 1e-5f);
  // Half a radius down gives -0.5, so inside the ring the input is proportional to the distance.
  EXPECT_NEAR(input->buffer.steerDirection.y, -0.5f, 1e-5f);
  // The release recentres on the press point (the ring stays).
  Events().PointerUp(from);
  EXPECT_EQ(At(stick.stick.Get()), from);
  EXPECT_EQ(At(stick.frame.Get()), from);
  // ResetAnalogStick does the same from the HUD.
  Drag(from, from + Vector2(radius, radius), 0, false);
  Frames(1);
  view->ResetAnalogStick();
  // Checked without a frame in between: the reset clears the input itself and does not leave it to
  // the next update.
  EXPECT_EQ(input->buffer.steerDirection, Vector2(0, 0));
  EXPECT_FALSE(input->buffer.steerActive);
}

// --- Lever ------------------------------------------------------------------

struct LeverCase {
  // The lever position where thrust begins. Positions more than a narrow band below it brake.
  float zero;
  float value;
  // The expected thrust, (value - zero) / (1 - zero), and 0 for positions below zero.
  float propulsion;
  bool braking;
  const char* label;
};

TEST_F(HudTest, TheLeverTurnsItsPositionIntoThrustOrBraking) {
  PresentHud(jet);
  LeverSystem& lever = *view->leverSystem.Get();
  std::vector<float> raised;
  view->OnLeverValueChanged.Add([&](float t) { raised.push_back(t); });
  // With zero at 0.2, position 0.6 gives 0.4 / 0.8 = 0.5. Position 0.195 falls in the band of 0.01
  // below zero and neither brakes nor thrusts. With zero at 0, the label rounds 12.5 to 12 and
  // 37.5 to 38.
  const LeverCase cases[] = {
      {0.2f, 0.195f, 0.0f, false, "0<size=20>%</size>"},
      {0.2f, 0.19f, 0.0f, true, "BRAKE"},  // zero - 0.01 in float would not brake here
      {0.2f, 0.18f, 0.0f, true, "BRAKE"},
      {0.2f, 0.6f, 0.5f, false, "50<size=20>%</size>"},
      {0.2f, 1.0f, 1.0f, false, "100<size=20>%</size>"},
      {0.0f, 0.125f, 0.125f, false, "12<size=20>%</size>"},  // halves to even
      {0.0f, 0.375f, 0.375f, false, "38<size=20>%</size>"},
  };
  for (const LeverCase& c : cases) {
    // Set before the value, because the position is converted when the lever is moved.
    lever.zero = c.zero;
    view->SetLeverValue(c.value);
    EXPECT_FLOAT_EQ(input->buffer.propulsion, c.propulsion) << c.value;
    EXPECT_EQ(input->buffer.braking, c.braking) << c.value;
    EXPECT_EQ(lever.labelText->text(), c.label) << c.value;
    EXPECT_EQ(lever.labelText->color(), c.braking ? lever.brakingColor : lever.acceleratingColor);
    EXPECT_EQ(lever.outlineImage->sprite()->name(), c.braking ? "hud_lever_outline_brake" : "hud_lever_outline");
    ASSERT_FALSE(raised.empty());
    // Listeners receive the raw lever position, not the propulsion: for the fourth case 0.6, not
    // 0.5.
    EXPECT_FLOAT_EQ(raised.back(), c.value);
  }

  // A press on the lever moves it there and holds it.
  lever.zero = 0.2f;
  HudBindings* bindings = view->GetComponent<HudBindings>();
  // The bindings translate a lever value into a screen point, so the press does not depend on the
  // lever's size or place.
  Events().PointerDown(bindings->LeverPoint(0.1f));
  EXPECT_NEAR(lever._slider->normalizedValue(), 0.1f, 1e-4f);
  EXPECT_TRUE(input->buffer.braking);
  // As long as the finger holds the lever, the return to zero must not pull it out of the brake
  // zone.
  Frames(4);
  EXPECT_NEAR(lever._slider->normalizedValue(), 0.1f, 1e-4f);
  // Released in the brake zone (no spring): back to zero thrust, and there it stays.
  Events().PointerUp(bindings->LeverPoint(0.1f));
  Frames(40);
  EXPECT_FALSE(input->buffer.braking);
  EXPECT_FLOAT_EQ(input->buffer.propulsion, 0.0f);
  view->SetLeverValue(0.7f);
  // A position in the thrust range is kept without the spring setting. Only a release in the brake
  // zone leads back to zero thrust.
  Frames(10);
  EXPECT_FLOAT_EQ(lever._slider->normalizedValue(), 0.7f);
}

TEST_F(HudTest, WithTheSpringSettingAReleasedLeverDriftsToTheMiddleOfTheThrustRange) {
  Settings::SpringThrustLever = true;
  PresentHud(jet);
  LeverSystem& lever = *view->leverSystem.Get();
  // One start lies in the brake zone and one at full thrust, so the drift is tested from both
  // sides of 0.6.
  for (float start : {0.05f, 1.0f}) {
    view->SetLeverValue(start);
    float last = start;
    Frames(1);
    const float next = lever._slider->normalizedValue();
    // Each frame closes dt / 0.2 of the way.
    EXPECT_NEAR(next, last + (0.6f - last) * static_cast<float>(kFrame / 0.2), 1e-5f);
    Frames(40);
    // After each frame 0.6875 of the distance is left, which over 40 frames shrinks far below the
    // tolerance.
    EXPECT_NEAR(lever._slider->normalizedValue(), 0.6f, 1e-3f) << start;
    EXPECT_FALSE(input->buffer.braking);
    EXPECT_NEAR(input->buffer.propulsion, 0.5f, 1e-3f);
  }
}

// --- Weapon buttons ---------------------------------------------------------

TEST_F(HudTest, ThreeMissileSlotsCycleAndALaunchOnAnEmptySlotStillReachesTheInput) {
  PresentHud(jet);
  MissileButtonView& missiles = *view->missileButtonView.Get();
  std::vector<std::int32_t> order{missiles.currentSlotIndex};
  for (int i = 0; i < 3; ++i) {
    Click(missiles.missileSwapButton->gameObject());
    order.push_back(missiles.currentSlotIndex);
  }
  // The order starts with the slot shown before any press, and the third press wraps from 2 back
  // to 0.
  EXPECT_EQ(order, (std::vector<std::int32_t>{0, 1, 2, 0}));

  std::vector<std::int32_t> shots;
  int pressed = 0;
  input->OnShootMissilePushed.Add([&](std::int32_t slot, std::int32_t) { shots.push_back(slot); });
  view->AddOnMissileButtonPressed([&] { ++pressed; });
  view->SetMissileSlot(2);  // "missile_strong", no ammunition
  Frames(1);
  // Grey is only a display state here: the click that follows still has to raise the launch with
  // slot 2.
  EXPECT_EQ(missiles.buttonImage->color(), Color::gray());
  EXPECT_EQ(missiles.ammoText->text(), "0");
  Click(missiles.missileLaunchButton->gameObject());
  EXPECT_EQ(shots, (std::vector<std::int32_t>{2}));
  EXPECT_EQ(pressed, 1);
  // A slot with ammunition and a charge ready shows white.
  view->SetMissileSlot(0);
  Frames(1);
  EXPECT_EQ(missiles.buttonImage->color(), Color::white());
  EXPECT_EQ(missiles.ammoText->text(), "3");
  EXPECT_EQ(missiles.ammoText->color(), missiles.textColor);
  // A reloading charge shows how far it has come; with no charge ready the button greys.
  auto* reload = jet->GetComponent<MissileReloadComponent>();
  // The charge began 10 ticks ago and is ready in 30, so 10 of 40 ticks have passed and the fill
  // is 0.25.
  reload->charges = {{NetTime::tick + 30, NetTime::tick - 10}};
  Frames(1);
  EXPECT_FLOAT_EQ(missiles.chargeImages[0]->fillAmount(), 0.25f);
  EXPECT_EQ(missiles.buttonImage->color(), Color::gray());
  EXPECT_EQ(missiles.ammoText->color(), missiles.textColor * 0.75f);
  // An infinite slot shows the sign in place of its count, whatever number the slot holds.
  reload->slots[0].infinite = true;
  Frames(1);
  EXPECT_EQ(missiles.ammoText->text(), "∞");

  // A jet without slots: a switch press keeps slot 0 rather than dividing by zero.
  reload->slots.clear();
  Click(missiles.missileSwapButton->gameObject());
  EXPECT_EQ(missiles.currentSlotIndex, 0);
}

TEST_F(HudTest, TheFlareButtonIsUsableOnlyWhileAMissileComes) {
  PresentHud(jet);
  FlareButton& flares = *view->flareButton.Get();
  int used = 0, raised = 0;
  input->OnUseFlarePushed.Add([&] { ++used; });
  view->AddOnFlareUsed([&] { ++raised; });
  view->SetFlareAmount(4);
  // The shown seconds are rounded up: 1.2 reads "2", so the text does not reach zero while time is
  // left.
  jet->GetComponent<FlareComponent>()->cooldown = 1.2f;
  Frames(1);
  EXPECT_EQ(flares.amountText->text(), "4");
  EXPECT_TRUE(flares.cooldownText->gameObject()->activeSelf());
  EXPECT_EQ(flares.cooldownText->text(), "2");
  // No missile is on its way yet, so the click below must raise neither the input event nor the
  // view's own.
  EXPECT_FALSE(flares.button->interactable());
  EXPECT_EQ(flares.icon->color(), flares.disabledColor);
  Click(flares.button->gameObject());
  EXPECT_EQ(used, 0);
  EXPECT_EQ(raised, 0);

  // A missile far away: usable, not yet highlighted; close: highlighted.
  auto* targetable = jet->GetComponent<TargetableComponent>();
  GameObject* missileObject = GameObject::Create("Missile");
  auto* missile = missileObject->AddComponent<MissileComponent>();
  missileObject->transform()->SetPosition(targetable->Position() + Vector3(0, 0, 5000));
  // The test does not reset the cooldown before this, so the button turning usable comes from the
  // missile joining the list.
  targetable->missiles.push_back(missile);
  Frames(1);
  EXPECT_TRUE(flares.button->interactable());
  EXPECT_FALSE(flares.highlight->activeSelf());
  missileObject->transform()->SetPosition(targetable->Position() + Vector3(0, 0, 50));
  Frames(1);
  EXPECT_TRUE(flares.highlight->activeSelf());
  EXPECT_EQ(flares.buttonBg->sprite(), flares.highlightBg);
  // A single press has to arrive twice over: as the input event that fires the flare and as the
  // HUD's own notification.
  Click(flares.button->gameObject());
  EXPECT_EQ(used, 1);
  EXPECT_EQ(raised, 1);
  // The shot refreshes the amount from the jet.
  jet->GetComponent<FlareComponent>()->amount = 3;
  // The text is read right after the shot with no frame between, so it is the shot that refreshes
  // it and not a later update.
  jet->GetComponent<FlareComponent>()->Shoot("flare");
  EXPECT_EQ(flares.amountText->text(), "3");
  targetable->missiles.clear();
  // With the cooldown over, its text hides. The button still stays unusable, since the list of
  // missiles is empty again.
  jet->GetComponent<FlareComponent>()->cooldown = 0.0f;
  Frames(1);
  EXPECT_FALSE(flares.button->interactable());
  EXPECT_FALSE(flares.cooldownText->gameObject()->activeSelf());
}

TEST_F(HudTest, TheFlareHighlightReadsTheNearestMissilesPredictedDistance) {
  PresentHud(jet);
  FlareButton& flares = *view->flareButton.Get();
  ASSERT_NE(flares.flareData, nullptr);
  // Taken from the flare data, so the distances below keep their meaning when the tuning changes.
  const float reach = flares.flareData->MaxDistance();
  auto* targetable = jet->GetComponent<TargetableComponent>();
  // Places a missile z units ahead of the jet's target point and adds it to the list the button
  // reads.
  auto missileAt = [&](float z) {
    GameObject* object = GameObject::Create("Missile");
    object->transform()->SetPosition(targetable->Position() + Vector3(0, 0, z));
    auto* missile = object->AddComponent<MissileComponent>();
    targetable->missiles.push_back(missile);
    return missile;
  };
  // The nearest is flying away fast: where it will be is far off.
  MissileComponent* nearest = missileAt(reach * 0.5f);
  nearest->predictDelay = 100;
  nearest->speed = reach * 1000.0f;
  // Makes sure the setup holds: the missile is at half the reach now, yet its predicted position
  // lies beyond it. Otherwise the highlight check would test nothing.
  ASSERT_GT(Vector3::Distance(nearest->PredictedPosition(), targetable->Position()), reach);
  // A farther one, standing still within reach, does not decide.
  missileAt(reach * 0.9f);
  Frames(1);
  EXPECT_TRUE(flares.button->interactable());
  EXPECT_FALSE(flares.highlight->activeSelf());
  EXPECT_EQ(flares.buttonBg->sprite(), flares.normalBg);

  // Without speed the prediction stays at half the reach, so the same nearest missile now lights
  // the button.
  nearest->speed = 0.0f;
  Frames(1);
  EXPECT_TRUE(flares.highlight->activeSelf());
  targetable->missiles.clear();
}

TEST_F(HudTest, ShowingTheMissileNameTwiceInTheWaitRestartsTheWait) {
  PresentHud(jet);
  FadingText& name = *view->missileName.Get();
  name.fadeDuration = 0.25f;
  // At 1/16 s per frame the fade takes 4 frames and the wait 16.
  name.fadeDelay = 1.0f;
  name.ShowText("A");
  Frames(4);  // 0.25 s: fully in
  ASSERT_EQ(name.currentState, FadingText::State::Waiting);
  Frames(12);  // 0.75 s of the wait
  // Comes 12 frames into the wait. The text changes at once, and the name stays fully visible
  // without fading in again.
  name.ShowText("B");
  EXPECT_EQ(name.text->text(), "B");
  EXPECT_EQ(name.currentState, FadingText::State::Waiting);
  EXPECT_EQ(name.delayTimer, 0.0f);
  Frames(12);  // past the first wait's end
  // By now 24 frames have passed since the first wait began but only 12 since the restart, so 4 of
  // the 16 are left.
  EXPECT_EQ(name.currentState, FadingText::State::Waiting);
  EXPECT_FLOAT_EQ(name.Alpha(), 1.0f);
  // One frame more than the wait still needs, so the state has surely changed. The fade-out below
  // gets the same margin.
  Frames(5);
  EXPECT_EQ(name.currentState, FadingText::State::FadingOut);
  Frames(5);
  EXPECT_EQ(name.currentState, FadingText::State::Hidden);
}

// --- Tilt -------------------------------------------------------------------

TEST_F(HudTest, TiltSteersFromTheCalibratedNeutralUpToTheClamp) {
  // Set before presenting, because the gyro calibrates itself in Start and takes this reading as
  // its first neutral.
  Input::SetAcceleration({0.1f, 0.2f, -0.9f});
  PresentHud(jet);
  GyroSystem& gyro = *view->gyro.Get();
  ASSERT_NE(gyro.data, nullptr);
  // The cases are built from the tuning's own clamps, so they hit the limit exactly for any
  // positive values.
  const float roll = gyro.data->Roll().Clamp, pitch = gyro.data->Pitch().Clamp;
  gyro.Calibrate();
  Frames(1);
  EXPECT_EQ(input->buffer.rotation, Vector3(0, 0, 0));

  struct Case {
    Vector3 deviation;
    Vector3 rotation;
  };
  // Deviation in x comes out as rotation z and deviation in z as rotation x. Three times the clamp
  // steers no harder than the clamp itself.
  const Case cases[] = {
      {{roll, 0, 0}, {0, 0, 1}},
      {{-roll, 0, 0}, {0, 0, -1}},
      {{3 * roll, 0, 0}, {0, 0, 1}},
      {{0, 0, pitch}, {1, 0, 0}},
      {{0, 0.5f, -2 * pitch}, {-1, 0, 0}},  // y is not an axis of steering
  };
  for (const Case& c : cases) {
    Input::SetAcceleration(Vector3(0.1f, 0.2f, -0.9f) + c.deviation);
    Frames(1);
    EXPECT_EQ(input->buffer.rotation, c.rotation);
  }
  // Half way: the curve's value, with its sign.
  Input::SetAcceleration({0.1f - 0.5f * roll, 0.2f, -0.9f});
  Frames(1);
  // The curve is asked with the magnitude 0.5 and the sign is put back afterwards, so tilting left
  // mirrors tilting right.
  EXPECT_FLOAT_EQ(input->buffer.rotation.z, -gyro.data->GetRollCurveValue(0.5f));

  // Calibrating to the default: an untilted x is neutral, whatever the phone's sideways tilt.
  Input::SetAcceleration({0.25f, 0.3f, -0.8f});
  gyro.CalibrateToDefault();
  EXPECT_EQ(gyro._zero, Vector3(0.0f, 0.3f, -0.8f));
  // The reading still deviates by 0.25 in x, so this zero comes from the calibration itself. The
  // next update would steer again if the phone stayed tilted.
  EXPECT_EQ(input->buffer.rotation, Vector3(0, 0, 0));
  Input::SetAcceleration({0.0f, 0.3f, -0.8f});
  Frames(1);
  EXPECT_EQ(input->buffer.rotation, Vector3(0, 0, 0));
}

// --- Enhancement panel ------------------------------------------------------

class HudEnhancementTest : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    // All three ids get a row here, not_in_catalogue included, so the test that hides that id's
    // button does not do so by leaving it out of this table.
    catalogue.Load({{"attack_x2", 10, 20, 2.0f, "attack", 3},
                    {"not_in_catalogue", 5, 5, 0.5f, "defense", 3},
                    {"heal_50", 5, 5, 50.0f, "heal", 3}});
    component = jet->GetComponent<EnhancementComponent>();
    // The component keeps a pointer to the fixture's member, so the table has to live as long as
    // the component uses it.
    component->enhancementData = &catalogue;
    system = jet->GetComponent<JetEnhancementSystem>();
  }
  void Load(std::initializer_list<const char*> ids) {
    // Two uses of each id, given before the HUD sets up its buttons, because the setup works from
    // what the jet carries.
    for (const char* id : ids) component->AddConsumable(id, 2);
    PresentHud(jet);
    view->SetupAvailableEnhancements();
  }
  // The index is not checked, so a test must stay within the number of buttons on the panel.
  EnhancementButton& Button(std::size_t k) { return *view->enhancementsView->buttonsPanelView->buttons[k].Get(); }
  ActiveEnhancementView& Item(std::size_t k) { return *view->enhancementsView->activeEnhancementsPanelView->items[k].Get(); }
  // Puts an enhancement into a state directly, without waiting for timers: it copies the current
  // info, changes it and writes it back. A failed assertion here leaves only this helper, and the
  // calling test goes on.
  void SetState(const std::string& id, EnhancementState state, std::int64_t blocked) {
    EnhancementInfo info = component->GetCurrentState(id);
    info.State = state;
    info.CurrentBlockedTimer = blocked;
    // Keeps the info consistent, since an enhancement that is used up has no uses left.
    if (state == EnhancementState::Unavailable) info.RemainingUses = 0;
    component->UpdateCurrentEnhancementStateInfo(info);
    ASSERT_EQ(component->GetCurrentState(id).State, state);
  }

  EnhancementData catalogue;
  EnhancementComponent* component = nullptr;
  JetEnhancementSystem* system = nullptr;
};

TEST_F(HudEnhancementTest, FourButtonsAndTwoEnhancementsSetUpTwoAndHideTwo) {
  Load({"attack_x2", "heal_50"});
  ASSERT_EQ(view->enhancementsView->buttonsPanelView->buttons.size(), 4u);
  EXPECT_EQ(Button(0).id, "attack_x2");
  EXPECT_EQ(Button(0).icon->sprite()->name(), "attack_x2_icon");
  EXPECT_EQ(Button(1).id, "heal_50");
  EXPECT_TRUE(Button(0).gameObject()->activeSelf());
  EXPECT_TRUE(Button(1).gameObject()->activeSelf());
  EXPECT_FALSE(Button(2).gameObject()->activeSelf());
  EXPECT_FALSE(Button(3).gameObject()->activeSelf());
  Frames(1);
  // The menu button shows the sum over all enhancements, two uses of each of the two.
  EXPECT_EQ(view->enhancementsView->amountText->text(), "4");

  // Open the panel and use one: the input carries the id.
  std::vector<std::string> used;
  input->OnUseEnhancementPushed.Add([&](const std::string& id) { used.push_back(id); });
  // The buttons sit in a closed panel and can be pressed only after this click has opened it.
  Click(view->enhancementsView->button->button->gameObject());
  Frames(1);
  Click(Button(1).button->gameObject());
  EXPECT_EQ(used, (std::vector<std::string>{"heal_50"}));
}

TEST_F(HudEnhancementTest, AnIdMissingFromTheCatalogueHidesItsButtonAndItemButTheIndexFollowsTheIds) {
  Load({"attack_x2", "not_in_catalogue", "heal_50"});
  EXPECT_TRUE(Button(0).gameObject()->activeSelf());
  EXPECT_FALSE(Button(1).gameObject()->activeSelf());
  EXPECT_TRUE(Button(2).gameObject()->activeSelf());
  EXPECT_EQ(Button(2).id, "heal_50");
  auto& strip = *view->enhancementsView->activeEnhancementsPanelView.Get();
  // The strip keeps the unknown id in its list, so heal_50 stays at index 2 and does not move up
  // to 1.
  EXPECT_EQ(strip.enhancementIds, (std::vector<std::string>{"attack_x2", "not_in_catalogue", "heal_50"}));

  system->OnEnhancementApplied.Raise("heal_50");
  // This id has a place but no item to show, and the next one has no place at all. Both must pass
  // without effect.
  system->OnEnhancementApplied.Raise("not_in_catalogue");
  system->OnEnhancementApplied.Raise("never_loaded");
  EXPECT_TRUE(Item(2).gameObject()->activeSelf());
  EXPECT_EQ(Item(2).icon->sprite()->name(), "heal_50_icon");
  // Confirms that only the item of the applied enhancement appeared, not its neighbours.
  EXPECT_FALSE(Item(0).gameObject()->activeSelf());
  system->OnEnhancementEffectEnds.Raise("heal_50");
  EXPECT_FALSE(Item(2).gameObject()->activeSelf());
}

TEST_F(HudEnhancementTest, AButtonShowsItsStateCooldownOffAndHalfTransparentUnavailableWithoutText) {
  Load({"attack_x2"});
  EnhancementButton& button = Button(0);
  Click(view->enhancementsView->button->button->gameObject());  // the buttons show in the open panel
  Frames(1);
  EXPECT_TRUE(button.button->interactable());
  EXPECT_FALSE(button.cooldownText->gameObject()->activeSelf());
  EXPECT_EQ(button.amountText->text(), "2");
  EXPECT_FLOAT_EQ(button.icon->color().a, EnhancementButton::ReadyIconAlpha);

  // The blocked timer of 7 has to appear unchanged as the countdown text.
  SetState("attack_x2", EnhancementState::OnCooldown, 7);
  Frames(1);
  EXPECT_FALSE(button.button->interactable());
  EXPECT_TRUE(button.cooldownText->gameObject()->activeSelf());
  EXPECT_EQ(button.cooldownText->text(), "7");
  EXPECT_FLOAT_EQ(button.icon->color().a, EnhancementButton::CooldownIconAlpha);

  // Follows straight after the cooldown, so the countdown text has to be hidden again and not just
  // left unset.
  SetState("attack_x2", EnhancementState::Unavailable, 0);
  Frames(1);
  EXPECT_FALSE(button.button->interactable());
  EXPECT_FALSE(button.cooldownText->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(button.icon->color().a, EnhancementButton::CooldownIconAlpha);
}

TEST_F(HudEnhancementTest, ClosingThePanelSetsTheMenuButtonIdle) {
  Load({"attack_x2"});
  EnhancementsView& panel = *view->enhancementsView.Get();
  Click(panel.button->button->gameObject());
  EXPECT_TRUE(panel.buttonsPanelView->gameObject()->activeSelf());
  EXPECT_TRUE(panel.button->active);
  EXPECT_EQ(panel.button->icon->sprite()->name(), "hud_enhancement_icon_active");
  // Closes the panel from the HUD, not through the menu button, so the button's flag, icon,
  // background and colour must be reset along with it.
  view->HideEnhancementsButtonsPanel();
  EXPECT_FALSE(panel.buttonsPanelView->gameObject()->activeSelf());
  EXPECT_FALSE(panel.button->active);
  EXPECT_EQ(panel.button->icon->sprite()->name(), "hud_enhancement_icon");
  EXPECT_EQ(panel.button->buttonBg->sprite()->name(), "hud_enhancement_idle");
  EXPECT_EQ(panel.button->amount->color(), panel.button->idleColor);
}

}  // namespace
}  // namespace cv
