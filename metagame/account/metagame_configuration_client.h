#pragma once
// Keeps a copy of every registered configuration document in a file of the
// app's data folder, asks the backend for those whose content differs from
// the copy (by the SHA-1 of each copy), stores what comes back, and hands the
// documents, read from the copies, to its hooks (the game's loads them into
// the remotely configurable catalogues).
//
// Cache file of a document: the persistency's folder, "/", the document name;
// its text is one JSON string, the Base64 form of the document's bytes as the
// backend sent them. Document names come from the backend, so only plain
// file names are stored.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/config/remote_config.h"
#include "shell/core/file_persistency.h"
#include "app/model/metagame_requestors.h"
#include "metagame/client/hooks.h"
#include "metagame/client/metagame_request_handler.h"

namespace cv {

class ConfigurationHooksBuilder {
 public:
  explicit ConfigurationHooksBuilder(std::shared_ptr<IHookSerializer> serializer)
      : serializer_(std::move(serializer)) {}
  void AddGetConfigurationHook(std::shared_ptr<Hook> hook) { hooks_.push_back(std::move(hook)); }
  ArgsHookPool Build() const { return ArgsHookPool(hooks_, serializer_); }

 private:
  std::shared_ptr<IHookSerializer> serializer_;
  std::vector<std::shared_ptr<Hook>> hooks_;
};

class MetagameConfigurationClient final : public IMetagameConfigurationClient {
 public:
  // A local failure after the answer (a copy not written, a document that is not JSON, a failing hook).
  static constexpr const char* kConfigurationErrorCode = "CV-CONF-000";

  // Throws std::invalid_argument when two configurations share a name; calls builder.Build() once.
  MetagameConfigurationClient(std::vector<ConfigInfo> configs, IMetagameRequestHandler& requestHandler,
                              std::shared_ptr<IFilePersistency> persistency, const ConfigurationHooksBuilder& builder);

  // Absent when the documents were fetched, stored and handed to the hooks.
  Task<std::optional<MetagameError>> GetConfigs(const std::string& accountId,
                                                const std::string& securityToken) override;

  // "" for absent or empty bytes, else the SHA-1 as 40 lower-case hex digits.
  static std::string GenerateHash(const std::optional<std::string>& bytes);

  // The cached bytes of a document; absent when there is no copy or it cannot be read.
  std::optional<std::string> ReadCached(const std::string& name) const;

 private:
  std::vector<ConfigInfo> registeredConfigs_;
  IMetagameRequestHandler& requestHandler_;
  std::shared_ptr<IFilePersistency> persistency_;
  ArgsHookPool getConfigsHooks_;
};

// The configuration loader as a hook target: "LoadConfigs" takes the first
// document (an absent one, JSON null, loads nothing).
class RemoteConfigLoaderHooks final : public IHookTarget {
 public:
  explicit RemoteConfigLoaderHooks(const RemoteConfigLoader& loader);
  const HookMethods& GetHookMethods() const override { return methods_; }
  void LoadConfigs(const OrderedJson& document);

 private:
  const RemoteConfigLoader& loader_;
  HookMethods methods_;
};

}  // namespace cv
