#pragma once
// The account flow of one connection of the backend client: log in with the
// stored credentials (or create the account when there are none), then load
// the configuration documents.
//
//   "loggingIn"      ──> login (credentials present) or account creation
//        │ error: "player_account" done, failure with the error's code and metadata
//   "loadingConfigs" ──> configuration documents
//        │ error: the same
//   success: "player_account" and "load_configs" done
//
// The session drives it through IAccountFlow: the metagame's account side
// (metagame/account) gives the one it builds over its own clients, and
// AccountFlow is that flow over any pair of account clients.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/model/metagame_records.h"
#include "app/model/metagame_requestors.h"
#include "platform/core/task.h"

namespace cv {

class ITaskBarrier;

// How an account flow ended: a player, or the failure the app shell shows
// ("CV-503" maintenance, "CV-426" forced update, anything else a server error).
struct AccountFlowResult {
  std::optional<cv::Player> Player;
  bool Created = false;  // a new account rather than a login
  std::optional<MetagameError> Error;

  bool Succeeded() const { return !Error.has_value(); }
};

class IAccountFlow {
 public:
  static constexpr const char* kPlayerAccountTask = "player_account";
  static constexpr const char* kLoadConfigsTask = "load_configs";
  static constexpr const char* kLoggingInProgress = "loggingIn";
  static constexpr const char* kLoadingConfigsProgress = "loadingConfigs";

  // Called with "loggingIn", then "loadingConfigs".
  using Progress = std::function<void(const std::string& key)>;

  virtual ~IAccountFlow() = default;
  // The flow of one connection. `progress` and `barrier` may be null; the
  // barrier's tasks are marked done as the diagram says.
  virtual Task<AccountFlowResult> RunAccountFlow(Progress progress, ITaskBarrier* barrier) = 0;
};

class AccountFlow final : public IAccountFlow {
 public:
  // The error of a login or creation that answered neither a player nor an error.
  static constexpr const char* kNoPlayerCode = "CV-AUTH-001";

  // `hasLocalAuthData` tells whether the credentials are stored (log in
  // rather than create).
  AccountFlow(std::shared_ptr<IMetagameAuthenticationClient> authentication,
              std::shared_ptr<IMetagameConfigurationClient> configuration, std::function<bool()> hasLocalAuthData);

  Task<AccountFlowResult> RunAccountFlow(Progress progress, ITaskBarrier* barrier) override;

 private:
  std::shared_ptr<IMetagameAuthenticationClient> authentication_;
  std::shared_ptr<IMetagameConfigurationClient> configuration_;
  std::function<bool()> hasLocalAuthData_;
};

}  // namespace cv
