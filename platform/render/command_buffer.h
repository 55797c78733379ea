#pragma once
// Command buffers: a recorded list of drawing commands (render target,
// clear, viewport, global texture, procedural triangle, temporary targets)
// that the drawing back end runs when it is submitted. Headless there is no
// back end: submitting returns false and draws nothing.
//
// Shaders the back end knows by name for procedural draws:
//   "Hidden/ProceduralBlit"       the viewport filled with the global "_BlitTex"
//   "Hidden/AircraftAlbedoBake"   "_Albedo" with the pattern "_Paintjob" (tiled by
//                                 its texture scale) and the global decal atlas
//                                 "_Decal" placed through "_DecalUvMap"
// Both honour "_UvStartTop" (1 when texture coordinates start at the top, else -1).
#include <memory>
#include <string>
#include <vector>

#include "platform/math/color.h"
#include "platform/math/rect.h"
#include "platform/render/material.h"
#include "platform/render/texture.h"

namespace cv {

enum class MeshTopology { Triangles, Lines, Points };

// Formats a render target can be drawn in.
enum class GraphicsFormat { None, R8G8B8A8_UNorm, R8G8B8A8_SRGB, R16G16B16A16_SFloat, R16_SFloat, R8_UNorm, D24_UNorm };
enum class RenderTextureReadWrite { Default, Linear, sRGB };

// A render target: a render texture, or a temporary one by its property name.
struct RenderTargetIdentifier {
  RenderTargetIdentifier(std::shared_ptr<RenderTexture> t) : texture(std::move(t)) {}  // NOLINT: as the engine converts
  RenderTargetIdentifier(std::string temporary) : temporaryName(std::move(temporary)) {}  // NOLINT
  RenderTargetIdentifier(const char* temporary) : temporaryName(temporary) {}              // NOLINT
  std::shared_ptr<RenderTexture> texture;
  std::string temporaryName;
};

class CommandBuffer {
 public:
  enum class Kind { GetTemporaryRT, ReleaseTemporaryRT, SetRenderTarget, ClearRenderTarget, SetViewport, SetGlobalTexture, DrawProcedural };
  struct Command {
    Kind kind;
    RenderTargetIdentifier target{std::string()};
    std::string property{};
    int width = 0, height = 0;
    GraphicsFormat format = GraphicsFormat::R8G8B8A8_UNorm;
    FilterMode filter = FilterMode::Bilinear;
    bool clearDepth = false, clearColor = false;
    Color color{};
    Rect viewport{};
    std::shared_ptr<Texture> texture{};
    MaterialPtr material{};
    int pass = 0;
    MeshTopology topology = MeshTopology::Triangles;
    int vertexCount = 0;
  };

  explicit CommandBuffer(std::string bufferName = {}) : name(std::move(bufferName)) {}
  std::string name;

  void Clear() { commands_.clear(); }
  // A width x height target bound to `property`, without depth or mipmaps, one sample.
  void GetTemporaryRT(const std::string& property, int width, int height, int depthBits, FilterMode filter,
                      GraphicsFormat format);
  void ReleaseTemporaryRT(const std::string& property);
  void SetRenderTarget(RenderTargetIdentifier target);
  void ClearRenderTarget(bool clearDepth, bool clearColor, const Color& backgroundColor);
  // Pixels of the current target, from its first row.
  void SetViewport(const Rect& pixels);
  void SetGlobalTexture(const std::string& property, std::shared_ptr<Texture> texture);
  // `vertexCount` vertices and no mesh; the material's shader places them.
  void DrawProcedural(MaterialPtr material, int shaderPass, MeshTopology topology, int vertexCount);

  const std::vector<Command>& commands() const { return commands_; }

 private:
  std::vector<Command> commands_;
};

// What the drawing back end offers the game's graphics calls.
class IGraphicsDevice {
 public:
  virtual ~IGraphicsDevice() = default;
  virtual void ExecuteCommandBuffer(const CommandBuffer& buffer) = 0;
  // The pixels of a render texture, rows from its first, for tests and captures.
  virtual std::vector<Color32> ReadPixels(const std::shared_ptr<RenderTexture>& texture) = 0;
};

class GraphicsDevice {
 public:
  // The back end installs itself while it can draw (null: none).
  static void Install(IGraphicsDevice* device);
  static IGraphicsDevice* Current();
  // Runs the buffer now; false when there is no back end to run it.
  static bool ExecuteCommandBuffer(const CommandBuffer& buffer);
  // Empty without a back end.
  static std::vector<Color32> ReadPixels(const std::shared_ptr<RenderTexture>& texture);
  // The format usable for rendering that matches a render-texture format.
  static GraphicsFormat GetCompatibleFormat(RenderTextureFormat format, RenderTextureReadWrite readWrite);
};

// The graphics device's conventions. Settable, so that both kinds of device
// can be tried on one machine.
class SystemInfo {
 public:
  // Texture coordinates (and target rows) start at the top, as on Direct3D
  // and Metal; false (the default) as on OpenGL.
  static bool graphicsUVStartsAtTop();
  static void SetGraphicsUVStartsAtTop(bool startsAtTop);
};

}  // namespace cv
