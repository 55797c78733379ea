/*
 * Draws the frame for the scene's cameras with OpenGL: meshes, sky, lines, trails and particles.
 * Draw updates the trail history once, then runs DrawCamera for cameras with a render texture, and
 * after them for the screen's cameras with their overlay stacks. DrawCamera sets viewProj_, which
 * DrawSky and DrawStrips read, so neither may run before it. Meshes become items that are sorted,
 * given a look and drawn singly or in batches, from GPU copies that Upload caches in meshes_ until
 * the mesh's version changes. GL state such as the bound program, depth mask and blending carries
 * over from step to step, so the order of calls matters.
 */
#include "platform/draw/scene_pass.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/lod_group.h"
#include "platform/render/mesh.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/time.h"
#include "platform/scene/transform.h"

namespace cv::draw {
namespace {

enum class Kind { Unlit, Lit, Transparent };

// The transparent test comes first, so a name holding both "transparent" and "unlit" counts as
// Transparent. Names are compared in lower case, and a missing material is treated as Lit.
Kind KindOf(const Material* m) {
  if (!m) return Kind::Lit;
  std::string name = m->shaderName();
  for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (m->renderQueue >= 3000 || name.find("transparent") != std::string::npos || name.find("particle") != std::string::npos)
    return Kind::Transparent;
  if (name.find("unlit") != std::string::npos) return Kind::Unlit;
  return Kind::Lit;
}

bool Visible(const Camera& camera, const GameObject& go) {
  const int layer = go.layer();
  // The range check also guards the shift, which is undefined for negative or too large counts.
  // Layer 5, for example, tests mask bit 1 << 5 = 32.
  return layer >= 0 && layer < 32 && (camera.cullingMask & (1 << layer)) != 0;
}

// Builds the matrix from where the transform sends the origin and the three unit points. With
// position (5, 0, 0), scale 2 and no rotation, (1, 0, 0) lands on (7, 0, 0), and taking away the
// origin leaves the x axis (2, 0, 0).
Mat4 ModelOf(const Transform& t) {
  const Vector3 o = t.TransformPoint({0, 0, 0});
  return Mat4::FromBasis(o, t.TransformPoint({1, 0, 0}) - o, t.TransformPoint({0, 1, 0}) - o, t.TransformPoint({0, 0, 1}) - o);
}

// Clamping comes before the scaling, so 1.2 gives 255 instead of wrapping round; 0.5 gives 127.5,
// which rounds to 128.
std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// A stable pseudo-random number in [0, 1) for particle i.
float Hash(std::uint32_t i, std::uint32_t salt) {
  // Unsigned arithmetic wraps by definition, and the mixing relies on it. Different salts give one
  // particle unrelated numbers for its different properties.
  std::uint32_t x = i * 747796405u + salt * 2891336453u + 1u;
  x = ((x >> ((x >> 28u) + 4u)) ^ x) * 277803737u;
  x = (x >> 22u) ^ x;
  // The low 24 bits fit a float exactly, so the largest result is 16777215 / 16777216 and 1 is
  // never reached.
  return static_cast<float>(x & 0xFFFFFFu) / 16777216.0f;
}

// Records the Vertex layout in the bound vertex array, reading from the buffer bound to
// GL_ARRAY_BUFFER at that moment. Both must therefore be bound before the call. The locations 0 to
// 3 have to match the inputs of the shaders.
void SetupMeshAttributes() {
  using V = ScenePass::Vertex;
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, nx)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, u)));
  glEnableVertexAttribArray(3);
  // GL_TRUE normalises the colour bytes, so 255 reaches the shader as 1.0.
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V), reinterpret_cast<void*>(offsetof(V, r)));
}

}  // namespace

Mat4 ViewProjection(const Camera& camera) {
  const float aspect = camera.aspect();
  // Half the height of the view: a size of 5 with aspect 2 spans -5 to 5 upwards and -10 to 10
  // across.
  const float h = camera.orthographicSize;
  const Mat4 proj = camera.orthographic
                        ? Mat4::Ortho(-h * aspect, h * aspect, -h, h, camera.nearClipPlane, camera.farClipPlane)
                        : Mat4::Perspective(camera.fieldOfView, aspect, camera.nearClipPlane, camera.farClipPlane);
  if (!camera.hasWorldToCameraOverride()) return proj * Mat4::View(camera.EyePosition(), camera.EyeRotation());
  // A set view matrix is used whole (it may shift the picture in view space).
  Mat4 view;
  view.m = camera.worldToCameraMatrix().m;
  return proj * view;
}

