/*
 * Keeps builders by name for the whole process, and the hierarchies they made in the scene state.
 * Get hands out a living built root or runs the builder to make one, and Instantiate copies that
 * root. Replace drops the built root before it stores the new builder; Register and UnregisterAll
 * leave it in use.
 */
#include "platform/scene/templates.h"

#include <algorithm>
#include <map>

#include "platform/core/console.h"
#include "platform/scene/internal.h"

namespace cv {
namespace {
std::map<std::string, Templates::Builder, std::less<>>& TemplateBuilders() {
  static std::map<std::string, Templates::Builder, std::less<>> builders;
  return builders;
}
}  // namespace

void Templates::Register(std::string name, Builder builder) { TemplateBuilders()[std::move(name)] = std::move(builder); }

void Templates::Replace(std::string name, Builder builder) {
  // A copy built by the replaced builder may hold what that builder was given
  // (a match's records, gone with its scene): the next use builds anew.
  auto& built = SceneInternals::State().builtTemplates;
  if (auto it = built.find(name); it != built.end()) {
    GameObject* old = it->second;
    built.erase(it);
    if (old && old->IsAlive()) DestroyImmediate(old);
  }
  TemplateBuilders()[std::move(name)] = std::move(builder);
}

bool Templates::IsRegistered(std::string_view name) { return TemplateBuilders().find(name) != TemplateBuilders().end(); }

// Roots already built stay, so Get still returns them while IsRegistered says false.
void Templates::UnregisterAll() { TemplateBuilders().clear(); }

GameObject* Templates::Get(std::string_view name) {
  auto& s = SceneInternals::State();
  if (auto it = s.builtTemplates.find(name); it != s.builtTemplates.end() && it->second->IsAlive())
    return it->second;
  auto b = TemplateBuilders().find(name);
  if (b == TemplateBuilders().end()) {
    Console::LogError("[Templates] No template named '" + std::string(name) + "'");
    return nullptr;
  }
  // Copied so that a builder which registers its own name anew does not destroy the function being
  // run.
  Builder builder = b->second;
  GameObject* root = SceneInternals::NewObject(std::string(name), s.templates, nullptr);
  s.building.push_back(s.templates);
  try {
    builder(*root);
  } catch (const std::exception& e) {
    Console::LogError("[Templates] Building template '" + std::string(name) + "' failed: " + e.what());
  }
  // Removes one entry: when a builder gets another template, the scene is listed twice and stays
  // listed until the outer build ends.
  s.building.erase(std::find(s.building.begin(), s.building.end(), s.templates));
  // After a failed build too, the partial root is kept and the builder is not run again.
  s.builtTemplates[std::string(name)] = root;
  return root;
}

GameObject* Templates::Instantiate(std::string_view name, Transform* parent) {
  GameObject* original = Get(name);
  return original ? cv::Instantiate(original, parent) : nullptr;
}

}  // namespace cv
