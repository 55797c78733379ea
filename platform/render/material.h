#pragma once
// Materials: a shader name and named inputs. The drawing back end knows
// three kinds by the shader name: unlit ("Unlit/..."), transparent
// ("Transparent/...", "Particles/..." or renderQueue 3000 and up) and lit
// (anything else), coloured by "_Color" and textured by "_MainTex".
// MaterialPropertyBlock holds per-renderer overrides without copying the
// material.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/math/color.h"
#include "platform/math/vector2.h"
#include "platform/render/texture.h"

namespace cv {

struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
  bool operator==(const Vector4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
};

// The named inputs shared by Material and MaterialPropertyBlock.
class ShaderProperties {
 public:
  void SetFloat(const std::string& name, float value) { floats_[name] = value; }
  void SetInt(const std::string& name, int value) { floats_[name] = static_cast<float>(value); }
  void SetColor(const std::string& name, const Color& value) { colors_[name] = value; }
  void SetVector(const std::string& name, const Vector4& value) { vectors_[name] = value; }
  void SetTexture(const std::string& name, std::shared_ptr<Texture> texture) { textures_[name] = std::move(texture); }

  bool HasFloat(const std::string& name) const { return floats_.count(name) > 0; }
  bool HasColor(const std::string& name) const { return colors_.count(name) > 0; }
  bool HasVector(const std::string& name) const { return vectors_.count(name) > 0; }
  bool HasTexture(const std::string& name) const { return textures_.count(name) > 0; }
  // Unset reads give 0, clear, zero and no texture.
  float GetFloat(const std::string& name) const;
  int GetInt(const std::string& name) const { return static_cast<int>(GetFloat(name)); }
  Color GetColor(const std::string& name) const;
  Vector4 GetVector(const std::string& name) const;
  std::shared_ptr<Texture> GetTexture(const std::string& name) const;
  void Clear();
  // The same names with the same values, bit for bit (so -0 and 0 differ).
  bool SameAs(const ShaderProperties& other) const;
  bool isEmpty() const { return floats_.empty() && colors_.empty() && vectors_.empty() && textures_.empty(); }

 protected:
  std::map<std::string, float> floats_;
  std::map<std::string, Color> colors_;
  std::map<std::string, Vector4> vectors_;
  std::map<std::string, std::shared_ptr<Texture>> textures_;
};

class Material final : public ShaderProperties {
 public:
  explicit Material(std::string shaderName = "Standard") : shaderName_(std::move(shaderName)) {}
  // A copy, as renderers make for their own material.
  Material(const Material&) = default;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& shaderName() const { return shaderName_; }
  void SetShader(std::string shaderName) { shaderName_ = std::move(shaderName); }

  // "_Color" and "_MainTex", as the engine's shorthands.
  Color color() const { return GetColor("_Color"); }
  void SetMainColor(const Color& c) { SetColor("_Color", c); }
  std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }
  void SetMainTexture(std::shared_ptr<Texture> t) { SetTexture("_MainTex", std::move(t)); }

  void SetTextureOffset(const std::string& name, const Vector2& offset) { offsets_[name] = offset; }
  Vector2 GetTextureOffset(const std::string& name) const;
  void SetTextureScale(const std::string& name, const Vector2& scale) { scales_[name] = scale; }
  Vector2 GetTextureScale(const std::string& name) const;

  void EnableKeyword(const std::string& keyword) { keywords_.insert(keyword); }
  void DisableKeyword(const std::string& keyword) { keywords_.erase(keyword); }
  bool IsKeywordEnabled(const std::string& keyword) const { return keywords_.count(keyword) > 0; }
  const std::set<std::string>& shaderKeywords() const { return keywords_; }

  int renderQueue = 2000;

 private:
  std::string name_;
  std::string shaderName_;
  std::map<std::string, Vector2> offsets_;
  std::map<std::string, Vector2> scales_;
  std::set<std::string> keywords_;
};

using MaterialPtr = std::shared_ptr<Material>;

class MaterialPropertyBlock final : public ShaderProperties {};

// Copies a texture into a render texture through a material: counted and
// recorded here, run by the drawing back end for the shaders it knows.
class Graphics {
 public:
  static void Blit(const std::shared_ptr<Texture>& source, RenderTexture& destination, const Material* material = nullptr);
};

}  // namespace cv
