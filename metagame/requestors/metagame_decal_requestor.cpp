/*
 * Both calls resolve the selected aircraft, change the decals cache for it, then send the decal
 * id. The request names no aircraft; only the cache change uses it. Putting a decal on depends on
 * the cache accepting it, taking one off does not.
 */
#include "metagame/requestors/metagame_decal_requestor.h"

#include "base.pb.h"
#include "metagame/cache/metagame_aircrafts_cache.h"
#include "metagame/cache/metagame_decals_cache.h"
#include "metagame/client/backend_routes.h"
#include "select_decal.pb.h"

namespace cv {

MetagameDecalRequestor::MetagameDecalRequestor(std::shared_ptr<IMetagameClient> client,
                                               std::shared_ptr<MetagameDecalsCache> decals,
                                               std::shared_ptr<MetagameAircraftsCache> aircrafts)
    : MetagameRequestor(std::move(client)), decals_(std::move(decals)), aircrafts_(std::move(aircrafts)) {}

// No selection gives an empty id instead of a null dereference.
std::string MetagameDecalRequestor::SelectedAircraftId() const {
  const MetagameAircraft* selected = aircrafts_->SelectedAircraft();
  return selected ? selected->AircraftId : std::string();
}

void MetagameDecalRequestor::SelectDecal(const std::string& decalId, RequestorSuccess success,
                                         RequestorFailure failure) {
  // The cache's result decides whether to send: with a limit of 2, a third decal stops here.
  if (!decals_->SetSelectedDecalStatus(decalId, true, SelectedAircraftId())) return;
  protos::SelectDecalArgs args;
  args.set_decalid(decalId);
  Send<protos::Response>(BackendRoutes::DecalSelectDecal, args, SucceedOnAnswer(success), std::move(failure));
}

void MetagameDecalRequestor::UnselectDecal(const std::string& decalId, RequestorSuccess success,
                                           RequestorFailure failure) {
  // The result is ignored, so the request goes out even if the decal was not on.
  decals_->SetSelectedDecalStatus(decalId, false, SelectedAircraftId());
  protos::SelectDecalArgs args;
  args.set_decalid(decalId);
  Send<protos::Response>(BackendRoutes::DecalDeselectDecal, args, SucceedOnAnswer(success), std::move(failure));
}

}  // namespace cv
