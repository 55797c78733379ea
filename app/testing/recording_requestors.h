/*
 * Lets a test hand fake requestors to code that expects the model's interfaces, while keeping the
 * concrete objects to script outcomes and read what was asked. Each requestor joins one interface
 * to a RequestorScript: an override formats its name and arguments, and Answer appends that text
 * and runs the matching callback before the call returns. Every object carries its own script, so
 * failing one leaves the others succeeding. The two account clients return finished tasks instead
 * of taking callbacks. RecordingRequestorCollection creates one of each except the consumable
 * requestor and hands them out as interfaces.
 */
#pragma once
// Requestors and account clients for tests: each call is recorded as text
// ("ChangeName(Maverick)") and answered at once with the scripted outcome,
// success unless Fail was called.
#include <optional>
#include <string>
#include <vector>

#include "app/model/metagame_requestors.h"

namespace cv {

// Inherited publicly, so a test scripts and reads the very object it passes to the code under
// test; only the answering helpers are kept for the derived requestors.
class RequestorScript {
 public:
  // This is also the starting state. The recorded calls and pause counters are left as they are.
  void Succeed() { failure_.reset(); }
  // Stays in force for all later calls until Succeed, and a second Fail replaces the first code
  // and metadata.
  void Fail(std::string code, MetagameMetadata metadata = {}) {
    failure_ = std::make_pair(std::move(code), std::move(metadata));
  }
  // In call order and never cleared here, so a test that wants only later calls clears it or
  // compares the tail.
  std::vector<std::string> calls;
  // Counted apart from calls, so pause notifications do not disturb a comparison of the recorded
  // requests.
  int pauses = 0, resumes = 0;

 protected:
  // Runs at most one of the two callbacks, and either may be empty: the call is then recorded with
  // no answer.
  void Answer(std::string call, const RequestorSuccess& success, const RequestorFailure& failure);
  // The conditional picks the counter itself, not a copy of its value, so the increment lands in
  // the member.
  void Paused(bool pause) { ++(pause ? pauses : resumes); }

