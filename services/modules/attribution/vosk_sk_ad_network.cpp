/*
 * Starts ad network attribution once consent, analytics and remote configuration are up.
 * Initialize picks a binding by platform, creates the one instance, hands it to a host object that
 * survives scene loads, and then runs the binding. On iPhone the binding calls the native bridge;
 * elsewhere it only looks up the host and logs.
 */
#include "services/modules/attribution/vosk_sk_ad_network.h"

#include "shell/device/module_data.h"
#include "app/startup/platform_modules.h"
#include "platform/core/console.h"
#include "platform/device/native_bridges.h"
#include "platform/scene/scene.h"
#include "platform/text/format.h"

namespace cv {

namespace {
constexpr const char* kHostName = "VoskSKAdNetworkHost";
}  // namespace

void VoskSKAdNetworkHost::SetInstance(VoskSKAdNetwork* instance) {
  // While the host is alive it is reused and only the instance pointer changes, so there are never
  // two hosts from here.
  if (_hostObject.IsAlive()) {
    Console::Log("[VoskSKAdNetworkHost] Host object already created");
  } else {
    GameObject* host = GameObject::Create(kHostName);
    host->AddComponent<VoskSKAdNetworkHost>();
    // Without this the next scene load would destroy the host.
    DontDestroyOnLoad(host);
    _hostObject = host;
  }
  _skAdNetworkInstance = instance;
}

void VoskSKAdNetworkEditorBinding::Initialize(VoskSKAdNetwork&) {
  _skAdNetworkHost = FindGameObject(kHostName);
  Console::Log("[VoskSKAdNetworkEditorBinding] Initialize");
}

void VoskSKAdNetworkIosBinding::Initialize(VoskSKAdNetwork&) {
  if (auto& bridge = NativeBridges::Instance().attribution) bridge->StartAdNetworkAttribution();
}

// A refusal stores nothing, so the caller can simply call again later. The checks run in a fixed
// order and stop at the first module missing, so one call logs one message.
void VoskSKAdNetwork::Initialize() {
  if (!ConsentHelper::Initialized()) {
    Console::LogError("Please, initialize GDPR prior to initializing VoskSKAdNetwork.");
    return;
  }
  if (!Analytics::Initialized()) {
    Console::LogError("Please, initialize Analytics prior to initializing VoskSKAdNetwork.");
    return;
  }
  if (!RemoteConfiguration::Initialized()) {
    Console::LogError("Please, initialize RemoteConfig prior to initializing VoskSKAdNetwork.");
    return;
  }
  if (_instance) {
    Console::LogWarning("SKAdNetwork already initialized");
    return;
  }
  Console::Log("Initializing SKAdNetwork SDK");
  std::shared_ptr<IVoskSKAdNetworkBinding> binding;
  if (ModuleData::CurrentPlatform() == ModulePlatform::IPhone)
    binding = std::make_shared<VoskSKAdNetworkIosBinding>();
  else
    binding = std::make_shared<VoskSKAdNetworkEditorBinding>();
  _instance = std::make_unique<VoskSKAdNetwork>(binding);
  // Comes before the binding's start, because the editor binding finds the host by name.
  VoskSKAdNetworkHost::SetInstance(_instance.get());
  binding->Initialize(*_instance);
}

void VoskSKAdNetwork::Reset() {
  if (GameObject* host = VoskSKAdNetworkHost::HostObject()) DestroyImmediate(host);
  VoskSKAdNetworkHost::SetInstance(nullptr);
  _instance.reset();
}

}  // namespace cv
