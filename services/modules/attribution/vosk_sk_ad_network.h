#pragma once
// The platform's ad-network attribution, started once the consent helper,
// the analytics module and the remote-configuration module are up:
//
//   VoskSKAdNetwork::Initialize()
//     consent, analytics, remote configuration not up -> error line, nothing made
//     already made                                     -> warning, nothing more
//     otherwise: the instance, its persistent host object, binding.Initialize
//
// Every line goes to the console. On iOS the binding starts the platform's
// attribution through the attribution bridge; everywhere else the editor
// binding only finds the host and says so.
#include <memory>
#include <string>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace cv {

class VoskSKAdNetwork;

class IVoskSKAdNetworkBinding {
 public:
  virtual ~IVoskSKAdNetworkBinding() = default;
  virtual void Initialize(VoskSKAdNetwork& skAdNetworkInstance) = 0;
};

class VoskSKAdNetworkHost final : public Component {
 public:
  // Keeps the instance on the host, making the persistent host object on
  // the first call.
  static void SetInstance(VoskSKAdNetwork* instance);
  static GameObject* HostObject() { return _hostObject.Get(); }

 private:
  static inline Ref<GameObject> _hostObject;
  static inline VoskSKAdNetwork* _skAdNetworkInstance = nullptr;
};

class VoskSKAdNetworkEditorBinding final : public IVoskSKAdNetworkBinding {
 public:
  void Initialize(VoskSKAdNetwork& skAdNetworkInstance) override;

 private:
  Ref<GameObject> _skAdNetworkHost;
};

class VoskSKAdNetworkIosBinding final : public IVoskSKAdNetworkBinding {
 public:
  void Initialize(VoskSKAdNetwork& skAdNetworkInstance) override;
};

class VoskSKAdNetwork {
 public:
  explicit VoskSKAdNetwork(std::shared_ptr<IVoskSKAdNetworkBinding> binding)
      : _skAdNetworkBinding(std::move(binding)) {}

  static void Initialize();
  static bool IsInitialized() { return _instance != nullptr; }
  // Forgets the instance and destroys its host (tests run several
  // application lifetimes in one process).
  static void Reset();

 private:
  static inline std::unique_ptr<VoskSKAdNetwork> _instance;
  std::shared_ptr<IVoskSKAdNetworkBinding> _skAdNetworkBinding;
};

}  // namespace cv
