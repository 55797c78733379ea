/*
 * Keeps local copies of the registered configuration documents up to date and hands them to the
 * game's hooks. GetConfigs sends the hash of each cached copy, stores what the backend returns as
 * updated, then reads all registered documents back from disk and passes them on in registration
 * order. The files are thus the only link between download and loading, and an unchanged document
 * is served from its earlier copy. RemoteConfigLoaderHooks is a receiving side that forwards a
 * document to the loader.
 */
#include "metagame/account/metagame_configuration_client.h"

#include <exception>
#include <stdexcept>

#include "shell/log/logger.h"
#include "metagame/client/backend_routes.h"
#include "platform/core/sha1.h"
#include "platform/net/url.h"
#include "protos/get_configs_args.pb.h"
#include "protos/get_configs_response.pb.h"

namespace cv {
namespace {

// Files the app keeps beside the configuration cache.
bool IsReservedFileName(const std::string& name) {
  // Exact match against a fixed list: a new file the app keeps in this folder is not protected
  // until its name is added here.
  for (const char* reserved : {"auth.json", "authStag.json", "authLocal.json", "settings.json"})
    if (name == reserved) return true;
  return false;
}

}  // namespace
}  // namespace cv

namespace cv {

MetagameConfigurationClient::MetagameConfigurationClient(std::vector<ConfigInfo> configs,
                                                         IMetagameRequestHandler& requestHandler,
                                                         std::shared_ptr<IFilePersistency> persistency,
                                                         const ConfigurationHooksBuilder& builder)
    : requestHandler_(requestHandler), persistency_(std::move(persistency)), getConfigsHooks_(builder.Build()) {
  // The registration order is kept, since it decides the position of each document in the hook
  // call. A repeated name makes the construction fail.
  for (ConfigInfo& config : configs) {
    for (const ConfigInfo& known : registeredConfigs_)
      if (known.Name == config.Name)
        throw std::invalid_argument("[MetagameConfigurationClient] Configuration registered twice: " + config.Name);
    registeredConfigs_.push_back(std::move(config));
  }
}

// No copy and an empty copy both give an empty hash, not the SHA-1 of zero bytes.
std::string MetagameConfigurationClient::GenerateHash(const std::optional<std::string>& bytes) {
  if (!bytes || bytes->empty()) return {};
  return Sha1Hex(*bytes);
}

std::optional<std::string> MetagameConfigurationClient::ReadCached(const std::string& name) const {
  if (!FilePersistency::IsValidFileName(name)) return std::nullopt;
  ReadResult<Json> read = persistency_->ReadJson(name);
  // A copy that cannot be read counts as none: the backend sends it again.
  if (!read.Ok()) {
    Logger::Error("[MetagameConfigurationClient] The cached {0} cannot be read: {1}", name, read.error);
    return std::nullopt;
  }
  // A successful read without a value means there is no file yet, which is normal and not logged.
  if (!read.value) return std::nullopt;
  std::optional<std::string> bytes;
  // The file is one JSON string holding Base64, so the document's bytes come back exactly as
  // received and their hash stays comparable.
  if (read.value->is_string()) bytes = Base64Decode(read.value->get<std::string>());
  if (!bytes) Logger::Error("[MetagameConfigurationClient] The cached {0} is not Base64 text", name);
  return bytes;
}

Task<std::optional<MetagameError>> MetagameConfigurationClient::GetConfigs(const std::string& accountId,
                                                                           const std::string& securityToken) {
  // Built when the queue sends it, so the hashes are those of the copies then on disk.
  auto request = requestHandler_.Request<protos::v1::GetConfigsResponse>(
      BackendRoutes::ConfigurationGetConfigs, [this, accountId, securityToken] {
        auto args = std::make_shared<protos::v1::GetConfigsArgs>();
        args->set_id(accountId);
        args->set_security_token(securityToken);
        for (const ConfigInfo& info : registeredConfigs_) {
          protos::v1::ConfigSpec* entry = args->add_configs();
          entry->set_name(info.Name);
          entry->set_hash(GenerateHash(ReadCached(info.Name)));
        }
        return std::shared_ptr<const google::protobuf::Message>(std::move(args));
      });
  auto reply = co_await request->GetAwaitable();
  // On a backend error neither the files nor the hooks are touched.
  if (reply.second) co_return reply.second;

  std::optional<MetagameError> failure;
  // A failed write, a malformed document or a throwing hook all end up as the one error returned;
  // files written before that point stay.
  try {
    for (const protos::v1::Config& config : reply.first->updated_configs()) {
      const std::string& name = config.name();
      bool registered = false;
      for (const ConfigInfo& info : registeredConfigs_) registered = registered || info.Name == name;
      // An unregistered entry without data is dropped silently, but a registered one goes on and
      // overwrites its cached copy even when empty.
      if (!registered && config.data().empty()) continue;
      if (!FilePersistency::IsValidFileName(name)) {
        Logger::Error("[MetagameConfigurationClient] Skipped a configuration with an invalid name: {0}", name);
        continue;
      }
      // The cache shares its folder with the credentials and the settings:
      // a document the game never asked for must not replace them.
      if (!registered && IsReservedFileName(name)) {
        Logger::Error("[MetagameConfigurationClient] Skipped a configuration named like a file of the app: {0}", name);
        continue;
      }
      WriteResult written = persistency_->WriteJson(name, Json(Base64Encode(config.data())));
      if (!written.Ok()) throw std::runtime_error("Could not store " + name + ": " + written.error);
    }
    std::vector<HookArg> documents;
    // Goes over all registered documents, not only the updated ones, so the hooks get one argument
    // per registration.
    for (const ConfigInfo& info : registeredConfigs_) {
      std::optional<std::string> bytes = ReadCached(info.Name);
      OrderedJson document;  // null: absent
      if (bytes && !bytes->empty()) {
        // With exceptions turned off the parser returns a discarded value, which is checked
        // together with the type: an array or a plain number is refused too.
        document = OrderedJson::parse(*bytes, nullptr, false);
        if (document.is_discarded() || !document.is_object())
          throw std::runtime_error("The configuration " + info.Name + " is not a JSON object");
      }
      documents.push_back(HookArg::Of(std::move(document)));
    }
    getConfigsHooks_.CallHooks(documents);
  } catch (const std::exception& e) {
    Logger::Error(e, "[MetagameConfigurationClient] Could not load the configurations");
    failure = MetagameError(kConfigurationErrorCode, std::string("Could not load the configurations: ") + e.what(),
                            MetagameMetadata{});
  }
  co_return failure;
}

RemoteConfigLoaderHooks::RemoteConfigLoaderHooks(const RemoteConfigLoader& loader) : loader_(loader) {
  methods_.Add("LoadConfigs", this, &RemoteConfigLoaderHooks::LoadConfigs);
}

// An absent document arrives as a JSON null and is passed on like any other.
void RemoteConfigLoaderHooks::LoadConfigs(const OrderedJson& document) { loader_.LoadConfigs(document); }

}  // namespace cv
