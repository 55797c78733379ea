/*
 * Builds low-poly meshes in code and pairs them with materials on scene objects. A Builder gathers
 * loose triangles: Tube, Plate and Fin break their shapes down to calls of Triangle, which appends
 * to the vertex lists, and Build hands those lists to a new mesh. Jet, Ship and Cloud use a
 * Builder of their own, while Sea writes its four vertices directly. The mesh and material
 * functions make a fresh one on every call, so a caller that wants to share one keeps the pointer
 * and passes it to AddModel again.
 */
#include "platform/draw/stand_in_art.h"

#include <cctype>
#include <vector>

#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace cv::draw {
namespace {

// Faceted meshes: every triangle has its own three vertices and face normal,
// turned away from a centre point given per part (so hand-listed triangles
// need no care about winding).
class Builder {
 public:
  // Only the normal is flipped to face away from the centre; the corners keep the order given, so
  // winding does not tell which side faces out. Vertices are not shared between triangles, which
  // keeps each face to one normal and colour.
  void Triangle(const Vector3& a, const Vector3& b, const Vector3& c, const Color32& colour, const Vector3& centre) {
    Vector3 n = Vector3::Cross(b - a, c - a);
    // A cross product this short means the corners nearly coincide or lie on one line, with no
    // dependable direction for a normal, so the triangle adds nothing.
    if (n.sqrMagnitude() < 1e-12f) return;
    n = n.normalized();
    const Vector3 mid = (a + b + c) * (1.0f / 3.0f);
    if (Vector3::Dot(n, mid - centre) < 0.0f) n = Vector3{0, 0, 0} - n;
    for (const Vector3& p : {a, b, c}) {
      tris_.push_back(static_cast<int>(positions_.size()));
      positions_.push_back(p);
      normals_.push_back(n);
      colours_.push_back(colour);
      // Seen from above, 16 units to the texture: baked albedos land on the wings.
      uvs_.push_back({(p.x + 8.0f) / 16.0f, (p.z + 8.0f) / 16.0f});
    }
  }
  void Quad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, const Color32& colour,
            const Vector3& centre) {
    Triangle(a, b, c, colour, centre);
    Triangle(a, c, d, colour, centre);
  }
  // A tapering tube through rings of `sides` points around the z axis, closed at both ends.
  void Tube(const std::vector<Vector3>& ringCentres, const std::vector<Vector2>& radii, int sides, const Color32& colour) {
    // Needs at least two ring centres, as each cap looks at its neighbouring ring, and a pair of
    // radii for each centre.
    std::vector<std::vector<Vector3>> rings;
    for (std::size_t r = 0; r < ringCentres.size(); ++r) {
      std::vector<Vector3> ring;
      for (int s = 0; s < sides; ++s) {
        // The half-step offset turns a flat side, not a corner, towards +x: four sides start at 45
        // degrees, so radii of 4 give a box reaching 4 * cos 45 = 2.83 each way.
        const float a = 6.2831853f * static_cast<float>(s) / static_cast<float>(sides) + 3.14159265f / static_cast<float>(sides);
        ring.push_back(ringCentres[r] + Vector3{std::cos(a) * radii[r].x, std::sin(a) * radii[r].y, 0});
      }
      rings.push_back(ring);
    }
    for (std::size_t r = 0; r + 1 < rings.size(); ++r) {
      const Vector3 centre = (ringCentres[r] + ringCentres[r + 1]) * 0.5f;
      for (int s = 0; s < sides; ++s) {
        const int t = (s + 1) % sides;
        Quad(rings[r][static_cast<std::size_t>(s)], rings[r][static_cast<std::size_t>(t)], rings[r + 1][static_cast<std::size_t>(t)],
             rings[r + 1][static_cast<std::size_t>(s)], colour, centre);
      }
    }
    for (std::size_t end : {std::size_t{0}, rings.size() - 1}) {
      // A ring's own centre lies in the plane of its cap and could not tell inside from outside,
      // so the neighbouring ring's centre is used and the cap faces away from the tube.
      const Vector3 inward = end == 0 ? ringCentres[1] : ringCentres[end - 1];
      for (int s = 0; s + 2 < sides; ++s)
        Triangle(rings[end][0], rings[end][static_cast<std::size_t>(s + 1)], rings[end][static_cast<std::size_t>(s + 2)], colour, inward);
    }
  }
  // A flat plate of some thickness from a polygon in the x/z plane at height y.
  void Plate(const std::vector<Vector3>& outline, float thickness, const Color32& colour) {
    // The mean of the corners lies in the plate's middle plane, so the upper face gets an upward
    // normal and the lower one a downward normal. Both faces are fans from the first corner, so
    // the outline must go round a convex shape.
    Vector3 centre{0, 0, 0};
    for (const auto& p : outline) centre += p;
    centre = centre * (1.0f / static_cast<float>(outline.size()));
    const Vector3 up{0, thickness * 0.5f, 0};
    for (std::size_t i = 1; i + 1 < outline.size(); ++i) {
      Triangle(outline[0] + up, outline[i] + up, outline[i + 1] + up, colour, centre);
      Triangle(outline[0] - up, outline[i] - up, outline[i + 1] - up, colour, centre);
    }
    for (std::size_t i = 0; i < outline.size(); ++i) {
      const Vector3& a = outline[i];
      const Vector3& b = outline[(i + 1) % outline.size()];
      Quad(a + up, b + up, b - up, a - up, colour, centre);
    }
  }
  // A fin: a plate standing in the y/z plane.
  void Fin(const std::vector<Vector3>& outline, float thickness, const Color32& colour) {
    Vector3 centre{0, 0, 0};
    for (const auto& p : outline) centre += p;
    centre = centre * (1.0f / static_cast<float>(outline.size()));
    // The shift is along x even for a leaning outline; the cross product still gives the tilted
    // normal, and the side shifted to decides its direction.
    const Vector3 side{thickness * 0.5f, 0, 0};
    for (std::size_t i = 1; i + 1 < outline.size(); ++i) {
      Triangle(outline[0] + side, outline[i] + side, outline[i + 1] + side, colour, centre);
      Triangle(outline[0] - side, outline[i] - side, outline[i + 1] - side, colour, centre);
    }
  }
  MeshPtr Build(const std::string& name) {
    auto mesh = std::make_shared<Mesh>();
    mesh->SetName(name);
    mesh->SetVertices(positions_);
    mesh->SetNormals(normals_);
    mesh->SetUVs(uvs_);
    mesh->SetColors32(colours_);
    mesh->SetTriangles(tris_);
    return mesh;
  }

