/*
 * Looks up named shader inputs, compares two sets of them and records blits. The getters use find,
 * so reading an unset name gives a default and adds no entry that would change a later Has call or
 * comparison. Renderer::SetPropertyBlock relies on SameAs to skip needless copies.
 */
#include "platform/render/material.h"

#include <cstring>

namespace cv {

float ShaderProperties::GetFloat(const std::string& name) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? 0.0f : it->second;
}
Color ShaderProperties::GetColor(const std::string& name) const {
  auto it = colors_.find(name);
  return it == colors_.end() ? Color::clear() : it->second;
}
Vector4 ShaderProperties::GetVector(const std::string& name) const {
  auto it = vectors_.find(name);
  return it == vectors_.end() ? Vector4{} : it->second;
}
std::shared_ptr<Texture> ShaderProperties::GetTexture(const std::string& name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? nullptr : it->second;
}
namespace {
// Compares bytes, so a NaN matches the same NaN, which == would not. T must have no padding, since
// padding bytes may differ between equal values.
template <typename T>
bool SamePropertyBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
// Both maps iterate in key order, so equal sets line up pair by pair; the size check keeps j in
// range.
template <typename Map>
bool SamePropertyEntries(const Map& a, const Map& b) {
  if (a.size() != b.size()) return false;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
    if (i->first != j->first || !SamePropertyBits(i->second, j->second)) return false;
  return true;
}
}  // namespace

// Textures match by pointer: two textures with equal pixels still differ.
bool ShaderProperties::SameAs(const ShaderProperties& other) const {
  return SamePropertyEntries(floats_, other.floats_) && SamePropertyEntries(colors_, other.colors_) &&
         SamePropertyEntries(vectors_, other.vectors_) && textures_ == other.textures_;
}

void ShaderProperties::Clear() {
  floats_.clear();
  colors_.clear();
  vectors_.clear();
  textures_.clear();
}

Vector2 Material::GetTextureOffset(const std::string& name) const {
  auto it = offsets_.find(name);
  return it == offsets_.end() ? Vector2::zero() : it->second;
}
Vector2 Material::GetTextureScale(const std::string& name) const {
  auto it = scales_.find(name);
  return it == scales_.end() ? Vector2::one() : it->second;
}

void Graphics::Blit(const std::shared_ptr<Texture>& source, RenderTexture& destination, const Material* material) {
  if (!destination.IsCreated()) destination.Create();
  ++destination.blitCount;
  destination.blitSource = source;
  // The material is copied, so later edits to the caller's do not reach the recorded blit.
  destination.blitMaterial = material ? std::make_shared<Material>(*material) : nullptr;
}

}  // namespace cv
