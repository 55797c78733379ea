#pragma once
// The server endpoints of one deployment: the game backend, the chat broker
// and the chat-history service. EnvironmentChooser is the one place the
// client asks for them, and it always answers with production; staging and
// local stay for builds that select them.
#include <string>

#include "platform/scene/data_asset.h"

namespace cv {

class IEnvironment {
 public:
  virtual ~IEnvironment() = default;
  virtual std::string VelmoraServerURL() const = 0;  // host name, no scheme
  virtual int VelmoraServerPort() const = 0;
  virtual std::string ChatServerHost() const = 0;
  virtual int ChatServerPort() const = 0;
  virtual std::string ChatHistoryServerHost() const = 0;  // base URL, scheme included
  virtual std::string ChatPrefix() const = 0;
  virtual bool ChatUseSSL() const = 0;
  // The CA that signs the chat broker's certificate, and the history
  // service's; empty: the system store.
  std::string ChatBrokerCaFile() const;
  std::string ChatHistoryCaFile() const;
  // The chat broker's password; empty: the player id, which today's broker
  // takes. Never logged.
  std::string ChatPassword() const;
};

// The host names and URLs that belong to the deployment, not the code. The
// production port is here too, so a test can point production at loopback.
struct EnvironmentHosts {
  std::string prodServerUrl = "velmora.corvantis.example";
  int prodServerPort = 3250;
  std::string stagServerUrl = "velmora-staging.corvantis.example";
  std::string prodChatHost = "chat.corvantis.example";
  std::string stagChatHost = "chat-staging.corvantis.example";
  std::string prodChatHistoryUrl = "https://chat-history.corvantis.example";
  std::string stagChatHistoryUrl = "https://chat-history-staging.corvantis.example";
  int prodChatPort = 8883;
  std::string chatBrokerCaFile;
  std::string chatHistoryCaFile;
  // A credential: kept out of the record, so that it is never written.
  std::string chatPassword;

  CV_JSON_RECORD(EnvironmentHosts, prodServerUrl, prodServerPort, stagServerUrl, prodChatHost, stagChatHost,
                 prodChatHistoryUrl, stagChatHistoryUrl, prodChatPort, chatBrokerCaFile, chatHistoryCaFile)
};

class ProdEnvironment final : public IEnvironment {
 public:
  std::string VelmoraServerURL() const override;
  int VelmoraServerPort() const override;
  std::string ChatServerHost() const override;
  int ChatServerPort() const override;
  std::string ChatHistoryServerHost() const override;
  std::string ChatPrefix() const override { return "corvantis"; }
  bool ChatUseSSL() const override { return true; }
};

class StagEnvironment final : public IEnvironment {
 public:
  static constexpr int DefaultPort = 4000;
  static constexpr const char* DefaultStack = "00";
  static constexpr const char* CurrentStackKey = "stagenvironment::currentstackkey";

  std::string VelmoraServerURL() const override;
  // "40" followed by the stack, read as a decimal number.
  int VelmoraServerPort() const override;
  std::string ChatServerHost() const override;
  int ChatServerPort() const override { return 8883; }
  std::string ChatHistoryServerHost() const override;
  std::string ChatPrefix() const override { return "corvantis"; }
  bool ChatUseSSL() const override { return true; }

  static int PortForStack(const std::string& stack);
};

class LocalEnvironment final : public IEnvironment {
 public:
  static constexpr int DefaultServerPort = 3250;
  static constexpr const char* DefaultServerUrl = "localhost";
  static constexpr const char* ServerUrlKey = "localenvironment::serverurlkey";
  static constexpr const char* ServerPortKey = "localenvironment::serverportkey";

  std::string VelmoraServerURL() const override;
  int VelmoraServerPort() const override;
  std::string ChatServerHost() const override;
  int ChatServerPort() const override { return 8883; }
  std::string ChatHistoryServerHost() const override;
  std::string ChatPrefix() const override { return "corvantis"; }
  bool ChatUseSSL() const override { return false; }
};

enum class EnvironmentMode { Stag = 0, Local = 1, Prod = 2 };

// The environment keys are raw keys of the settings store; every write
// flushes the store at once.
class EnvironmentChooser {
 public:
  static constexpr int DefaultEnvironmentNumber = 0;
  static constexpr const char* CurrentEnvironmentKey = "environmenthooser::currentenvironmentkey";

  static void SetHosts(EnvironmentHosts hosts);
  static const EnvironmentHosts& Hosts();

  static EnvironmentMode CurrentEnvironmentMode() { return EnvironmentMode::Prod; }
  static const IEnvironment& CurrentEnvironment();
  static const ProdEnvironment& Production();
  static const StagEnvironment& Staging();
  static const LocalEnvironment& Local();

  static std::string VelmoraServerURL() { return CurrentEnvironment().VelmoraServerURL(); }
  static int VelmoraServerPort() { return CurrentEnvironment().VelmoraServerPort(); }
  static std::string ChatServerHost() { return CurrentEnvironment().ChatServerHost(); }
  static int ChatServerPort() { return CurrentEnvironment().ChatServerPort(); }
  static std::string ChatHistoryServerHost() { return CurrentEnvironment().ChatHistoryServerHost(); }
  static std::string ChatPrefix() { return CurrentEnvironment().ChatPrefix(); }
  static bool ChatUseSSL() { return CurrentEnvironment().ChatUseSSL(); }

  static std::string CurrentStack();
  // Nothing reads the stored mode back: the client always runs production.
  static void SetCurrentEnvironment(EnvironmentMode mode);
  // At least two digits: 5 is stored as "05".
  static void SetCurrentStack(int stackNumber);
  static void SetLocalServerURL(const std::string& url);
  static void SetLocalServerPort(int port);
  static std::string GetCurrentEnvironmentIdentifier();
  static std::string ModeName(EnvironmentMode mode);
};

}  // namespace cv
