/*
 * Replays a recorded command buffer as GL calls, in the order recorded, and reads render textures
 * back to memory. Setting a target binds its framebuffer, and the clears, viewports and draws that
 * follow act on it. Draws look for a texture in the material first, then among the globals that
 * earlier commands set. Temporaries and globals outlive the buffer that made them, until they are
 * released or replaced. Construction, use and destruction all need the GL context to be current.
 */
#include "platform/draw/command_pass.h"

#include <algorithm>
#include <cmath>

#include "platform/core/console.h"

namespace cv::draw {
namespace {

// One triangle over the viewport, from the vertex id alone. A device whose
// targets start at the top stores them upside down (uFlipClip); shaders
// honouring "_UvStartTop" turn their coordinates to match, so both kinds of
// device end with the same texels.
const char* kProceduralVertex = R"(#version 300 es
uniform float uUvStartTop;
uniform int uFlipClip;
out vec2 vUv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = p;
  if (uUvStartTop > 0.0) vUv.y = 1.0 - vUv.y;
  vec2 c = p * 2.0 - 1.0;
  if (uFlipClip == 1) c.y = -c.y;
  gl_Position = vec4(c, 0.0, 1.0);
})";

// Copies the texel as it is, alpha included, since blending is off during these draws.
const char* kBlitFragment = R"(#version 300 es
precision mediump float;
uniform sampler2D uBlitTex;
in vec2 vUv;
out vec4 fragColor;
void main() { fragColor = texture(uBlitTex, vUv); })";

// The pattern tints the albedo by its brightness (black leaves it as it
// is); a decal shows where the map's blue says so, at the atlas place its
// red and green name.
const char* kBakeFragment = R"(#version 300 es
precision highp float;
uniform sampler2D uAlbedo;
uniform sampler2D uPaintjob;
uniform sampler2D uDecalUvMap;
uniform sampler2D uDecal;
uniform vec2 uPaintScale;
in vec2 vUv;
out vec4 fragColor;
void main() {
  vec4 base = texture(uAlbedo, vUv);
  vec4 paint = texture(uPaintjob, vUv * uPaintScale);
  float pw = max(max(paint.r, paint.g), paint.b) * paint.a;
  base.rgb = mix(base.rgb, paint.rgb, pw);
  vec4 m = texture(uDecalUvMap, vUv);
  vec4 d = texture(uDecal, m.rg);
  base.rgb = mix(base.rgb, d.rgb, d.a * m.b);
  fragColor = base;
})";

}  // namespace

CommandPass::CommandPass(Gpu& gpu) : gpu_(gpu) {
  blit_ = LinkProgram(kProceduralVertex, kBlitFragment);
  bake_ = LinkProgram(kProceduralVertex, kBakeFragment);
  // Holds no attributes, because positions come from gl_VertexID. Binding it keeps arrays enabled
  // for other drawing out of these draws.
  glGenVertexArrays(1, &vao_);
  GraphicsDevice::Install(this);
}

CommandPass::~CommandPass() {
  // Another device may have been installed since; only this one's own registration is withdrawn.
  if (GraphicsDevice::Current() == this) GraphicsDevice::Install(nullptr);
  glDeleteVertexArrays(1, &vao_);
  glDeleteProgram(blit_.id);
  glDeleteProgram(bake_.id);
}

void CommandPass::ExecuteCommandBuffer(const CommandBuffer& buffer) {
  // The framebuffer and viewport found here are put back at the end, so a buffer can run in the
  // middle of other drawing. The four tests and modes switched off below stay off after the call.
  GLint screen = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screen);
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  // SetViewport measures from this height on a device whose targets start at the top, so a target
  // has to be set before a viewport there.
  targetHeight_ = 0;
  for (const CommandBuffer::Command& c : buffer.commands()) {
    switch (c.kind) {
      case CommandBuffer::Kind::GetTemporaryRT: {
        auto rt = std::make_shared<RenderTexture>(c.width, c.height, 0);
        rt->filterMode = c.filter;
        rt->SetName(c.property);
        // Stored twice under one name: temporaries_ lets SetRenderTarget find it as a target,
        // globals_ lets draws sample it as a texture. Asking for the same name again replaces both
        // entries.
        temporaries_[c.property] = rt;
        globals_[c.property] = rt;
        break;
      }
      case CommandBuffer::Kind::ReleaseTemporaryRT:
        // Both entries go together, or later draws would still find the texture by name. The
        // texture itself lives on while something else shares it.
        temporaries_.erase(c.property);
        globals_.erase(c.property);
        break;
      case CommandBuffer::Kind::SetRenderTarget: {
        std::shared_ptr<RenderTexture> rt = c.target.texture;
        // A texture given directly wins; the temporary's name is looked up only without one.
        if (!rt) {
          auto it = temporaries_.find(c.target.temporaryName);
          if (it != temporaries_.end()) rt = it->second;
        }
        if (!rt) {
          Console::LogError("[Draw] Command buffer " + buffer.name + ": no render target " + c.target.temporaryName);
          break;
        }
        const RenderTarget& t = gpu_.TargetFor(rt);
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        targetHeight_ = t.height;
        glViewport(0, 0, t.width, t.height);
        break;
      }
      case CommandBuffer::Kind::ClearRenderTarget: {
        // With the scissor test off, a clear covers the whole target, whatever the viewport is.
        GLbitfield bits = 0;
        if (c.clearColor) {
          glClearColor(c.color.r, c.color.g, c.color.b, c.color.a);
          bits |= GL_COLOR_BUFFER_BIT;
        }
        if (c.clearDepth) bits |= GL_DEPTH_BUFFER_BIT;
        if (bits) glClear(bits);
        break;
      }
      case CommandBuffer::Kind::SetViewport: {
        // Rows counted from the top on a device whose targets start there.
        const int x = static_cast<int>(std::lround(c.viewport.x)), w = static_cast<int>(std::lround(c.viewport.width));
        const int h = static_cast<int>(std::lround(c.viewport.height));
        int y = static_cast<int>(std::lround(c.viewport.y));
        // On a target 100 high, y = 10 and h = 20 become 100 - 10 - 20 = 70.
        if (SystemInfo::graphicsUVStartsAtTop()) y = targetHeight_ - y - h;
        glViewport(x, y, w, h);
        break;
      }
      case CommandBuffer::Kind::SetGlobalTexture:
        globals_[c.property] = c.texture;
        break;
      case CommandBuffer::Kind::DrawProcedural:
        DrawProcedural(c);
        break;
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screen));
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  glBindVertexArray(0);
}