 private:
  // Empty means success; otherwise the code and metadata handed to the failure callback.
  std::optional<std::pair<std::string, MetagameMetadata>> failure_;
};

// Changes no player data: a success only runs the callback, so a test that needs the new name or
// flag to show must update the model itself.
class RecordingPlayerRequestor final : public IMetagamePlayerRequestor, public RequestorScript {
 public:
  void ChangeFlag(const std::string& countryCode, RequestorSuccess s, RequestorFailure f) override {
    Answer("ChangeFlag(" + countryCode + ")", s, f);
  }
  void ChangeName(const std::string& name, RequestorSuccess s, RequestorFailure f) override {
    Answer("ChangeName(" + name + ")", s, f);
  }
  void ChangeXP(std::int64_t xp, RequestorSuccess s, RequestorFailure f) override {
    // Numbers are recorded in plain decimal, so an xp of 1500 gives "ChangeXP(1500)".
    Answer("ChangeXP(" + std::to_string(xp) + ")", s, f);
  }
  void SwitchAccount(const std::string& id, RequestorSuccess s, RequestorFailure f) override {
    Answer("SwitchAccount(" + id + ")", s, f);
  }
  void UpdateOnboardingSteps(RequestorSuccess s, RequestorFailure f) override { Answer("UpdateOnboardingSteps()", s, f); }
  void OnApplicationPause(bool pause) override { Paused(pause); }
};

// Charges and grants nothing; the costs passed in are only recorded, so a test can check the price
// a screen sent.
class RecordingPurchaseRequestor final : public IMetagamePurchaseRequestor, public RequestorScript {
 public:
  void DirectPurchase(const std::string& productId, RequestorSuccess s, RequestorFailure f) override {
    Answer("DirectPurchase(" + productId + ")", s, f);
  }
  void PurchaseAircraft(const std::string& aircraftId, RequestorSuccess s, RequestorFailure f) override {
    Answer("PurchaseAircraft(" + aircraftId + ")", s, f);
  }
  void PurchaseNameChange(const std::string& name, std::int64_t cost, RequestorSuccess s, RequestorFailure f) override {
    // Arguments are joined by a comma without a space: the name Maverick at cost 50 gives
    // "PurchaseNameChange(Maverick,50)".
    Answer("PurchaseNameChange(" + name + "," + std::to_string(cost) + ")", s, f);
  }
  void PurchaseAircraftUpgrade(const std::string& upgradeId, RequestorSuccess s, RequestorFailure f) override {
    Answer("PurchaseAircraftUpgrade(" + upgradeId + ")", s, f);
  }
  void PurchaseAircraftUpgradeSkipDeliveryTime(const std::string& upgradeId, std::int64_t cost, RequestorSuccess s,
                                               RequestorFailure f) override {
    Answer("PurchaseAircraftUpgradeSkipDeliveryTime(" + upgradeId + "," + std::to_string(cost) + ")", s, f);
  }
  void PurchasePaintJob(const std::string& paintJobId, RequestorSuccess s, RequestorFailure f) override {
    Answer("PurchasePaintJob(" + paintJobId + ")", s, f);
  }
  void PurchaseDecal(const std::string& decalId, RequestorSuccess s, RequestorFailure f) override {
    Answer("PurchaseDecal(" + decalId + ")", s, f);
  }
  // A success grants nothing.
  void PurchaseLootbox(const std::string& qualityId, RewardsSuccess s, RequestorFailure f) override;
  // Like PurchaseLootbox, a success passes an empty Rewards message; box-1 at cost 20 is recorded
  // as "PurchaseLootboxInstantOpen(box-1,20)".
  void PurchaseLootboxInstantOpen(const std::string& lootboxId, std::int64_t cost, RewardsSuccess s,
                                  RequestorFailure f) override;
  void OnApplicationPause(bool pause) override { Paused(pause); }
};

class RecordingFreeItemRequestor final : public IMetagameFreeItemRequestor, public RequestorScript {
 public:
  // Calls without arguments keep their parentheses, so the text to compare with is "Claim()".
  void Claim(RequestorSuccess s, RequestorFailure f) override { Answer("Claim()", s, f); }
};

class RecordingAircraftRequestor final : public IMetagameAircraftRequestor, public RequestorScript {
 public:
  void SelectAircraft(const std::string& aircraftId, RequestorSuccess s, RequestorFailure f) override {
    Answer("SelectAircraft(" + aircraftId + ")", s, f);
  }
};

// Unlocking answers with a plain success, while claiming answers with rewards and so goes through
// the wrapper in the source file.
class RecordingLootboxRequestor final : public IMetagameLootboxRequestor, public RequestorScript {
 public:
  void UnlockLootbox(const std::string& lootboxId, RequestorSuccess s, RequestorFailure f) override {
    Answer("UnlockLootbox(" + lootboxId + ")", s, f);
  }
  // On success the callback receives an empty Rewards message.
  void ClaimLootboxReward(const std::string& lootboxId, RewardsSuccess s, RequestorFailure f) override;
  void OnApplicationPause(bool pause) override { Paused(pause); }
};

// Its texts carry no item kind, just "Select(id)" and "Unselect(id)", unlike the decal requestor,
// whose method names include it.
class RecordingPaintJobRequestor final : public IMetagamePaintJobRequestor, public RequestorScript {
 public:
  void Select(const std::string& id, RequestorSuccess s, RequestorFailure f) override { Answer("Select(" + id + ")", s, f); }
  void Unselect(const std::string& id, RequestorSuccess s, RequestorFailure f) override {
    Answer("Unselect(" + id + ")", s, f);
  }
  void OnApplicationPause(bool pause) override { Paused(pause); }
};

class RecordingDecalRequestor final : public IMetagameDecalRequestor, public RequestorScript {
 public:
  void SelectDecal(const std::string& id, RequestorSuccess s, RequestorFailure f) override {
    Answer("SelectDecal(" + id + ")", s, f);
  }
  void UnselectDecal(const std::string& id, RequestorSuccess s, RequestorFailure f) override {
    Answer("UnselectDecal(" + id + ")", s, f);
  }
};

class RecordingDeliveryRequestor final : public IMetagameDeliveryRequestor, public RequestorScript {
 public:
  void ClaimAircraftUpgrade(const std::string& id, RequestorSuccess s, RequestorFailure f) override {
    Answer("ClaimAircraftUpgrade(" + id + ")", s, f);
  }
};

// A successful FindMatch means only that the request was accepted here; no match follows from it.
class RecordingMatchmakingRequestor final : public IMetagameMatchmakingRequestor, public RequestorScript {
 public:
  void FindMatch(RequestorSuccess s, RequestorFailure f) override { Answer("FindMatch()", s, f); }
  void CancelMatch(RequestorSuccess s, RequestorFailure f) override { Answer("CancelMatch()", s, f); }
  void OnApplicationPause(bool pause) override { Paused(pause); }
};

// The request has no callbacks, so Succeed and Fail make no visible difference and only the
// recorded call matters.
class RecordingLeaderboardRequestor final : public IMetagameLeaderboardRequestor, public RequestorScript {
 public:
  void RequestLeaderboard(LeaderboardType type) override {
    // The type is written as its number, so an enumerator with the value 1 gives
    // "RequestLeaderboard(1)".
    Answer("RequestLeaderboard(" + std::to_string(static_cast<int>(type)) + ")", {}, {});
  }
  void OnApplicationPause(bool pause) override { Paused(pause); }
};

// Answers with the scripted player, or the scripted error once Fail was called.
class ScriptedAuthenticationClient final : public IMetagameAuthenticationClient {
 public:
  // Public, so a test can replace the player before the call; the result copies it at that moment.
  Player player{"player-1", "token-1"};
  // While set, it takes precedence over the player in both calls; resetting it makes them succeed
  // again.
  std::optional<MetagameError> error;
  // Counted separately because both calls give the same result, so the counters are what tells a
  // login from an account creation.
  int authenticateCalls = 0, createCalls = 0;

