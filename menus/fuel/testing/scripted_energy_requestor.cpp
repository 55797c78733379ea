#include "menus/fuel/testing/scripted_energy_requestor.h"

namespace cv {

void ScriptedEnergyRequestor::BuyRefill(RequestorSuccess success, RequestorFailure failure) {
  ++calls;
  if (code.empty()) {
    if (success) success();
  } else if (failure) {
    failure(code, {});
  }
}

}  // namespace cv
