#pragma once
// The player's own profile changes (name, flag, experience, onboarding
// progress), the step before switching accounts, and other players'
// profiles. The onboarding map goes out on the tick whenever the player
// cache marks it dirty; a refused upload marks it again, so the first tick
// after its answer sends it once more.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "shell/core/file_persistency.h"
#include "metagame/account/metagame_profile.h"
#include "metagame/requestors/metagame_requestor.h"

namespace cv {

class MetagameClanCache;
class MetagameLeaderboardsCache;
class MetagamePlayerCache;

class MetagamePlayerRequestor final : public IMetagamePlayerRequestor, public MetagameTickRequestor {
 public:
  // The switch answer came without a token; the credentials stay as they were.
  static constexpr const char* NoToken = "CV-AUTH-001";
  // The new credentials could not be written.
  static constexpr const char* CredentialsNotStored = "CV-AUTH-000";

  // `credentials` is the credentials file's store; without one an account
  // switch cannot complete.
  MetagamePlayerRequestor(std::shared_ptr<IMetagameClient> client, TickSystem* tickSystem,
                          std::shared_ptr<MetagamePlayerCache> player, std::shared_ptr<MetagameClanCache> clan,
                          std::shared_ptr<MetagameLeaderboardsCache> leaderboards,
                          std::shared_ptr<IFilePersistency> credentials);

  void ChangeName(const std::string& name, RequestorSuccess success, RequestorFailure failure) override;
  void ChangeFlag(const std::string& countryCode, RequestorSuccess success, RequestorFailure failure) override;
  void ChangeXP(std::int64_t xp, RequestorSuccess success, RequestorFailure failure) override;
  void UpdateOnboardingSteps(RequestorSuccess success, RequestorFailure failure) override;
  void SwitchAccount(const std::string& targetAccountPlayerId, RequestorSuccess success,
                     RequestorFailure failure) override;
  void GetProfile(const std::string& playerId, std::function<void(MetagameProfile)> success,
                  RequestorFailure failure);

 protected:
  void OnTick() override;

 private:
  std::shared_ptr<MetagamePlayerCache> player_;
  std::shared_ptr<MetagameClanCache> clan_;
  std::shared_ptr<MetagameLeaderboardsCache> leaderboards_;
  std::shared_ptr<IFilePersistency> credentials_;
};

}  // namespace cv
