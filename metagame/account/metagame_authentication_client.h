#pragma once
// Logs the device's player in, or creates a player account, over the
// backend's generic authentication service, and keeps the player's
// credentials in a small JSON file of the app's data folder (one per
// environment mode). The game's own data rides in the hook envelopes: the
// argument hooks add platform, version and locale to the requests, and the
// result hooks load the answer's starting state into the caches, on the main
// thread, before the operation completes.
//
// The credentials file holds a secret: it is written with mode 0600 through a
// flushed temporary file and a rename, only for a player with both an id and
// a token, and a file that cannot be read is never replaced by a new account.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/core/file_persistency.h"
#include "shell/core/thread_dispatcher.h"
#include "app/environment/environment.h"
#include "app/model/metagame_client.h"
#include "app/model/metagame_records.h"
#include "app/model/metagame_requestors.h"
#include "metagame/client/hooks.h"

namespace cv {

class AuthenticationHooksBuilder {
 public:
  struct Pools {
    NoArgsHookPool createArgHooks;
    SingleArgHookPool<Player> authenticateArgHooks;
    HookPool2<Player, std::int64_t> createHooks;
    HookPool2<Player, std::int64_t> authenticateHooks;
  };

  explicit AuthenticationHooksBuilder(std::shared_ptr<IHookSerializer> serializer);
  void AddCreateArgHook(std::shared_ptr<NoArgsHook> hook) { createArgHooks_.push_back(std::move(hook)); }
  void AddAuthenticateArgHook(std::shared_ptr<SingleArgHook<Player>> hook) {
    authenticateArgHooks_.push_back(std::move(hook));
  }
  void AddCreateHook(std::shared_ptr<Hook> hook) { createHooks_.push_back(std::move(hook)); }
  void AddAuthenticateHook(std::shared_ptr<Hook> hook) { authenticateHooks_.push_back(std::move(hook)); }
  Pools Build() const;

 private:
  std::shared_ptr<IHookSerializer> serializer_;
  std::vector<std::shared_ptr<NoArgsHook>> createArgHooks_;
  std::vector<std::shared_ptr<SingleArgHook<Player>>> authenticateArgHooks_;
  std::vector<std::shared_ptr<Hook>> createHooks_;
  std::vector<std::shared_ptr<Hook>> authenticateHooks_;
};

class MetagameAuthenticationClient final : public IMetagameAuthenticationClient {
 public:
  // Local failures, in the backend's style of codes.
  static constexpr const char* kCredentialsErrorCode = "CV-AUTH-000";  // the stored credentials cannot be used
  static constexpr const char* kAccountErrorCode = "CV-AUTH-001";      // an answer without id or token
  static constexpr const char* kHookErrorCode = "CV-AUTH-002";         // a hook failed

  // The credentials file of `mode`: folder + "/auth" + "Stag", "Local" or nothing (production) + ".json".
  static std::string CredentialsFilePath(const std::string& persistentDataFolder, EnvironmentMode mode);
  // A persistency of that file, written with mode 0600.
  static std::shared_ptr<IFilePersistency> CredentialsPersistency(const std::string& persistentDataFolder,
                                                                  EnvironmentMode mode);
  // Writes `player` over the credentials file in its stored form.
  static WriteResult StoreCredentials(IFilePersistency& persistency, const Player& player);
  // Puts another account's credentials in place of the file at `path`: the
  // replaced file is kept first as `path` + ".bak" (one backup, written over
  // the last), then the new one is written; each write is atomic and private.
  // A failed step leaves the credentials file as it was.
  static WriteResult ReplaceCredentials(const std::string& path, const Player& player);

  // The default dispatcher unless one is given; both call builder.Build() once.
  MetagameAuthenticationClient(IMetagameClient& client, std::shared_ptr<IFilePersistency> persistency,
                               const AuthenticationHooksBuilder& builder, IThreadDispatcher* dispatcher = nullptr);

  // Logs in with the stored player and returns it as stored; a missing,
  // unreadable or unparsable file fails before anything is sent.
  Task<AuthenticationResult> Authenticate() override;
  // Creates an account; its credentials are on disk before the hooks run.
  Task<AuthenticationResult> Create() override;
  // Absent on success.
  Task<std::optional<MetagameError>> Authenticate(Player player);

 private:
  // The stored player, or the local error that stops a login (or a creation over it).
  struct Stored {
    std::optional<Player> player;
    std::optional<MetagameError> error;
  };
  Stored ReadCredentials();
  // Posts `hooks` to the main thread through the dispatcher and waits for them: absent when they ran.
  Task<std::optional<MetagameError>> RunResultHooks(std::function<void()> hooks, const char* what);

  IMetagameClient& client_;
  std::shared_ptr<IFilePersistency> persistency_;
  AuthenticationHooksBuilder::Pools pools_;
  IThreadDispatcher* dispatcher_;
};

}  // namespace cv
