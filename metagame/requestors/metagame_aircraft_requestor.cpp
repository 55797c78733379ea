/*
 * Changes the selected aircraft in the cache and, only when the cache accepts it, sends the same
 * id to the backend. The backend's answer alters nothing here; it only decides which callback
 * runs.
 */
#include "metagame/requestors/metagame_aircraft_requestor.h"

#include "base.pb.h"
#include "metagame/cache/metagame_aircrafts_cache.h"
#include "metagame/client/backend_routes.h"
#include "select_aircraft.pb.h"

namespace cv {

MetagameAircraftRequestor::MetagameAircraftRequestor(std::shared_ptr<IMetagameClient> client,
                                                     std::shared_ptr<MetagameAircraftsCache> aircrafts)
    : MetagameRequestor(std::move(client)), aircrafts_(std::move(aircrafts)) {}

void MetagameAircraftRequestor::SelectAircraft(const std::string& aircraftId, RequestorSuccess success,
                                               RequestorFailure failure) {
  // Must come before the send: its result is the only check made on the id.
  if (!aircrafts_->SetSelectedAircraft(aircraftId)) return;
  protos::SelectAircraftArgs args;
  args.set_aircraftid(aircraftId);
  Send<protos::Response>(BackendRoutes::AircraftSelectAircraft, args, SucceedOnAnswer(success), std::move(failure));
}

}  // namespace cv
