/*
 * Records and submits the drawing commands that merge decals, paint job and base albedo into one
 * texture. A bake checks its inputs, draws the decals into a temporary atlas, then draws the
 * target from that atlas and the other textures. The command buffer, both materials and the black
 * texture are shared by all bakes and kept between them, so each bake clears or overwrites what
 * the last one left.
 */
#include "combat/visuals/aircraft_albedo_baker.h"

#include "shell/log/logger.h"
#include "platform/core/console.h"

namespace cv {
namespace {

// Class-wide state, made on first use and kept for the process.
struct BakerState {
  CommandBuffer cmd{"AircraftAlbedoBaker"};
  MaterialPtr albedoMaterial, decalAtlasMaterial;
  std::shared_ptr<Texture2D> black;
  bool reportedHeadless = false;
};

BakerState& State() {
  static BakerState state;
  return state;
}

MaterialPtr MakeMaterial(const char* shader) {
  auto m = std::make_shared<Material>(shader);
  m->SetFloat("_UvStartTop", SystemInfo::graphicsUVStartsAtTop() ? 1.0f : -1.0f);
  return m;
}

// A single opaque black pixel, bound when a model has no decal map or no paint job, so the
// shader's texture inputs are set on every bake.
const std::shared_ptr<Texture2D>& Black() {
  BakerState& s = State();
  if (!s.black) {
    s.black = std::make_shared<Texture2D>(1, 1, true);
    s.black->SetPixel(0, 0, Color(0, 0, 0, 1));
    s.black->SetName("Black");
    s.black->Apply();
  }
  return s.black;
}

}  // namespace

// With the origin at the top, r0 is 0 and r1 is 1, so slots 0 and 1 get y = 0 and slots 2 and 3
// get y = 1. With the origin at the bottom the two rows swap.
std::array<Vector2, 4> AircraftAlbedoBaker::Offsets() {
  const float r0 = SystemInfo::graphicsUVStartsAtTop() ? 0.0f : 1.0f;
  const float r1 = 1.0f - r0;
  return {Vector2{0, r0}, Vector2{1, r0}, Vector2{0, r1}, Vector2{1, r1}};
}

GraphicsFormat AircraftAlbedoBaker::GetCompatibleFormat(RenderTextureFormat renderTextureFormat,
                                                        RenderTextureReadWrite readWrite) {
  return GraphicsDevice::GetCompatibleFormat(renderTextureFormat, readWrite);
}

const CommandBuffer& AircraftAlbedoBaker::LastCommands() { return State().cmd; }

void AircraftAlbedoBaker::BakeAlbedo(const Params& param) {
  if (!param.Target) {
    Logger::Error("A target RenderTexture must be provided!");
    return;
  }
  if (!param.Albedo) {
    Logger::Error("The base albedo map must be provided!");
    return;
  }
  // The loop below reads indices 0 to 3 without a further check, so any other length is refused
  // here.
  if (param.Decals && param.Decals->size() != 4) {
    Logger::Error("param.Decals needs exactly 4 elements");
    return;
  }
  BakerState& s = State();
  // The buffer still holds the previous bake, which LastCommands exposes; without clearing, those
  // commands would be submitted again.
  s.cmd.Clear();
  if (!s.albedoMaterial) s.albedoMaterial = MakeMaterial("Hidden/AircraftAlbedoBake");
  if (!s.decalAtlasMaterial) s.decalAtlasMaterial = MakeMaterial("Hidden/ProceduralBlit");

  const GraphicsFormat format = GetCompatibleFormat(RenderTextureFormat::Default, RenderTextureReadWrite::Default);
  s.cmd.GetTemporaryRT("_Decal", AtlasSize, AtlasSize, 0, FilterMode::Bilinear, format);
  s.cmd.SetRenderTarget("_Decal");
  // Cleared to zero alpha as well as black, so the quadrant of an empty slot stays transparent.
  s.cmd.ClearRenderTarget(false, true, Color(0, 0, 0, 0));
  if (param.Decals) {
    const auto offsets = Offsets();
    constexpr float quadrant = AtlasSize / 2.0f;
    for (std::size_t i = 0; i < 4; ++i) {
      const auto& decal = (*param.Decals)[i];
      if (!decal) continue;
      // A quadrant is 256 pixels wide. With the origin at the top, slot 3 has offset (1, 1) and
      // draws at x = 256, y = 256.
      s.cmd.SetViewport(Rect(offsets[i].x * quadrant, offsets[i].y * quadrant, quadrant, quadrant));
      // Recorded in the buffer between draws, so each draw sees its own decal; the four draws
      // share one material.
      s.cmd.SetGlobalTexture("_BlitTex", decal);
      s.cmd.DrawProcedural(s.decalAtlasMaterial, 0, MeshTopology::Triangles, 3);
    }
  }
  // The device flag is settable here (tests try both kinds of device).
  const float uvStartTop = SystemInfo::graphicsUVStartsAtTop() ? 1.0f : -1.0f;
  s.albedoMaterial->SetFloat("_UvStartTop", uvStartTop);
  s.decalAtlasMaterial->SetFloat("_UvStartTop", uvStartTop);
  Material& albedo = *s.albedoMaterial;
  // These values are set on the shared material at once, not recorded in the buffer. They hold for
  // this bake because the buffer is executed before the function returns.
  albedo.SetTexture("_Albedo", param.Albedo);
  albedo.SetTexture("_DecalUvMap", param.UvMap ? param.UvMap : std::shared_ptr<Texture>(Black()));
  albedo.SetTexture("_Paintjob", param.PaintJob ? param.PaintJob : std::shared_ptr<Texture>(Black()));
  albedo.SetTextureScale("_Paintjob", {param.PaintJobScale, param.PaintJobScale});
  s.cmd.SetRenderTarget(param.Target);
  s.cmd.DrawProcedural(s.albedoMaterial, 0, MeshTopology::Triangles, 3);
  // The atlas is released only after the final draw, which is recorded after the atlas has been
  // filled.
  s.cmd.ReleaseTemporaryRT("_Decal");
  // The flag lives in the shared state, so the message appears once per process, not once per
  // aircraft.
  if (!GraphicsDevice::ExecuteCommandBuffer(s.cmd) && !s.reportedHeadless) {
    // Headless (the tests, --headless clients): the bake is checked, not drawn.
    s.reportedHeadless = true;
    Console::Log("[AircraftAlbedoBaker] No graphics device: albedos are not baked");
  }
}

}  // namespace cv