ScenePass::ScenePass(Gpu& gpu) : gpu_(gpu) {
  // The sky's vertex array keeps no attributes; it exists because a core profile draws nothing
  // without one bound.
  glGenVertexArrays(1, &skyVao_);
  glGenVertexArrays(1, &stripVao_);
  glGenBuffers(1, &stripVbo_);
  glBindVertexArray(stripVao_);
  glBindBuffer(GL_ARRAY_BUFFER, stripVbo_);
  SetupMeshAttributes();
  glGenVertexArrays(1, &batchVao_);
  glGenBuffers(1, &batchVbo_);
  glGenBuffers(1, &batchIbo_);
  glBindVertexArray(batchVao_);
  glBindBuffer(GL_ARRAY_BUFFER, batchVbo_);
  // The index buffer binding is stored in the vertex array, so batches only need batchVao_ bound
  // to reach batchIbo_.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batchIbo_);
  SetupMeshAttributes();
  glBindVertexArray(0);
}

// Deletes GL objects, so the GL context must still be current here.
ScenePass::~ScenePass() {
  for (auto& [_, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  glDeleteVertexArrays(1, &skyVao_);
  glDeleteVertexArrays(1, &stripVao_);
  glDeleteBuffers(1, &stripVbo_);
  glDeleteVertexArrays(1, &batchVao_);
  glDeleteBuffers(1, &batchVbo_);
  glDeleteBuffers(1, &batchIbo_);
}

// Returns whether a base camera without a render texture was found, even if its rectangle turned
// out empty. Cameras that draw into textures don't count.
bool ScenePass::Draw(int /*width*/, int height, FrameStats& stats) {
  // Done once per frame and not per camera, so all cameras see the same trail points.
  UpdateTrails();
  GLint screen = 0;
  // The caller's framebuffer need not be 0, so it is remembered here and bound again after the
  // render textures.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screen);
  // Cameras that draw into render textures go first, so that the screen's
  // cameras and canvases show this frame's picture.
  for (Camera* camera : Camera::allCameras()) {
    // Overlay cameras are skipped in both loops; they are drawn only through the stack of a screen
    // camera.
    if (camera->renderType != CameraRenderType::Base || !camera->targetTexture) continue;
    RenderTarget& target = gpu_.TargetFor(camera->targetTexture);
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    DrawCamera(*camera, false, target.height, stats);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screen));
  bool drew = false;
  for (Camera* camera : Camera::allCameras()) {
    if (camera->renderType != CameraRenderType::Base || camera->targetTexture) continue;
    DrawCamera(*camera, false, height, stats);
    drew = true;
    // Overlays follow their base camera at once, in stack order, since each one paints over what
    // is already there.
    for (const auto& ref : camera->cameraStack) {
      Camera* overlay = ref.Get();
      if (overlay && overlay->isActiveAndEnabled() && overlay->renderType == CameraRenderType::Overlay)
        DrawCamera(*overlay, true, height, stats);
    }
  }
  // DrawCamera leaves the scissor test on, which would clip whatever is drawn afterwards to the
  // last camera's rectangle.
  glDisable(GL_SCISSOR_TEST);
  return drew;
}

int ScenePass::ReleaseUnused() {
  // An entry holds bare GL names, so the callback deletes them with the same three calls as the
  // destructor.
  return ReleaseExpired(meshes_, [](GpuMesh& m) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  });
}

