/*
 * Builds the shader programs and owns the GL textures and render targets that the drawing passes
 * use, turning engine textures into GL ids on demand. TextureFor is the way in: it uploads a
 * texture's pixels, readies a render texture and runs its pending blit, or loads art by name.
 * Uploads and targets are cached by object address with an owner check, and ReleaseUnused sweeps
 * them after each frame; named art is cached by name until the Gpu goes. The GL context must be
 * current throughout, the destructor included.
 */
#include "platform/draw/gpu.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/console.h"
#include "platform/draw/art_assets.h"
#include "platform/draw/picture.h"
#include "platform/render/material.h"

namespace cv::draw {
namespace {

// Shared by the plain and the text UI programs. The colour sits at location 2 here but at 3 in the
// mesh and strip programs, so vertex arrays set up for one family do not fit the other.
const char* kUiVertex = R"(#version 300 es
uniform mat4 uMvp;
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uMvp * vec4(aPos, 1.0);
})";

// The vertex colour tints the texture, so a graphic without a texture draws in its plain colour
// through the white pixel TextureFor gives for null.
const char* kUiFragment = R"(#version 300 es
precision mediump float;
uniform sampler2D uTex;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTex, vUv); })";

// Glyph atlases keep coverage in the red channel.
const char* kUiTextFragment = R"(#version 300 es
precision mediump float;
uniform sampler2D uTex;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor.rgb, vColor.a * texture(uTex, vUv).r); })";

// The layered badge. Its composite holds the layers' coverage: r shape, g
// overlay, b symbol, a any. Per vertex: the shape colour with the outline
// width as alpha, the overlay colour (normal), the symbol colour and the
// outline's blue (tangent), the outline's red and green (second uv). The
// outline is the shape's edge grown by up to a tenth of the badge.
const char* kBadgeVertex = R"(#version 300 es
uniform mat4 uMvp;
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec3 aNormal;
layout(location = 4) in vec4 aTangent;
layout(location = 5) in vec2 aUv1;
out vec2 vUv;
out vec4 vShape;
out vec3 vOverlay;
out vec3 vSymbol;
out vec3 vOutline;
void main() {
  vUv = aUv;
  vShape = aColor;
  vOverlay = aNormal;
  vSymbol = aTangent.xyz;
  vOutline = vec3(aUv1, aTangent.w);
  gl_Position = uMvp * vec4(aPos, 1.0);
})";

// Twelve samples, 30 degrees apart, on a ring around the pixel find whether the badge lies within
// reach. With a shape alpha of 0.5 the ring's radius is 0.05 of the texture: a pixel just outside
// the edge has no coverage itself, but a sample lands inside, so it takes the outline colour with
// that sample's alpha. The layers then mix over the outline in order: shape, overlay, symbol.
const char* kBadgeFragment = R"(#version 300 es
precision mediump float;
uniform sampler2D uTex;
in vec2 vUv;
in vec4 vShape;
in vec3 vOverlay;
in vec3 vSymbol;
in vec3 vOutline;
out vec4 fragColor;
void main() {
  vec4 c = texture(uTex, vUv);
  float reach = vShape.a * 0.1;
  float grown = c.a;
  for (int i = 0; i < 12; ++i) {
    float angle = float(i) * 0.5235988;
    grown = max(grown, texture(uTex, vUv + reach * vec2(cos(angle), sin(angle))).a);
  }
  if (reach <= 0.0) grown = c.a;
  vec3 col = vOutline;
  col = mix(col, vShape.rgb, c.r);
  col = mix(col, vOverlay, c.g);
  col = mix(col, vSymbol, c.b);
  fragColor = vec4(col, max(grown, c.a));
})";

// Makes one triangle covering the screen from the vertex number alone: vertices 0, 1 and 2 give p
// = (0,0), (2,0) and (0,2), so corners at (-1,-1), (3,-1) and (-1,3). Within the viewport p runs
// from 0 to 1, which makes it the texture coordinate too.
const char* kBadgeBlitVertex = R"(#version 300 es
out vec2 vUv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
})";

