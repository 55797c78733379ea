#pragma once
// Puts decals on the selected aircraft and takes them off. The decals cache
// changes before the request goes out and keeps the change when the backend
// refuses; the next account payload corrects it.
#include <memory>
#include <string>

#include "metagame/requestors/metagame_requestor.h"

namespace cv {

class MetagameAircraftsCache;
class MetagameDecalsCache;

class MetagameDecalRequestor final : public IMetagameDecalRequestor, public MetagameRequestor {
 public:
  MetagameDecalRequestor(std::shared_ptr<IMetagameClient> client, std::shared_ptr<MetagameDecalsCache> decals,
                         std::shared_ptr<MetagameAircraftsCache> aircrafts);

  // The aircraft already carrying its most decals ends the call: nothing
  // sent, no callback.
  void SelectDecal(const std::string& decalId, RequestorSuccess success, RequestorFailure failure) override;
  void UnselectDecal(const std::string& decalId, RequestorSuccess success, RequestorFailure failure) override;

 private:
  std::string SelectedAircraftId() const;

  std::shared_ptr<MetagameDecalsCache> decals_;
  std::shared_ptr<MetagameAircraftsCache> aircrafts_;
};

}  // namespace cv