// Returns the GPU copy of the mesh, refilling it only when the version has changed. DrawCamera
// holds the returned pointer while it uploads further meshes, so meshes_ must keep its elements in
// place when it grows.
ScenePass::GpuMesh* ScenePass::Upload(const std::shared_ptr<Mesh>& mesh) {
  GpuMesh& g = meshes_[mesh.get()];
  // The key is a raw address, which a new mesh can reuse after an old one dies. Comparing the
  // owner catches that case; a fresh entry has no owner and fails the test as well.
  if (g.owner.lock() == mesh && g.version == mesh->version()) return &g;
  // A changed mesh keeps its GL objects and only gets new contents.
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    SetupMeshAttributes();
  }
  g.owner = mesh;
  g.version = mesh->version();
  const auto& pos = mesh->vertices();
  const auto& nor = mesh->normals();
  const auto& uv = mesh->uv();
  const auto& col = mesh->colors32();
  std::vector<Vertex> vertices(pos.size());
  for (std::size_t i = 0; i < pos.size(); ++i) {
    Vertex& v = vertices[i];
    // Defaults for meshes with short or absent attribute arrays: normal straight up, texture
    // coordinates 0, opaque white.
    v = {pos[i].x, pos[i].y, pos[i].z, 0, 1, 0, 0, 0, 255, 255, 255, 255};
    if (i < nor.size()) v.nx = nor[i].x, v.ny = nor[i].y, v.nz = nor[i].z;
    if (i < uv.size()) v.u = uv[i].x, v.v = uv[i].y;
    if (i < col.size()) v.r = col[i].r, v.g = col[i].g, v.b = col[i].b, v.a = col[i].a;
  }
  std::vector<std::uint32_t> indices;
  g.subMeshes.clear();
  for (int s = 0; s < mesh->subMeshCount(); ++s) {
    const auto& tris = mesh->GetTriangles(s);
    // Stores the first index and the index count. Two submeshes of 36 and 12 indices become (0,
    // 36) and (36, 12) in the one shared index buffer.
    g.subMeshes.emplace_back(static_cast<int>(indices.size()), static_cast<int>(tris.size()));
    for (int i : tris) indices.push_back(static_cast<std::uint32_t>(i));
  }
  // Compares what must be constant over a flat triangle, the normal and the colour. Positions and
  // texture coordinates are left out because they may differ between corners.
  const auto same = [&](std::uint32_t a, std::uint32_t b) {
    const Vertex& p = vertices[a];
    const Vertex& q = vertices[b];
    return p.nx == q.nx && p.ny == q.ny && p.nz == q.nz && p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a;
  };
  // A mesh is faceted when each of its triangles has one normal and one colour at all three
  // corners; the first that doesn't ends the loop. DrawCamera chooses the program by this flag.
  g.faceted = indices.size() % 3 == 0;
  for (std::size_t i = 0; g.faceted && i < indices.size(); i += 3) {
    // Must come before the comparison, which reads vertices at these indices without a check.
    if (indices[i] >= vertices.size() || indices[i + 1] >= vertices.size() || indices[i + 2] >= vertices.size()) {
      g.faceted = false;
      break;
    }
    g.faceted = same(indices[i], indices[i + 1]) && same(indices[i], indices[i + 2]);
  }
  // The vertex array has to be bound before the index buffer, or that binding would be stored in
  // whichever array was bound before.
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
               GL_STATIC_DRAW);
  glBindVertexArray(0);
  // Kept for batching: indices past the vertices are dropped there.
  for (auto& i : indices)
    if (i >= vertices.size()) i = 0;
  // The copies in main memory let DrawCamera transform the vertices itself when it joins several
  // items into one batch.
  g.vertices = std::move(vertices);
  g.indices = std::move(indices);
  return &g;
}

