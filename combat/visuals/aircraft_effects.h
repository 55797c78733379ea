#pragma once
// The small effect components an aircraft model carries: the afterburner
// (flames, thin and thick smoke), the shield's fader, the muzzle flash, a
// part that follows a turning piece, and the two colours of a trail.
#include <string>
#include <vector>

#include "platform/math/color.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"

namespace cv {

// Shown for 0.02 s after each shot, turned a further 30° about the barrel.
class MuzzleFlashVisual : public Component {
 public:
  static constexpr float FlashDuration = 0.02f;
  float flashTimer = 0.0f;
  void Flash();

 protected:
  void Update() override;
};

// A trail's colour from its head to its tail.
struct TrailGradient {
  Color start = Color::white();
  Color end = Color(1, 1, 1, 0);
};

class AfterburnerEffect : public Component {
 public:
  Ref<ParticleSystem> thinSmoke, thickSmoke;
  // Thrust falling at least this fast (per second) while low starts the thick smoke.
  float thickSmokeThreshold = 0.5f;
  Ref<Transform> flameRenderersContainer;
  // The flames; CollectRenderers gathers them from the container.
  std::vector<Ref<Renderer>> renderers;
  MaterialPropertyBlock materialPropertyBlock;

  void CollectRenderers();
  // Thin smoke off, flames at 0.
  void Setup();
  // The flames' "_Speedpercent", 0..1.
  void SetAfterburnerIntensity(float intensity);
  void SetThinSmoke(bool active);
  void SetThickSmoke(float currentThrust, float thrustChangeSpeed);
  void SetPause(bool pause);
};

// Fades the alpha of one colour of a private copy of a material, on real
// time, and switches its object off once faded out.
class VFXMeshGroupFader : public Component {
 public:
  std::string propertyName = "_Color";
  float fadeTime = 0.3f;
  MaterialPtr targetMaterial;
  std::vector<Ref<Renderer>> targetRenderers;

  MaterialPtr materialInstance;
  Color color;
  float startTime = 0.0f, endTime = 0.0f;
  float index = 0.0f;

  void SetActiveWithFade(bool inout);

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;
};

// Keeps a part where a turning piece carries it: local position = the
// piece's local rotation applied to the part's rest position.
class AircraftPartTransformBind : public Component {
 public:
  Ref<Transform> bindedTransform;
  Vector3 defaultLocalPosition;
  bool isBinded = false;

 protected:
  void Update() override;
};

}  // namespace cv
