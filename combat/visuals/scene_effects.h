#pragma once
// Small effects of the match scene: the sea that stays under the player,
// and the particle-cloud afterburner with its sprite-sheet animator.
#include <vector>

#include "combat/jets/jet_components.h"
#include "platform/math/vector2.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"

namespace cv {

// Keeps the sea plane at height 0 under the local player's jet.
class WaterSystem : public Component {
 public:
  Ref<PlayerJetComponent> playerJet;

 protected:
  void Start() override;
  void Update() override;
};

// Shows one frame of a sprite sheet on its renderer's shared material
// ("_MainTex" offset and scale): frames left to right, rows from the top.
class AnimatedTextureUVs : public Component {
 public:
  int uvTieX = 1, uvTieY = 1;
  int fps = 10;
  Vector2 size{1.0f, 1.0f};
  Ref<Renderer> renderer;
  bool isPaused = false;
  int lastIndex = -1;

  // Takes the renderer on the same object and the frame size from the tiling.
  void Refresh();
  void Setup() { Render(); }
  void Render();
  void SetPause(bool pause) { isPaused = pause; }

 protected:
  void Update() override;
};

class AfterburnerParticles : public Component {
 public:
  Ref<ParticleSystem> afterburnerCloud;
  std::vector<Ref<MeshRenderer>> renderers;
  std::vector<Ref<AnimatedTextureUVs>> animatedTextures;

  void UpdateParticles(float alpha, float startSpeed, const Vector3& scale);
  void Setup();
  void SetPause(bool pause);
};

}  // namespace cv
