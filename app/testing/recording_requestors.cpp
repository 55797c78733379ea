#include "app/testing/recording_requestors.h"

namespace cv {

void RequestorScript::Answer(std::string call, const RequestorSuccess& success, const RequestorFailure& failure) {
  calls.push_back(std::move(call));
  if (failure_) {
    if (failure) failure(failure_->first, failure_->second);
  } else if (success) {
    success();
  }
}

}  // namespace cv
