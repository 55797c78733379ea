/*
 * Swaps the aircraft model shown under a pivot and bakes its paint job and decals into one albedo
 * texture. ChangeJet makes the new model, removes the old one and then goes through the same two
 * steps as ChangeCustomization: fill the decal slots, then bake. Both rely on aircraftCustom,
 * which ChangeJet sets, so a change of customisation before the first model does nothing.
 */
#include "hangar/menu/hangar_jet.h"

#include "shell/log/logger.h"
#include "combat/visuals/aircraft_albedo_baker.h"
#include "combat/visuals/aircraft_customization.h"
#include "combat/visuals/gameplay_aircraft_visuals.h"
#include "metagame/data/customisation_collections.h"
#include "platform/render/sprite.h"
#include "platform/scene/game_object.h"
#include "platform/scene/templates.h"

namespace cv {

void HangarJet::ChangeJet(const std::string& modelIdentifier, const std::vector<const Decal*>& decals,
                          std::shared_ptr<Texture> paintJob) {
  Transform* pivot = jetObjectPivot ? jetObjectPivot.Get() : transform();
  // A model that cannot be made leaves the aircraft shown in place: an
  // empty hangar tells the player nothing.
  if (!aircraftModels) {
    Logger::Error("[HangarJet] No aircraft model catalogue");
    return;
  }
  const AircraftPrefabData& entry = aircraftModels->GetAircraftTypeById(modelIdentifier);
  GameObject* model = Templates::Instantiate(entry.presentationPrefab, pivot);
  if (!model) {
    Logger::Error("[HangarJet] No presentation model {0} for {1}", entry.presentationPrefab, modelIdentifier);
    return;
  }
  // Everything under the pivot except the new model is destroyed, so nothing else should be
  // parented there. Without a pivot set, that means the component's own children.
  for (int i = pivot->childCount() - 1; i >= 0; --i)
    if (GameObject* child = pivot->GetChild(i)->gameObject(); child != model) cv::Destroy(child);
  aircraftCustom = nullptr;
  model->transform()->SetLocalPosition(Vector3::zero());
  aircraftCustom = model->GetComponentInChildren<AircraftCustomization>(true);
  if (!aircraftCustom) {
    Logger::Error("[HangarJet] The model {0} has no customisation", entry.presentationPrefab);
    return;
  }
  aircraftCustom->SetupCustomization();
  BuildDecalsArray(decals);
  Bake(std::move(paintJob));
}

void HangarJet::ChangeCustomization(const std::vector<const Decal*>& decals, std::shared_ptr<Texture> paintJob) {
  if (!aircraftCustom) return;
  BuildDecalsArray(decals);
  Bake(std::move(paintJob));
}

void HangarJet::BuildDecalsArray(const std::vector<const Decal*>& decals) {
  // With two decals given, slots 0 and 1 come from the list and 2 and 3 from the model's defaults.
  // A null or iconless entry leaves its slot empty, and a fifth decal is ignored.
  for (std::size_t i = 0; i < decalsArray.size(); ++i) {
    if (i < decals.size()) {
      const Decal* decal = decals[i];
      decalsArray[i] = decal && decal->icon ? decal->icon->texture() : nullptr;
    } else {
      decalsArray[i] = aircraftCustom ? aircraftCustom->DefaultDecals()[i] : nullptr;
    }
  }
}

void HangarJet::Bake(std::shared_ptr<Texture> paintJob) {
  if (!aircraftCustom) return;
  AircraftAlbedoBaker::Params params;
  params.Target = aircraftCustom->BakedAlbedo;
  // Each bake starts from the original albedo, not the last result, so repeated changes do not
  // pile up.
  params.Albedo = aircraftCustom->OriginalAlbedo();
  params.PaintJob = std::move(paintJob);
  params.PaintJobScale = kPaintJobScale;
  params.UvMap = aircraftCustom->UvMap();
  params.Decals = std::vector<std::shared_ptr<Texture>>(decalsArray.begin(), decalsArray.end());
  AircraftAlbedoBaker::BakeAlbedo(params);
}

}  // namespace cv