// Draws one camera into the framebuffer that is bound: clear, opaque items, sky, transparent
// items, then strips. An empty rectangle ends the call, though the camera has already been
// counted.
void ScenePass::DrawCamera(Camera& camera, bool overlay, int height, FrameStats& stats) {
  (void)height;
  ++stats.cameras;
  const Rect r = camera.pixelRect();
  const int x0 = static_cast<int>(std::lround(r.xMin())), y0 = static_cast<int>(std::lround(r.yMin()));
  const int w = static_cast<int>(std::lround(r.width)), h = static_cast<int>(std::lround(r.height));
  if (w <= 0 || h <= 0) return;
  glViewport(x0, y0, w, h);
  // glClear ignores the viewport but obeys the scissor box, so this keeps a camera from clearing
  // outside its own rectangle.
  glEnable(GL_SCISSOR_TEST);
  glScissor(x0, y0, w, h);
  const Vector3 eye = camera.EyePosition();
  viewProj_ = ViewProjection(camera);

  // glClear leaves depth untouched while depth writes are off.
  glDepthMask(GL_TRUE);
  // Overlay cameras keep the colour below them and start a fresh depth.
  const CameraClearFlags flags = overlay ? CameraClearFlags::Depth : camera.clearFlags;
  if (flags == CameraClearFlags::SolidColor) {
    const Color c = camera.backgroundColor;
    glClearColor(c.r, c.g, c.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else if (flags == CameraClearFlags::Skybox || flags == CameraClearFlags::Depth) {
    // For a skybox the colour isn't cleared, as the sky later fills the pixels that opaque meshes
    // leave. Other flags than those handled here clear nothing.
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  // The sky goes behind the opaque meshes, drawn after them where they left
  // the far plane, so that no pixel is shaded twice.
  bool skyDue = flags == CameraClearFlags::Skybox;

  // The first directional light lights everything; without one, a sun from above.
  Vector3 toLight = Vector3{0.3f, 1.0f, -0.4f}.normalized();
  Color lightColor(0.85f, 0.85f, 0.8f);
  for (Light* light : FindObjectsOfType<Light>())
    if (light->isActiveAndEnabled() && light->type == LightType::Directional) {
      // The light shines along its forward axis, so the direction towards it is the opposite one.
      toLight = Vector3{0, 0, 0} - light->transform()->forward();
      lightColor = light->color * light->intensity;
      break;
    }

  // Uniforms belong to a program, so each of the three that an item may use needs its own copy of
  // the camera and light values.
  for (Program* p : {&gpu_.mesh, &gpu_.facetedMesh, &gpu_.facetedTexturedMesh}) {
    glUseProgram(p->id);
    glUniformMatrix4fv(p->Uniform("uViewProj"), 1, GL_FALSE, viewProj_.data());
    glUniform3f(p->Uniform("uToLight"), toLight.x, toLight.y, toLight.z);
    glUniform3f(p->Uniform("uLightColor"), lightColor.r, lightColor.g, lightColor.b);
    glUniform3f(p->Uniform("uAmbient"), 0.38f, 0.40f, 0.45f);
    glUniform1i(p->Uniform("uTex"), 0);
  }
  // 0 is no valid program name, so the first item always binds its own program.
  GLuint used = 0;
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_DEPTH_TEST);
  // LEQUAL lets the sky pass at the far plane, where its depth equals the cleared value; LESS
  // would reject it.
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);

  struct Item {
    MeshRenderer* renderer;
    GpuMesh* mesh;
    int subMesh;
    Material* material;
    Kind kind;
    // Measured from the eye to the renderer's position, so all submeshes of one renderer share it.
    float distance;
  };
  // One level of each level-of-detail group, by its height on screen.
  std::set<const Renderer*> otherLevels;
  for (LODGroup* group : FindObjectsOfType<LODGroup>()) {
    if (!group->isActiveAndEnabled()) continue;
    const float distance = (group->transform()->position() - eye).magnitude();
    // Orthographic cameras take level 0, since size on screen doesn't depend on distance there. A
    // level that matches no index puts all the group's renderers in otherLevels and hides them.
    const int level = camera.orthographic ? 0 : group->LevelFor(group->ScreenRelativeHeight(distance, camera.fieldOfView));
    for (int i = 0; i < group->lodCount(); ++i)
      if (i != level)
        for (const auto& r : group->GetLODs()[static_cast<std::size_t>(i)].renderers)
          if (r) otherLevels.insert(r.Get());
  }
  std::vector<Item> items;
  for (MeshRenderer* mr : FindObjectsOfType<MeshRenderer>()) {
    if (!mr->isActiveAndEnabled() || !Visible(camera, *mr->gameObject()) || otherLevels.count(mr)) continue;
    auto* filter = mr->gameObject()->GetComponent<MeshFilter>();
    if (!filter || !filter->sharedMesh || filter->sharedMesh->vertices().empty()) continue;
    GpuMesh* gm = Upload(filter->sharedMesh);
    const auto& mats = mr->sharedMaterials();
    const float distance = (mr->transform()->position() - eye).magnitude();
    for (int s = 0; s < static_cast<int>(gm->subMeshes.size()); ++s) {
      // With fewer materials than submeshes the last one is reused: for two materials, submesh 2
      // takes material 1.
      Material* m = mats.empty() ? nullptr : mats[static_cast<std::size_t>(std::min<int>(s, static_cast<int>(mats.size()) - 1))].get();
      items.push_back({mr, gm, s, m, KindOf(m), distance});
    }
  }
  // Opaque items go first in the order found, then transparent ones from far to near, because
  // blending needs what lies behind to be drawn already. Stability keeps submeshes of equal
  // distance in order.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    const bool at = a.kind == Kind::Transparent, bt = b.kind == Kind::Transparent;
    if (at != bt) return !at;
    return at && a.distance > b.distance;
  });
  // What each item is drawn with. Runs of neighbours drawn alike (same
  // program, texture, tint and light; no paint job) go out as one draw call
  // of their triangles in world space, in the order they would have gone.
  struct Look {
    Program* program = nullptr;
    GLuint texture = 0, paint = 0;
    float paintStrength = 0.0f;
    Vector2 uvScale, uvOffset;
    Color colour;
    bool lit = false, transparent = false;
    // Items with a paint job never join a batch, not even with an equal neighbour.
    bool SameBatch(const Look& o) const {
      return paintStrength <= 0.0f && o.paintStrength <= 0.0f && program == o.program && texture == o.texture &&
             uvScale == o.uvScale && uvOffset == o.uvOffset && colour == o.colour && lit == o.lit &&
             transparent == o.transparent;
    }
  };
  std::vector<Look> looks;
  looks.reserve(items.size());
  for (const Item& item : items) {
    // The inputs the game's shaders name: the tint ("_Color", else
    // "_TintColor"), the albedo ("_MainTex", else "_BaseMap") with the
    // main texture's offset and scale, a flame's "_Speedpercent" fading its
    // alpha, and the paint-job pattern ("_Paintjob" by "_PaintjobStr").
    MaterialPropertyBlock block;
    // Values in the renderer's property block win over those of its material, which other
    // renderers may share.
    if (item.renderer->HasPropertyBlock()) item.renderer->GetPropertyBlock(block);
    const Material* mat = item.material;
    // Returns false and leaves the output alone when neither source has the name, so the white set
    // below survives as the default.
    auto colour = [&](const char* name, Color& out) {
      if (block.HasColor(name)) out = block.GetColor(name);
      else if (mat && mat->HasColor(name)) out = mat->GetColor(name);
      else return false;
      return true;
    };
    Look look;
    Color& c = look.colour;
    c = Color::white();
    if (!colour("_Color", c)) colour("_TintColor", c);
    if (block.HasFloat("_Speedpercent")) c.a *= std::clamp(block.GetFloat("_Speedpercent"), 0.0f, 1.0f);
    else if (mat && mat->HasFloat("_Speedpercent")) c.a *= std::clamp(mat->GetFloat("_Speedpercent"), 0.0f, 1.0f);
    std::shared_ptr<Texture> albedo = mat ? mat->mainTexture() : nullptr;
    if (!albedo && mat) albedo = mat->GetTexture("_BaseMap");
    look.uvScale = mat ? mat->GetTextureScale("_MainTex") : Vector2::one();
    look.uvOffset = mat ? mat->GetTextureOffset("_MainTex") : Vector2::zero();
    std::shared_ptr<Texture> paint = block.HasTexture("_Paintjob") ? block.GetTexture("_Paintjob") : nullptr;
    // Without both the pattern and its strength the result is 0, which keeps the item open to the
    // flat programs and to batching.
    look.paintStrength = paint && block.HasFloat("_PaintjobStr") ? block.GetFloat("_PaintjobStr") : 0.0f;
    if (look.paintStrength > 0.0f) look.paint = gpu_.TextureFor(paint);
    // A faceted mesh without a paint job takes the flat program.
    look.program = !item.mesh->faceted || look.paintStrength > 0.0f ? &gpu_.mesh
                   : albedo                                        ? &gpu_.facetedTexturedMesh
                                                                   : &gpu_.facetedMesh;
    look.texture = gpu_.TextureFor(albedo);
    look.lit = item.kind == Kind::Lit;
    look.transparent = item.kind == Kind::Transparent;
    looks.push_back(look);
  }
  // Compares with the previous item only, so neighbouring submeshes of one renderer count as one
  // mesh.
  MeshRenderer* counted = nullptr;
  // Each pass handles one run of items from i up to end. Only neighbours are joined, so looks A A
  // B A give three draw calls; joining the last A would break the sorted order.
  for (std::size_t i = 0; i < items.size();) {
    std::size_t end = i + 1;
    while (end < items.size() && looks[i].SameBatch(looks[end])) ++end;
    const Look& look = looks[i];
    // The sky has to be there before the first transparent item, which would otherwise blend with
    // an unpainted background.
    if (look.transparent && skyDue) {
      DrawSky(stats);
      skyDue = false;
      // DrawSky bound its own program, so the next item must bind again. The blending and depth
      // mask it changed are set anew just below.
      used = 0;
    }
    if (look.transparent) {
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      // Transparent items are tested against depth but don't write it, so they can't hide others
      // drawn later.
      glDepthMask(GL_FALSE);
    } else {
      glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
    }
    Program& program = *look.program;
    if (used != program.id) {
      glUseProgram(program.id);
      used = program.id;
    }
    glUniform4f(program.Uniform("uUvTransform"), look.uvScale.x, look.uvScale.y, look.uvOffset.x, look.uvOffset.y);
    // Set even when it is 0, because the uniform keeps the value of an earlier painted item. The
    // flat programs are never chosen for a paint job.
    if (&program == &gpu_.mesh) glUniform1f(program.Uniform("uPaintStrength"), look.paintStrength);
    if (look.paintStrength > 0.0f) {
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, look.paint);
      glUniform1i(program.Uniform("uPaint"), 1);
      // Back to unit 0, as the albedo is bound below to whichever unit is active.
      glActiveTexture(GL_TEXTURE0);
    }
    glUniform4f(program.Uniform("uColor"), look.colour.r, look.colour.g, look.colour.b, look.colour.a);
    glUniform1i(program.Uniform("uLit"), look.lit ? 1 : 0);
    glBindTexture(GL_TEXTURE_2D, look.texture);
    if (end - i == 1) {
      const Item& item = items[i];
      const Mat4 model = ModelOf(*item.renderer->transform());
      // The upper left 3 by 3 part of the model matrix, stored column by column as
      // glUniformMatrix3fv expects without transposing.
      float normal[9];
      for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) normal[col * 3 + row] = model.at(row, col);
      glUniformMatrix4fv(program.Uniform("uModel"), 1, GL_FALSE, model.data());
      glUniformMatrix3fv(program.Uniform("uNormalMatrix"), 1, GL_FALSE, normal);
      glBindVertexArray(item.mesh->vao);
      const auto [first, count] = item.mesh->subMeshes[static_cast<std::size_t>(item.subMesh)];
      if (count > 0) {
        // With a bound index buffer the last argument is an offset in bytes: first = 36 means 36 *
        // 4 = 144.
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<std::uintptr_t>(first) * sizeof(std::uint32_t)));
        ++stats.drawCalls;
      }
    } else {
      // Clearing keeps the capacity, so later batches seldom allocate.
      batchVertices_.clear();
      batchIndices_.clear();
      for (std::size_t k = i; k < end; ++k) {
        const Item& item = items[k];
        const Mat4 model = ModelOf(*item.renderer->transform());
        // Shifts the item's indices behind the vertices already collected. If the first mesh has
        // 24 vertices, index 3 of the second becomes 27.
        const auto base = static_cast<std::uint32_t>(batchVertices_.size());
        // v is a copy on purpose, since the cached mesh must stay in its own space for later
        // draws.
        for (Vertex v : item.mesh->vertices) {
          const Vector3 p = model.MultiplyPoint({v.x, v.y, v.z});
          // The same 3 by 3 product that a single draw passes as uNormalMatrix, so an item is lit
          // alike whether batched or not.
          const Vector3 n{model.at(0, 0) * v.nx + model.at(0, 1) * v.ny + model.at(0, 2) * v.nz,
                          model.at(1, 0) * v.nx + model.at(1, 1) * v.ny + model.at(1, 2) * v.nz,
                          model.at(2, 0) * v.nx + model.at(2, 1) * v.ny + model.at(2, 2) * v.nz};
          v.x = p.x, v.y = p.y, v.z = p.z, v.nx = n.x, v.ny = n.y, v.nz = n.z;
          batchVertices_.push_back(v);
        }
        const auto [first, count] = item.mesh->subMeshes[static_cast<std::size_t>(item.subMesh)];
        for (int n = 0; n < count; ++n)
          batchIndices_.push_back(base + item.mesh->indices[static_cast<std::size_t>(first + n)]);
      }
      // The batch is already in world space, so the shader's model transform must change nothing.
      const Mat4 identity;
      const float normal[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
      glUniformMatrix4fv(program.Uniform("uModel"), 1, GL_FALSE, identity.data());
      glUniformMatrix3fv(program.Uniform("uNormalMatrix"), 1, GL_FALSE, normal);
      glBindVertexArray(batchVao_);
      glBindBuffer(GL_ARRAY_BUFFER, batchVbo_);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batchVertices_.size() * sizeof(Vertex)), batchVertices_.data(),
                   GL_STREAM_DRAW);
      // Fills batchIbo_ through the binding held by batchVao_, bound just above.
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(batchIndices_.size() * sizeof(std::uint32_t)),
                   batchIndices_.data(), GL_STREAM_DRAW);
      if (!batchIndices_.empty()) {
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batchIndices_.size()), GL_UNSIGNED_INT, nullptr);
        ++stats.drawCalls;
      }
    }
    for (std::size_t k = i; k < end; ++k) {
      if (counted != items[k].renderer) ++stats.meshes;
      counted = items[k].renderer;
    }
    i = end;
  }
  // No transparent item came up, so the sky is still to be drawn, after the opaque meshes but
  // before the blended strips.
  if (skyDue) DrawSky(stats);
  DrawStrips(camera, eye, stats);
  glBindVertexArray(0);
  // DrawStrips leaves depth writes off.
  glDepthMask(GL_TRUE);
}

