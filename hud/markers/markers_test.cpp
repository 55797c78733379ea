// The target screen and the alerts on the HUD of a combat test world's own
// jet, seen through a camera at the jet on a manual clock: markers, edge
// arrows, the lock ring, the missile warning and the jet icon's count-down.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/audio/audio_manager.h"
#include "shell/settings/settings.h"
#include "combat/jets/jet_components.h"
#include "combat/jets/targeting.h"
#include "shell/text/clan_utils.h"
#include "combat/weapons/missile_component.h"
#include "hud/markers/alerts.h"
#include "hud/testing/hud_fixture.h"
#include "platform/audio/sound_engine.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"
#include "platform/tween/tween.h"

namespace cv {
namespace {

// Fixture with a recording sound sink and a camera of its own. Tests place their targets with
// Target and then call Show, which fills `screen`; until then it is null, so ActiveArrows may only
// be used after Show.
class MarkersTest : public HudTest {
 public:
  void SetUp() override {
    HudTest::SetUp();
    // A global setting, so it is set here and not left to what an earlier test made of it; the
    // sound checks need it on.
    Settings::SoundsOn = true;
    SoundEngine::SetSink(sink);
    GameObject* eye = GameObject::Create("MatchCamera");
    camera = eye->AddComponent<Camera>();
    camera->fieldOfView = 60.0f;
  }
  void TearDown() override {
    // The engine's sink is global and would outlive the fixture: without this, the next test's
    // sounds could still go to this recorder.
    SoundEngine::SetSink(nullptr);
    HudTest::TearDown();
  }

  // A targetable of `team` with no health or flight state, and no name
  // unless `name` is given.
  TargetableComponent* Target(const Vector3& at, Team team, std::int32_t id, const NameComponent* name = nullptr) {
    GameObject* object = GameObject::Create("Target" + std::to_string(id));
    object->transform()->SetPosition(at);
    object->AddComponent<TeamComponent>()->team = team;
    if (name) {
      // The fields are copied to a component on the target itself, so the caller can pass a local
      // variable. Without a name no NameComponent is added at all, which the ally and enemy labels
      // depend on.
      auto* own = object->AddComponent<NameComponent>();
      own->playerName = name->playerName;
      own->clanTag = name->clanTag;
      own->flag = name->flag;
    }
    // The component is enabled as soon as it is added, before it has its id, hence the switch off
    // and on below.
    auto* targetable = object->AddComponent<TargetableComponent>();
    targetable->id = id;
    targetable->SetEnabled(false);  // joins the pool with its id
    targetable->SetEnabled(true);
    return targetable;
  }
  // Returns void because the ASSERT macros can only be used in a void function.
  void Show(Camera* through = nullptr) {
    PresentHud(jet, through ? through : camera);
    screen = view->targetScreen.Get();
    ASSERT_NE(screen, nullptr);
  }
  std::vector<AimOuterFollow*> ActiveArrows() const {
    std::vector<AimOuterFollow*> out;
    // The list also holds arrows that are switched off for now, so its size says nothing about
    // what is seen.
    for (const auto& a : screen->outerTargetFollows)
      if (a && a->gameObject()->activeInHierarchy()) out.push_back(a.Get());
    return out;
  }
  // The warning's own events (the missile itself plays its loop).
  std::vector<std::string> WarningSounds() const {
    std::vector<std::string> out;
    // Keeps the order of posting, so a comparison with a list also checks that one loop stops
    // before the next starts.
    for (const auto& e : sink->Names())
      if (e.find("ui_missile") != std::string::npos) out.push_back(e);
    return out;
  }
  // Counts since the sink was last cleared, or since the test began; each match adds 1.
  int Posted(const char* name) const {
    int n = 0;
    for (const auto& e : sink->Names()) n += e == name;
    return n;
  }

