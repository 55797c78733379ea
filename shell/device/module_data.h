#pragma once
// Per-platform configuration assets of the maker's modules, and the platform
// map handed to the native bridges.
#include <any>
#include <map>
#include <optional>
#include <string>

#include "shell/core/singleton.h"
#include "platform/device/native_bridges.h"
#include "platform/scene/data_asset.h"

namespace cv {

enum class ModulePlatform { Android, IPhone, Other };

class ModuleData : public DataAsset {
 public:
  virtual std::any configObject() const { return {}; }

  // The platform this build runs on.
  static ModulePlatform CurrentPlatform() { return platform_; }
  // Tests play a device of another platform.
  static void SetCurrentPlatform(ModulePlatform platform) { platform_ = platform; }
  // The asset named after T's short name, with "_Android" or "_iOS" on those
  // platforms, falling back to the plain name. None when neither exists.
  template <typename T>
  static T* Load(ModulePlatform platform = CurrentPlatform()) {
    const std::string name = ShortTypeName(FullTypeName(typeid(T)));
    const char* suffix = platform == ModulePlatform::Android ? "_Android"
                         : platform == ModulePlatform::IPhone ? "_iOS"
                                                              : nullptr;
    if (suffix && DataAssets::IsRegistered(name + suffix)) return DataAssets::Get<T>(name + suffix);
    if (DataAssets::IsRegistered(name)) return DataAssets::Get<T>(name);
    return nullptr;
  }
  static std::string ShortTypeName(const std::string& fullName);

 private:
  static inline ModulePlatform platform_ = ModulePlatform::Other;
};

class AndroidUtils {
 public:
  // Entries with an empty key, a missing value or an empty value are left
  // out; a missing map gives an empty one.
  static BridgeParameters HashMapFromDictionary(const std::map<std::string, std::optional<std::string>>* parameters);
};

}  // namespace cv
