// The toasts and warnings on the HUD of a combat test world's own jet, on a
// manual clock of 0.05 s frames.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "combat/convoy/ship.h"
#include "combat/jets/flight_systems.h"
#include "combat/jets/targeting.h"
#include "combat/match/score_component.h"
#include "combat/weapons/jet_missile_system.h"
#include "combat/weapons/missile_component.h"
#include "hud/testing/hud_fixture.h"

namespace cv {
namespace {

constexpr double kStep = 0.05;

// Gathers what the tests drive: the toasts, and the jet's lift and targeting that feed them. Show
// sets the pointers, so it must run before Homing.
class ToastsTest : public HudTest {
 public:
  void Show(GameObject* own) {
    own->AddComponent<ScoreComponent>();
    PresentHud(own);
    toasts = view->toastManager.Get();
    ASSERT_NE(toasts, nullptr);
    physics = own->GetComponent<PhysicsComponent>();
    // Full lift, above the 0.95 threshold, keeps the stall alert off until a test lowers it.
    physics->airSupport = 1.0f;
    targetable = own->GetComponent<TargetableComponent>();
  }
  // Adding 0.5 rounds to the nearest frame count, so a quotient that lands just under 6, as 0.3 /
  // 0.05 may, still runs 6 frames.
  void Run(double seconds) { Frames(static_cast<int>(seconds / kStep + 0.5), kStep); }
  MissileComponent* Homing() {
    auto* missile = GameObject::Create("Missile")->AddComponent<MissileComponent>();
    missile->transform()->SetPosition(targetable->Position() + Vector3(0, 0, 800));
    missile->SetTarget(targetable);
    return missile;
  }
  static float A(const Ref<CanvasGroup>& g) { return g->alpha(); }