void CommandPass::DrawProcedural(const CommandBuffer::Command& c) {
  // Without a material, or with another topology, the draw is skipped without a log.
  if (!c.material || c.topology != MeshTopology::Triangles) return;
  const std::string& shader = c.material->shaderName();
  const Material& m = *c.material;
  auto texture = [&](const std::string& name) -> std::shared_ptr<Texture> {
    if (m.HasTexture(name)) return m.GetTexture(name);
    auto it = globals_.find(name);
    return it == globals_.end() ? nullptr : it->second;
  };
  // Wrapping belongs to the texture object, not the unit, so it is set at each bind: one texture
  // may repeat in one draw and clamp in the next. The program must already be in use, as
  // glUniform1i writes to the current one.
  auto bind = [&](Program& p, const char* uniform, int unit, const std::shared_ptr<Texture>& t, bool repeat) {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, gpu_.TextureFor(t));
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glUniform1i(p.Uniform(uniform), unit);
  };
  Program* p = nullptr;
  if (shader == "Hidden/ProceduralBlit") {
    p = &blit_;
    glUseProgram(p->id);
    bind(*p, "uBlitTex", 0, texture("_BlitTex"), false);
  } else if (shader == "Hidden/AircraftAlbedoBake") {
    p = &bake_;
    glUseProgram(p->id);
    bind(*p, "uAlbedo", 0, texture("_Albedo"), false);
    // Repeats because the shader multiplies its coordinates by uPaintScale, which can take them
    // past 1.
    bind(*p, "uPaintjob", 1, texture("_Paintjob"), true);
    bind(*p, "uDecalUvMap", 2, texture("_DecalUvMap"), false);
    bind(*p, "uDecal", 3, texture("_Decal"), false);
    const Vector2 scale = m.GetTextureScale("_Paintjob");
    glUniform2f(p->Uniform("uPaintScale"), scale.x, scale.y);
  } else {
    Console::LogWarning("[Draw] No procedural shader " + shader);
    return;
  }
  // The shader turns the coordinates only for a value above 0, so a material without the property
  // gets -1 and stays unturned.
  glUniform1f(p->Uniform("uUvStartTop"), m.HasFloat("_UvStartTop") ? m.GetFloat("_UvStartTop") : -1.0f);
  glUniform1i(p->Uniform("uFlipClip"), SystemInfo::graphicsUVStartsAtTop() ? 1 : 0);
  glBindVertexArray(vao_);
  // Three vertices are enough: ids 0, 1 and 2 land at clip (-1,-1), (3,-1) and (-1,3), a triangle
  // whose overhang is cut off and which leaves no diagonal seam.
  glDrawArrays(GL_TRIANGLES, 0, std::max(0, c.vertexCount));
  // The bake leaves unit 3 active; later code that binds without choosing a unit would otherwise
  // change the wrong one.
  glActiveTexture(GL_TEXTURE0);
}

// Rows come in GL order, lowest first. For a procedural draw on a device whose targets start at
// the top, that first row is the top of the image, because the draw was flipped.
std::vector<Color32> CommandPass::ReadPixels(const std::shared_ptr<RenderTexture>& texture) {
  const RenderTarget& t = gpu_.TargetFor(texture);
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  std::vector<Color32> pixels(static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.height));
  // Rows are packed without padding, to match the vector filled below.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, t.width, t.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  return pixels;
}

}  // namespace cv::draw
