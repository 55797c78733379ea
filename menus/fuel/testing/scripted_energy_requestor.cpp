/*
 * Plays the energy requestor in tests, answering with a success or a failure chosen by `code`.
 */
#include "menus/fuel/testing/scripted_energy_requestor.h"

#include <utility>

namespace cv {

void ScriptedEnergyRequestor::BuyRefill(RequestorSuccess success, RequestorFailure failure) {
  ++calls;
  // A second held call replaces the callbacks of the first.
  if (hold) {
    heldSuccess_ = std::move(success);
    heldFailure_ = std::move(failure);
    return;
  }
  if (code.empty()) {
    if (success) success();
  } else if (failure) {
    failure(code, {});
  }
}

void ScriptedEnergyRequestor::Answer() {
  RequestorSuccess success = std::move(heldSuccess_);
  RequestorFailure failure = std::move(heldFailure_);
  // Emptied before the answer, so a second Answer does nothing and a callback may hold a new
  // refill.
  heldSuccess_ = nullptr;
  heldFailure_ = nullptr;
  if (code.empty()) {
    if (success) success();
  } else if (failure) {
    failure(code, {});
  }
}

}  // namespace cv