  ToastManager* toasts = nullptr;
  PhysicsComponent* physics = nullptr;
  TargetableComponent* targetable = nullptr;
};

TEST_F(ToastsTest, AToastIsFullFromPointTwoToOnePointTwoAndGoneAtOnePointFour) {
  Show(jet);
  jet->GetComponent<JetMissileSystem>()->OnHit.Raise();
  struct Sample {
    double at;
    float low, high;
  };
  // Times count from the hit, and the loop runs only the difference to the previous one. The
  // bounds at 0.1 and 1.3 are wide because they fall inside a fade, where the value depends on the
  // easing.
  const Sample samples[] = {{0.1, 0.2f, 0.95f}, {0.2, 0.999f, 1.0f}, {0.6, 1.0f, 1.0f}, {1.2, 0.999f, 1.0f},
                            {1.3, 0.05f, 0.8f}, {1.4, 0.0f, 0.001f}};
  double now = 0.0;
  for (const Sample& s : samples) {
    Run(s.at - now);
    now = s.at;
    EXPECT_GE(A(toasts->_hitToast), s.low) << s.at;
    EXPECT_LE(A(toasts->_hitToast), s.high) << s.at;
  }
  Run(kStep);
  EXPECT_FALSE(toasts->IsPlayingTween());
}

TEST_F(ToastsTest, TheJetTornDownFirstLeavesTheToastsNothingToUnsubscribeFrom) {
  Show(jet);
  // As when the match scene unloads: the jet goes before the HUD.
  DestroyImmediate(jet);
  jet = nullptr;
  // OnDestroy now finds its references to the jet's components empty. Nothing is asserted; getting
  // through the teardown and one more frame is the test.
  DestroyImmediate(toasts->gameObject());
  Frames(1, kStep);
}

TEST_F(ToastsTest, AKillCutsAMissToastButAMissWaitsOutAHitToast) {
  Show(jet);
  auto* missiles = jet->GetComponent<JetMissileSystem>();
  auto* score = jet->GetComponent<ScoreComponent>();

  missiles->OnMissed.Raise();
  Run(0.5);
  ASSERT_FLOAT_EQ(A(toasts->_missToast), 1.0f);
  score->OnIncrementedKills.Raise();
  EXPECT_FLOAT_EQ(A(toasts->_missToast), 0.0f) << "completed at once";
  Run(0.25);
  EXPECT_FLOAT_EQ(A(toasts->_destroyedToast), 1.0f);

  // The destroyed toast has 1.4 - 0.25 = 1.15 s left, so this lets it finish before the next hit.
  Run(1.5);
  missiles->OnHit.Raise();
  Run(0.3);
  missiles->OnMissed.Raise();
  // Ends 0.8 s after the hit, still inside its full span of 0.2 to 1.2 s.
  Run(0.5);
  EXPECT_FLOAT_EQ(A(toasts->_missToast), 0.0f);
  EXPECT_FLOAT_EQ(A(toasts->_hitToast), 1.0f);
}

TEST_F(ToastsTest, AHomingMissileHidesTheCautionAtOnceAndFadesTheStallAlert) {
  Show(jet);
  physics->airSupport = 0.5f;
  Run(0.05);
  ASSERT_FLOAT_EQ(A(toasts->_stallAlertIndicator), 1.0f);

  // An enemy's lock brings the caution up.
  targetable->AddLock();
  // Ten frames at a factor of 0.2 bring the caution to about 1 - 0.8^10 = 0.89.
  Run(0.5);
  ASSERT_GT(A(toasts->_cautionToast), 0.5f);
  Homing();
  Run(0.05);
  EXPECT_FLOAT_EQ(A(toasts->_cautionToast), 0.0f);
  EXPECT_TRUE(toasts->_isWarningOn);

  // Without the lock, the missile alone fades the stall alert, low lift or not.
  targetable->RemoveLock();
  const float before = A(toasts->_stallAlertIndicator);
  Run(0.1);
  EXPECT_LT(A(toasts->_stallAlertIndicator), before);
  EXPECT_GT(A(toasts->_warningToast), 0.0f);
  // Sixty frames at a factor of 0.1 leave about 0.9^60 = 0.002 of the alpha.
  Run(3.0);
  EXPECT_LT(A(toasts->_stallAlertIndicator), 0.01f);
}

TEST_F(ToastsTest, WhileTheEvadedToastShowsNeitherWarningNorCautionComesUp) {
  Show(jet);
  toasts->MissileEvadedToast(true);
  Run(0.3);
  ASSERT_FLOAT_EQ(A(toasts->_evadedToast), 1.0f);
  targetable->AddLock();
  Homing();
  // Ends 0.9 s into the evaded toast, before its fade-out begins at 1.2 s.
  Run(0.6);
  EXPECT_FLOAT_EQ(A(toasts->_warningToast), 0.0f);
  EXPECT_FLOAT_EQ(A(toasts->_cautionToast), 0.0f);
  // An undeflected miss shows no evaded toast.
  Run(1.0);
  toasts->MissileEvadedToast(false);
  Run(0.3);
  EXPECT_FLOAT_EQ(A(toasts->_evadedToast), 0.0f);
}

TEST_F(ToastsTest, OnlyADefenderIsToldOfEveryShipLost) {
  for (Team team : {Team::Attacker, Team::Defender}) {
    std::vector<Ship*> ships;
    // The ships must exist before Show, since the toasts look for them once, in Start.
    for (int s = 0; s < 2; ++s) ships.push_back(GameObject::Create("Ship")->AddComponent<Ship>());
    GameObject* own = team == Team::Attacker ? jet : world.MakeJet(1, Team::Defender, JetRole::OfflinePlayer);
    Show(own);
    Run(0.05);
    for (Ship* ship : ships) {
      ship->OnDestroyed.Raise(DamageSource{});
      Run(0.5);
      EXPECT_FLOAT_EQ(A(toasts->_convoyDamageToast), team == Team::Defender ? 1.0f : 0.0f)
          << static_cast<int>(team);
      // Outlasts the 0.9 s left of the toast, so the next ship's toast is a new one.
      Run(1.5);
    }
    controller.reset();
  }
}

TEST_F(ToastsTest, TheOverlayControllerBlinksOnlyWhileAMissileHomes) {
  Show(jet);
  GameObject* node = GameObject::Create("Overlay");
  Image* image = node->AddComponent<Image>();
  image->SetColor(Color(1, 0, 0, 0));
  auto* overlay = node->AddComponent<OverlayController>();
  Run(0.5);
  EXPECT_EQ(overlay->targetableComponent.Get(), targetable) << "the first player jet's";
  EXPECT_FLOAT_EQ(image->color().a, 0.0f);
  Homing();
  std::vector<float> alphas;
  // Eight frames span 0.4 s, nearly the whole blink period of 2 * pi / 15 = 0.42 s, so the samples
  // take in both bright and dim parts.
  for (int k = 0; k < 8; ++k) {
    Run(kStep);
    alphas.push_back(image->color().a);
  }
  EXPECT_GT(*std::max_element(alphas.begin(), alphas.end()), 0.1f);
  EXPECT_NE(alphas.front(), alphas.back());
}

}  // namespace
}  // namespace cv
