#pragma once
// The paint jobs the player owns, each for one aircraft; at most one is
// selected on an aircraft.
#include <string>
#include <vector>

#include "app/model/metagame_caches.h"
#include "paint_job.pb.h"

namespace cv {

class MetagamePaintJobsCache final : public IMetagamePaintJobsCache {
 public:
  static MetagamePaintJob FromMessage(const protos::PaintJob& message);

  // Adds the paint jobs whose (id, aircraft) pair is not held; notifies once.
  void UpdateCache(const google::protobuf::RepeatedPtrField<protos::PaintJob>& paintJobs);
  // Appends unless the pair is held; does not notify.
  void Add(MetagamePaintJob paintJob);
  // As above, and notifies.
  void Add(const protos::PaintJob& message);
  // On that aircraft only the entry of that id takes `selected`: selecting
  // one unselects the others, unselecting unselects all.
  void SetPaintJobSelectedStatus(const std::string& id, const std::string& aircraftId, bool selected);
  void UnselectAllFromAircraft(const std::string& aircraftId);

  const std::vector<MetagamePaintJob>& OwnedPaintJobs() const override { return paintJobs_; }

 private:
  std::vector<MetagamePaintJob> paintJobs_;
};

}  // namespace cv
