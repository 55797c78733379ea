#pragma once
// The mark an object leaves on the HUD radar. Jets, ships and drones carry
// one; the health and convoy code switch it off while the object is down.
// Radars learn of entities through the class-wide OnCreate and follow each
// one through its own OnShow, OnHide and OnRemove.
#include "combat/jets/components_container.h"
#include "combat/jets/jet_components.h"
#include "platform/core/event.h"
#include "platform/render/sprite.h"

namespace cv {

class RadarEntity : public GameComponent<RadarEntity> {
 public:
  // Authored.
  Ref<TeamComponent> teamComponent;
  Team authoredTeam = Team::None;  // for objects without a TeamComponent (the convoy's ships)
  SpritePtr allySprite, enemySprite;
  bool follow = true;  // counts for the radar's automatic zoom
  float scale = 1.0f;
  bool directional = false;  // the pin turns with the object's heading

  bool initialized = false;

  Event<> OnShow, OnHide, OnRemove;
  static Event<RadarEntity*>& OnCreate() {
    static Event<RadarEntity*> event;
    return event;
  }

  Team team() const { return teamComponent ? teamComponent->team : authoredTeam; }
  const SpritePtr& GetSprite(Team viewer) const { return viewer == team() ? allySprite : enemySprite; }

 protected:
  void Start() override {
    initialized = true;
    OnCreate().Raise(this);
  }
  void OnEnable() override { OnShow.Raise(); }
  void OnDisable() override { OnHide.Raise(); }
  void OnDestroy() override {
    GameComponent<RadarEntity>::OnDestroy();
    OnRemove.Raise();
  }
};

}  // namespace cv