// Packs the alpha of each layer into a channel of its own; the layers' own colours are not used. A
// pixel with shape 0, overlay 0 and symbol 0.8 becomes (0, 0, 0.8, 0.8), and the badge program
// reads these channels back in the same order. A layer marked absent counts as zero whatever is
// bound to its sampler.
const char* kBadgeBlitFragment = R"(#version 300 es
precision mediump float;
uniform sampler2D uMainTex;
uniform sampler2D uOverlayTex;
uniform sampler2D uSymbolTex;
uniform int uHasOverlay;
uniform int uHasSymbol;
in vec2 vUv;
out vec4 fragColor;
void main() {
  float shape = texture(uMainTex, vUv).a;
  float overlay = uHasOverlay == 1 ? texture(uOverlayTex, vUv).a : 0.0;
  float symbol = uHasSymbol == 1 ? texture(uSymbolTex, vUv).a : 0.0;
  fragColor = vec4(shape, overlay, symbol, max(shape, max(overlay, symbol)));
})";

// The uv transform scales by xy, then shifts by zw: (2, 2, 0.5, 0) takes the uv (0.25, 0.25) to
// (1.0, 0.5). The normal is left unnormalised here because interpolation would change its length
// again; the fragment shader normalises it for each pixel.
const char* kMeshVertex = R"(#version 300 es
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
uniform vec4 uUvTransform;
void main() {
  vNormal = uNormalMatrix * aNormal;
  vUv = aUv * uUvTransform.xy + uUvTransform.zw;
  vColor = aColor;
  gl_Position = uViewProj * uModel * vec4(aPos, 1.0);
})";

// One directional light and an ambient term; unlit kinds skip both. A
// paint-job pattern multiplies in by its strength (0: none).
const char* kMeshFragment = R"(#version 300 es
precision mediump float;
uniform sampler2D uTex;
uniform sampler2D uPaint;
uniform float uPaintStrength;
uniform vec4 uColor;
uniform int uLit;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
  vec4 c = uColor * vColor * texture(uTex, vUv);
  if (uPaintStrength > 0.0) c.rgb = mix(c.rgb, c.rgb * texture(uPaint, vUv).rgb, uPaintStrength);
  if (uLit == 1) {
    float d = max(dot(normalize(vNormal), uToLight), 0.0);
    c.rgb *= uAmbient + uLightColor * d;
  }
  fragColor = c;
})";

// A faceted mesh: its corners share the normal and the colour, so the tint
// and the light are flat across a triangle and the same as the pixels'
// would be (the mesh program above); TEXTURED multiplies in the albedo.
const char* kFacetedMeshVertex = R"(
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
uniform vec4 uUvTransform;
uniform vec4 uColor;
uniform int uLit;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
flat out vec4 vTint;
flat out vec3 vLight;
#ifdef TEXTURED
out vec2 vUv;
#endif
void main() {
  vTint = uColor * aColor;
  vLight = vec3(1.0);
  if (uLit == 1) {
    float d = max(dot(normalize(uNormalMatrix * aNormal), uToLight), 0.0);
    vLight = uAmbient + uLightColor * d;
  }
#ifdef TEXTURED
  vUv = aUv * uUvTransform.xy + uUvTransform.zw;
#endif
  gl_Position = uViewProj * uModel * vec4(aPos, 1.0);
})";

// Has no version line, as the constructor puts one in front, with the TEXTURED define for the
// second variant. The flat qualifiers must match those of the vertex shader. Without TEXTURED the
// sampler is unused, so its location may come back as -1, which GL ignores when the uniform is
// set.
const char* kFacetedMeshFragment = R"(
precision mediump float;
uniform sampler2D uTex;
flat in vec4 vTint;
flat in vec3 vLight;
#ifdef TEXTURED
in vec2 vUv;
#endif
out vec4 fragColor;
void main() {
#ifdef TEXTURED
  vec4 c = vTint * texture(uTex, vUv);
#else
  vec4 c = vTint;
#endif
  c.rgb *= vLight;
  fragColor = c;
})";

