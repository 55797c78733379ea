/*
 * Records drawing calls as a list of commands and hands the list to whichever graphics device is
 * installed. Each recording method fills in the fields its kind needs and appends one Command, so
 * the list keeps the order of the calls. Nothing reaches a device until
 * GraphicsDevice::ExecuteCommandBuffer is called. The installed device and the texture direction
 * flag are process-wide state.
 */
#include "platform/render/command_buffer.h"

namespace cv {

void CommandBuffer::GetTemporaryRT(const std::string& property, int width, int height, int /*depthBits*/,
                                   FilterMode filter, GraphicsFormat format) {
  // Fields not assigned here keep the defaults from Command. The depth bits are accepted but not
  // recorded.
  Command c{Kind::GetTemporaryRT};
  c.property = property;
  c.width = width;
  c.height = height;
  c.filter = filter;
  c.format = format;
  commands_.push_back(std::move(c));
}

void CommandBuffer::ReleaseTemporaryRT(const std::string& property) {
  Command c{Kind::ReleaseTemporaryRT};
  c.property = property;
  commands_.push_back(std::move(c));
}

void CommandBuffer::SetRenderTarget(RenderTargetIdentifier target) {
  Command c{Kind::SetRenderTarget};
  c.target = std::move(target);
  commands_.push_back(std::move(c));
}

void CommandBuffer::ClearRenderTarget(bool clearDepth, bool clearColor, const Color& backgroundColor) {
  Command c{Kind::ClearRenderTarget};
  c.clearDepth = clearDepth;
  c.clearColor = clearColor;
  c.color = backgroundColor;
  commands_.push_back(std::move(c));
}

void CommandBuffer::SetViewport(const Rect& pixels) {
  Command c{Kind::SetViewport};
  c.viewport = pixels;
  commands_.push_back(std::move(c));
}

void CommandBuffer::SetGlobalTexture(const std::string& property, std::shared_ptr<Texture> texture) {
  Command c{Kind::SetGlobalTexture};
  c.property = property;
  // The command shares ownership, so the texture stays alive until the buffer is cleared or
  // destroyed.
  c.texture = std::move(texture);
  commands_.push_back(std::move(c));
}

void CommandBuffer::DrawProcedural(MaterialPtr material, int shaderPass, MeshTopology topology, int vertexCount) {
  Command c{Kind::DrawProcedural};
  c.material = std::move(material);
  c.pass = shaderPass;
  c.topology = topology;
  c.vertexCount = vertexCount;
  commands_.push_back(std::move(c));
}

namespace {
// Returns a reference so that Install can assign through it. The pointer is not owned, so a device
// must be replaced or set to null before it is destroyed.
IGraphicsDevice*& Device() {
  static IGraphicsDevice* device = nullptr;
  return device;
}
bool& UvStartsAtTop() {
  static bool top = false;
  return top;
}
}  // namespace

void GraphicsDevice::Install(IGraphicsDevice* device) { Device() = device; }
IGraphicsDevice* GraphicsDevice::Current() { return Device(); }

bool GraphicsDevice::ExecuteCommandBuffer(const CommandBuffer& buffer) {
  if (!Device()) return false;
  // The buffer is passed as const and keeps its commands, so it can be submitted again until Clear
  // is called.
  Device()->ExecuteCommandBuffer(buffer);
  return true;
}

std::vector<Color32> GraphicsDevice::ReadPixels(const std::shared_ptr<RenderTexture>& texture) {
  // A null texture gives an empty result too, without asking the device.
  return Device() && texture ? Device()->ReadPixels(texture) : std::vector<Color32>{};
}

GraphicsFormat GraphicsDevice::GetCompatibleFormat(RenderTextureFormat format, RenderTextureReadWrite readWrite) {
  switch (format) {
    case RenderTextureFormat::ARGBHalf: return GraphicsFormat::R16G16B16A16_SFloat;
    case RenderTextureFormat::RHalf: return GraphicsFormat::R16_SFloat;
    case RenderTextureFormat::R8: return GraphicsFormat::R8_UNorm;
    case RenderTextureFormat::Depth: return GraphicsFormat::D24_UNorm;
    case RenderTextureFormat::ARGB32:
    case RenderTextureFormat::Default:
      // Only an explicit sRGB request picks the sRGB format; Default and Linear both give UNorm.
      return readWrite == RenderTextureReadWrite::sRGB ? GraphicsFormat::R8G8B8A8_SRGB : GraphicsFormat::R8G8B8A8_UNorm;
  }
  return GraphicsFormat::R8G8B8A8_UNorm;
}

bool SystemInfo::graphicsUVStartsAtTop() { return UvStartsAtTop(); }
void SystemInfo::SetGraphicsUVStartsAtTop(bool startsAtTop) { UvStartsAtTop() = startsAtTop; }

}  // namespace cv