 private:
  // Parallel lists: entry i of each describes vertex i, so code that adds a position must add to
  // the other three too.
  std::vector<Vector3> positions_, normals_;
  std::vector<Vector2> uvs_;
  std::vector<Color32> colours_;
  std::vector<int> tris_;
};

const Color32 kBody{235, 235, 235, 255};
const Color32 kCanopy{40, 60, 80, 255};
const Color32 kTrim{170, 170, 175, 255};

MaterialPtr Named(const char* shader, const Color& color) {
  auto m = std::make_shared<Material>(shader);
  m->SetMainColor(color);
  return m;
}

}  // namespace

int StandInArt::SlotOf(const std::string& aircraftId) {
  // "aircraft_a" -> 0, "aircraft_b" -> 1, anything else by its last letter.
  if (aircraftId.empty()) return 0;
  const char last = static_cast<char>(std::tolower(static_cast<unsigned char>(aircraftId.back())));
  // Letters past the last slot wrap round, so 'd' gives 3 % 3 = 0 again.
  return last >= 'a' && last <= 'z' ? (last - 'a') % kJetSlots : 0;
}

MeshPtr StandInArt::Jet(int slot) {
  // A C++ remainder keeps its sign, so -1 % 3 is -1; adding 3 and taking the remainder again gives
  // 2. From here the slot is 0 to 2, and the last branch below means 2 only.
  slot = ((slot % kJetSlots) + kJetSlots) % kJetSlots;
  Builder b;
  // Fuselage: nose cone, body, tail pipe.
  b.Tube({{0, 0, 8.0f}, {0, 0, 5.5f}, {0, 0.1f, 2.0f}, {0, 0, -4.0f}, {0, 0, -7.0f}},
         {{0.05f, 0.05f}, {0.55f, 0.5f}, {0.95f, 0.9f}, {0.9f, 0.85f}, {0.6f, 0.6f}}, 8, kBody);
  // Canopy.
  b.Tube({{0, 0.7f, 4.5f}, {0, 0.95f, 2.5f}, {0, 0.8f, 0.5f}}, {{0.05f, 0.05f}, {0.45f, 0.35f}, {0.3f, 0.2f}}, 6, kCanopy);
  if (slot == 0) {
    // Swept wings, stabilisers, one fin.
    for (float s : {-1.0f, 1.0f}) {
      b.Plate({{s * 0.8f, 0, 1.5f}, {s * 6.5f, 0, -2.5f}, {s * 6.5f, 0, -3.5f}, {s * 0.8f, 0, -3.0f}}, 0.15f, kBody);
      b.Plate({{s * 0.6f, 0.1f, -4.8f}, {s * 3.0f, 0.1f, -6.6f}, {s * 3.0f, 0.1f, -7.2f}, {s * 0.6f, 0.1f, -6.8f}}, 0.1f, kTrim);
    }
    b.Fin({{0, 0.6f, -3.5f}, {0, 3.2f, -6.4f}, {0, 3.2f, -7.0f}, {0, 0.6f, -6.8f}}, 0.12f, kTrim);
  } else if (slot == 1) {
    // A delta with a tall fin.
    for (float s : {-1.0f, 1.0f})
      b.Plate({{s * 0.8f, 0, 3.0f}, {s * 5.5f, 0, -5.5f}, {s * 0.8f, 0, -6.0f}}, 0.15f, kBody);
    b.Fin({{0, 0.6f, -2.5f}, {0, 3.8f, -6.2f}, {0, 3.8f, -7.0f}, {0, 0.6f, -6.9f}}, 0.12f, kTrim);
  } else {
    // Straight wings and twin canted fins.
    for (float s : {-1.0f, 1.0f}) {
      b.Plate({{s * 0.8f, 0, 0.5f}, {s * 7.0f, 0, -0.8f}, {s * 7.0f, 0, -2.2f}, {s * 0.8f, 0, -3.0f}}, 0.15f, kBody);
      b.Plate({{s * 0.6f, 0.05f, -5.0f}, {s * 3.2f, 0.05f, -6.0f}, {s * 3.2f, 0.05f, -6.8f}, {s * 0.6f, 0.05f, -7.0f}}, 0.1f, kTrim);
      b.Fin({{s * 0.7f, 0.5f, -4.0f}, {s * 1.4f, 3.0f, -6.2f}, {s * 1.4f, 3.0f, -6.9f}, {s * 0.7f, 0.5f, -6.9f}}, 0.12f, kTrim);
    }
  }
  return b.Build("StandInJet" + std::to_string(slot));
}