// Strips are built in world space with their colours in the vertices.
const char* kStripVertex = R"(#version 300 es
uniform mat4 uViewProj;
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 aColor;
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
})";

const char* kStripFragment = R"(#version 300 es
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; })";

// A full-screen triangle at the far plane, drawn where nothing opaque was;
// the ray through each pixel picks sky or sea.
const char* kSkyVertex = R"(#version 300 es
uniform mat4 uInverseViewProj;
out vec3 vRay;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vec4 nearP = uInverseViewProj * vec4(p, -1.0, 1.0);
  vec4 farP = uInverseViewProj * vec4(p, 1.0, 1.0);
  // Linear across the screen, so it interpolates exactly (a normalised one would not).
  vRay = farP.xyz / farP.w - nearP.xyz / nearP.w;
  gl_Position = vec4(p, 1.0, 1.0);
})";

// The height of the ray picks the colour. At h = 0.5, t is about 0.66, two thirds of the way to
// the zenith colour; at h = -0.5, t is about 0.76 towards the ground. Just below the horizon the
// colour starts from 0.6 of the horizon's, so the sky and what lies under it meet at a visible
// line.
const char* kSkyFragment = R"(#version 300 es
precision highp float;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
in vec3 vRay;
out vec4 fragColor;
void main() {
  float h = normalize(vRay).y;
  // One power a pixel: above the horizon h^0.6 towards the zenith, below (-h)^0.4 towards the ground.
  bool up = h >= 0.0;
  float t = pow(abs(h), up ? 0.6 : 0.4);
  vec3 c = up ? mix(uHorizon, uZenith, t) : mix(uHorizon * 0.6, uGround, t);
  fragColor = vec4(c, 1.0);
})";

// A failure is logged and the shader is returned all the same: LinkProgram attaches it, the link
// fails and is logged too. GL copies the source in glShaderSource, so the string need only live
// through the call.
GLuint Compile(GLenum kind, const char* source) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {0};
    glGetShaderInfoLog(s, sizeof(log), nullptr, log);
    Console::LogError(std::string("[Draw] Shader does not compile: ") + log);
  }
  return s;
}

}  // namespace

// Returns a Program even when linking fails; the log is the only sign of it. Needs a current
// context.
Program LinkProgram(const char* vertex, const char* fragment) {
  Program p;
  p.id = glCreateProgram();
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex), fs = Compile(GL_FRAGMENT_SHADER, fragment);
  glAttachShader(p.id, vs);
  glAttachShader(p.id, fs);
  glLinkProgram(p.id);
  GLint ok = 0;
  glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {0};
    glGetProgramInfoLog(p.id, sizeof(log), nullptr, log);
    Console::LogError(std::string("[Draw] Program does not link: ") + log);
  }
  // The shaders are still attached, so GL only marks them here and frees them when the program is
  // deleted.
  glDeleteShader(vs);
  glDeleteShader(fs);
  return p;
}

// Locations are asked for once per name and kept, -1 included, so a uniform that the compiler
// dropped costs one query as well. They hold only for this linked program, so a program linked
// anew needs an empty cache.
GLint Program::Uniform(const char* name) {
  auto it = uniforms.find(name);
  if (it != uniforms.end()) return it->second;
  GLint at = glGetUniformLocation(id, name);
  uniforms[name] = at;
  return at;
}

// Expects tightly packed RGBA rows, the bottom one first; a null pointer reserves storage with
// undefined contents, as TargetFor does. The new texture stays bound on the active unit, and
// NamedArt relies on that to add mipmaps.
GLuint MakeTexture(int width, int height, const void* rgba, bool nearest) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // GL's default minifying filter expects mipmaps; with a single level the texture would be
  // incomplete and sample as black, so a filter has to be set.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return id;
}

