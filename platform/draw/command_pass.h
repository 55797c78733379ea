#pragma once
// Runs the game's command buffers on the GL device: render targets
// (render textures and temporaries by property name), clears, viewports,
// global textures and the procedural draws of the shaders the back end
// knows (platform/render/command_buffer.h). Internal to platform/draw; the
// Drawer installs it as the graphics device while it lives.
#include <map>
#include <memory>
#include <string>

#include "platform/draw/gpu.h"
#include "platform/render/command_buffer.h"

namespace cv::draw {

class CommandPass final : public IGraphicsDevice {
 public:
  explicit CommandPass(Gpu& gpu);
  ~CommandPass() override;
  void ExecuteCommandBuffer(const CommandBuffer& buffer) override;
  std::vector<Color32> ReadPixels(const std::shared_ptr<RenderTexture>& texture) override;

 private:
  void DrawProcedural(const CommandBuffer::Command& c);
  Gpu& gpu_;
  Program blit_, bake_;
  GLuint vao_ = 0;
  std::map<std::string, std::shared_ptr<RenderTexture>> temporaries_;
  std::map<std::string, std::shared_ptr<Texture>> globals_;
  int targetHeight_ = 0;
};

}  // namespace cv::draw
