#pragma once
// The account clients and the requestors as the app shell reaches them. The
// requestors change the caches and talk to the backend; they live above
// app/. Failure callbacks receive the error's code and metadata.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/model/metagame_client.h"
#include "app/model/metagame_records.h"
#include "platform/core/task.h"

namespace cv {

using RequestorSuccess = std::function<void()>;
using RequestorFailure = std::function<void(const std::string& code, const MetagameMetadata& metadata)>;

// Login and account creation: exactly one of the two is set.
using AuthenticationResult = std::pair<std::optional<Player>, std::optional<MetagameError>>;

class IMetagameAuthenticationClient {
 public:
  virtual ~IMetagameAuthenticationClient() = default;
  // Logs in with the stored credentials.
  virtual Task<AuthenticationResult> Authenticate() = 0;
  // Creates an account and stores its credentials.
  virtual Task<AuthenticationResult> Create() = 0;
};

class IMetagameConfigurationClient {
 public:
  virtual ~IMetagameConfigurationClient() = default;
  // Fetches the changed configuration documents and loads every remotely
  // configurable catalogue; none on success.
  virtual Task<std::optional<MetagameError>> GetConfigs(const std::string& accountId,
                                                        const std::string& securityToken) = 0;
};

class IMetagameRequestor {
 public:
  virtual ~IMetagameRequestor() = default;
  // Requestors with push routes leave them on pause and take them again on resume.
  virtual void OnApplicationPause(bool /*pause*/) {}
};

class IMetagameMatchmakingRequestor : public IMetagameRequestor {};

class IMetagamePlayerRequestor : public IMetagameRequestor {
 public:
  virtual void ChangeFlag(const std::string& countryCode, RequestorSuccess success, RequestorFailure failure) = 0;
  // A failure puts the old name back.
  virtual void ChangeName(const std::string& name, RequestorSuccess success, RequestorFailure failure) = 0;
  virtual void ChangeXP(std::int64_t xp, RequestorSuccess success, RequestorFailure failure) = 0;
  virtual void SwitchAccount(const std::string& targetAccountPlayerId, RequestorSuccess success,
                             RequestorFailure failure) = 0;
  virtual void UpdateOnboardingSteps(RequestorSuccess success, RequestorFailure failure) = 0;
};

class IMetagamePurchaseRequestor : public IMetagameRequestor {
 public:
  // A failure puts the old name and the cost back.
  virtual void PurchaseNameChange(const std::string& name, std::int64_t cost, RequestorSuccess success,
                                  RequestorFailure failure) = 0;
};

class IMetagameLootboxRequestor : public IMetagameRequestor {
 public:
  // Refused with "CV-500" while another lootbox is unlocking.
  virtual void UnlockLootbox(const std::string& lootboxId, RequestorSuccess success, RequestorFailure failure) = 0;
};

class IMetagamePaintJobRequestor : public IMetagameRequestor {
 public:
  virtual void Select(const std::string& paintJobId, RequestorSuccess success, RequestorFailure failure) = 0;
  virtual void Unselect(const std::string& paintJobId, RequestorSuccess success, RequestorFailure failure) = 0;
};

class IMetagameEnergyRequestor : public IMetagameRequestor {
 public:
  // A full tank for the refill product's price at the player's tier.
  virtual void BuyRefill(RequestorSuccess success, RequestorFailure failure) = 0;
};

class IMetagameConsumableRequestor : public IMetagameRequestor {
 public:
  // Lowers the consumables cache at once, then reports the used amounts (by
  // item id); the callbacks may be empty.
  virtual void Consume(const std::map<std::string, std::int32_t>& usedConsumables, RequestorSuccess success,
                       RequestorFailure failure) = 0;
};

// Every requestor and account client of one session, built over its backend
// client. Without a client (the offline tutorial) the requestors work on the
// caches alone.
struct MetagameRequestorCollection {
  std::shared_ptr<IMetagameAuthenticationClient> Authentication;
  std::shared_ptr<IMetagameConfigurationClient> Configuration;
  std::shared_ptr<IMetagameMatchmakingRequestor> Matchmaking;
  std::shared_ptr<IMetagamePlayerRequestor> Player;
  std::shared_ptr<IMetagamePurchaseRequestor> Purchase;
  std::shared_ptr<IMetagameLootboxRequestor> Lootbox;
  std::shared_ptr<IMetagamePaintJobRequestor> PaintJob;
  std::shared_ptr<IMetagameEnergyRequestor> Energy;
  std::shared_ptr<IMetagameConsumableRequestor> Consumable;

  // Passes the pause state to every requestor.
  void OnApplicationPause(bool pause) const {
    for (IMetagameRequestor* r : std::initializer_list<IMetagameRequestor*>{
             Matchmaking.get(), Player.get(), Purchase.get(), Lootbox.get(), PaintJob.get(), Energy.get(),
             Consumable.get()})
      if (r) r->OnApplicationPause(pause);
  }
};

}  // namespace cv
