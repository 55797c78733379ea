/*
 * Builds sprites over textures and keeps one process-wide map from names to shared sprites. A
 * registered sprite stays alive at least until its entry is replaced or removed.
 */
#include "platform/render/sprite.h"

namespace cv {
namespace {
std::map<std::string, SpritePtr, std::less<>>& Sprites() {
  // Built on first use, so static initialisers in other files can already register sprites.
  static std::map<std::string, SpritePtr, std::less<>> sprites;
  return sprites;
}
}  // namespace

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, const Rect& rect, const Vector2& pivot,
                                       float pixelsPerUnit) {
  auto s = std::make_shared<Sprite>();
  if (texture) s->name_ = texture->name();
  s->texture_ = std::move(texture);
  s->rect_ = rect;
  s->pivot_ = pivot;
  s->pixelsPerUnit_ = pixelsPerUnit;
  return s;
}

std::shared_ptr<Sprite> Sprite::Create(std::string name, int width, int height) {
  auto texture = std::make_shared<Texture2D>(width, height);
  texture->SetName(name);
  auto s = Create(texture, Rect(0, 0, static_cast<float>(width), static_cast<float>(height)));
  s->name_ = std::move(name);
  return s;
}

void SpriteRegistry::Register(const SpritePtr& sprite) {
  // The key is the name at this moment: a later SetName does not move the entry. A sprite already
  // under that name is replaced, and null is ignored.
  if (sprite) Sprites()[sprite->name()] = sprite;
}
void SpriteRegistry::Register(const std::string& name, const SpritePtr& sprite) {
  if (sprite) Sprites()[name] = sprite;
}
SpritePtr SpriteRegistry::Find(const std::string& name) {
  auto it = Sprites().find(name);
  return it == Sprites().end() ? nullptr : it->second;
}
bool SpriteRegistry::Contains(const std::string& name) { return Sprites().count(name) > 0; }
void SpriteRegistry::Remove(const std::string& name) { Sprites().erase(name); }
void SpriteRegistry::Clear() { Sprites().clear(); }
std::vector<std::string> SpriteRegistry::Names() {
  std::vector<std::string> out;
  // The map is ordered, so the names come out sorted.
  for (auto& [name, _] : Sprites()) out.push_back(name);
  return out;
}

}  // namespace cv