// Fills the pixels still at the far plane. It leaves its program bound, blending off and depth
// writes off, so the caller must set what it needs next.
void ScenePass::DrawSky(FrameStats& stats) {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glUseProgram(gpu_.sky.id);
  // Takes screen positions back into the world, so viewProj_ must already belong to this camera.
  const Mat4 inv = viewProj_.Inverse();
  glUniformMatrix4fv(gpu_.sky.Uniform("uInverseViewProj"), 1, GL_FALSE, inv.data());
  glUniform3f(gpu_.sky.Uniform("uZenith"), 0.20f, 0.42f, 0.78f);
  glUniform3f(gpu_.sky.Uniform("uHorizon"), 0.72f, 0.84f, 0.95f);
  glUniform3f(gpu_.sky.Uniform("uGround"), 0.05f, 0.18f, 0.30f);
  glBindVertexArray(skyVao_);
  // One triangle without vertex data; the shader has to make the corners itself.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats.drawCalls;
}

// Ages and extends the stored points of each trail. Entries are first marked unseen, marked again
// when their renderer turns up, and erased at the end if it didn't.
void ScenePass::UpdateTrails() {
  const float now = Time::time();
  for (auto& [_, trail] : trails_) trail.seen = false;
  for (TrailRenderer* tr : FindObjectsOfType<TrailRenderer>()) {
    Trail& trail = trails_[tr];
    // The map's key is an address that a new renderer may reuse. A different instance id starts an
    // empty trail, so it can't inherit another object's points.
    if (trail.instanceId != tr->GetInstanceID()) trail = Trail{tr->GetInstanceID()};
    trail.seen = true;
    // The renderer signals a clear by a changed count, so a clear is noticed here at the next
    // update.
    if (tr->clearCount() != trail.clearCount) {
      trail.points.clear();
      trail.clearCount = tr->clearCount();
    }
    auto& pts = trail.points;
    // With a trail time of 2 and now = 10, a point from 7.9 is 2.1 old and goes, while one from
    // 8.5 stays. This also runs when the trail isn't emitting, so it fades out.
    pts.erase(std::remove_if(pts.begin(), pts.end(), [&](const TrailPoint& p) { return now - p.time > tr->time; }), pts.end());
    const Vector3 p = tr->transform()->position();
    // The limit is a squared distance: 0.01 means a new point after more than 0.1 units, so an
    // object at rest adds none.
    if (tr->emitting && tr->isActiveAndEnabled() && (pts.empty() || (pts.back().position - p).sqrMagnitude() > 0.01f))
      pts.push_back({p, now});
  }
  for (auto it = trails_.begin(); it != trails_.end();) it = it->second.seen ? std::next(it) : trails_.erase(it);
}

