#pragma once
// Selects the aircraft the player flies. The cache takes the selection
// before the request goes out and keeps it when the backend refuses; the
// next account payload corrects it.
#include <memory>
#include <string>

#include "metagame/requestors/metagame_requestor.h"

namespace cv {

class MetagameAircraftsCache;

class MetagameAircraftRequestor final : public IMetagameRequestor, public MetagameRequestor {
 public:
  MetagameAircraftRequestor(std::shared_ptr<IMetagameClient> client, std::shared_ptr<MetagameAircraftsCache> aircrafts);

  // An aircraft the player does not own ends the call: nothing sent, no callback.
  void SelectAircraft(const std::string& aircraftId, RequestorSuccess success, RequestorFailure failure);

 private:
  std::shared_ptr<MetagameAircraftsCache> aircrafts_;
};

}  // namespace cv
