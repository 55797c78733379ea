#pragma once
// Stand-in art owned by the project, built in code: faceted low-poly meshes
// for the jets (one shape per aircraft model slot), the convoy ships, the
// sea and clouds, and the three material kinds the drawing passes know
// (lit, unlit, transparent). The flat UI sprites are PNG files under
// assets/sprites, found by name when a sprite's texture has no pixels.
#include <string>

#include "platform/math/color.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace cv {
class GameObject;
class Transform;
}  // namespace cv

namespace cv::draw {

class StandInArt {
 public:
  static constexpr int kJetSlots = 3;
  // Nose along +z, about 15 units long; slot 0 swept wings, 1 a delta, 2 twin fins.
  static MeshPtr Jet(int slot);
  // The model slot an aircraft id falls in ("aircraft_a" 0, "aircraft_b" 1, ...).
  static int SlotOf(const std::string& aircraftId);
  // Bow along +z, about 70 units long.
  static MeshPtr Ship();
  // A flat square of `size` units at y = 0.
  static MeshPtr Sea(float size);
  static MeshPtr Cloud();

  static MaterialPtr Lit(const Color& color);
  static MaterialPtr Unlit(const Color& color);
  static MaterialPtr Transparent(const Color& color);

  // A child object drawing `mesh` with `material`.
  static GameObject* AddModel(const std::string& name, Transform* parent, const MeshPtr& mesh, const MaterialPtr& material);
};

}  // namespace cv::draw
