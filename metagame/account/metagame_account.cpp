/*
 * Assembles the account side of the game: authentication, remote configuration, social login and
 * the flow that runs the first two. The constructor creates the parts in order of dependence and
 * connects them through hooks, which find their target methods by name. The hook methods here
 * supply the arguments for creating an account and for authenticating. Credentials and
 * configuration live in the given folder, and the presence of the credentials file tells the flow
 * whether this device already has an account.
 */
#include "metagame/account/metagame_account.h"

#include <filesystem>

#include "shell/device/build_info.h"
#include "shell/device/region.h"
#include "app/environment/environment.h"
#include "shell/log/logger.h"

namespace cv {

namespace {

// The device's platform as the backend knows it; the game ships its Android build's rules.
constexpr const char* kPlatform = "android";

}  // namespace

MetagameAccount::MetagameAccount(IMetagameClient& client, IMetagameRequestHandler& requestHandler,
                                 IHookTarget& cacheCollection, const IRemoteConfigCollection& remoteConfigCollection,
                                 std::string persistentDataFolder)
    : folder_(std::move(persistentDataFolder)) {
  // The names must match those given to the argument hooks below exactly, since the hooks reach
  // these methods through the strings. The methods are registered before a hook refers to them.
  methods_.Add("HookArgCreate", this, &MetagameAccount::HookArgCreate);
  methods_.Add("HookArgAuthenticate", this, &MetagameAccount::HookArgAuthenticate);

  serializer_ = std::make_shared<HookProtobufSerializer>();
  authPersistency_ = GetAuthFilePersistency(folder_);
  configPersistency_ = GetConfigFilePersistency(folder_);

  AuthenticationHooksBuilder authHooks(serializer_);
  // The create and authenticate answers go to the cache collection, while the argument hooks call
  // back into this object, so both must stay alive as long as the hooks can run.
  authHooks.AddCreateHook(std::make_shared<TypedHook<std::int64_t>>(cacheCollection, "HookPlayerCreated"));
  authHooks.AddCreateArgHook(std::make_shared<NoArgsHook>(*this, "HookArgCreate"));
  authHooks.AddAuthenticateHook(std::make_shared<TypedHook<std::int64_t>>(cacheCollection, "HookPlayerData"));
  authHooks.AddAuthenticateArgHook(std::make_shared<SingleArgHook<Player>>(*this, "HookArgAuthenticate"));

  // The loader works on the configuration persistency and the loader hooks work on the loader, so
  // these three are created in that order.
  loader_ = std::make_unique<RemoteConfigLoader>(remoteConfigCollection, *configPersistency_);
  loaderHooks_ = std::make_unique<RemoteConfigLoaderHooks>(*loader_);
  ConfigurationHooksBuilder configHooks(serializer_);
  configHooks.AddGetConfigurationHook(std::make_shared<TypedHook<OrderedJson>>(*loaderHooks_, "LoadConfigs"));

  // Stays without hooks; the controller still needs the builder, which carries the shared
  // serializer.
  AccountRecoveryHooksBuilder recoveryHooks(serializer_);

  authentication_ = std::make_shared<MetagameAuthenticationClient>(client, authPersistency_, authHooks);
  // Takes the list of configurations from the loader, which must therefore exist by now.
  configuration_ =
      std::make_shared<MetagameConfigurationClient>(loader_->ConfigInfos(), requestHandler, configPersistency_, configHooks);
  accountSync_ = std::make_shared<LoginController>(requestHandler, Logger::Get(), recoveryHooks);
  // The folder is copied into the check, so the check does not depend on this object. It looks at
  // the disk when the flow calls it, not now.
  flow_ = std::make_unique<AccountFlow>(authentication_, configuration_,
                                        [folder = folder_] { return HasLocalAuthData(folder); });
}

MetagameAccount::~MetagameAccount() = default;

// The environment mode is read at each call, so the path follows the mode in force at that time.
// GetAuthFilePersistency passes the same folder and mode, which keeps the existence check and the
// stored credentials together.
std::string MetagameAccount::GetAuthFilePath(const std::string& persistentDataFolder) {
  return MetagameAuthenticationClient::CredentialsFilePath(persistentDataFolder,
                                                           EnvironmentChooser::CurrentEnvironmentMode());
}

std::shared_ptr<IFilePersistency> MetagameAccount::GetAuthFilePersistency(const std::string& persistentDataFolder) {
  return MetagameAuthenticationClient::CredentialsPersistency(persistentDataFolder,
                                                              EnvironmentChooser::CurrentEnvironmentMode());
}

std::shared_ptr<IFilePersistency> MetagameAccount::GetConfigFilePersistency(const std::string& persistentDataFolder) {
  return std::make_shared<FilePersistency>(persistentDataFolder, std::make_shared<JsonSerializer>());
}

bool MetagameAccount::HasLocalAuthData(const std::string& persistentDataFolder) {
  // With an error code the check does not throw on a file system failure; such a failure counts as
  // no local data. Existence is enough here, the content is not read.
  std::error_code error;
  return std::filesystem::exists(GetAuthFilePath(persistentDataFolder), error);
}

// Evaluated when the hook runs, so the version and the region are those of that moment.
protos::CreateAccountArgs MetagameAccount::HookArgCreate() {
  protos::CreateAccountArgs args;
  args.set_platform(kPlatform);
  args.set_version(BuildInfo::AppVersion());
  args.set_locale(Region::Id());
  return args;
}

// The parameter is not used, but SingleArgHook<Player> passes one, so the signature has to keep
// it. Unlike account creation, this sends no locale.
protos::AuthenticateArgs MetagameAccount::HookArgAuthenticate(Player) {
  protos::AuthenticateArgs args;
  args.set_platform(kPlatform);
  args.set_version(BuildInfo::AppVersion());
  return args;
}

Task<AccountFlowResult> MetagameAccount::RunAccountFlow(Progress progress, ITaskBarrier* barrier) {
  return flow_->RunAccountFlow(std::move(progress), barrier);
}

}  // namespace cv