namespace {

// A ribbon along the points, turned to face the eye.
void AddRibbon(std::vector<ScenePass::Vertex>& out, const std::vector<Vector3>& points, const Vector3& eye,
               float startWidth, float endWidth, const Color& startColor, const Color& endColor) {
  // Two points are the least that give a direction; this also keeps the division by size - 1 below
  // from being by zero.
  if (points.size() < 2) return;
  std::vector<ScenePass::Vertex> strip;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(points.size() - 1);
    // The last point has no successor and takes the direction of the segment before it.
    const Vector3 dir = (i + 1 < points.size() ? points[i + 1] - points[i] : points[i] - points[i - 1]);
    // Perpendicular to both the ribbon and the line of sight, which turns the flat side to the
    // eye.
    Vector3 side = Vector3::Cross(dir, eye - points[i]);
    // The product vanishes when two points coincide or the ribbon runs straight at the eye; a
    // fixed axis stands in, as there is no direction to normalise.
    if (side.sqrMagnitude() < 1e-12f) side = Vector3{1, 0, 0};
    // Half the width goes to each side. From width 1 to 0, the middle (t = 0.5) is 0.5 wide and
    // gets an offset of 0.25.
    side = side.normalized() * ((startWidth + (endWidth - startWidth) * t) * 0.5f);
    const Color c = Color::Lerp(startColor, endColor, t);
    for (float sign : {-1.0f, 1.0f}) {
      const Vector3 p = points[i] + side * sign;
      strip.push_back({p.x, p.y, p.z, 0, 1, 0, t, sign > 0 ? 1.0f : 0.0f, Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)});
    }
  }
  // Two triangles per step; triangles keep the strips in one draw call.
  for (std::size_t i = 0; i + 3 < strip.size(); i += 2) {
    out.insert(out.end(), {strip[i], strip[i + 1], strip[i + 2]});
    out.insert(out.end(), {strip[i + 2], strip[i + 1], strip[i + 3]});
  }
}

}  // namespace

