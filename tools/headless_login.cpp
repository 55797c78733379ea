/*
 * Drives one login inside a blocking call by stepping a Runtime by hand until asynchronous work
 * finishes. The connection comes first, then the account flow, then the optional online callback,
 * and all three waits go through the same pumpUntil lambda. ConnectionStatus turns client
 * callbacks into two fields which the first wait polls. Both returns after Connect destroy the
 * client first.
 */
#include "tools/headless_login.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "shell/core/frame_thread_dispatcher.h"
#include "app/data/flag_collection.h"
#include "shell/log/logger.h"
#include "app/model/metagame_client.h"
#include "metagame/account/metagame_account.h"
#include "metagame/account/metagame_caches.h"
#include "metagame/client/device_info.h"
#include "metagame/client/main_queue_dispatcher.h"
#include "metagame/client/metagame_client.h"
#include "metagame/client/metagame_request_handler.h"
#include "metagame/client/velmora_client.h"
#include "platform/device/native_bridges.h"
#include "platform/scene/runtime.h"
#include "platform/scene/scene.h"
#include "tools/client_configs.h"

namespace cv {

namespace {

class ConnectionStatus final : public IMetagameClientStatusHandler {
 public:
  void OnConnected(IMetagameClient&) override { connected = true; }
  void OnFailedToConnect(IMetagameClient&, const NetworkError& e) override { failure = "FailedToConnect " + e.Error; }
  void OnReconnected(IMetagameClient&) override { connected = true; }
  // Clearing connected matters when a connection opens and drops within one frame: the wait then
  // ends with a failure text and is not taken for a success.
  void OnDisconnected(IMetagameClient&, const NetworkError& e) override {
    connected = false;
    failure = "Disconnected " + e.Error;
  }
  void OnKicked(IMetagameClient&) override { failure = "Kicked"; }

  bool connected = false;
  std::string failure;
};

HeadlessLoginOutcome Failed(const std::string& code, const std::string& message) {
  return {1, "failed " + code + ": " + message};
}

}  // namespace

HeadlessLoginOutcome RunHeadlessLogin(const HeadlessLoginOptions& options, const HeadlessOnline& online) {
  std::error_code folderError;
  // The error_code overload reports failure without throwing, and a folder that already exists is
  // not an error.
  std::filesystem::create_directories(options.dataFolder, folderError);
  if (folderError) return Failed("local", "cannot make the data folder " + options.dataFolder);

  Runtime runtime;
  SceneManager::RegisterScene("Boot", [](Scene&) {});
  SceneManager::LoadScene("Boot");
  MainQueueDispatcher* queue = MainQueueDispatcher::Create(true);
  FrameThreadDispatcher::Initialize();
  // Connecting and the account flow share this deadline: with 20 seconds, a connection that takes
  // 15 leaves 5 for the flow.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  auto pumpUntil = [&](const std::function<bool()>& done) {
    // The condition is tested before the clock, so work that is already complete counts as success
    // even past the deadline. Each step advances by a fixed 0.016 whatever time really passed;
    // only the steady clock bounds the wait.
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      runtime.Step(0.016);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  };

  BackendConnectionSettings settings;
  settings.caFile = options.caFile;
  auto velmora = CreateSessionVelmoraClient(options.host, settings, queue);
  metagame::DeviceInfo device = metagame::DeviceInfo::Snapshot(metagame::DeviceInfoRetriever(NativeBridges::Instance().analytics));
  MetagameClient client(options.host, options.port, velmora, device, Logger::Get(), 0);
  auto status = std::make_shared<ConnectionStatus>();
  client.SetStatusHandler(status);
  client.Connect();
  if (!pumpUntil([&] { return status->connected || !status->failure.empty(); }) || !status->connected) {
    client.Destroy();
    return Failed("connection", status->failure.empty() ? "timed out" : status->failure);
  }

  ClientConfigs configs;
  FlagCollection flags;
  MetagameCaches caches(configs.collection, nullptr, flags);
  HeadlessLoginOutcome outcome;
  {
    // This scope destroys the flow, account, request handler and factory before client.Destroy()
    // runs below, since they work through the client.
    MetagameRequestFactory factory;
    MetagameRequestHandler requests(client, factory);
    MetagameAccount account(client, requests, caches, configs.collection, options.dataFolder);
    Task<AccountFlowResult> flow = account.RunAccountFlow(nullptr, nullptr);
    if (!pumpUntil([&] { return flow.IsCompleted(); })) {
      outcome = Failed("timeout", "the account flow did not end");
    } else {
      const AccountFlowResult& result = flow.Result();
      if (!result.Succeeded()) {
        outcome = Failed(result.Error->Code.value_or(""), result.Error->Msg.value_or(""));
      } else {
        outcome.exitCode = 0;
        outcome.line = std::string(result.Created ? "created " : "logged in ") + result.Player->Id +
                       " hard=" + std::to_string(caches.Player->HardCurrency()) +
                       " soft=" + std::to_string(caches.Player->SoftCurrency());
      }
      if (outcome.exitCode == 0 && online) {
        // pumpUntil captured deadline by reference, so assigning it here also moves the limit for
        // the copy handed to the session.
        deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.onlineTimeoutSeconds);
        // The session refers to locals of this block, so the callback must not keep it after
        // returning.
        HeadlessSession session{client, account, caches, result.Player->Id, outcome.line, pumpUntil};
        outcome = online(session);
      }
    }
  }
  client.Destroy();
  return outcome;
}

}  // namespace cv