  std::shared_ptr<RecordingSoundSink> sink = std::make_shared<RecordingSoundSink>();
  Camera* camera = nullptr;
  TargetScreen* screen = nullptr;
};

TEST_F(MarkersTest, ATargetBehindKeepsAnInactiveMarkerAndGetsAnArrowOnTheMirroredSide) {
  // The jet and the camera at the origin, both looking along +z; the target
  // behind and to the right.
  Target({300, 0, -1000}, Team::Defender, 50);
  Show();
  Frames(1);
  ASSERT_EQ(screen->targetFollows.size(), 1u);  // the own jet has none
  // The marker stays in the list and is only switched off, so the size above is 1 although nothing
  // is seen.
  EXPECT_FALSE(screen->targetFollows[0]->gameObject()->activeSelf());
  const auto arrows = ActiveArrows();
  ASSERT_EQ(arrows.size(), 1u);
  const Vector2 at = arrows[0]->Rect()->anchoredPosition();
  // Dividing by the negative depth of a point behind the camera swaps the sides: 300 / -1000 =
  // -0.3 would put the arrow on the left. The direction has to be turned back.
  EXPECT_GT(at.x, 0.0f) << "points the way to turn: right";
  EXPECT_NEAR(at.magnitude(), screen->currentOuterArrowConfig.DistanceFromCenter, 0.5f);
}

TEST_F(MarkersTest, ArrowsSkipTargetsNearTheNoseAndOnScreenUnlessAsked) {
  struct Case {
    const char* what;
    Vector3 target;
    float cameraYaw;
    float angleFromPlayer;
    bool showInSight;
    std::size_t arrows;
  };
  // 20 degrees off the jet's nose (+z); a camera looking along +x has it off screen.
  const Vector3 offNose{std::sin(20.0f * 3.14159265f / 180.0f) * 1000.0f, 0,
                        std::cos(20.0f * 3.14159265f / 180.0f) * 1000.0f};
  // The point is at about (342, 0, 940). With the camera turned by 90 degrees it lies 70 degrees
  // off the view axis, while a 60-degree view at 16:9 reaches only about 46 degrees to the side.
  const Case cases[] = {
      {"20 degrees off the nose, within 30", offNose, 90.0f, 30.0f, false, 0},
      {"20 degrees off the nose, beyond 10", offNose, 90.0f, 10.0f, false, 1},
      {"ahead on screen", {0, 0, 1000}, 0.0f, 0.0f, false, 0},
      {"ahead on screen, targets in sight shown", {0, 0, 1000}, 0.0f, 0.0f, true, 1},
  };
  TargetableComponent* target = Target({0, 0, 1000}, Team::Defender, 50);
  Show();
  for (const Case& c : cases) {
    target->transform()->SetPosition(c.target);
    camera->transform()->SetRotation(Quaternion::Euler(0, c.cameraYaw, 0));
    // Starts from the default each time, so no case inherits the values of the one before. It must
    // be set before the frame that is checked.
    OuterArrowConfig config = screen->defaultOuterArrowConfig;
    config.TargetAngleFromPlayer = c.angleFromPlayer;
    config.ShowTargetsInSight = c.showInSight;
    view->SetOuterArrowConfig(config);
    Frames(1);
    // Holds for this table because its unturned camera is used only with targets straight ahead.
    EXPECT_EQ(screen->IsVisible(c.target), c.cameraYaw == 0.0f) << c.what;
    EXPECT_EQ(ActiveArrows().size(), c.arrows) << c.what;
  }
}

TEST_F(MarkersTest, AFinishedLockPlaysTheSoundAndThePunchOnceAndAgainAfterRegainingTheTarget) {
  TargetableComponent* enemy = Target({0, 0, 800}, Team::Defender, 50);
  Show();
  auto* lock = jet->GetComponent<TargetComponent>();
  RectTransform* ring = screen->aimChargeContainer.Get();

  lock->SetCurrentTarget(enemy);
  // Written after the target, so the value stands whatever the setter did to it.
  lock->timeLocking = 0.0f;
  Frames(1);
  EXPECT_TRUE(ring->gameObject()->activeSelf());
  EXPECT_EQ(screen->aimCharge->color(), screen->ChargingColor);
  EXPECT_EQ(Posted(AudioManager::SfxLockOn), 0);

  // Large enough to finish the lock at once, so the test need not wait for it.
  lock->timeLocking = 60.0f;
  Frames(1);
  EXPECT_EQ(screen->aimCharge->color(), screen->ChargedColor);
  EXPECT_EQ(Posted(AudioManager::SfxLockOn), 1);
  EXPECT_TRUE(DOTween::IsTweening(ring->transform()));
  Frames(2);
  EXPECT_NEAR(ring->localScale().x, 1.0f, 1e-4f) << "the punch ends where it started";
  // The lock stays finished over these frames and the count must stay at 1: the sound belongs to
  // the moment of finishing, not to the finished state.
  Frames(4);
  EXPECT_EQ(Posted(AudioManager::SfxLockOn), 1);

  // Losing the target hides the ring and arms the sound again. The sink is not cleared in between,
  // so the second lock brings the count to 2.
  lock->SetCurrentTarget(nullptr);
  Frames(1);
  EXPECT_FALSE(ring->gameObject()->activeSelf());
  lock->SetCurrentTarget(enemy);
  lock->timeLocking = 60.0f;
  Frames(1);
  EXPECT_EQ(Posted(AudioManager::SfxLockOn), 2);
}

TEST_F(MarkersTest, ATargetWithoutANameReadsAllyOrEnemy) {
  Target({-100, 0, 900}, Team::Attacker, 50);  // the own jet's side
  Target({100, 0, 900}, Team::Defender, 51);
  Show();
  Frames(1);
  // The markers come in the order in which the targets were made, so index 0 is the ally and index
  // 1 the enemy.
  ASSERT_EQ(screen->targetFollows.size(), 2u);
  EXPECT_EQ(screen->targetFollows[0]->EnemyLabel->text(), "Ally");
  EXPECT_EQ(screen->targetFollows[1]->EnemyLabel->text(), "Enemy");
  EXPECT_TRUE(screen->targetFollows[1]->gameObject()->activeSelf());
}

// A name reads as one line on its own plate, the clan tag before it and the
// flag just before that; a seat without a flag shows none (no white box).
TEST_F(MarkersTest, ANamedMarkerReadsTagAndNameOnItsPlateWithItsOwnFlagBeforeIt) {
  // The marker finds its flag by this name. The registry is global, so the sprite is taken out
  // again at the end.
  SpriteRegistry::Register(Sprite::Create("flag_test"));
  NameComponent pilot;
  pilot.playerName = "Bot4";
  pilot.clanTag = "[ACE]";
  pilot.flag = "flag_test";
  // Has neither tag nor flag, so its label must be the bare name and its flag must stay off.
  NameComponent bot;
  bot.playerName = "Bot5 the very long named pilot of the north";
  Target({-60, 0, 600}, Team::Defender, 50, &pilot);
  Target({60, 0, 600}, Team::Defender, 51, &bot);
  Show();
  Frames(1);
  ASSERT_EQ(screen->targetFollows.size(), 2u);
  AimFollowUI& first = *screen->targetFollows[0].Get();
  AimFollowUI& second = *screen->targetFollows[1].Get();
  // The expected text comes from the same helper and tag colour as the label, so the test does not
  // fix how the tag is marked up.
  EXPECT_EQ(first.EnemyLabel->text(), ClanUtils::GetNameTag("Bot4", "[ACE]", screen->clanTagColor));
  EXPECT_EQ(second.EnemyLabel->text(), bot.playerName);

  const auto box = [](const Graphic& g) {
    const auto c = g.rectTransform()->GetWorldCorners();
    return std::pair<Vector3, Vector3>{c[0], c[2]};  // bottom left, top right
  };
  for (AimFollowUI* marker : {&first, &second}) {
    Text& label = *marker->EnemyLabel.Get();
    // One line: the long name is not wrapped into the label above it.
    EXPECT_LE(label.preferredHeight(), label.rectTransform()->sizeDelta().y + 0.5f) << label.text();
    ASSERT_TRUE(marker->LabelPlate->gameObject()->activeSelf());
    // The plate must cover the text with at most 20 units to spare. One fixed width could not pass
    // for both the short and the long name.
    const float plateWidth = marker->LabelPlate->rectTransform()->sizeDelta().x;
    EXPECT_GE(plateWidth, label.preferredWidth()) << label.text();
    EXPECT_LE(plateWidth, label.preferredWidth() + 20.0f) << label.text();
  }
  ASSERT_TRUE(first.Flag->gameObject()->activeSelf());
  EXPECT_EQ(first.Flag->sprite()->name(), "flag_test");
  // The flag's right edge meets the plate's left edge, both of this marker.
  const auto [flagLow, flagHigh] = box(*first.Flag.Get());
  const auto [plateLow, plateHigh] = box(*first.LabelPlate.Get());
  EXPECT_LE(flagHigh.x, plateLow.x + 0.5f);
  // With the line above this allows a gap of up to 6 pixels and an overlap of half a pixel.
  EXPECT_GE(flagHigh.x, plateLow.x - 6.0f);
  EXPECT_FALSE(second.Flag->gameObject()->activeSelf());
  SpriteRegistry::Remove("flag_test");
}

// A marker covers on the screen what a 10-unit object at the target's
// distance covers, at the reference size and on a smaller screen whose canvas
// is scaled down (its size is in canvas units, the projection in pixels).
TEST_F(MarkersTest, AMarkerCoversOnScreenWhatATenUnitObjectAtItsDistanceCoversAtEverySize) {
  TargetableComponent* target = Target({0, 0, 80}, Team::Defender, 50);
  Show();
  struct Size {
    int width, height;
  };
  // With a 60-degree view, 10 units at distance 80 cover 10 * 360 / (80 * tan 30) = about 78
  // pixels on the 720-high screen and about 52 on the 480-high one.
  for (const Size size : {Size{1280, 720}, Size{800, 480}}) {
    Screen::SetResolution(size.width, size.height);
    Frames(2);
    ASSERT_EQ(screen->targetFollows.size(), 1u);
    // The two points lie along the camera's own right, 5 units to each side, so both have the same
    // depth and their distance on screen is the true width.
    const Vector3 r = camera->transform()->right();
    const Vector3 a = camera->WorldToScreenPoint(target->Position() + r * 5.0f);
    const Vector3 b = camera->WorldToScreenPoint(target->Position() - r * 5.0f);
    const float projected = Vector2::Distance({a.x, a.y}, {b.x, b.y});
    const auto corners = screen->targetFollows[0]->Rect()->GetWorldCorners();  // world x/y are screen pixels
    EXPECT_NEAR(corners[2].x - corners[0].x, projected, 1.0f) << size.width << "x" << size.height;
  }
  // The resolution is global, so later tests would otherwise run on the small screen.
  Screen::SetResolution(1280, 720);
}

// A marker's plate and flag follow what changes under them from frame to
// frame: a new name, a flag dropped and set again, the label moved.
TEST_F(MarkersTest, AMarkersPlateAndFlagFollowANewNameAFlagAndAMovedLabel) {
  SpriteRegistry::Register(Sprite::Create("flag_test"));
  NameComponent pilot;
  pilot.playerName = "Bot4";
  pilot.flag = "flag_test";
  TargetableComponent* target = Target({0, 0, 600}, Team::Defender, 52, &pilot);
  // Target copied the pilot's fields, so the changes below must go to the target's own component;
  // editing `pilot` would do nothing.
  auto* name = target->GetComponent<NameComponent>();
  Show();
  Frames(1);
  ASSERT_EQ(screen->targetFollows.size(), 1u);
  AimFollowUI& marker = *screen->targetFollows[0].Get();
  // Checks that the plate hugs the label and shares its position, then that the flag meets the
  // plate. With no flag expected it returns early, since a hidden flag's place does not matter.
  const auto fits = [&](const char* what, bool flagShown) {
    Text& label = *marker.EnemyLabel.Get();
    RectTransform& plate = *marker.LabelPlate->rectTransform();
    const float plateWidth = plate.sizeDelta().x;
    EXPECT_GE(plateWidth, label.preferredWidth()) << what;
    EXPECT_LE(plateWidth, label.preferredWidth() + 20.0f) << what;
    EXPECT_NEAR(plate.anchoredPosition().x, label.rectTransform()->anchoredPosition().x, 1e-3f) << what;
    EXPECT_NEAR(plate.anchoredPosition().y, label.rectTransform()->anchoredPosition().y, 1e-3f) << what;
    ASSERT_EQ(marker.Flag->gameObject()->activeSelf(), flagShown) << what;
    if (!flagShown) return;
    const float flagRight = marker.Flag->rectTransform()->GetWorldCorners()[2].x;
    const float plateLeft = plate.GetWorldCorners()[0].x;
    EXPECT_LE(flagRight, plateLeft + 0.5f) << what;
    EXPECT_GE(flagRight, plateLeft - 6.0f) << what;
  };
  fits("first", true);
  const float shortPlate = marker.LabelPlate->rectTransform()->sizeDelta().x;

  name->playerName = "Bot4 of the long and winding name";
  Frames(1);
  fits("renamed", true);
  // The name grows from 4 to 33 characters, so a plate sized only once would fail here.
  EXPECT_GT(marker.LabelPlate->rectTransform()->sizeDelta().x, shortPlate + 50.0f);

  name->flag = "";
  Frames(1);
  fits("flag dropped", false);
  // The same flag as before the drop: a marker that skipped a flag equal to the last one it drew
  // would leave it hidden.
  name->flag = "flag_test";
  Frames(1);
  fits("flag again", true);

  RectTransform* label = marker.EnemyLabel->rectTransform();
  // The name does not change here, so the plate and flag must follow the label's position, not
  // only its text.
  label->SetAnchoredPosition(label->anchoredPosition() + Vector2(0, 12));
  Frames(1);
  fits("label moved", true);
  SpriteRegistry::Remove("flag_test");
}

TEST_F(MarkersTest, TheMissileWarningAtFar1500) {
  Show();
  MissileWarningView* warning = view->missileWarningView.Get();
  ASSERT_NE(warning, nullptr);
  ASSERT_FLOAT_EQ(warning->missileAlertMaxDistance, 1500.0f);
  auto* own = jet->GetComponent<TargetableComponent>();
  // Puts the missile straight ahead of the jet, so its distance is the number given, and aims it
  // at the jet.
  auto missileAt = [&](float distance) {
    GameObject* m = GameObject::Create("Missile");
    m->transform()->SetPosition(own->Position() + Vector3(0, 0, distance));
    auto* missile = m->AddComponent<MissileComponent>();
    missile->SetTarget(own);
    return missile;
  };
  struct Step {
    const char* what;
    float distance;  // < 0: the missile is gone
    const char* text;
    bool close;      // the close colours
    std::vector<std::string> sounds;
  };
  // The steps build on one another, and each lists only its own sounds. At 1600 the distance is
  // shown but silent, as only the sounds wait for the 1500 limit. At 200 the far loop must stop
  // before the close one starts.
  const Step steps[] = {
      {"beyond the alert distance", 1600, "1600m", false, {}},
      {"within it", 1000, "1000m", false, {AudioManager::SfxMissileFar}},
      {"within the flares' reach", 200, "200m", true,
       {AudioManager::StopSfxMissileFar, AudioManager::SfxMissileClose}},
      {"gone", -1, nullptr, false, {AudioManager::StopSfxMissileClose}},
      {"the next one", 1000, "1000m", false, {AudioManager::SfxMissileFar}},
  };
  MissileComponent* missile = nullptr;
  for (const Step& s : steps) {
    sink->Clear();
    // Needs a missile from an earlier step, so a step like this cannot come first or follow
    // another of its kind. The pointer is dropped so that the next step makes a new missile.
    if (s.distance < 0) {
      missile->SetTarget(nullptr);
      missile = nullptr;
    } else if (!missile) {
      missile = missileAt(s.distance);
    } else {
      missile->transform()->SetPosition(own->Position() + Vector3(0, 0, s.distance));
    }
    Frames(1);
    EXPECT_EQ(WarningSounds(), s.sounds) << s.what;
    if (!s.text) {
      EXPECT_FALSE(warning->bg->gameObject()->activeSelf()) << s.what;
      continue;
    }
    EXPECT_TRUE(warning->bg->gameObject()->activeSelf()) << s.what;
    EXPECT_EQ(warning->missileDistanceText->text(), s.text) << s.what;
    EXPECT_EQ(warning->missileIcon->color(), s.close ? warning->colorClose : warning->colorFar) << s.what;
  }
}

TEST_F(MarkersTest, TheJetIconCountsDownInWholeSecondsRoundedUpFromAHundredth) {
  GameObject* node = GameObject::Create("JetIcon");
  auto* icon = node->AddComponent<PlayerJetIcon>();
  icon->jetCanvasGroup = node->AddComponent<CanvasGroup>();
  icon->timerLabel = GameObject::Create("Timer", node->transform())->AddComponent<Text>();
  // The first frame runs Start, which lights the icon before any count-down.
  Frames(1);
  EXPECT_FLOAT_EQ(icon->jetCanvasGroup->alpha(), 1.0f);
  struct Case {
    float remaining;
    const char* label;
  };
  // Seconds are rounded up, but a rest below about a hundredth does not count: 2.02 reads 3 and
  // 2.0 reads 2, while 0.02 still reads 1 and 0.005 reads 0. A tiny float error above a whole
  // second therefore does not show one too many.
  const Case cases[] = {{2.02f, "3"}, {2.0f, "2"}, {1.02f, "2"}, {1.0f, "1"}, {0.02f, "1"}, {0.005f, "0"}};
  for (const Case& c : cases) {
    // The frame that follows takes its own length off before the label is written, so it is added
    // here and the label sees exactly `remaining`.
    icon->SetCountdown(c.remaining + static_cast<float>(kFrame));
    Frames(1);
    EXPECT_EQ(icon->timerLabel->text(), std::string(c.label) + "<size=12>s</size>") << c.remaining;
    EXPECT_FLOAT_EQ(icon->jetCanvasGroup->alpha(), 0.2f);
    EXPECT_TRUE(icon->timerLabel->gameObject()->activeSelf());
  }
  // The last case left 0.005 seconds, less than one frame, so this frame ends the count-down.
  Frames(1);  // below zero: lit again
  EXPECT_FALSE(icon->onTimer);
  EXPECT_FLOAT_EQ(icon->jetCanvasGroup->alpha(), 1.0f);
  EXPECT_FALSE(icon->timerLabel->gameObject()->activeSelf());
}

}  // namespace
}  // namespace cv