  Task<AuthenticationResult> Authenticate() override {
    ++authenticateCalls;
    // The task is already complete when returned, so no thread or frame is needed to produce the
    // result.
    return Task<AuthenticationResult>::FromResult(Result());
  }
  Task<AuthenticationResult> Create() override {
    ++createCalls;
    return Task<AuthenticationResult>::FromResult(Result());
  }

 private:
  // Fills exactly one side of the result, the error or the player, never both.
  AuthenticationResult Result() const {
    return error ? AuthenticationResult{std::nullopt, error} : AuthenticationResult{player, std::nullopt};
  }
};

// Loads no configuration: it records who asked and reports the scripted error, or none for
// success.
class ScriptedConfigurationClient final : public IMetagameConfigurationClient {
 public:
  std::optional<MetagameError> error;
  std::vector<std::pair<std::string, std::string>> calls;

  Task<std::optional<MetagameError>> GetConfigs(const std::string& accountId, const std::string& token) override {
    // Stored as a pair of account id and token, so a test can check that both were passed on from
    // the login.
    calls.emplace_back(accountId, token);
    return Task<std::optional<MetagameError>>::FromResult(error);
  }
};

// A collection of recording requestors and scripted account clients.
struct RecordingRequestorCollection {
  // Shared pointers let the test keep the concrete type while the collection holds the same object
  // through its interface.
  std::shared_ptr<ScriptedAuthenticationClient> Authentication = std::make_shared<ScriptedAuthenticationClient>();
  std::shared_ptr<ScriptedConfigurationClient> Configuration = std::make_shared<ScriptedConfigurationClient>();
  std::shared_ptr<RecordingMatchmakingRequestor> Matchmaking = std::make_shared<RecordingMatchmakingRequestor>();
  std::shared_ptr<RecordingPlayerRequestor> Player = std::make_shared<RecordingPlayerRequestor>();
  std::shared_ptr<RecordingPurchaseRequestor> Purchase = std::make_shared<RecordingPurchaseRequestor>();
  std::shared_ptr<RecordingLootboxRequestor> Lootbox = std::make_shared<RecordingLootboxRequestor>();
  std::shared_ptr<RecordingPaintJobRequestor> PaintJob = std::make_shared<RecordingPaintJobRequestor>();
  std::shared_ptr<RecordingLeaderboardRequestor> Leaderboard = std::make_shared<RecordingLeaderboardRequestor>();
  std::shared_ptr<RecordingFreeItemRequestor> FreeItem = std::make_shared<RecordingFreeItemRequestor>();
  std::shared_ptr<RecordingAircraftRequestor> Aircraft = std::make_shared<RecordingAircraftRequestor>();
  std::shared_ptr<RecordingDecalRequestor> Decal = std::make_shared<RecordingDecalRequestor>();
  std::shared_ptr<RecordingDeliveryRequestor> Delivery = std::make_shared<RecordingDeliveryRequestor>();

  // Copies pointers, not requestors: a Fail called after this still affects the collection already
  // handed out, and calls made through it show up here.
  MetagameRequestorCollection Collection() const {
    MetagameRequestorCollection c;
    c.Authentication = Authentication;
    c.Configuration = Configuration;
    c.Matchmaking = Matchmaking;
    c.Player = Player;
    c.Purchase = Purchase;
    c.Lootbox = Lootbox;
    c.PaintJob = PaintJob;
    c.Leaderboard = Leaderboard;
    c.FreeItem = FreeItem;
    c.Aircraft = Aircraft;
    c.Decal = Decal;
    c.Delivery = Delivery;
    return c;
  }
};

// Records "Consume(id:count,...)" in map order.
class RecordingConsumableRequestor final : public IMetagameConsumableRequestor, public RequestorScript {
 public:
  void Consume(const std::map<std::string, std::int32_t>& used, RequestorSuccess s, RequestorFailure f) override {
    std::string text;
    // The comma is added only once text is non-empty. With b used once and a twice, the map yields
    // a first, giving "Consume(a:2,b:1)"; an empty map gives "Consume()".
    for (const auto& [id, count] : used) text += (text.empty() ? "" : ",") + id + ":" + std::to_string(count);
    Answer("Consume(" + text + ")", s, f);
  }
};

}  // namespace cv
