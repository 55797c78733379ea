/*
 * Builds the callbacks a session runs to put together its online half, all of them working on one
 * shared slot that holds the current OnlineSession. Caches fills the slot with a new session,
 * Backend adds the client and request handler to it, and Requestors adds the account last, so they
 * have to run in that order. Requestors may also follow Caches directly, which gives a session
 * without a client or account. The document reader and the remote config source look into the same
 * slot and answer nothing until an account is there.
 */
#include "tools/online_session_parts.h"

#include <memory>

#include "chat/service/chat_client.h"
#include "metagame/account/metagame_account.h"
#include "metagame/account/metagame_caches.h"
#include "metagame/account/metagame_configuration_client.h"
#include "metagame/client/device_info.h"
#include "metagame/client/main_queue_dispatcher.h"
#include "metagame/client/metagame_client.h"
#include "metagame/client/metagame_request_handler.h"
#include "metagame/client/velmora_client.h"
#include "metagame/data/iap.h"
#include "metagame/requestors/metagame_requestors.h"
#include "services/modules/remote_config/remote_config_data.h"
#include "platform/device/native_bridges.h"
#include "services/heatmaps/heatmaps.h"
#include "services/localization/localization_manager.h"

namespace cv {

namespace {

// What one session builds, kept until the next session's caches replace it.
struct OnlineSession {
  // Members are destroyed from the last to the first, so the account goes before the handler,
  // client and caches it was built on. Keep this order when adding a member.
  std::unique_ptr<MetagameCaches> caches;
  // Not owned: the caller of Caches keeps the collection alive while the session uses it.
  MetagameConfigCollection* configs = nullptr;
  MetagameRequestFactory requestFactory;
  std::shared_ptr<MetagameClient> client;
  // Outlives the request handler, which leaves its events when it goes.
  std::shared_ptr<MetagameClientStatusEventHandler> status;
  std::shared_ptr<MetagameRequestHandler> requestHandler;
  std::shared_ptr<MetagameAccount> account;
};

}  // namespace

SessionParts OnlineSessionParts(OnlineSessionOptions options, SessionDocumentReader* readDocument) {
  // A pointer to a pointer: the callbacks copy the outer one, so when Caches replaces the inner
  // one they all see the new session.
  auto current = std::make_shared<std::shared_ptr<OnlineSession>>();
  if (readDocument)
    *readDocument = [current](const std::string& name) -> std::optional<std::string> {
      const std::shared_ptr<OnlineSession>& session = *current;
      // Empty before Caches has run, and without an account until Requestors has run with a
      // client.
      if (!session || !session->account) return std::nullopt;
      auto* configuration = dynamic_cast<MetagameConfigurationClient*>(&session->account->Configuration());
      return configuration ? configuration->ReadCached(name) : std::nullopt;
    };
  SessionParts parts;
  parts.Caches = [current](MetagameConfigCollection& configs, TickSystem* tickSystem, FlagCollection* flags) {
    // Static, so that a reference to it stays valid after this call when the caller passes no
    // flags.
    static FlagCollection noFlags;
    // Filled completely before it goes into the slot. The assignment then drops the slot's hold on
    // the former session, with its client and account.
    auto session = std::make_shared<OnlineSession>();
    session->caches = std::make_unique<MetagameCaches>(configs, tickSystem, flags ? *flags : noFlags);
    session->configs = &configs;
    *current = session;
    return static_cast<MetagameCacheCollection>(*session->caches);
  };
  parts.Backend = [current, options](const std::string& host, int port) {
    // Caches must have run before this, since the slot starts out null.
    OnlineSession& session = **current;
    BackendConnectionSettings settings;
    settings.caFile = options.caFile;
    auto velmora = CreateSessionVelmoraClient(host, settings, MainQueueDispatcher::Create(true));
    const metagame::DeviceInfo device =
        metagame::DeviceInfo::Snapshot(metagame::DeviceInfoRetriever(NativeBridges::Instance().analytics));
    session.client = std::make_shared<MetagameClient>(host, port, velmora, device, Logger::Get(), 0);
    // The handler is built on the client, so the client has to exist first.
    session.requestHandler = std::make_shared<MetagameRequestHandler>(*session.client, session.requestFactory);
    // The listener callback holds the session weakly, so a kept SessionBackend does not keep the
    // caches and account alive through it.
    std::weak_ptr<OnlineSession> weak = *current;
    return SessionBackend{session.client, session.requestHandler,
                          [weak](const std::shared_ptr<MetagameClientStatusEventHandler>& status) {
                            auto listening = weak.lock();
                            if (!listening || !status) return;
                            // Stored before listening starts, so the session holds the event
                            // source for as long as the handler listens to it.
                            listening->status = status;
                            listening->requestHandler->ListenTo(*status);
                          }};
  };
  // The backend and cache arguments are ignored: the same objects are taken from the slot, where
  // their owners are.
  parts.Requestors = [current, options](const SessionBackend&, const MetagameCacheCollection&,
                                        MetagameConfigCollection& configs, ConsumableCollection* consumables,
                                        TickSystem* tickSystem, std::shared_ptr<IChatClient> chat) {
    OnlineSession& session = **current;
    // Without a client (the offline tutorial) they work on the caches alone.
    auto built = std::make_shared<MetagameRequestors>(session.client, *session.caches, configs, consumables,
                                                      tickSystem,
                                                      MetagameAccount::GetAuthFilePersistency(options.dataFolder),
                                                      std::move(chat));
    MetagameRequestorCollection requestors = MetagameRequestors::View(built);
    // The account stays null on this path, so both document readers keep answering nothing.
    // Backend sets client and handler together, so this one test covers the handler used below
    // too.
    if (!session.client) return requestors;  // no account clients either
    // The store's real-money prices come from the platform's store, online only.
    if (!Iap::Initialized()) {
      Iap::Initialize();
      Iap::UpdateProducts();
    }
    session.account = std::make_shared<MetagameAccount>(*session.client, *session.requestHandler, *session.caches,
                                                        *session.configs, options.dataFolder);
    // These replace what View put in the collection, so account calls go to the clients of this
    // session's account.
    requestors.Authentication = session.account->SharedAuthentication();
    requestors.Configuration = session.account->SharedConfiguration();
    requestors.AccountSync = session.account->SharedAccountSync();
    requestors.Account = session.account;
    // The path is worked out now and captured by value, so the callback needs neither the session
    // nor the account when it runs.
    requestors.ReplaceCredentials = [path = MetagameAccount::GetAuthFilePath(options.dataFolder)](const Player& p) {
      return MetagameAuthenticationClient::ReplaceCredentials(path, p).error;
    };
    return requestors;
  };
  // With chat off, parts.Chat keeps the value SessionParts gives it and the language source is
  // left alone.
  if (options.chat) {
    // The Regional room is the room of the language the player chose.
    ChatUtils::SetSelectedLanguageSource([] {
      // Looked up at each call, so a language chosen later counts; English stands in while there
      // is no manager.
      LocalizationManager* localization = LocalizationManager::Instance();
      return localization ? localization->SelectedLanguage() : std::string(LocalizationManager::EnglishLangId);
    });
    parts.Chat = [](const MetagameCacheCollection& caches) -> std::shared_ptr<IChatClient> {
      return std::make_shared<ChatClient>(caches);
    };
  }
  // Needs the data folder alone, so it can be asked before a session exists.
  parts.HasLocalAuthData = [options] { return MetagameAccount::HasLocalAuthData(options.dataFolder); };
  // The maker's modules read their records from the login's game document.
  // Weak: the source outlives these parts, and must not keep a session alive.
  std::weak_ptr<std::shared_ptr<OnlineSession>> sessions = current;
  // Both the parts' callbacks and a given document reader own the slot. Once the last of them is
  // gone, the lock fails and the source answers nothing.
  RemoteConfig::SetDocumentSource([sessions]() -> std::optional<std::string> {
    const auto slot = sessions.lock();
    if (!slot || !*slot || !(*slot)->account) return std::nullopt;
    const std::shared_ptr<OnlineSession>& session = *slot;
    auto* configuration = dynamic_cast<MetagameConfigurationClient*>(&session->account->Configuration());
    return configuration ? configuration->ReadCached(kGameConfigName) : std::nullopt;
  });
  parts.Heatmaps = [] { Heatmaps::Initialize(); };
  // The game posts no capture on a plain screen change.
  parts.DisableHeatmapAutoCaptures = [] {
    // Does nothing when heatmaps have no shared instance yet.
    if (Heatmaps* heatmaps = Heatmaps::SharedInstance()) heatmaps->DisableAutoCaptures();
  };
  return parts;
}

}  // namespace cv
