#pragma once
// The pictures of decals and paint jobs by id, as the jets' bake needs them.
// The metagame's catalogues will carry the icons; until then the match scene
// authors this table.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/render/texture.h"

namespace cv {

class CustomizationTextures {
 public:
  std::map<std::string, std::shared_ptr<Texture>, std::less<>> decals;
  std::map<std::string, std::shared_ptr<Texture>, std::less<>> paintJobs;

  // Null for an unknown id.
  std::shared_ptr<Texture> Decal(std::string_view id) const { return Find(decals, id); }
  std::shared_ptr<Texture> PaintJob(std::string_view id) const { return Find(paintJobs, id); }

 private:
  static std::shared_ptr<Texture> Find(const std::map<std::string, std::shared_ptr<Texture>, std::less<>>& m,
                                       std::string_view id) {
    auto it = m.find(id);
    return it == m.end() ? nullptr : it->second;
  }
};

}  // namespace cv
