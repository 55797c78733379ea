#pragma once
// An energy requestor for screen tests: answers each refill at once with the
// scripted code ("" for success) and counts the calls.
#include <string>

#include "app/model/metagame_requestors.h"

namespace cv {

class ScriptedEnergyRequestor final : public IMetagameEnergyRequestor {
 public:
  void BuyRefill(RequestorSuccess success, RequestorFailure failure) override;

  std::string code;
  int calls = 0;
};

}  // namespace cv
