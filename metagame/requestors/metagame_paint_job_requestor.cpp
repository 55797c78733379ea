/*
 * Selects or unselects a paint job on the backend and records it in the local cache once the
 * backend agrees. Both public calls share one private Send and differ only in the route and in the
 * status they store.
 */
#include "metagame/requestors/metagame_paint_job_requestor.h"

#include "base.pb.h"
#include "metagame/cache/metagame_aircrafts_cache.h"
#include "metagame/cache/metagame_paint_jobs_cache.h"
#include "metagame/client/backend_routes.h"
#include "select_paint_job.pb.h"

namespace cv {

MetagamePaintJobRequestor::MetagamePaintJobRequestor(std::shared_ptr<IMetagameClient> client,
                                                     std::shared_ptr<MetagamePaintJobsCache> paintJobs,
                                                     std::shared_ptr<MetagameAircraftsCache> aircrafts)
    : MetagameRequestor(std::move(client)), paintJobs_(std::move(paintJobs)), aircrafts_(std::move(aircrafts)) {}

void MetagamePaintJobRequestor::Select(const std::string& paintJobId, RequestorSuccess success,
                                       RequestorFailure failure) {
  Send(BackendRoutes::PaintJobSelect, paintJobId, true, std::move(success), std::move(failure));
}

void MetagamePaintJobRequestor::Unselect(const std::string& paintJobId, RequestorSuccess success,
                                         RequestorFailure failure) {
  Send(BackendRoutes::PaintJobUnselect, paintJobId, false, std::move(success), std::move(failure));
}

void MetagamePaintJobRequestor::Send(const char* route, const std::string& paintJobId, bool selected,
                                     RequestorSuccess success, RequestorFailure failure) {
  // The aircraft is fixed when the request is sent, so switching aircraft before the answer does
  // not move the paint job to the other one. With none selected the id is empty and the request
  // still goes out.
  const MetagameAircraft* aircraft = aircrafts_->SelectedAircraft();
  const std::string aircraftId = aircraft ? aircraft->AircraftId : std::string();
  protos::SelectPaintJobArgs args;
  args.set_paintjobid(paintJobId);
  // The class name is needed because this class's own Send hides the inherited one.
  MetagameRequestor::Send<protos::Response>(
      route, args,
      [this, paintJobId, aircraftId, selected, success](protos::Response) {
        // The cache is changed before success runs, so the caller already sees the new status; a
        // refusal leaves it untouched.
        paintJobs_->SetPaintJobSelectedStatus(paintJobId, aircraftId, selected);
        Succeed(success);
      },
      std::move(failure));
}

}  // namespace cv
