#pragma once
// The account side of the online metagame: the authentication and
// configuration clients with their hooks, the login controller, what the
// game adds to account creation and login, where the credentials and the
// configuration cache live, and the account flow (app/model/account_flow.h)
// the session runs on every connection of the backend client.
//
// Built once, on the first connection, and kept for the game run; a later
// connection runs the flow again with the same objects, so the credentials
// file and the configuration cache are read again.
// The flow logs in when the credentials file is present, else creates the
// account; the configuration documents load through the loader's hook.
//
// The cache side of the hooks is a target with "HookPlayerCreated" and
// "HookPlayerData" (the cache collection); a target without them, or with
// other parameters, fails construction.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/config/remote_config.h"
#include "shell/core/file_persistency.h"
#include "shell/core/task_barrier.h"
#include "app/model/account_flow.h"
#include "app/model/metagame_requestors.h"
#include "metagame/account/login_controller.h"
#include "metagame/account/metagame_authentication_client.h"
#include "metagame/account/metagame_configuration_client.h"
#include "metagame/client/hooks.h"
#include "metagame/client/metagame_request_handler.h"
#include "authenticate.pb.h"
#include "create_account.pb.h"

namespace cv {

class MetagameAccount final : public IHookTarget, public IAccountFlow {
 public:
  // `persistentDataFolder` holds the credentials file and one file per configuration document.
  MetagameAccount(IMetagameClient& client, IMetagameRequestHandler& requestHandler, IHookTarget& cacheCollection,
                  const IRemoteConfigCollection& remoteConfigCollection, std::string persistentDataFolder);
  ~MetagameAccount() override;
  // Its hooks point at this object.
  MetagameAccount(const MetagameAccount&) = delete;
  MetagameAccount& operator=(const MetagameAccount&) = delete;

  IMetagameAuthenticationClient& Authentication() const { return *authentication_; }
  IMetagameConfigurationClient& Configuration() const { return *configuration_; }
  ILoginController& AccountSync() const { return *accountSync_; }
  std::shared_ptr<IMetagameAuthenticationClient> SharedAuthentication() const { return authentication_; }
  std::shared_ptr<IMetagameConfigurationClient> SharedConfiguration() const { return configuration_; }
  std::shared_ptr<ILoginController> SharedAccountSync() const { return accountSync_; }

  // folder + "/auth" + the environment mode's name (none for production) + ".json".
  static std::string GetAuthFilePath(const std::string& persistentDataFolder);
  static std::shared_ptr<IFilePersistency> GetAuthFilePersistency(const std::string& persistentDataFolder);
  static std::shared_ptr<IFilePersistency> GetConfigFilePersistency(const std::string& persistentDataFolder);
  static bool HasLocalAuthData(const std::string& persistentDataFolder);

  // Hook methods: what the game adds to the two account requests.
  protos::CreateAccountArgs HookArgCreate();
  protos::AuthenticateArgs HookArgAuthenticate(Player player);
  const HookMethods& GetHookMethods() const override { return methods_; }

  // The account flow of one connection. `progress` and `barrier` may be null.
  Task<AccountFlowResult> RunAccountFlow(Progress progress, ITaskBarrier* barrier) override;

 private:
  std::string folder_;
  HookMethods methods_;
  std::shared_ptr<IHookSerializer> serializer_;
  std::shared_ptr<IFilePersistency> authPersistency_;
  std::shared_ptr<IFilePersistency> configPersistency_;
  std::unique_ptr<RemoteConfigLoader> loader_;
  std::unique_ptr<RemoteConfigLoaderHooks> loaderHooks_;
  std::shared_ptr<MetagameAuthenticationClient> authentication_;
  std::shared_ptr<MetagameConfigurationClient> configuration_;
  std::shared_ptr<LoginController> accountSync_;
  std::unique_ptr<AccountFlow> flow_;
};

}  // namespace cv