// Uploads and draws the collected triangles in one call and empties the list. The program, its
// uniforms and the blending must be set before.
void ScenePass::FlushStrip(std::vector<Vertex>& vertices, FrameStats& stats) {
  if (vertices.empty()) return;
  glBindVertexArray(stripVao_);
  glBindBuffer(GL_ARRAY_BUFFER, stripVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
  ++stats.drawCalls;
  vertices.clear();
}

// Gathers lines, trails and particles into one vertex list and draws it at the end. They blend in
// the order they were added, with no sorting by distance.
void ScenePass::DrawStrips(Camera& camera, const Vector3& eye, FrameStats& stats) {
  std::vector<Vertex> vertices;
  glUseProgram(gpu_.strip.id);
  glUniformMatrix4fv(gpu_.strip.Uniform("uViewProj"), 1, GL_FALSE, viewProj_.data());
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);

  for (LineRenderer* line : FindObjectsOfType<LineRenderer>()) {
    if (!line->isActiveAndEnabled() || !Visible(camera, *line->gameObject()) || line->positionCount() < 2) continue;
    std::vector<Vector3> pts = line->positions();
    if (!line->useWorldSpace)
      for (auto& p : pts) p = line->transform()->TransformPoint(p);
    // Repeating the first point closes the ring with one more segment.
    if (line->loop) pts.push_back(pts.front());
    AddRibbon(vertices, pts, eye, line->startWidth * line->widthMultiplier, line->endWidth * line->widthMultiplier,
              line->startColor, line->endColor);
    ++stats.strips;
  }
  for (TrailRenderer* tr : FindObjectsOfType<TrailRenderer>()) {
    if (!tr->isActiveAndEnabled() || !Visible(camera, *tr->gameObject())) continue;
    // Looks up without inserting, as only UpdateTrails may create entries.
    auto it = trails_.find(tr);
    if (it == trails_.end() || it->second.points.size() < 2) continue;
    // Newest point first, so the start width sits at the object.
    std::vector<Vector3> pts;
    for (auto p = it->second.points.rbegin(); p != it->second.points.rend(); ++p) pts.push_back(p->position);
    AddRibbon(vertices, pts, eye, tr->startWidth * tr->widthMultiplier, tr->endWidth * tr->widthMultiplier, tr->startColor,
              tr->endColor);
    ++stats.strips;
  }
  // Particles: the system keeps only its count, so each one is placed by a
  // stable hash of its index, flying out from the emitter at the start speed.
  const Quaternion eyeRotation = camera.EyeRotation();
  // The camera's own axes in world space; squares spanned by them face the view squarely.
  const Vector3 right = eyeRotation * Vector3{1, 0, 0}, up = eyeRotation * Vector3{0, 1, 0};
  for (ParticleSystem* ps : FindObjectsOfType<ParticleSystem>()) {
    if (!ps->isActiveAndEnabled() || !Visible(camera, *ps->gameObject()) || ps->particleCount() <= 0) continue;
    const Vector3 origin = ps->transform()->position();
    // The floor keeps fmod and the fade below from dividing by zero.
    const float life = std::max(0.01f, ps->main.startLifetime);
    const int count = std::min(ps->particleCount(), ps->main.maxParticles);
    for (int i = 0; i < count; ++i) {
      const auto k = static_cast<std::uint32_t>(i);
      // An even height z and an even angle spread the directions evenly over the sphere. rr is the
      // circle's radius at that height: z = 0.6 gives 0.8, so dir has length 1.
      const float z = Hash(k, 1) * 2.0f - 1.0f, a = Hash(k, 2) * 6.2831853f, rr = std::sqrt(std::max(0.0f, 1.0f - z * z));
      const Vector3 dir{rr * std::cos(a), z, rr * std::sin(a)};
      // The hash staggers the births and fmod restarts each particle after its life. With life 2,
      // hash 0.75 and time 1, the age is (1.5 + 1) mod 2 = 0.5.
      const float age = std::fmod(Hash(k, 3) * life + ps->time(), life);
      const Vector3 c = origin + dir * (ps->main.startSpeed * age);
      const float half = ps->main.startSize * 0.5f;
      Color col = ps->main.startColor;
      // Fades evenly to nothing over the life: age 0.5 of 2 leaves 0.75 of the alpha.
      col.a *= 1.0f - age / life;
      if (Byte(col.a) == 0) continue;  // blends to nothing
      const Vector3 corners[4] = {c - right * half - up * half, c - right * half + up * half, c + right * half + up * half,
                                  c + right * half - up * half};
      Vertex v[4];
      for (int q = 0; q < 4; ++q)
        v[q] = {corners[q].x, corners[q].y, corners[q].z, 0, 1, 0, 0, 0, Byte(col.r), Byte(col.g), Byte(col.b), Byte(col.a)};
      // The corners run round the square, so these two triangles share the diagonal from v[0] to
      // v[2].
      vertices.insert(vertices.end(), {v[0], v[1], v[2], v[2], v[3], v[0]});
    }
    // A whole particle system counts as one strip, however many particles it shows.
    ++stats.strips;
  }
  FlushStrip(vertices, stats);
}

}  // namespace cv::draw
