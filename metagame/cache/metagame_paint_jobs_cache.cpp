/*
 * Collects the player's paint jobs and tracks which is selected on each aircraft. Entries are
 * keyed by paint job id together with aircraft id. UpdateCache merges into the list: a pair
 * already held keeps its entry, including its Selected flag, whatever the message says.
 */
#include "metagame/cache/metagame_paint_jobs_cache.h"

namespace cv {

MetagamePaintJob MetagamePaintJobsCache::FromMessage(const protos::PaintJob& message) {
  return MetagamePaintJob{message.id(), message.selected(), message.aircraftid(), message.type()};
}

void MetagamePaintJobsCache::UpdateCache(const google::protobuf::RepeatedPtrField<protos::PaintJob>& paintJobs) {
  for (const protos::PaintJob& message : paintJobs) Add(FromMessage(message));
  NotifyObservers();
}

void MetagamePaintJobsCache::Add(MetagamePaintJob paintJob) {
  if (GetPaintJobByIdAndAircraftId(paintJob.Id, paintJob.AircraftId)) return;
  paintJobs_.push_back(std::move(paintJob));
}

void MetagamePaintJobsCache::Add(const protos::PaintJob& message) {
  Add(FromMessage(message));
  NotifyObservers();
}

void MetagamePaintJobsCache::SetPaintJobSelectedStatus(const std::string& id, const std::string& aircraftId,
                                                       bool selected) {
  // Entries of other aircraft are left alone. Selecting an id that the aircraft does not have
  // leaves it with nothing selected, since no entry matches.
  for (MetagamePaintJob& paintJob : paintJobs_)
    if (paintJob.AircraftId == aircraftId) paintJob.Selected = selected && paintJob.Id == id;
  NotifyObservers();
}

void MetagamePaintJobsCache::UnselectAllFromAircraft(const std::string& aircraftId) {
  for (MetagamePaintJob& paintJob : paintJobs_)
    if (paintJob.AircraftId == aircraftId) paintJob.Selected = false;
  NotifyObservers();
}

}  // namespace cv