Gpu::Gpu() {
  ui = LinkProgram(kUiVertex, kUiFragment);
  uiText = LinkProgram(kUiVertex, kUiTextFragment);
  mesh = LinkProgram(kMeshVertex, kMeshFragment);
  // The version must come before anything else in a GLSL ES 3 source, so the define goes after it
  // and the shared faceted text after both.
  const std::string head = "#version 300 es\n", textured = head + "#define TEXTURED 1\n";
  facetedMesh = LinkProgram((head + kFacetedMeshVertex).c_str(), (head + kFacetedMeshFragment).c_str());
  facetedTexturedMesh = LinkProgram((textured + kFacetedMeshVertex).c_str(), (textured + kFacetedMeshFragment).c_str());
  strip = LinkProgram(kStripVertex, kStripFragment);
  sky = LinkProgram(kSkyVertex, kSkyFragment);
  badge = LinkProgram(kBadgeVertex, kBadgeFragment);
  badgeBlit = LinkProgram(kBadgeBlitVertex, kBadgeBlitFragment);
  // For draws that take their vertices from gl_VertexID: with no attributes enabled, no arrays
  // left over from another draw are read.
  glGenVertexArrays(1, &emptyVao_);
  const std::uint8_t whitePixel[4] = {255, 255, 255, 255};
  white_ = MakeTexture(1, 1, whitePixel, true);
  // Magenta and black squares: plainly not the art that was meant.
  std::vector<std::uint8_t> checker(8 * 8 * 4);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // Squares of four pixels: (5, 2) gives 1 + 0, odd, so black; (5, 6) gives 1 + 1, even, so
      // magenta.
      const bool on = ((x / 4) + (y / 4)) % 2 == 0;
      std::uint8_t* p = &checker[static_cast<std::size_t>(y * 8 + x) * 4];
      p[0] = on ? 255 : 0;
      p[1] = 0;
      p[2] = on ? 255 : 0;
      p[3] = 255;
    }
  placeholder_ = MakeTexture(8, 8, checker.data(), true);
}

Gpu::~Gpu() {
  for (auto& [_, e] : textures_) glDeleteTextures(1, &e.id);
  for (auto& [_, t] : targets_) {
    glDeleteFramebuffers(1, &t.fbo);
    glDeleteTextures(1, &t.colour);
    glDeleteRenderbuffers(1, &t.depth);
  }
  // Names without art share the placeholder's id, which is deleted once on its own below.
  for (auto& [_, id] : assetTextures_)
    if (id != placeholder_) glDeleteTextures(1, &id);
  glDeleteTextures(1, &white_);
  glDeleteTextures(1, &placeholder_);
  glDeleteProgram(ui.id);
  glDeleteProgram(uiText.id);
  glDeleteProgram(mesh.id);
  glDeleteProgram(facetedMesh.id);
  glDeleteProgram(facetedTexturedMesh.id);
  glDeleteProgram(strip.id);
  glDeleteProgram(sky.id);
  glDeleteProgram(badge.id);
  glDeleteProgram(badgeBlit.id);
  glDeleteVertexArrays(1, &emptyVao_);
}

// Sweeps uploads and render targets only. Named art, the white pixel and the placeholder are
// neither released nor counted here, so residentTextures leaves them out.
int Gpu::ReleaseUnused() {
  return ReleaseExpired(textures_, [](Entry& e) { glDeleteTextures(1, &e.id); }) +
         ReleaseExpired(targets_, [](RenderTarget& t) {
           glDeleteFramebuffers(1, &t.fbo);
           glDeleteTextures(1, &t.colour);
           glDeleteRenderbuffers(1, &t.depth);
         });
}

