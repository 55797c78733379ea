/*
 * Runs login or account creation and then the configuration load as one coroutine, reporting
 * progress and marking barrier tasks on the way. The public method only picks the branch and
 * passes the clients on; the outcome, good or bad, comes back in one result. A failure of either
 * request ends the flow early, with only the player task marked done.
 */
#include "app/model/account_flow.h"

#include <utility>

#include "app/startup/startup_services.h"
#include "shell/core/task_barrier.h"
#include "shell/log/logger.h"

namespace cv {

namespace {

void ReportAccountProgress(const IAccountFlow::Progress& progress, const char* key) {
  if (progress) progress(key);
}

void MarkAccountTaskDone(ITaskBarrier* barrier, const char* task) {
  if (barrier) barrier->TaskDone(task);
}

// A coroutine of its own with the clients by value: the flow object may go
// (its session destroyed) while a request is out.
// Awaited tasks are named locals: GCC's coroutines may destroy temporaries
// of a co_await expression twice.
Task<AccountFlowResult> RunFlow(std::shared_ptr<IMetagameAuthenticationClient> authentication,
                                std::shared_ptr<IMetagameConfigurationClient> configuration, bool hasLocalAuthData,
                                IAccountFlow::Progress progress, ITaskBarrier* barrier) {
  ReportAccountProgress(progress, IAccountFlow::kLoggingInProgress);
  AccountFlowResult result;
  result.Created = !hasLocalAuthData;
  // Exactly one of the two requests: not a conditional expression under co_await.
  Task<AuthenticationResult> account;
  if (result.Created)
    account = authentication->Create();
  else
    account = authentication->Authenticate();
  AuthenticationResult authenticated = co_await account;
  // An error wins even if a player came with it. An answer with neither gets the kNoPlayerCode
  // error, so a result without a player always carries an error.
  if (authenticated.second || !authenticated.first) {
    result.Error =
        authenticated.second.value_or(MetagameError(AccountFlow::kNoPlayerCode, "No player", MetagameMetadata{}));
    Logger::Error("Player account error: Code: {0} / Message: {1}", result.Error->Code.value_or(""),
                  result.Error->Msg.value_or(""));
    MarkAccountTaskDone(barrier, IAccountFlow::kPlayerAccountTask);
    co_return result;
  }
  // The player is stored before the configuration request, so a failure there returns both a
  // player and an error. Success must therefore be judged by Succeeded(), not by the presence of
  // Player.
  result.Player = *authenticated.first;
  CrashReportingManager::SetPlayerId(result.Player->Id);

  ReportAccountProgress(progress, IAccountFlow::kLoadingConfigsProgress);
  Task<std::optional<MetagameError>> configs = configuration->GetConfigs(result.Player->Id, result.Player->SecurityToken);
  std::optional<MetagameError> configError = co_await configs;
  if (configError) {
    result.Error = configError;
    Logger::Error("Config loading error: Code: {0} / Message: {1}", configError->Code.value_or(""),
                  configError->Msg.value_or(""));
    MarkAccountTaskDone(barrier, IAccountFlow::kPlayerAccountTask);
    co_return result;
  }
  MarkAccountTaskDone(barrier, IAccountFlow::kPlayerAccountTask);
  MarkAccountTaskDone(barrier, IAccountFlow::kLoadConfigsTask);
  co_return result;
}

}  // namespace

AccountFlow::AccountFlow(std::shared_ptr<IMetagameAuthenticationClient> authentication,
                         std::shared_ptr<IMetagameConfigurationClient> configuration,
                         std::function<bool()> hasLocalAuthData)
    : authentication_(std::move(authentication)),
      configuration_(std::move(configuration)),
      hasLocalAuthData_(std::move(hasLocalAuthData)) {}

Task<AccountFlowResult> AccountFlow::RunAccountFlow(Progress progress, ITaskBarrier* barrier) {
  // The credentials check runs once, during this call, and an unset check counts as no
  // credentials, which leads to account creation. The barrier is passed as a raw pointer, so it
  // must stay alive until the task ends.
  return RunFlow(authentication_, configuration_, hasLocalAuthData_ && hasLocalAuthData_(), std::move(progress),
                 barrier);
}

}  // namespace cv
