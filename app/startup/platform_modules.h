#pragma once
// What the start-up needs of the maker's platform modules: whether the
// analytics, consent and remote-configuration modules are up (each module's
// own start-up sets its flag), the analytics module's device identifiers,
// and the ad-network attribution, which starts only after all three.
#include <functional>
#include <string>

#include "platform/core/event.h"
#include "platform/device/native_bridges.h"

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
  // Where the module, once up, answers them (its native SDK sink); without
  // one, the platform's analytics bridge.
  struct Facts {
    std::function<std::string()> firstInstallId;
    std::function<std::string()> adId;
  };
  static void SetFacts(Facts facts) { facts_ = std::move(facts); }

 private:
  static inline Facts facts_;
};

// The device's consent library: started once (the analytics module starts
// it first), its two reports re-raised on the main thread.
class ConsentHelper : public ModuleInitializedFlag<ConsentHelper> {
 public:
  // Acts once: subscribes to the platform's consent bridge and starts it.
  static void Initialize();
  // The user's decision, as the library reports it.
  static inline Event<ConsentStatus> OnConsentResolvedAction;
  // Whether the user must be asked.
  static inline Event<bool> OnShouldAskForConsentUpdatedAction;
  // The last decision reported; ConsentUnknown until the first.
  static ConsentStatus Status() { return status_; }
  // Tests run several application lifetimes in one process.
  static void Reset();

 private:
  static inline ConsentStatus status_ = ConsentStatus::ConsentUnknown;
};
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
