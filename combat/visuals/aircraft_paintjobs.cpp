/*
 * Finds paint-job records by id or at random, and writes a record into a property block that is
 * then set on mesh renderers. Initialize has to run once the record list is filled, because the
 * lookup stores positions in that list. The presentation controller needs Setup before
 * SetPaintjobData, which reaches just the renderers gathered there.
 */
#include "combat/visuals/aircraft_paintjobs.h"

#include <stdexcept>

#include "combat/visuals/catalogue_index.h"

namespace cv {

void AircraftPaintjobsCollection::Initialize() {
  // The map holds indices, so after records are moved or removed this must run again or ids
  // resolve to the wrong entry.
  aircraftPaintjobDictionary_ = IndexById(aircraftPainjobs, [](const AircraftPaintjobData& p) { return p.paintjobId; });
  random_.seed(std::random_device{}());
}

const AircraftPaintjobData& AircraftPaintjobsCollection::GetPaintjobById(std::string_view id) const {
  auto it = aircraftPaintjobDictionary_.find(std::string(id));
  if (it == aircraftPaintjobDictionary_.end())
    throw std::out_of_range("The given key '" + std::string(id) + "' was not present in the dictionary.");
  return aircraftPainjobs[it->second];
}

const AircraftPaintjobData& AircraftPaintjobsCollection::GetRandomPaintjob() {
  if (aircraftPainjobs.empty()) throw std::out_of_range("No paint jobs");
  // Both bounds are inclusive: three records draw 0 to 2. An empty list would wrap size() - 1,
  // hence the check above.
  std::uniform_int_distribution<std::size_t> pick(0, aircraftPainjobs.size() - 1);
  return aircraftPainjobs[pick(random_)];
}

void ApplyPaintjob(MaterialPropertyBlock& block, const AircraftPaintjobData& paintjobData) {
  block.Clear();
  block.SetTexture("_Paintjob", paintjobData.textureImage ? paintjobData.textureImage : Texture2D::whiteTexture());
  block.SetFloat("_PaintjobStr", paintjobData.painjobStrength);
}

void PresentationAircraftVisualsController::Setup() {
  meshRenderers.clear();
  if (Transform* pivot = aircraftModelPivot.Get())
    for (MeshRenderer* r : pivot->gameObject()->GetComponentsInChildren<MeshRenderer>(true)) meshRenderers.emplace_back(r);
  materialPropertyBlock.Clear();
}

void PresentationAircraftVisualsController::SetPaintjobData(const AircraftPaintjobData& paintjobData) {
  ApplyPaintjob(materialPropertyBlock, paintjobData);
  for (const auto& r : meshRenderers)
    if (MeshRenderer* renderer = r.Get()) renderer->SetPropertyBlock(materialPropertyBlock);
}

}  // namespace cv
