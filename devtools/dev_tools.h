#pragma once
// The development tools as a program composes them (builds with
// CORVANTIS_DEV_TOOLS only): the console with the program's options, the
// gameplay, chat and language cheats, the caches panel and the aircraft
// test bench's scene, which the console's "OpenAircraftTester" loads.
#include <memory>

#include "platform/devconsole/dev_console.h"

namespace cv {

class AircraftPrefabsCollection;
class IAppDelegate;
class IChatClient;
class OverridableJetAttributes;
class PanelCache;

struct DevToolsContext {
  std::shared_ptr<IChatClient> chatClient;  // none: the chat cheats do nothing
  IAppDelegate* appDelegate = nullptr;      // none: the language cheats do nothing
  // The bench's models; none: every id shows the device's stand-in model.
  AircraftPrefabsCollection* aircraft = nullptr;
  DevConsoleSettings settings;
};

class DevTools {
 public:
  static constexpr const char* AircraftTesterScene = "AircraftTester";
  static constexpr const char* CachesTab = "Caches";

  // Once per process; later calls hand the cheats their collaborators again
  // and return the same console.
  static DevConsole* Register(const DevToolsContext& context);

  // The records the caches panel offers, loaded from the settings store.
  static PanelCache& Panel();
  static OverridableJetAttributes& JetAttributes();
};

}  // namespace cv
