#pragma once
// The analytics module's sinks. Every event goes to each sink in turn: the
// one over the native analytics SDK (QuorinAnalyticsLogger) first, then the
// further sinks the module's data asset names by type (AnalyticsLoggerTypes).
//
// The native SDK sink reaches the SDK through a binding: on a device the
// platform's analytics bridge (QuorinAndroidLogger), elsewhere the console
// binding (QuorinConsoleLogger), which only raises events for whoever
// listens. Until the sink is initialised it forwards nothing.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/event.h"
#include "platform/device/native_bridges.h"

namespace cv {

// The parameters a sink receives: every one with a value.
using AnalyticsEventParameters = std::map<std::string, std::string>;

class IAnalyticsLogger {
 public:
  virtual ~IAnalyticsLogger() = default;
  // `timed` carries the event's one-time flag.
  virtual void LogEvent(const std::string& eventId, const AnalyticsEventParameters& parameters, bool timed) = 0;
};

// The native SDK as the module sees it: a sink with the install and session facts.
class IQuorin : public IAnalyticsLogger {
 public:
  virtual bool Initialized() const = 0;
  virtual void SetInitialized(bool value) = 0;
  virtual void Initialize(const std::string& apiKey, bool isDebugBuild) = 0;
  virtual std::string AdId() = 0;
  virtual bool IsFirstSession() = 0;
  virtual std::string ActivationDate() = 0;
  virtual bool IsReinstall() = 0;
  virtual int NumSessions() = 0;
  virtual std::string FirstInstallId() = 0;
  virtual std::string FirstInstallAppVersion() = 0;
  virtual void SetHeaderModifier(const std::string& key, const std::string& value) = 0;
};

// The platform binding of the native SDK.
class IQuorinBinding {
 public:
  virtual ~IQuorinBinding() = default;
  virtual void Initialize(const std::string& apiKey, bool isDebugBuild) = 0;
  virtual void LogEvent(const std::string& eventId, const AnalyticsEventParameters& parameters, bool oneTime) = 0;
  virtual void SetHeaderModifier(const std::string& key, const std::string& value) = 0;
  virtual std::string AdId() = 0;
  virtual bool IsFirstSession() = 0;
  virtual std::string ActivationDate() = 0;
  virtual bool IsReinstall() = 0;
  virtual int SessionCount() = 0;
  virtual std::string FirstInstallId() = 0;
  virtual std::string FirstInstallAppVersion() = 0;
};

class QuorinAnalyticsLogger final : public IQuorin {
 public:
  // No binding: the one for this platform (QuorinAnalyticsLogger::PlatformBinding).
  explicit QuorinAnalyticsLogger(std::shared_ptr<IQuorinBinding> binding = nullptr);
  static std::shared_ptr<IQuorinBinding> PlatformBinding();

  bool Initialized() const override { return initialized_; }
  void SetInitialized(bool value) override { initialized_ = value; }
  void Initialize(const std::string& apiKey, bool isDebugBuild) override;
  void LogEvent(const std::string& eventId, const AnalyticsEventParameters& parameters, bool timed) override;
  void SetHeaderModifier(const std::string& key, const std::string& value) override;
  std::string AdId() override;
  bool IsFirstSession() override;
  std::string ActivationDate() override;
  bool IsReinstall() override;
  int NumSessions() override;
  std::string FirstInstallId() override;
  std::string FirstInstallAppVersion() override;

 private:
  std::shared_ptr<IQuorinBinding> quorinNativeLogger_;
  bool initialized_ = false;
};

// Over the platform's analytics bridge (the SDK on a device).
class QuorinAndroidLogger final : public IQuorinBinding {
 public:
  void Initialize(const std::string& apiKey, bool isDebugBuild) override;
  void LogEvent(const std::string& eventId, const AnalyticsEventParameters& parameters, bool oneTime) override;
  void SetHeaderModifier(const std::string& key, const std::string& value) override;
  std::string AdId() override;
  bool IsFirstSession() override;
  std::string ActivationDate() override;
  bool IsReinstall() override;
  int SessionCount() override;
  std::string FirstInstallId() override;
  std::string FirstInstallAppVersion() override;

 private:
  // Held from Initialize on, like the SDK's bridge class.
  std::shared_ptr<IAnalyticsBridge> quorinAndroid_;
};

// Running without the SDK: each call raises its event; the facts are
// empty, but for a first-install id kept in the settings store.
// Main thread only, subscriptions included.
class QuorinConsoleLogger final : public IQuorinBinding {
 public:
  static constexpr const char* debugFiuKey = "Zelmo.Analytics.DebugFIU";

  static inline Event<> InitializedEvent;
  static inline Event<const std::string&, const AnalyticsEventParameters&, bool> ReceivedEvent;
  static inline Event<const std::string&, const std::string&> HeaderModifiedEvent;

  void Initialize(const std::string& apiKey, bool isDebugBuild) override;
  void LogEvent(const std::string& eventId, const AnalyticsEventParameters& parameters, bool oneTime) override;
  void SetHeaderModifier(const std::string& key, const std::string& value) override;
  std::string AdId() override { return {}; }
  bool IsFirstSession() override { return false; }
  std::string ActivationDate() override { return {}; }
  bool IsReinstall() override { return false; }
  int SessionCount() override { return 0; }
  std::string FirstInstallId() override;
  std::string FirstInstallAppVersion() override { return {}; }

  static void ClearFiu();
  static void CleanupEvents();
};

// A sink with no effect of its own (its diagnostic lines are discarded).
class ConsoleAnalyticsLogger final : public IAnalyticsLogger {
 public:
  void LogEvent(const std::string&, const AnalyticsEventParameters&, bool) override {}
};

// The sink types the data asset can name, each made with no arguments. A
// registered type need not be a sink: the module skips those.
class AnalyticsLoggerTypes {
 public:
  struct Made {
    std::shared_ptr<IAnalyticsLogger> logger;  // none: the type is not a sink
  };
  // May throw: the module reports a type it cannot make.
  using Factory = std::function<Made()>;

  template <typename T>
  static void Register(const std::string& typeName) {
    RegisterFactory(typeName, [] {
      auto made = std::make_shared<T>();
      if constexpr (std::is_base_of_v<IAnalyticsLogger, T>)
        return Made{made};
      else
        return Made{};
    });
  }
  static void RegisterFactory(const std::string& typeName, Factory factory);
  static void Unregister(const std::string& typeName);
  // The module's own types are always there.
  static const Factory* Find(const std::string& typeName);
};

}  // namespace cv
