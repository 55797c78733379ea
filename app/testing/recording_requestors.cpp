/*
 * Holds the answering step shared by the recording requestors, and the three calls whose success
 * carries rewards. Those wrap the rewards callback so that Answer can treat it as a plain success.
 */
#include "app/testing/recording_requestors.h"

#include "rewards.pb.h"

namespace cv {
namespace {

// An absent callback stays absent: a wrapper around it would look callable to Answer and then
// throw when invoked.
RequestorSuccess Empty(const RewardsSuccess& success) {
  if (!success) return {};
  return [success] { success(protos::Rewards()); };
}

}  // namespace

void RequestorScript::Answer(std::string call, const RequestorSuccess& success, const RequestorFailure& failure) {
  // Recorded before the callback runs, so a call made from inside that callback is listed after
  // this one.
  calls.push_back(std::move(call));
  if (failure_) {
    if (failure) failure(failure_->first, failure_->second);
  } else if (success) {
    success();
  }
}

void RecordingPurchaseRequestor::PurchaseLootbox(const std::string& qualityId, RewardsSuccess s, RequestorFailure f) {
  Answer("PurchaseLootbox(" + qualityId + ")", Empty(s), f);
}

void RecordingPurchaseRequestor::PurchaseLootboxInstantOpen(const std::string& lootboxId, std::int64_t cost,
                                                            RewardsSuccess s, RequestorFailure f) {
  Answer("PurchaseLootboxInstantOpen(" + lootboxId + "," + std::to_string(cost) + ")", Empty(s), f);
}

void RecordingLootboxRequestor::ClaimLootboxReward(const std::string& lootboxId, RewardsSuccess s,
                                                   RequestorFailure f) {
  Answer("ClaimLootboxReward(" + lootboxId + ")", Empty(s), f);
}

}  // namespace cv