// Makes a new texture instead of refilling the old one, so the size may change between uploads;
// the id changes too, and callers must store the one returned. The filter is read here alone, so a
// new filterMode reaches GL with the next upload.
GLuint Gpu::Upload(const Texture2D& texture, GLuint existing) {
  const auto pixels = texture.GetPixels32();
  if (existing) glDeleteTextures(1, &existing);
  return MakeTexture(texture.width(), texture.height(), pixels.data(), texture.filterMode == FilterMode::Point);
}

// The entry is keyed by address, so it is reused only if its weak owner is still this very texture
// and the size matches; otherwise its GL objects are made again. Sizes are raised to at least 1,
// so a 0 x 0 texture gets a 1 x 1 target.
RenderTarget& Gpu::TargetFor(const std::shared_ptr<RenderTexture>& texture) {
  RenderTarget& t = targets_[texture.get()];
  const int w = std::max(1, texture->width()), h = std::max(1, texture->height());
  if (t.owner.lock() == texture && t.width == w && t.height == h) return t;
  // An entry that operator[] has just made holds no framebuffer; one left by a resize or by a
  // freed texture at the same address does, and it would leak if overwritten.
  if (t.fbo) {
    glDeleteFramebuffers(1, &t.fbo);
    glDeleteTextures(1, &t.colour);
    glDeleteRenderbuffers(1, &t.depth);
  }
  // A texture can be asked for while another framebuffer is being drawn into, so the caller's
  // binding is put back at the end.
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  t.owner = texture;
  t.width = w;
  t.height = h;
  t.colour = MakeTexture(w, h, nullptr, texture->filterMode == FilterMode::Point);
  glGenRenderbuffers(1, &t.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
  glGenFramebuffers(1, &t.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.colour, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
  // The storage starts undefined; clearing makes a target that is sampled before anything is drawn
  // into it transparent.
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  texture->Create();
  return t;
}

// Null gives the white pixel, so tinted drawing needs no special case. A render texture gives its
// target's colour, with any pending blit run first; a Texture2D with pixels gives its upload; what
// is left is looked up as art by name. The ids stay owned by this Gpu, and an upload's id can
// change when the texture is applied again, so ask anew for each draw.
GLuint Gpu::TextureFor(const std::shared_ptr<Texture>& texture) {
  if (!texture) return white_;
  if (auto rt = std::dynamic_pointer_cast<RenderTexture>(texture)) {
    RenderTarget& target = TargetFor(rt);
    RunBlit(rt, target);
    return target.colour;
  }
  auto* t2d = dynamic_cast<Texture2D*>(texture.get());
  if (t2d && t2d->hasPixels()) {
    Entry& e = textures_[texture.get()];
    // The same address may hold a new texture after the old one was freed.
    if (e.owner.lock() != texture || e.applyCount != t2d->applyCount()) {
      // The old id goes in to be deleted, whether it held earlier pixels of this texture or those
      // of a freed one at the same address.
      e.id = Upload(*t2d, e.id);
      e.owner = texture;
      e.applyCount = t2d->applyCount();
    }
    return e.id;
  }
  return NamedArt(texture->name());
}

// The result is kept under the name, found or not, so ReadArt runs once for each name and art that
// turns up later is not noticed.
GLuint Gpu::NamedArt(const std::string& name) {
  auto found = assetTextures_.find(name);
  if (found != assetTextures_.end()) return found->second;
  Picture picture;
  const bool drawn = ReadArt(name, picture);
  if (drawn) {
    // Files store rows from the top; textures start at the bottom.
    std::vector<std::uint8_t> flipped(picture.rgba.size());
    const std::size_t row = static_cast<std::size_t>(picture.width) * 4;
    // With a height of 4, row 0 of the upload comes from row 3 of the picture.
    for (int y = 0; y < picture.height; ++y)
      std::copy_n(&picture.rgba[static_cast<std::size_t>(picture.height - 1 - y) * row], row,
                  &flipped[static_cast<std::size_t>(y) * row]);
    GLuint id = MakeTexture(picture.width, picture.height, flipped.data(), false);
    // Art is drawn well below its picture's size (icons in rows, flags in tags).
    glGenerateMipmap(GL_TEXTURE_2D);
    // Replaces the plain linear filter from MakeTexture, which would ignore the smaller levels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    assetTextures_[name] = id;
    return id;
  }
  assetTextures_[name] = MissingArt(name);
  return placeholder_;
}

// Runs the latest blit requested on the texture, once: equal counts mean it is already in the
// target. Several requests between two draws run as one, with the source and material the texture
// holds now.
void Gpu::RunBlit(const std::shared_ptr<RenderTexture>& texture, RenderTarget& target) {
  if (target.blitsRun == texture->blitCount) return;
  // Recorded before the sources are resolved, so a chain of blits that leads back to this texture
  // ends here instead of recursing. A blit with another material, or with none, counts as run and
  // draws nothing.
  target.blitsRun = texture->blitCount;
  const Material* material = texture->blitMaterial.get();
  if (!material || material->shaderName() != "UI/BadgeBlit") return;
  // Drawn between the UI pass's collecting and its drawing: its state comes back as it was.
  GLint previousFbo = 0, previousProgram = 0, previousVao = 0, previousTexture = 0, viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFbo);
  glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousVao);
  glGetIntegerv(GL_VIEWPORT, viewport);
  const GLboolean blend = glIsEnabled(GL_BLEND);
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  // Resolved before this blit binds its own framebuffer and program, because TextureFor may
  // upload, or run the blit of a source that is a render texture itself.
  const GLuint main = TextureFor(texture->blitSource);
  const std::shared_ptr<Texture> overlay = material->GetTexture("_OverlayTex");
  const std::shared_ptr<Texture> symbol = material->GetTexture("_SymbolTex");
  // The white pixel only fills the sampler. Its alpha is 1, so without the uHasOverlay flag an
  // absent layer would cover the whole badge.
  const GLuint overlayId = overlay ? TextureFor(overlay) : white_;
  const GLuint symbolId = symbol ? TextureFor(symbol) : white_;
  glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
  glViewport(0, 0, target.width, target.height);
  // The channels are coverage, not colours: blending would scale them by alpha, and a scissor left
  // on by the UI would cut the picture.
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glUseProgram(badgeBlit.id);
  glUniform1i(badgeBlit.Uniform("uHasOverlay"), overlay ? 1 : 0);
  glUniform1i(badgeBlit.Uniform("uHasSymbol"), symbol ? 1 : 0);
  const GLuint units[3] = {main, overlayId, symbolId};
  const char* names[3] = {"uMainTex", "uOverlayTex", "uSymbolTex"};
  // Counts down so that unit 0 is the active one when the loop ends; the bind after the draw then
  // acts on the unit whose texture was read here.
  for (int i = 2; i >= 0; --i) {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
    if (i == 0) glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glBindTexture(GL_TEXTURE_2D, units[i]);
    glUniform1i(badgeBlit.Uniform(names[i]), i);
  }
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
  glBindVertexArray(static_cast<GLuint>(previousVao));
  glUseProgram(static_cast<GLuint>(previousProgram));
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFbo));
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  // Both were switched off above, so only those that had been on need a call.
  if (blend) glEnable(GL_BLEND);
  if (scissor) glEnable(GL_SCISSOR_TEST);
}

GLuint Gpu::MissingArt(const std::string& name) {
  // The insert succeeds only the first time a name is seen, which limits the warning to one for
  // each name; the set is also what Drawer::missingArt reports.
  if (missing_.insert(name).second) Console::LogWarning("[Draw] Art \"" + name + "\" is not found; drawing a placeholder");
  return placeholder_;
}

}  // namespace cv::draw
