#pragma once
// Paints the selected aircraft. Unlike the other equipment, the paint-jobs
// cache changes only once the backend agreed, and on the aircraft that was
// selected when the call was made, even if the selection moved meanwhile.
#include <memory>
#include <string>

#include "metagame/requestors/metagame_requestor.h"

namespace cv {

class MetagameAircraftsCache;
class MetagamePaintJobsCache;

class MetagamePaintJobRequestor final : public IMetagamePaintJobRequestor, public MetagameRequestor {
 public:
  MetagamePaintJobRequestor(std::shared_ptr<IMetagameClient> client, std::shared_ptr<MetagamePaintJobsCache> paintJobs,
                            std::shared_ptr<MetagameAircraftsCache> aircrafts);

  // Selecting one paint job unselects the aircraft's others.
  void Select(const std::string& paintJobId, RequestorSuccess success, RequestorFailure failure) override;
  // Leaves the aircraft with no paint job selected.
  void Unselect(const std::string& paintJobId, RequestorSuccess success, RequestorFailure failure) override;

 private:
  void Send(const char* route, const std::string& paintJobId, bool selected, RequestorSuccess success,
            RequestorFailure failure);

  std::shared_ptr<MetagamePaintJobsCache> paintJobs_;
  std::shared_ptr<MetagameAircraftsCache> aircrafts_;
};

}  // namespace cv
