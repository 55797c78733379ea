#pragma once
// An energy requestor for screen tests: answers each refill with the
// scripted code ("" for success), at once or, when `hold` is set, on
// Answer(); and counts the calls.
#include <string>

#include "app/model/metagame_requestors.h"

namespace cv {

class ScriptedEnergyRequestor final : public IMetagameEnergyRequestor {
 public:
  void BuyRefill(RequestorSuccess success, RequestorFailure failure) override;

  // Answers the held refill with `code`.
  void Answer();

  std::string code;
  bool hold = false;
  int calls = 0;

 private:
  RequestorSuccess heldSuccess_;
  RequestorFailure heldFailure_;
};

}  // namespace cv
