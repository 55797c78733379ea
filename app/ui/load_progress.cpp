/*
 * Keeps named progresses in a list searched front to back and averages their fractions on demand.
 * Adding under a name already present swaps that entry in place. A null progress is ignored.
 */
#include "app/ui/load_progress.h"

namespace cv {

LoadProgressMap::LoadProgressMap(const std::vector<LoadProgressPtr>& loads) {
  for (const auto& load : loads) AddLoadProgress(load);
}

void LoadProgressMap::AddLoadProgress(LoadProgressPtr loadProgress) {
  if (!loadProgress) return;
  // Read once: a progress renamed later keeps the key it was added under.
  std::string name = loadProgress->LoadName().value_or("");
  for (auto& entry : loadings_) {
    if (entry.first == name) {
      entry.second = std::move(loadProgress);
      return;
    }
  }
  loadings_.emplace_back(std::move(name), std::move(loadProgress));
}

float LoadProgressMap::LoadProgress() const {
  if (loadings_.empty()) return 0.0f;
  float sum = 0.0f;
  for (const auto& entry : loadings_) sum += entry.second->LoadProgress();
  return sum / static_cast<float>(loadings_.size());
}

LoadProgressPtr LoadProgressMap::Find(const std::string& name) const {
  for (const auto& entry : loadings_)
    if (entry.first == name) return entry.second;
  return nullptr;
}

}  // namespace cv
