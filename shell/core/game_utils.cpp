/*
 * Draws bot and pilot names from the global random generator and clears the children of a scene
 * node.
 */
#include "shell/core/game_utils.h"

#include <iterator>

#include "platform/core/random.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"

namespace cv {

namespace {
constexpr const char* kRandomNames[] = {
#include "shell/core/bot_names.inc"
};
}  // namespace

std::span<const char* const> GameUtils::randomNames() { return kRandomNames; }

std::string GameUtils::GetRandomBotName() {
  // The upper bound is exclusive, so the array size is never drawn as an index.
  return kRandomNames[Random::Range(0, static_cast<int>(std::size(kRandomNames)))];
}

std::string GameUtils::GenerateRandomName() { return "Pilot" + std::to_string(Random::Range(1000000, 9999999)); }

void GameUtils::DestroyAllChildren(Transform* parent) {
  if (!parent) return;
  // Destroy takes effect at the end of the frame, so the list is not changed while it is walked.
  for (Transform* child : parent->children())
    if (child && child->gameObject()) Destroy(child->gameObject());
}

}  // namespace cv
