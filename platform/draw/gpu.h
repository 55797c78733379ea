#pragma once
// GL objects shared by the drawing passes: the programs, the textures (each
// uploaded on first draw and again after Apply), and the placeholder drawn
// for art that is not found. Internal to platform/draw.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <epoxy/gl.h>

#include "platform/draw/matrix.h"
#include "platform/render/texture.h"

namespace cv::draw {

struct Program {
  GLuint id = 0;
  std::map<std::string, GLint> uniforms;
  GLint Uniform(const char* name);
};

// A render texture's GL side: a framebuffer whose colour is a texture.
struct RenderTarget {
  std::weak_ptr<RenderTexture> owner;
  GLuint fbo = 0, colour = 0, depth = 0;
  int width = 0, height = 0;
  // The texture's blit count when its last blit ran here.
  int blitsRun = 0;
};

class Gpu {
 public:
  Gpu();
  ~Gpu();

  // Vertex layout of the UI program: position, uv, colour (normalised bytes).
  Program ui;
  // The same layout for text: the glyph atlas's coverage as alpha.
  Program uiText;
  // Meshes: position, normal, uv, colour; unlit or lit by uniform.
  Program mesh;
  // The same for faceted meshes (each triangle's corners share a normal and
  // a colour): the tint and the light are worked out per corner, so that a
  // pixel only looks up its texture (the textured one) and multiplies.
  Program facetedMesh;
  Program facetedTexturedMesh;
  // Particles, trails and lines: the vertex colour alone.
  Program strip;
  // The sky behind a camera that clears to its skybox.
  Program sky;
  // The layered badge ("UI/Badge"): the UI layout plus the layer colours in
  // the normal (location 3), tangent (4) and second uv (5).
  Program badge;
  // Its composite ("UI/BadgeBlit"): the shape texture and "_OverlayTex",
  // "_SymbolTex" into one render texture.
  Program badgeBlit;

  // The GL texture for a texture of the scene: its pixels, else a picture
  // of the same name from the assets folder, else the placeholder (logged
  // once per name). Null gives white.
  GLuint TextureFor(const std::shared_ptr<Texture>& texture);
  // The art of a name (art_assets.h), else the placeholder.
  GLuint NamedArt(const std::string& name);
  // The placeholder for art asked for by a name nothing answers to.
  GLuint MissingArt(const std::string& name);
  GLuint white() const { return white_; }
  GLuint placeholder() const { return placeholder_; }
  // The framebuffer a camera with this target draws into (made on first use,
  // remade when the texture's size changes).
  RenderTarget& TargetFor(const std::shared_ptr<RenderTexture>& texture);
  // Frees the GL side of textures and render textures that no longer exist
  // (the scene made and dropped them); returns how many are still held.
  int ReleaseUnused();
  // Names that drew the placeholder, for tests.
  const std::set<std::string>& missing() const { return missing_; }

 private:
  struct Entry {
    std::weak_ptr<Texture> owner;
    GLuint id = 0;
    int applyCount = -1;
  };
  GLuint Upload(const Texture2D& texture, GLuint existing);
  // Runs the texture's last blit when it has not run yet and its shader is one of ours.
  void RunBlit(const std::shared_ptr<RenderTexture>& texture, RenderTarget& target);
  GLuint emptyVao_ = 0;
  GLuint white_ = 0;
  GLuint placeholder_ = 0;
  std::map<const Texture*, Entry> textures_;
  std::map<const RenderTexture*, RenderTarget> targets_;
  std::set<std::string> missing_;
  std::map<std::string, GLuint> assetTextures_;
};

GLuint MakeTexture(int width, int height, const void* rgba, bool nearest);
// Compiles and links a program; failures are logged.
Program LinkProgram(const char* vertex, const char* fragment);

// Frees (with `release`) and forgets the entries whose owner is gone;
// returns how many are left.
template <typename Map, typename Release>
int ReleaseExpired(Map& entries, Release release) {
  for (auto it = entries.begin(); it != entries.end();) {
    if (!it->second.owner.expired()) {
      ++it;
      continue;
    }
    release(it->second);
    it = entries.erase(it);
  }
  return static_cast<int>(entries.size());
}

}  // namespace cv::draw
