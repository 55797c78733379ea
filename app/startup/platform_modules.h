#pragma once
// What the start-up needs of the maker's platform modules: whether the
// analytics, consent and remote-configuration modules are up (each module's
// own start-up sets its flag), the analytics module's device identifiers,
// and the ad-network attribution, which starts only after all three.
#include <string>

namespace cv {

// A module's static "initialised" flag, set by the module's own start-up.
template <typename Module>
class ModuleInitializedFlag {
 public:
  static bool Initialized() { return initialized_; }
  static void SetInitialized(bool value) { initialized_ = value; }

 private:
  static inline bool initialized_ = false;
};

class Analytics : public ModuleInitializedFlag<Analytics> {
 public:
  // Empty until the module is initialised.
  static std::string FirstInstallId();
  static std::string AdId();
};

class ConsentHelper : public ModuleInitializedFlag<ConsentHelper> {};
class RemoteConfiguration : public ModuleInitializedFlag<RemoteConfiguration> {};

class VoskSKAdNetwork {
 public:
  // Starts the platform's ad-network attribution over the attribution
  // bridge, once: refused (logged) while a module it needs is not up.
  static void Initialize();
  static bool IsInitialized() { return initialized_; }
  // Tests run several application lifetimes in one process.
  static void Reset() { initialized_ = false; }

 private:
  static inline bool initialized_ = false;
};

}  // namespace cv