MeshPtr StandInArt::Ship() {
  Builder b;
  const Color32 hull{110, 115, 125, 255}, deck{150, 150, 145, 255}, house{200, 200, 195, 255};
  // Hull: a tube with a pointed bow, flattened, its deck at y = 4.
  b.Tube({{0, 0, 36.0f}, {0, 1.0f, 26.0f}, {0, 1.0f, -30.0f}, {0, 1.0f, -34.0f}},
         {{0.3f, 3.0f}, {6.0f, 3.2f}, {6.0f, 3.2f}, {5.0f, 3.0f}}, 6, hull);
  b.Plate({{-5.5f, 4.0f, 24.0f}, {0, 4.0f, 33.0f}, {5.5f, 4.0f, 24.0f}, {5.5f, 4.0f, -31.0f}, {-5.5f, 4.0f, -31.0f}}, 0.3f, deck);
  // Superstructure and funnel.
  b.Tube({{0, 8.0f, -6.0f}, {0, 8.0f, -18.0f}}, {{4.0f, 4.0f}, {4.0f, 4.0f}}, 4, house);
  b.Tube({{0, 15.0f, -14.0f}, {0, 15.0f, -17.0f}}, {{1.5f, 3.5f}, {1.5f, 3.5f}}, 6, hull);
  return b.Build("StandInShip");
}

MeshPtr StandInArt::Sea(float size) {
  const float h = size * 0.5f;
  auto mesh = std::make_shared<Mesh>();
  mesh->SetName("StandInSea");
  mesh->SetVertices({{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}});
  mesh->SetNormals({{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}});
  mesh->SetUVs({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  // Both triangles go round so that their cross product points up, matching the normals set above.
  // Four shared vertices are enough because the whole square has one normal.
  mesh->SetTriangles({0, 1, 2, 0, 2, 3});
  return mesh;
}

MeshPtr StandInArt::Cloud() {
  Builder b;
  const Color32 white{255, 255, 255, 255};
  // Seven sides make the cloud uneven: at the widest ring one corner sits at x = -30, while the
  // opposite flat side reaches only 30 * cos(pi / 7) = 27.
  b.Tube({{0, 0, 30.0f}, {0, 0, 18.0f}, {0, 0, -18.0f}, {0, 0, -30.0f}},
         {{12.0f, 4.0f}, {30.0f, 10.0f}, {28.0f, 9.0f}, {10.0f, 3.0f}}, 7, white);
  return b.Build("StandInCloud");
}

MaterialPtr StandInArt::Lit(const Color& color) { return Named("Standard", color); }
MaterialPtr StandInArt::Unlit(const Color& color) { return Named("Unlit/Color", color); }

MaterialPtr StandInArt::Transparent(const Color& color) {
  auto m = Named("Transparent/Diffuse", color);
  // Lit and Unlit leave the queue as the material was constructed; this kind sets its own.
  m->renderQueue = 3000;
  return m;
}

GameObject* StandInArt::AddModel(const std::string& name, Transform* parent, const MeshPtr& mesh, const MaterialPtr& material) {
  GameObject* go = GameObject::Create(name, parent);
  go->AddComponent<MeshFilter>()->sharedMesh = mesh;
  go->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
  // Cameras pick renderers by layer, so the model takes its parent's layer to be seen by the same
  // ones; without a parent it keeps the layer it was created with.
  if (parent) go->SetLayer(parent->gameObject()->layer());
  return go;
}

}  // namespace cv::draw
